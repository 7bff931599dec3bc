/*
 * Checks how a byte stream is cut into messages, with no socket involved: hand-built streams go to
 * a CommFrameAssembler, and the results are compared with the exact bytes expected. Most cases run
 * through one feeding loop, which offers the stream slice by slice, unpacks each completed message
 * and records it before going on. Others call the assembler directly to look at its position,
 * error and buffer size between calls. Builders supply the compressed messages, and data tables
 * list the streams and bodies that must be refused. Every case starts with its own buffer and
 * assembler, so no state passes between cases.
 */
#include "CommFrameAssembler.h"

#include <QtTest>

namespace {

// Feeds the stream in slices of `chunk` bytes; collects every message as it
// stands in the buffer after unpack(), stops at the first failure.
struct Run
{
    QList<QByteArray> messages;
    // Taken after unpack(), yet counts the bytes as sent, so for a compressed message it differs
    // from the size of the entry in messages.
    QList<quint32> wireLengths;
    CommFrameAssembler::Error error = CommFrameAssembler::NoError;
    bool failed = false;
};

// Relies on feed() moving data and left past what it has consumed, so after a complete message the
// next call goes on with the rest of the same slice.
Run feedInChunks(CommFrameAssembler& assembler, const QByteArray& stream, int chunk)
{
    Run run;
    for (int at = 0; at < stream.size() && !run.failed; at += chunk) {
        const char* data = stream.constData() + at;
        // The last slice may be shorter: 22 bytes in chunks of 9 give 9, 9 and 4.
        qint64 left = qMin(chunk, stream.size() - at);
        while (left > 0) {
            const CommFrameAssembler::Result result = assembler.feed(data, left);
            if (result == CommFrameAssembler::NeedMore)
                break;
            // unpack() runs only on a complete message. If it returns false, control falls through
            // to the failure below, so framing errors and bad bodies are both reported through
            // error().
            if (result == CommFrameAssembler::Complete && assembler.unpack()) {
                const MoxFixedBuf* buf = assembler.buffer();
                run.messages.append(QByteArray(buf->data.constData(), buf->len));
                run.wireLengths.append(assembler.wireLength());
                continue;
            }
            run.failed = true;
            run.error = assembler.error();
            break;
        }
    }
    return run;
}

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// Compressed message as the peer would send it: body = qCompress(plain).
QByteArray compressedMessage(quint8 dev, quint8 msg, const QByteArray& plain)
{
    // qCompress puts the plain size in front of the zlib stream as four big-endian bytes.
    const QByteArray body = qCompress(plain, 3);
    QByteArray out = hex("fe0000000001");
    out.append(char(dev));
    out.append(char(msg));
    out.append(body);
    const quint32 length = quint32(out.size());
    // The length covers the 8 header bytes plus the body as sent, so it can be filled in only
    // after the body is appended. It overwrites the four zero bytes after the start byte.
    qToLittleEndian<quint32>(length, out.data() + 1);
    return out;
}

// Takes the body as it is and gives it a correct length and the compressed flag, so a broken body
// passes framing and fails only in unpack().
QByteArray withCompressedBody(const QByteArray& body)
{
    QByteArray out = hex("fe0000000001" "0b02");
    out.append(body);
    qToLittleEndian<quint32>(quint32(out.size()), out.data() + 1);
    return out;
}

} // namespace

class TestCommFrameAssembler : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a _data slot with its test by name; rename both together.
    void splitsDoNotMatter_data();
    void splitsDoNotMatter();
    void refusesBrokenStreams_data();
    void refusesBrokenStreams();
    void oversizedLengthAllocatesNothing();
    void acceptsLengthAtTheLimitWithoutPreallocating();
    void refusesBrokenCompressedBodies_data();
    void refusesBrokenCompressedBodies();
    void emptyCompressedBodyIsValid();
    void recoversAfterReset();
};

void TestCommFrameAssembler::splitsDoNotMatter_data()
{
    QTest::addColumn<int>("chunk");
    // 7, 8 and 9 cut around the 8-byte header; 4096 takes the whole stream in one slice.
    for (int chunk : {1, 2, 3, 7, 8, 9, 13, 4096})
        QTest::addRow("chunk %d", chunk) << chunk;
}

