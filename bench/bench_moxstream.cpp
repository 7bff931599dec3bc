// Write-then-read of one message body per iteration, in three shapes (int32
// fields, strings, byte blocks). Each shape runs with MoxOStream/MoxIStream
// over a reused MoxFixedBuf, with QDataStream (little-endian, on a QBuffer)
// writing the same layout, and with plain memcpy of the same bytes as the
// upper bound.

#include "MoxStream.h"

#include <QBuffer>
#include <QDataStream>
#include <QVector>

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// These sizes set both how much the generators below produce and how far the read loops run, so a
// read loop takes back exactly the number of values written before it.
const int intCount = 256;
const int stringCount = 64;
const int stringLength = 40;
const int blockCount = 16;
const int blockSize = 1024;

// Built once, on the first call, and shared by reference afterwards. The benchmarks call it before
// their timed loop, so generating the data is never measured.
const QVector<qint32> &intFields()
{
    static const QVector<qint32> fields = [] {
        QVector<qint32> v;
        // Unsigned, so the multiplication wraps modulo 2^32 instead of overflowing. The fixed seed
        // gives the same fields on every run: the first x is 3554416254, stored as -740551042.
        quint32 x = 12345;
        for (int i = 0; i < intCount; ++i) {
            x = x * 1103515245u + 12345u;
            v.append(qint32(x));
        }
        return v;
    }();
    return fields;
}

// Each string mixes scripts: every third character is Cyrillic, the rest Latin. For i = 0 it
// starts U+0410, 'b', 'c', U+0413. Each character is a single UTF-16 unit, which the byte count of
// 2 * stringLength relies on.
const QVector<QString> &stringFields()
{
    static const QVector<QString> fields = [] {
        QVector<QString> v;
        for (int i = 0; i < stringCount; ++i) {
            QString s;
            for (int j = 0; j < stringLength; ++j)
                s.append(QChar(ushort((j % 3) ? 'a' + (i + j) % 26 : 0x0410 + (i + j) % 32)));
            v.append(s);
        }
        return v;
    }();
    return fields;
}

const QVector<QByteArray> &blockFields()
{
    static const QVector<QByteArray> fields = [] {
        QVector<QByteArray> v;
        for (int i = 0; i < blockCount; ++i) {
            // The bytes start out indeterminate; the loop below must set all blockSize of them.
            // Values wrap at 256 and each block starts 31 further on, so neighbouring blocks
            // differ.
            QByteArray b(blockSize, Qt::Uninitialized);
            for (int j = 0; j < blockSize; ++j)
                b[j] = char(i * 31 + j);
            v.append(b);
        }
        return v;
    }();
    return fields;
}

// Bytes of one message: 256 * 4 = 1024. The memcpy variants also allocate their storage from these
// totals, so a total that is too small would make them write past the end.
const qint64 intBytes = qint64(intCount) * 4;
// A 4-byte length, then two bytes per character: 64 * (4 + 80) = 5376.
const qint64 stringBytes = qint64(stringCount) * (4 + 2 * stringLength);
// A 4-byte length, then the data: 16 * (4 + 1024) = 16448.
const qint64 blockBytes = qint64(blockCount) * (4 + blockSize);

// QDataStream on a QBuffer that is rewound for each message, as a socket
// layer built on it would do.
struct DataStreamFixture
{
    // The order of the members matters: device points at storage and stream at device, so each is
    // built after, and destroyed before, what it uses.
    QByteArray storage;
    QBuffer device;
    QDataStream stream;

    DataStreamFixture()
        : device(&storage)
    {
        device.open(QIODevice::ReadWrite);
        stream.setDevice(&device);
        // QDataStream defaults to big-endian, which would not match the layout being compared.
        stream.setByteOrder(QDataStream::LittleEndian);
    }
};

// --- int32 fields ---------------------------------------------------------

void BM_Int32_Mox(benchmark::State &state)
{
    const QVector<qint32> &src = intFields();
    MoxFixedBuf buf;
    MoxOStream out(&buf);
    for (auto _ : state) {
        // out stays bound to buf across iterations; resetting the length drops the previous
        // message. The reader, by contrast, is made anew once the message is written.
        buf.len = 0;
        for (qint32 v : src)
            out.writeInt32(v);
        MoxIStream in(&buf, 0);
        // Unsigned, since the sum of these fields wraps and signed overflow would be undefined.
        // Handing it to DoNotOptimize keeps the reads from being discarded as unused.
        quint32 sum = 0;
        qint32 v = 0;
        for (int i = 0; i < intCount; ++i) {
            in.readInt32(v);
            sum += quint32(v);
        }
        benchmark::DoNotOptimize(sum);
    }
    // Each message counts once, although it is both written and read.
    state.SetBytesProcessed(state.iterations() * intBytes);
}

