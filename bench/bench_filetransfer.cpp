// Server files. A 16 MB upload and a 16 MB download through the file manager
// against the in-process stand-in over loopback, beside a plain QTcpSocket
// stop-and-wait copy of the same 10240-byte chunks, framed and compressed as
// the connection does (target 0.70 of the plain copy for each). Then the MD5
// of a 64 MB file through fileMd5Hex beside QCryptographicHash over 1 MB
// reads (target 0.90), and the chunk CRC beside zlib's crc32 over 10240
// bytes (target 0.50). Ratios of throughputs are printed at the end:
//   bench_filetransfer --benchmark_repetitions=5

#include "BenchSupport.h"
#include "CommMsg.h"
#include "CommTcpSocket.h"
#include "CredentialStore.h"
#include "FileManagerCvdh.h"
#include "KelcClientHandler.h"
#include "MoxApplication.h"
#include "MoxHelpers.h"
#include "RootModel.h"
#include "SharedDevHandlers.h"
#include "StandinFileManagerDevice.h"
#include "StandinServer.h"
#include "TrasportFileInfo.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <memory>

namespace {

// In chunks of 10240 bytes this makes 1639 messages, the last one carrying 4096 bytes.
constexpr int TransferSize = 16 * 1024 * 1024;
// A multiple of the 1 MB block hashFile() writes, so 64 blocks fill it exactly.
constexpr qint64 HashFileSize = 64LL * 1024 * 1024;

// Fills whole 32-bit words, so size has to be a multiple of 4, as it is for each caller here. The
// fixed seed repeats the same bytes in every run, and random bytes hardly compress.
QByteArray randomBytes(int size, quint32 seed)
{
    QByteArray out(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    generator.fillRange(reinterpret_cast<quint32*>(out.data()), size / 4);
    return out;
}

// Built once and shared, so that all three copies move the same bytes and the results can be
// compared with them.
const QByteArray& transferData()
{
    static const QByteArray data = randomBytes(TransferSize, 17);
    return data;
}

// Holds the upload's source, the download cache and the file to hash; it is deleted when the
// process ends.
QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// A logged-in session against the stand-in with its own file manager.
struct Session
{
    // Members are destroyed in reverse order: the manager and the handler go before the root model
    // whose parts the handler was given, and the server and the store go last.
    MemoryCredentialStore store;
    StandinServer server;
    RootModel root;
    std::unique_ptr<KelcClientHandler> handler;
    std::unique_ptr<FileManagerCvdh> manager;
    bool ready = false;

    // Leaves ready false when the demo data cannot be loaded, the server cannot listen or the
    // login takes longer than 20 seconds. The server listens first because its port goes into the
    // host address, and isEnable is set last, when address, folder and login are in place.
    Session()
    {
        CredentialStore::setInstance(&store);
        QString error;
        if (!server.data().loadFile(StandinData::demoPath(), &error) || !server.listen())
            return;
        rootModelPtr = &root;
        CommClientModel* comm = root.commClientModel.typed();
        comm->hostAddressPort->setValue(MoxHostAddressPort(QStringLiteral("127.0.0.1"), server.serverPort()), nullptr);
        comm->loadTempFolder->setValue(workDir().path() + QStringLiteral("/cache"), nullptr);
        handler.reset(new KelcClientHandler(nullptr, root.commClientModel, root.dataModel));
        manager.reset(new FileManagerCvdh);
        SharedDevHandlers::add(manager.get());
        comm->login->setValue(QStringLiteral("demo"), nullptr);
        comm->password->setValue(QStringLiteral("demo"), nullptr);
        comm->isEnable->setValue(true, nullptr);
        ready = waitFor([] { return appState() == APPSTATE_LOGIN_SUCCESS; }, 20000);
    }

    // The cast is unchecked: it relies on the server keeping a StandinFileManagerDevice under this
    // device id.
    StandinFileManagerDevice* device()
    {
        return static_cast<StandinFileManagerDevice*>(server.device(KelcDev::FileManager));
    }

    // The login happens in the first call, outside any timed loop. A failed one is not tried
    // again: ready stays false and both file manager benchmarks skip.
    static Session& get()
    {
        static Session session;
        return session;
    }
};

void BM_FileManagerUpload(benchmark::State& state)
{
    Session& s = Session::get();
    if (!s.ready) {
        state.SkipWithError("no session");
        return;
    }
    const QString path = workDir().path() + QStringLiteral("/upload.bin");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(transferData());
    file.close();
    TrasportFileInfo record;
    record.projectId = 1;
    record.remoteName = QStringLiteral("bench");
    record.sourcePath = path;

    QEventLoop loop;
    // With the loop as receiver, the connection ends with it. The manager outlives this function,
    // which runs again for each repetition with a new loop.
    QObject::connect(s.manager.get(), &FileManagerCvdh::signal_uploadsFinished, &loop, &QEventLoop::quit);
    for (auto _ : state) {
        // quit() has no effect on a loop that is not running yet, so the signal must come from
        // within exec(), not while addUpload() is still on the stack.
        s.manager->addUpload(record);
        loop.exec();
    }
    // Compares what the last round stored, after the timing. An error set here makes RatioReporter
    // pass over the run, so a broken transfer yields no ratio.
    if (!s.device()->file(1, 0, QStringLiteral("bench"))
        || s.device()->file(1, 0, QStringLiteral("bench"))->content != transferData())
        state.SkipWithError("upload differs");
    state.SetBytesProcessed(int64_t(state.iterations()) * TransferSize);
}

void BM_FileManagerDownload(benchmark::State& state)
{
    Session& s = Session::get();
    if (!s.ready) {
        state.SkipWithError("no session");
        return;
    }
    StandinFileManagerDevice::StoredFile stored;
    stored.path = QStringLiteral("Архив/данные.bin");
    stored.content = transferData();
    // Put straight into the device under another project and name than the upload uses, so the
    // download can run alone through a filter.
    s.device()->putFile(2, 0, QStringLiteral("benchdl"), stored);
    TrasportFileInfo record;
    record.projectId = 2;
    record.remoteName = QStringLiteral("benchdl");
    // Has to match the temp folder set in Session plus the file name at the end of stored.path. If
    // either changes alone, the removal below misses the cached copy and the final comparison
    // finds no file.
    const QString copy = workDir().path() + QStringLiteral("/cache/данные.bin");

    QEventLoop loop;
    QObject::connect(s.manager.get(), &FileManagerCvdh::signal_openFile, &loop, &QEventLoop::quit);
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(copy);   // no cached copy: every round transfers
        state.ResumeTiming();
        s.manager->download(record);
        loop.exec();
    }
    QFile result(copy);
    if (!result.open(QIODevice::ReadOnly) || result.readAll() != transferData())
        state.SkipWithError("download differs");
    state.SetBytesProcessed(int64_t(state.iterations()) * TransferSize);
}

// The plain copy: each chunk in a device-29 chunk message, compressed as the
// connection compresses it, written and acknowledged before the next.
void BM_PlainStopAndWait(benchmark::State& state)
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    if (!waitFor([&] { return server.hasPendingConnections() && client.state() == QAbstractSocket::ConnectedState; },
                 5000)) {
        state.SkipWithError("no connection");
        return;
    }
    // The server is the socket's parent as well. Declared after the server, the pointer deletes
    // the socket first, which also takes it off the server's list of children.
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());

    QByteArray scratch;
    QByteArray received;
    qint64 stored = 0;
    // The peer takes whole messages, inflates them and answers each.
    QObject::connect(peer.get(), &QTcpSocket::readyRead, [&] {
        // TCP keeps no message borders: one read may bring part of a message or several. Bytes
        // gather in received, and an incomplete message waits there for the next readyRead.
        received += peer->readAll();
        while (received.size() >= CommMsgHeader::Size) {
            CommMsgHeader header;
            CommMsgHeader::read(received.constData(), received.size(), header);
            if (quint32(received.size()) < header.length)
                break;
            MoxFixedBuf msg;
            msg.data = received.left(int(header.length));
            msg.len = int(header.length);
            received.remove(0, int(header.length));
            if (header.flags & CommMsgHeader::FlagCompressed)
                CommMsgCodec::uncompressBody(msg, scratch);
            stored += msg.len - CommMsgHeader::Size - 26;
            // 34 bytes in all, the number the client divides by to count acknowledgements; the two
            // have to change together.
            QByteArray ack(8 + 26, '\0');
            CommMsgHeader ackHeader;
            ackHeader.length = quint32(ack.size());
            ackHeader.devId = 29;
            ackHeader.msgId = 4;
            ackHeader.write(ack.data());
            peer->write(ack);
        }
    });

    const QByteArray& data = transferData();
    QByteArray compressScratch;
    QEventLoop loop;
    int acked = 0;
    // Only one message is under way at a time, so a whole answer adds 34 / 34 = 1. The loop is
    // left after each read, and the sender decides whether to wait on.
    QObject::connect(&client, &QTcpSocket::readyRead, &loop, [&] {
        const QByteArray acks = client.readAll();
        acked += acks.size() / 34;
        loop.quit();
    });
    for (auto _ : state) {
        for (int offset = 0; offset < data.size(); offset += TrasportFileInfo::MaxChunkSize) {
            TrasportFileInfo chunk;
            chunk.id = 1;
            chunk.status = 100;
            chunk.size = data.size();
            chunk.offset = offset;
            chunk.chunk = data.mid(offset, TrasportFileInfo::MaxChunkSize);
            // The checksum is computed inside the timed loop, so the plain copy bears its cost
            // too.
            chunk.checksum = fileChunkChecksum(chunk.chunk);
            MoxFixedBuf buf;
            TxCommMsg tx(&buf);
            tx.setMsgHeader(29, 3);
            chunk.writeChunk(tx);
            // Done after the body is written and before sending, as the peer cuts the stream into
            // messages by the length in the header.
            tx.flushHeader();
            client.write(buf.constData(), buf.len);
            // Taking the count after the write misses nothing: acked changes only in the readyRead
            // handler, which runs inside loop.exec(). The while goes back to waiting if the loop
            // was left without a new acknowledgement.
            const int before = acked;
            while (acked == before)
                loop.exec();
        }
    }
    benchmark::DoNotOptimize(stored);
    state.SetBytesProcessed(int64_t(state.iterations()) * TransferSize);
}