// Header-only (flag set, never uncompressed), plain body, compressed body,
// back to back; any cut of the stream yields the same three messages.
void TestCommFrameAssembler::splitsDoNotMatter()
{
    QFETCH(int, chunk);
    QByteArray plain(3000, Qt::Uninitialized);
    // The added i / 700 shifts the letters every 700 bytes, so the pattern is not the same all the
    // way through.
    for (int i = 0; i < plain.size(); ++i)
        plain[i] = char("kelc"[i % 4] + i / 700);

    const QByteArray headerOnly = hex("fe08000000010a01");
    const QByteArray small = hex("fe0e000000001803" "44332211" "abcd");
    const QByteArray packed = compressedMessage(0x19, 0x07, plain);
    MoxFixedBuf buf;
    CommFrameAssembler assembler(&buf);
    const Run run = feedInChunks(assembler, headerOnly + small + packed, chunk);

    QVERIFY(!run.failed);
    QCOMPARE(run.messages.size(), 3);
    QCOMPARE(run.messages.at(0), headerOnly);
    QCOMPARE(run.messages.at(1), small);
    // Unpacking leaves the header alone: it still holds the compressed length and the set flag,
    // although the body behind it is now plain.
    QCOMPARE(run.messages.at(2).left(8).toHex(), QByteArray("fe") + packed.mid(1, 4).toHex() + "011907");
    QCOMPARE(run.messages.at(2).mid(8), plain);
    QCOMPARE(run.wireLengths, (QList<quint32>{8, 14, quint32(packed.size())}));
    QCOMPARE(assembler.position(), 0);
}

void TestCommFrameAssembler::refusesBrokenStreams_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("messagesBefore");

    const QByteArray valid = hex("fe08000000000101");
    QTest::newRow("first byte 0x00") << hex("00") + valid << int(CommFrameAssembler::BadStartByte) << 0;
    QTest::newRow("bad start after a message") << valid + hex("fd") + valid
                                                << int(CommFrameAssembler::BadStartByte) << 1;
    QTest::newRow("length 7") << hex("fe07000000000101") + valid << int(CommFrameAssembler::LengthTooSmall) << 0;
    QTest::newRow("length 0") << hex("fe00000000000101") << int(CommFrameAssembler::LengthTooSmall) << 0;
    // The length bytes ff ff ff 00 are little-endian 16777215, one more than the largest length
    // allowed.
    QTest::newRow("length 16777215") << hex("feffffff00000101") + valid
                                     << int(CommFrameAssembler::LengthTooLarge) << 0;
    QTest::newRow("length 0xffffffff") << hex("feffffffff000101") << int(CommFrameAssembler::LengthTooLarge) << 0;
}

void TestCommFrameAssembler::refusesBrokenStreams()
{
    QFETCH(QByteArray, stream);
    QFETCH(int, error);
    QFETCH(int, messagesBefore);

    // One byte at a time and all at once must end in the same error after the same number of
    // messages.
    for (int chunk : {1, stream.size()}) {
        MoxFixedBuf buf;
        CommFrameAssembler assembler(&buf);
        const Run run = feedInChunks(assembler, stream, chunk);
        QVERIFY(run.failed);
        QCOMPARE(int(run.error), error);
        QCOMPARE(run.messages.size(), messagesBefore);
        QCOMPARE(assembler.position(), 0);
    }
}

void TestCommFrameAssembler::oversizedLengthAllocatesNothing()
{
    MoxFixedBuf buf;
    CommFrameAssembler assembler(&buf);
    const QByteArray stream = hex("fe0000000f000101") + QByteArray(64, 'x'); // 251658240 bytes declared
    const char* data = stream.constData();
    qint64 left = stream.size();
    QCOMPARE(assembler.feed(data, left), CommFrameAssembler::Failed);
    QCOMPARE(assembler.error(), CommFrameAssembler::LengthTooLarge);
    // At most the header may have been stored when the length is refused.
    QVERIFY(buf.data.size() <= 8);
}