void BM_Int32_QDataStream(benchmark::State &state)
{
    const QVector<qint32> &src = intFields();
    DataStreamFixture f;
    for (auto _ : state) {
        // Reads and writes share the device's one position: this rewind overwrites the last
        // message, the one after the writes goes back to read it.
        f.device.seek(0);
        for (qint32 v : src)
            f.stream << v;
        f.device.seek(0);
        quint32 sum = 0;
        qint32 v = 0;
        for (int i = 0; i < intCount; ++i) {
            f.stream >> v;
            sum += quint32(v);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * intBytes);
}

void BM_Int32_Memcpy(benchmark::State &state)
{
    const QVector<qint32> &src = intFields();
    QByteArray storage(int(intBytes), '\0');
    for (auto _ : state) {
        char *p = storage.data();
        for (qint32 v : src) {
            std::memcpy(p, &v, 4);
            p += 4;
        }
        // Makes the compiler treat memory as changed here, so that it cannot skip the stores or
        // feed the written values straight to the reads.
        benchmark::ClobberMemory();
        const char *q = storage.constData();
        quint32 sum = 0;
        qint32 v = 0;
        for (int i = 0; i < intCount; ++i) {
            std::memcpy(&v, q, 4);
            q += 4;
            sum += quint32(v);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * intBytes);
}

// --- QString fields -------------------------------------------------------

void BM_String_Mox(benchmark::State &state)
{
    const QVector<QString> &src = stringFields();
    // Made outside the loop, so the destination strings persist from one message to the next.
    QVector<QString> dst(stringCount);
    MoxFixedBuf buf;
    MoxOStream out(&buf);
    for (auto _ : state) {
        buf.len = 0;
        for (const QString &s : src)
            out.writeString(s);
        MoxIStream in(&buf, 0);
        for (QString &s : dst)
            in.readString(s);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed(state.iterations() * stringBytes);
}

void BM_String_QDataStream(benchmark::State &state)
{
    const QVector<QString> &src = stringFields();
    QVector<QString> dst(stringCount);
    DataStreamFixture f;
    for (auto _ : state) {
        f.device.seek(0);
        for (const QString &s : src)
            f.stream << s;
        f.device.seek(0);
        for (QString &s : dst)
            f.stream >> s;
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed(state.iterations() * stringBytes);
}

void BM_String_Memcpy(benchmark::State &state)
{
    const QVector<QString> &src = stringFields();
    QVector<QString> dst(stringCount);
    QByteArray storage(int(stringBytes), '\0');
    for (auto _ : state) {
        char *p = storage.data();
        for (const QString &s : src) {
            // The length is in bytes, not characters: 40 characters give 80, and the next string
            // starts 84 bytes on.
            const qint32 n = s.size() * 2;
            std::memcpy(p, &n, 4);
            std::memcpy(p + 4, s.utf16(), size_t(n));
            p += 4 + n;
        }
        benchmark::ClobberMemory();
        const char *q = storage.constData();
        for (QString &s : dst) {
            qint32 n;
            std::memcpy(&n, q, 4);
            // Back from bytes to characters, 80 / 2 = 40. It has to precede the copy, which needs
            // the room; from the second message on the size is already right.
            s.resize(n / 2);
            std::memcpy(s.data(), q + 4, size_t(n));
            q += 4 + n;
        }
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed(state.iterations() * stringBytes);
}

// --- byte blocks ----------------------------------------------------------

void BM_Block_Mox(benchmark::State &state)
{
    const QVector<QByteArray> &src = blockFields();
    QVector<QByteArray> dst(blockCount);
    MoxFixedBuf buf;
    MoxOStream out(&buf);
    for (auto _ : state) {
        buf.len = 0;
        for (const QByteArray &b : src)
            out.writeByteArray(b);
        MoxIStream in(&buf, 0);
        for (QByteArray &b : dst)
            in.readByteArray(b);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed(state.iterations() * blockBytes);
}

void BM_Block_QDataStream(benchmark::State &state)
{
    const QVector<QByteArray> &src = blockFields();
    QVector<QByteArray> dst(blockCount);
    DataStreamFixture f;
    for (auto _ : state) {
        f.device.seek(0);
        // QDataStream puts a 32-bit length before the bytes of a QByteArray, hence the same 1028
        // bytes per block as in blockBytes.
        for (const QByteArray &b : src)
            f.stream << b;
        f.device.seek(0);
        for (QByteArray &b : dst)
            f.stream >> b;
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed(state.iterations() * blockBytes);
}

void BM_Block_Memcpy(benchmark::State &state)
{
    const QVector<QByteArray> &src = blockFields();
    QVector<QByteArray> dst(blockCount);
    QByteArray storage(int(blockBytes), '\0');
    for (auto _ : state) {
        char *p = storage.data();
        for (const QByteArray &b : src) {
            const qint32 n = b.size();
            std::memcpy(p, &n, 4);
            std::memcpy(p + 4, b.constData(), size_t(n));
            // Steps over length and data, 1028 bytes a block; after 16 blocks p is at 16448,
            // exactly the end of storage.
            p += 4 + n;
        }
        benchmark::ClobberMemory();
        const char *q = storage.constData();
        for (QByteArray &b : dst) {
            qint32 n;
            std::memcpy(&n, q, 4);
            // Sizes the block before data() is written through; the copy itself checks no bounds.
            b.resize(n);
            std::memcpy(b.data(), q + 4, size_t(n));
            q += 4 + n;
        }
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed(state.iterations() * blockBytes);
}

} // namespace

// Registered shape by shape, so that the three ways of handling the same message stand next to
// each other in the results.
BENCHMARK(BM_Int32_Mox);
BENCHMARK(BM_Int32_QDataStream);
BENCHMARK(BM_Int32_Memcpy);
BENCHMARK(BM_String_Mox);
BENCHMARK(BM_String_QDataStream);
BENCHMARK(BM_String_Memcpy);
BENCHMARK(BM_Block_Mox);
BENCHMARK(BM_Block_QDataStream);
BENCHMARK(BM_Block_Memcpy);

// Supplies main(), so this program must not define its own.
BENCHMARK_MAIN();