// Writes the file on the first call, by repeating one random block 64 times. Both MD5 benchmarks
// call it before their timed loops and hash the same file. It is closed when the lambda returns,
// so its data is flushed before anyone reads it.
QString hashFile()
{
    static const QString path = [] {
        const QString p = workDir().path() + QStringLiteral("/hash.bin");
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        const QByteArray block = randomBytes(1024 * 1024, 5);
        for (qint64 written = 0; written < HashFileSize; written += block.size())
            f.write(block);
        return p;
    }();
    return path;
}

void BM_FileMd5Hex(benchmark::State& state)
{
    const QString path = hashFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(fileMd5Hex(path));
    state.SetBytesProcessed(int64_t(state.iterations()) * HashFileSize);
}

// Opens the file in each round, since fileMd5Hex also starts from a path; only the block is
// allocated beforehand.
void BM_Md5OneMegabyteReads(benchmark::State& state)
{
    const QString path = hashFile();
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    for (auto _ : state) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        QCryptographicHash hash(QCryptographicHash::Md5);
        qint64 n;
        // Ends at 0, the end of the file, and at -1, a read error. A read is never longer than the
        // 1 MB block, so n fits an int.
        while ((n = f.read(block.data(), block.size())) > 0)
            hash.addData(block.constData(), int(n));
        benchmark::DoNotOptimize(hash.result());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * HashFileSize);
}