// 16777214 is the largest length allowed; the buffer grows only with what arrives.
void TestCommFrameAssembler::acceptsLengthAtTheLimitWithoutPreallocating()
{
    MoxFixedBuf buf;
    CommFrameAssembler assembler(&buf);
    const QByteArray stream = hex("fefeffff00000101") + QByteArray(100, 'y');
    const char* data = stream.constData();
    qint64 left = stream.size();
    QCOMPARE(assembler.feed(data, left), CommFrameAssembler::NeedMore);
    QCOMPARE(left, qint64(0));
    // 8 header bytes and 100 body bytes have been stored; the rest of the message is still
    // awaited.
    QCOMPARE(assembler.position(), 108);
    QVERIFY(buf.data.size() < 4096);
}

void TestCommFrameAssembler::refusesBrokenCompressedBodies_data()
{
    QTest::addColumn<QByteArray>("body");

    const QByteArray zeros = qCompress(QByteArray(1000, '\0'), 3);
    QTest::newRow("not zlib") << hex("00000010" "0102030405060708");
    // Without a stream behind it, only a declared size of zero is valid.
    QTest::newRow("size only, not zero") << hex("00000005");
    QTest::newRow("three bytes") << hex("000000");
    // Cuts into the four-byte checksum that ends a zlib stream, so the compressed data itself is
    // still whole.
    QTest::newRow("truncated stream") << zeros.left(zeros.size() - 3);
    // Output larger than declared: the inflater stops instead of growing.
    QByteArray bomb = zeros;
    qToBigEndian<quint32>(16, bomb.data());
    QTest::newRow("more output than declared") << bomb;
    // Declared plain size beyond the message limit, stream otherwise valid.
    QByteArray huge = zeros;
    // With the 8-byte header this makes 16777215, just one over the message limit.
    qToBigEndian<quint32>(16777207, huge.data());
    QTest::newRow("declared size over the limit") << huge;
    QByteArray maxDeclared = zeros;
    qToBigEndian<quint32>(0xffffffffu, maxDeclared.data());
    QTest::newRow("declared size 0xffffffff") << maxDeclared;
}

void TestCommFrameAssembler::refusesBrokenCompressedBodies()
{
    QFETCH(QByteArray, body);
    MoxFixedBuf buf;
    CommFrameAssembler assembler(&buf);
    const Run run = feedInChunks(assembler, withCompressedBody(body), 4096);
    QVERIFY(run.failed);
    QCOMPARE(run.error, CommFrameAssembler::BadCompressedBody);
    // Shows that a declared size, even 0xffffffff, does not make the buffer grow to match.
    QVERIFY(buf.data.size() < 64 * 1024);
}

// qCompress writes an empty input as four zero bytes.
void TestCommFrameAssembler::emptyCompressedBodyIsValid()
{
    MoxFixedBuf buf;
    CommFrameAssembler assembler(&buf);
    const Run run = feedInChunks(assembler, hex("fe0c00000001" "0b02" "00000000"), 4096);
    QVERIFY(!run.failed);
    // The body is gone, but the length field still says 12, the size on the wire.
    QCOMPARE(run.messages, QList<QByteArray>{hex("fe0c00000001" "0b02")});
}

void TestCommFrameAssembler::recoversAfterReset()
{
    MoxFixedBuf buf;
    CommFrameAssembler assembler(&buf);
    // Six bytes of a message that declares 16.
    const QByteArray partial = hex("fe1000000000");
    const char* data = partial.constData();
    qint64 left = partial.size();
    QCOMPARE(assembler.feed(data, left), CommFrameAssembler::NeedMore);
    QCOMPARE(assembler.position(), 6);
    assembler.reset();
    // Had the six old bytes stayed, these nine would make 15 of the 16 awaited, and no message
    // would come out.
    const Run run = feedInChunks(assembler, hex("fe09000000000203" "7f"), 3);
    QVERIFY(!run.failed);
    QCOMPARE(run.messages, QList<QByteArray>{hex("fe09000000000203" "7f")});
}

QTEST_GUILESS_MAIN(TestCommFrameAssembler)
#include "tst_commframeassembler.moc"
