// Receiving 1 KB messages over loopback: CommTcpSocket (reassembly, counters,
// one recvPacket per message) beside a bare QTcpSocket that only reads the
// same bytes. Each iteration the peer writes 1024 messages of 1024 bytes and
// the event loop runs until the reader has seen all of them. The ratio of
// the two throughputs (medians when repeated) is printed at the end; the
// target is 0.70 or more. A fair reading on a busy machine:
//   bench_frames --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true

#include "BenchSupport.h"
#include "CommTcpSocket.h"
#include "MoxModel.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const int messageSize = 1024;
const int messageCount = 1024;

const QByteArray& payload()
{
    static const QByteArray bytes = [] {
        QByteArray out;
        for (int i = 0; i < messageCount; ++i) {
            QByteArray msg(messageSize, Qt::Uninitialized);
            msg[0] = char(0xfe);
            qToLittleEndian<quint32>(quint32(messageSize), msg.data() + 1);
            msg[5] = 0;
            msg[6] = char(3);
            msg[7] = char(4);
            for (int j = 8; j < messageSize; ++j)
                msg[j] = char((i * 31 + j) & 0x7f);
            out += msg;
        }
        return out;
    }();
    return bytes;
}

// Accepts one connection for the given client socket.
QTcpSocket* acceptPeer(QTcpServer& server, QAbstractSocket* client)
{
    QEventLoop loop;
    QObject::connect(&server, &QTcpServer::newConnection, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    if (!server.hasPendingConnections())
        loop.exec();
    QTcpSocket* peer = server.nextPendingConnection();
    while (peer && client->state() != QAbstractSocket::ConnectedState)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return peer;
}

// Each iteration the peer writes the payload and the event loop runs until
// the reader, which counts what it has into received (and sums its bytes
// into checksum, so that the reads are not optimised away), quits it.
template<class Count>
void measureReceiving(benchmark::State& state, QTcpSocket& peer, QEventLoop& loop, Count& received, quint64& checksum)
{
    for (auto _ : state) {
        received = 0;
        peer.write(payload());
        loop.exec();
    }
    benchmark::DoNotOptimize(checksum);
    state.SetBytesProcessed(int64_t(state.iterations()) * payload().size());
}

void BM_CommTcpSocketRecv(benchmark::State& state)
{
    MoxRootModel root;
    MoxTModelPtr<MoxUIntModel> rxCount(&root, "rxCount", 0u);
    MoxTModelPtr<MoxUIntModel> rxFullCount(&root, "rxFullCount", 0u);
    MoxFixedBuf rx;
    MoxFixedBuf tx;
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    CommTcpSocket client(nullptr, QStringLiteral("KelcTcpClient"), &rx, &tx, false, MoxTModelPtr<MoxUIntModel>(), rxCount, MoxTModelPtr<MoxUIntModel>(),
                         rxFullCount);
    client.connectToHost(QStringLiteral("127.0.0.1"), server.serverPort(), 0);
    std::unique_ptr<QTcpSocket> peer(acceptPeer(server, client.tcpSocket()));
    if (!peer) {
        state.SkipWithError("no connection");
        return;
    }

    QEventLoop loop;
    int received = 0;
    quint64 checksum = 0;
    QObject::connect(&client, &CommTcpSocket::recvPacket, &loop, [&] {
        checksum += quint8(rx.data.at(rx.len - 1));
        if (++received == messageCount)
            loop.quit();
    });
    measureReceiving(state, *peer, loop, received, checksum);
}

void BM_BareTcpSocketRecv(benchmark::State& state)
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    std::unique_ptr<QTcpSocket> peer(acceptPeer(server, &client));
    if (!peer) {
        state.SkipWithError("no connection");
        return;
    }

    QEventLoop loop;
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    qint64 received = 0;
    quint64 checksum = 0;
    QObject::connect(&client, &QTcpSocket::readyRead, &loop, [&] {
        while (client.bytesAvailable() > 0) {
            const qint64 n = client.read(chunk.data(), chunk.size());
            if (n <= 0)
                break;
            checksum += quint8(chunk.at(int(n) - 1));
            received += n;
        }
        if (received == payload().size())
            loop.quit();
    });
    measureReceiving(state, *peer, loop, received, checksum);
}

BENCHMARK(BM_CommTcpSocketRecv)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareTcpSocketRecv)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runPairBenchmarks(argc, argv, "CommTcpSocket / bare QTcpSocket throughput", "BM_CommTcpSocketRecv",
                             "BM_BareTcpSocketRecv", "0.70");
}