void BM_ChunkChecksum(benchmark::State& state)
{
    const QByteArray chunk = randomBytes(TrasportFileInfo::MaxChunkSize, 9);
    for (auto _ : state)
        benchmark::DoNotOptimize(fileChunkChecksum(chunk));
    state.SetBytesProcessed(int64_t(state.iterations()) * chunk.size());
}

void BM_ZlibCrc32(benchmark::State& state)
{
    // Same size and seed as in BM_ChunkChecksum, so both checksums run over identical bytes.
    const QByteArray chunk = randomBytes(TrasportFileInfo::MaxChunkSize, 9);
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0L, reinterpret_cast<const Bytef*>(chunk.constData()), uInt(chunk.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * chunk.size());
}

// The transfers spend part of their time waiting for sockets, which CPU time would leave out, so
// their throughput is taken from real time. The fixed count moves 5 times 16 MB, 80 MB, per run in
// each of the three.
BENCHMARK(BM_FileManagerUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FileManagerDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PlainStopAndWait)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FileMd5Hex)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Md5OneMegabyteReads)->Unit(benchmark::kMillisecond)->UseRealTime();
// Pure computation in memory, so the library's default of CPU time serves, and it picks the number
// of iterations itself.
BENCHMARK(BM_ChunkChecksum);
BENCHMARK(BM_ZlibCrc32);

} // namespace

// The application objects come first because sockets, event loops and the session made inside the
// benchmarks need them.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    MoxApplication moxApp(QStringLiteral("Brevantor"), QStringLiteral("1.4.2"), QStringLiteral("Ulmar"), "UTF8", 6717);
    RatioReporter reporter;
    if (!runBenchmarks(&argc, argv, &reporter))
        return 1;
    // The reporter files its figures under the bare function name, without the suffixes for
    // iterations and real time, so the names are given that way here. An upload at 70 MB/s beside
    // a plain copy at 100 MB/s prints 0.70. Targets are only printed: missing one leaves the exit
    // code at 0.
    printRatio("file manager upload / plain copy",
               reporter.throughputRatio("BM_FileManagerUpload", "BM_PlainStopAndWait"), "0.70");
    printRatio("file manager download / plain copy",
               reporter.throughputRatio("BM_FileManagerDownload", "BM_PlainStopAndWait"), "0.70");
    printRatio("fileMd5Hex / 1 MB reads", reporter.throughputRatio("BM_FileMd5Hex", "BM_Md5OneMegabyteReads"), "0.90");
    printRatio("chunk CRC / zlib crc32", reporter.throughputRatio("BM_ChunkChecksum", "BM_ZlibCrc32"), "0.50");
    return 0;
}
