/*
 * Pins the byte format of the message streams: little-endian values without padding, and blocks,
 * byte arrays and strings that start with a 32-bit count of bytes. The writing tests run calls on
 * an output stream and compare the buffer's bytes up to len; the reading tests build a received
 * message and start behind its 8-byte header. Throughout, len and not the size of the storage
 * marks where the message ends, so the buffers often hold stale bytes beyond it. Refused reads are
 * checked for their result and, in many cases, for the position they leave behind.
 */
#include "MoxStream.h"

#include <QtTest>

#include <functional>

using Writer = std::function<void(MoxOStream &)>;
// Lets a table row carry the calls to make as a value, since QtTest stores column values in a
// QVariant.
Q_DECLARE_METATYPE(Writer)

namespace {

// Reading starts at this offset, and positions compared in the tests count from the start of the
// buffer, so they include it.
const int headerSize = 8;

// A received message as the socket leaves it: an 8-byte header, the body,
// then stale bytes of a longer earlier message beyond len that no read may
// touch.
MoxFixedBuf received(const QByteArray &bodyHex)
{
    MoxFixedBuf buf;
    buf.data = QByteArray::fromHex("fe00000000000000") + QByteArray::fromHex(bodyHex);
    // Taken before the stale bytes are added. A body of 2 bytes gives len 10 and a storage of 26,
    // so a read that checks against the storage size would wrongly succeed.
    buf.len = buf.data.size();
    buf.data.append(QByteArray(16, '\x5a'));
    return buf;
}

// Shows just the message: bytes past len are leftovers. The hex is spaced and in lower case, and
// the expected values have to be written the same way.
QByteArray written(const MoxFixedBuf &buf)
{
    return buf.data.left(buf.len).toHex(' ');
}

} // namespace

class tst_MoxStream : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void appendIntoSpareStorage();
    void appendDetachesSharedStorage();
    void reuseDoesNotReallocate();

    void ownedAndCallerBuffers();

    void write_data();
    void write();

    void readFixedWidths();
    void readFixedWidthShort_data();
    void readFixedWidthShort();

    void readData_data();
    void readData();
    void readDataSize();

    void readString_data();
    void readString();
    void readByteArray_data();
    void readByteArray();

    void readDateTime_data();
    void readDateTime();
    void readDateTimeShort();
};

// In this notation the sign is reversed: "MSK-3" means three hours ahead of UTC. It is set before
// the first test handles a date-time.
void tst_MoxStream::initTestCase()
{
    // Away from UTC, local-time mistakes (an invalid date-time taken as local
    // midnight of 1970) show up as non-zero bytes.
    qputenv("TZ", "MSK-3");
}

void tst_MoxStream::appendIntoSpareStorage()
{
    MoxFixedBuf buf;
    buf.data = QByteArray::fromHex("00112233445566778899");
    buf.len = 2;

    // Appending starts at len, not at the end of the storage. With len 2 the four bytes replace
    // those at 2 to 5, and the 10 bytes of storage neither grow nor lose their tail.
    buf.append("\xa0\xa1\xa2\xa3", 4);
    QCOMPARE(buf.len, 6);
    QCOMPARE(buf.data.size(), 10);
    QCOMPARE(buf.data.toHex(' '), QByteArray("00 11 a0 a1 a2 a3 66 77 88 99"));

    // Partly overwrites and partly grows: from position 6 there are 4 spare bytes, so 12 new ones
    // extend the storage by 8 to 18.
    buf.append("bbbbbbbbbbbb", 12);
    QCOMPARE(buf.len, 18);
    QCOMPARE(buf.data.size(), 18);
    QCOMPARE(buf.data.mid(6), QByteArray("bbbbbbbbbbbb"));

    // At the end of the storage it simply grows.
    buf.append("c", 1);
    QCOMPARE(buf.len, 19);
    QCOMPARE(buf.data.size(), 19);
    QCOMPARE(buf.data.at(18), 'c');
}

void tst_MoxStream::appendDetachesSharedStorage()
{
    MoxFixedBuf buf;
    buf.data = QByteArray(8, 'x');
    buf.len = 0;
    // QByteArray copies share their storage until one is modified. Since append() overwrites in
    // place, it has to detach first, or this copy would change as well.
    const QByteArray shared = buf.data;

    buf.append("ab", 2);
    QCOMPARE(buf.data, QByteArray("abxxxxxx"));
    QCOMPARE(shared, QByteArray(8, 'x'));
}

void tst_MoxStream::reuseDoesNotReallocate()
{
    MoxFixedBuf buf;
    MoxOStream out(&buf);
    // Fills 4 + 44 + 8 = 56 bytes: the count, 22 characters of two bytes each, and the 64-bit
    // value. The second message needs just 10, so it fits without growing.
    out.writeString(QStringLiteral("a longer first message"));
    out.writeInt64(qint64(-1));
    const int size = buf.data.size();
    const char *storage = buf.data.constData();

    // Setting len to 0 is all it takes to reuse the buffer; the stream keeps no write position of
    // its own that would need resetting.
    buf.len = 0;
    out.writeString(QStringLiteral("abc"));
    QCOMPARE(written(buf), QByteArray("06 00 00 00 61 00 62 00 63 00"));
    QCOMPARE(buf.data.size(), size);
    // Comparing the addresses proves that the same memory was used, which the unchanged size alone
    // would not.
    QCOMPARE(buf.data.constData(), storage);
}

void tst_MoxStream::ownedAndCallerBuffers()
{
    {
        // Without an argument the stream provides its own buffer, empty at first. It is read here
        // while the stream still exists.
        MoxOStream out;
        QVERIFY(out.buffer());
        QCOMPARE(out.buffer()->len, 0);
        out.writeInt32(qint32(7));
        QCOMPARE(written(*out.buffer()), QByteArray("07 00 00 00"));
    }

    // Writes go after what the caller's buffer already holds, and the buffer
    // outlives the stream.
    MoxFixedBuf buf;
    buf.append("\xfe", 1);
    {
        MoxOStream out(&buf);
        QCOMPARE(out.buffer(), &buf);
        out.writeInt16(qint16(0x0102));
    }
    QCOMPARE(written(buf), QByteArray("fe 02 01"));
    // A second stream on the same buffer continues at its len, so a message can be put together by
    // several streams in turn.
    MoxOStream again(&buf);
    again.writeInt8(quint8(3));
    QCOMPARE(written(buf), QByteArray("fe 02 01 03"));
}

void tst_MoxStream::write_data()
{
    // Each row holds a function that makes the calls, so rows can mix widths and argument types in
    // one table.
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("int8 -1") << Writer([](MoxOStream &s) { s.writeInt8(qint8(-1)); }) << QByteArray("ff");
    QTest::newRow("uint8") << Writer([](MoxOStream &s) { s.writeInt8(quint8(0x80)); }) << QByteArray("80");
    QTest::newRow("char") << Writer([](MoxOStream &s) { s.writeInt8('A'); }) << QByteArray("41");
    // A bool takes a full byte, 01 or 00.
    QTest::newRow("bools") << Writer([](MoxOStream &s) { s.writeInt8(true); s.writeInt8(false); })
                           << QByteArray("01 00");
    QTest::newRow("int16 -2") << Writer([](MoxOStream &s) { s.writeInt16(qint16(-2)); }) << QByteArray("fe ff");
    QTest::newRow("uint16") << Writer([](MoxOStream &s) { s.writeInt16(quint16(0x1234)); })
                            << QByteArray("34 12");
    QTest::newRow("int32") << Writer([](MoxOStream &s) { s.writeInt32(qint32(0x12345678)); })
                           << QByteArray("78 56 34 12");
    QTest::newRow("int32 -1") << Writer([](MoxOStream &s) { s.writeInt32(qint32(-1)); })
                              << QByteArray("ff ff ff ff");
    QTest::newRow("uint32 top bit") << Writer([](MoxOStream &s) { s.writeInt32(quint32(0x80000000u)); })
                                    << QByteArray("00 00 00 80");
    // The width decides the call, not the type: a float goes through the 32-bit writer as its bit
    // pattern, 3f800000 for 1.0, low byte first. Converting it to an integer would give 01 00 00
    // 00.
    QTest::newRow("float 1") << Writer([](MoxOStream &s) { s.writeInt32(1.0f); }) << QByteArray("00 00 80 3f");
    QTest::newRow("int64") << Writer([](MoxOStream &s) { s.writeInt64(qint64(0x0102030405060708LL)); })
                           << QByteArray("08 07 06 05 04 03 02 01");
    QTest::newRow("mask 64") << Writer([](MoxOStream &s) { s.writeInt64(quint64(0x8000000000000001ULL)); })
                             << QByteArray("01 00 00 00 00 00 00 80");
    QTest::newRow("double 1") << Writer([](MoxOStream &s) { s.writeInt64(1.0); })
                              << QByteArray("00 00 00 00 00 00 f0 3f");
    // 1 + 4 + 2 = 7 bytes. Writing a struct with these members as a whole would normally add
    // padding to align the 32-bit value.
    QTest::newRow("no padding between widths")
            << Writer([](MoxOStream &s) { s.writeInt8(quint8(1)); s.writeInt32(qint32(2)); s.writeInt16(quint16(3)); })
            << QByteArray("01 02 00 00 00 03 00");

    QTest::newRow("block") << Writer([](MoxOStream &s) { s.writeData("xyz", 3); })
                           << QByteArray("03 00 00 00 78 79 7a");
    // A null pointer is accepted with a size of zero, and the count is still written, since the
    // reader expects it.
    QTest::newRow("empty block") << Writer([](MoxOStream &s) { s.writeData(nullptr, 0); })
                                 << QByteArray("00 00 00 00");
    // The length is passed explicitly because a QByteArray made from the bare literal would stop
    // at the zero byte.
    QTest::newRow("byte array with zero byte")
            << Writer([](MoxOStream &s) { s.writeByteArray(QByteArray("\x00\xff", 2)); })
            << QByteArray("02 00 00 00 00 ff");
    QTest::newRow("null byte array") << Writer([](MoxOStream &s) { s.writeByteArray(QByteArray()); })
                                     << QByteArray("00 00 00 00");

    // The count is in bytes, not characters: three UTF-16 units give 6. A null and an empty string
    // both write a count of zero and so look alike to the reader.
    QTest::newRow("string abc") << Writer([](MoxOStream &s) { s.writeString(QStringLiteral("abc")); })
                                << QByteArray("06 00 00 00 61 00 62 00 63 00");
    QTest::newRow("null string") << Writer([](MoxOStream &s) { s.writeString(QString()); })
                                 << QByteArray("00 00 00 00");
    QTest::newRow("empty string") << Writer([](MoxOStream &s) { s.writeString(QLatin1String("")); })
                                  << QByteArray("00 00 00 00");
    QTest::newRow("cyrillic string") << Writer([](MoxOStream &s) { s.writeString(QStringLiteral("Жx")); })
                                     << QByteArray("04 00 00 00 16 04 78 00");
    // One character outside the basic plane takes two UTF-16 units, d83d and de00, so the count is
    // 4.
    QTest::newRow("surrogate pair") << Writer([](MoxOStream &s) { s.writeString(QString::fromUcs4(U"\U0001F600")); })
                                    << QByteArray("04 00 00 00 3d d8 00 de");

    // An invalid date-time must be written as zero explicitly, since its own milliseconds would
    // follow the local time zone.
    QTest::newRow("invalid date-time") << Writer([](MoxOStream &s) { s.writeDateTime(QDateTime()); })
                                       << QByteArray("00 00 00 00 00 00 00 00");
    QTest::newRow("date-time utc")
            << Writer([](MoxOStream &s) {
                   s.writeDateTime(QDateTime(QDate(2001, 9, 9), QTime(1, 46, 40), Qt::UTC));
               })
            << QByteArray("00 10 a5 d4 e8 00 00 00"); // 1e12 ms
    // Converted to UTC before writing: 03:00:01 at three hours ahead is one second after the
    // epoch, 1000 ms or 3e8.
    QTest::newRow("date-time with offset")
            << Writer([](MoxOStream &s) {
                   s.writeDateTime(QDateTime(QDate(1970, 1, 1), QTime(3, 0, 1), Qt::OffsetFromUTC, 3 * 3600));
               })
            << QByteArray("e8 03 00 00 00 00 00 00");
    // Times before 1970 are negative; one millisecond earlier is -1, which is ff in each of the
    // eight bytes.
    QTest::newRow("date-time before epoch")
            << Writer([](MoxOStream &s) {
                   s.writeDateTime(QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 999), Qt::UTC));
               })
            << QByteArray("ff ff ff ff ff ff ff ff");
}

void tst_MoxStream::write()
{
    QFETCH(Writer, writer);
    QFETCH(QByteArray, bytes);

    // Stale bytes past len must be overwritten, not appended after.
    MoxFixedBuf buf;
    buf.data = QByteArray(64, '\x5a');
    buf.len = 0;
    MoxOStream out(&buf);
    writer(out);
    QCOMPARE(written(buf), bytes);
}

void tst_MoxStream::readFixedWidths()
{
    // The body is 39 bytes long, and the reads below must follow its order and widths exactly,
    // since nothing in the data marks the types. After the last one the position is 8 + 39 = 47,
    // equal to len.
    MoxFixedBuf buf = received("ff 01 41 fe ff 34 12 78 56 34 12 00 00 80 3f"
                               "08 07 06 05 04 03 02 01 01 00 00 00 00 00 00 80"
                               "00 00 00 00 00 00 f0 3f");
    MoxIStream in(&buf, headerSize);

    qint8 i8 = 0;
    bool b = false;
    char c = 0;
    qint16 i16 = 0;
    quint16 u16 = 0;
    qint32 i32 = 0;
    float f = 0;
    qint64 i64 = 0;
    quint64 u64 = 0;
    double d = 0;
    QVERIFY(in.readInt8(i8));
    QVERIFY(in.readInt8(b));
    QVERIFY(in.readInt8(c));
    QVERIFY(in.readInt16(i16));
    QVERIFY(in.readInt16(u16));
    QVERIFY(in.readInt32(i32));
    QVERIFY(in.readInt32(f));
    QVERIFY(in.readInt64(i64));
    QVERIFY(in.readInt64(u64));
    QVERIFY(in.readInt64(d));
    QCOMPARE(i8, qint8(-1));
    QCOMPARE(b, true);
    QCOMPARE(c, 'A');
    QCOMPARE(i16, qint16(-2));
    QCOMPARE(u16, quint16(0x1234));
    QCOMPARE(i32, qint32(0x12345678));
    QCOMPARE(f, 1.0f);
    QCOMPARE(i64, qint64(0x0102030405060708LL));
    QCOMPARE(u64, quint64(0x8000000000000001ULL));
    QCOMPARE(d, 1.0);
    QCOMPARE(in.pos(), buf.len);

    // Nothing is left before len, although stale bytes follow it.
    quint8 more = 7;
    // A refused read leaves the variable untouched, here 7, even though 16 stale bytes lie
    // directly behind the end.
    QVERIFY(!in.readInt8(more));
    QCOMPARE(more, quint8(7));
}

void tst_MoxStream::readFixedWidthShort_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QByteArray>("body");

    // Each body is one byte shorter than the value needs, the tightest case for the bounds check.
    QTest::newRow("int8, none left") << 1 << QByteArray();
    QTest::newRow("int16, 1 left") << 2 << QByteArray("11");
    QTest::newRow("int32, 3 left") << 4 << QByteArray("11 22 33");
    QTest::newRow("int64, 7 left") << 8 << QByteArray("11 22 33 44 55 66 77");
}

void tst_MoxStream::readFixedWidthShort()
{
    QFETCH(int, width);
    QFETCH(QByteArray, body);

    MoxFixedBuf buf = received(body);
    MoxIStream in(&buf, headerSize);
    bool ok = true;
    switch (width) {
    // The starting values are not zero, so a read that cleared the variable or filled it partly
    // before failing would show.
    case 1: { quint8 v = 0xAB; ok = in.readInt8(v); QCOMPARE(v, quint8(0xAB)); break; }
    case 2: { qint16 v = 0x0ABC; ok = in.readInt16(v); QCOMPARE(v, qint16(0x0ABC)); break; }
    case 4: { qint32 v = 0x0ABCDEF0; ok = in.readInt32(v); QCOMPARE(v, qint32(0x0ABCDEF0)); break; }
    case 8: { quint64 v = 0xABCDEFULL; ok = in.readInt64(v); QCOMPARE(v, quint64(0xABCDEFULL)); break; }
    }
    QVERIFY(!ok);
    // The bytes that were there are not consumed: a short read leaves the position where it was.
    QCOMPARE(in.pos(), headerSize);
}

void tst_MoxStream::readData_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("posAfter"); // relative to the body start
    QTest::addColumn<QByteArray>("content");

    const QByteArray forty = QByteArray(40, '\x11').toHex(' ');
    const QByteArray thirtyNine = QByteArray(39, '\x11').toHex(' ');

    QTest::newRow("expected 40, count 40") << "28 00 00 00 " + forty << 40 << true << 44
                                           << QByteArray(40, '\x11');
    // The count is read and then found not to match the expected 40. The position stays behind the
    // count, at 4, and the content is not consumed.
    QTest::newRow("expected 40, count 39") << "27 00 00 00 " + thirtyNine << 40 << false << 4 << QByteArray();
    // An expected size of 0 switches the comparison off: 39 bytes are copied, whatever the caller
    // had in mind. The destination then has to be large enough for the count in the message.
    QTest::newRow("expected 0 takes any count") << "27 00 00 00 " + thirtyNine << 0 << true << 43
                                                << QByteArray(39, '\x11');
    QTest::newRow("empty block") << QByteArray("00 00 00 00") << 0 << true << 4 << QByteArray();
    // Five bytes are announced and four are left before len. The stale bytes behind them would
    // supply the fifth, so the check has to be made against len.
    QTest::newRow("count past the end") << QByteArray("05 00 00 00 61 62 63 64") << 0 << false << 4
                                        << QByteArray();
    QTest::newRow("negative count") << QByteArray("ff ff ff ff 61 62") << 0 << false << 4 << QByteArray();
    // Here even the count cannot be read, so the position does not move at all, unlike the
    // failures above, which stop behind the count.
    QTest::newRow("fewer than 4 bytes") << QByteArray("01 00 00") << 0 << false << 0 << QByteArray();
}

void tst_MoxStream::readData()
{
    QFETCH(QByteArray, body);
    QFETCH(int, expected);
    QFETCH(bool, ok);
    QFETCH(int, posAfter);
    QFETCH(QByteArray, content);

    MoxFixedBuf buf = received(body);
    MoxIStream in(&buf, headerSize);
    // Has room for the largest content in the table, 40 bytes, which matters for the rows that
    // pass 0 as the expected size.
    QByteArray dst(64, '\0');
    QCOMPARE(in.readData(dst.data(), expected), ok);
    QCOMPARE(in.pos(), headerSize + posAfter);
    if (ok)
        QCOMPARE(dst.left(content.size()), content);
}

void tst_MoxStream::readDataSize()
{
    MoxFixedBuf buf = received("03 00 00 00 61 62 63 0c 00 00 00 61 62");
    MoxIStream in(&buf, headerSize);
    // Called twice to show that it only looks ahead: the position stays at the count, so a caller
    // can size its buffer and then call readData().
    QCOMPARE(in.readDataSize(), 3);
    QCOMPARE(in.readDataSize(), 3);
    QCOMPARE(in.pos(), headerSize);

    QByteArray skip(3, '\0');
    QVERIFY(in.readData(skip.data(), 3));
    // A short block is reported through the result only: hostile input
    // must not be able to flood the log.
    static int messages;
    messages = 0;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString&) { ++messages; });
    // The second block announces 0c, that is 12 bytes, with only 2 left. The position stays at 8 +
    // 4 + 3 = 15, the start of that block.
    QCOMPARE(in.readDataSize(), -1);
    qInstallMessageHandler(previous);
    QCOMPARE(messages, 0);
    QCOMPARE(in.pos(), 15);

    MoxFixedBuf negative = received("fe ff ff ff");
    MoxIStream inNeg(&negative, headerSize);
    // A negative count is handed back as it is, not turned into -1. Callers therefore have to
    // treat each value below zero as a failure.
    QCOMPARE(inNeg.readDataSize(), -2);

    MoxFixedBuf shortBuf = received("01 00");
    MoxIStream inShort(&shortBuf, headerSize);
    // Too few bytes for the count itself give -1 as well, and again nothing is consumed.
    QCOMPARE(inShort.readDataSize(), -1);
    QCOMPARE(inShort.pos(), headerSize);
}

void tst_MoxStream::readString_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("debugMessage");

    QTest::newRow("abc") << QByteArray("06 00 00 00 61 00 62 00 63 00") << true << QStringLiteral("abc")
                         << QByteArray();
    QTest::newRow("empty") << QByteArray("00 00 00 00") << true << QString() << QByteArray();
    QTest::newRow("cyrillic") << QByteArray("04 00 00 00 16 04 78 00") << true << QStringLiteral("Жx")
                              << QByteArray();
    // A string consists of two-byte units, so a count of 3 is refused although all three bytes are
    // there.
    QTest::newRow("odd count") << QByteArray("03 00 00 00 61 00 62") << false << QString() << QByteArray();
    QTest::newRow("count past the end") << QByteArray("08 00 00 00 61 00 62 00") << false << QString()
                                        << QByteArray("8/4/8/16");
    QTest::newRow("negative count") << QByteArray("fe ff ff ff 61 00") << false << QString() << QByteArray();
    QTest::newRow("fewer than 4 bytes") << QByteArray("06 00") << false << QString() << QByteArray();
}

void tst_MoxStream::readString()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    QFETCH(QByteArray, debugMessage);

    MoxFixedBuf buf = received(body);
    MoxIStream in(&buf, headerSize);
    // Starts with text so that the "empty" row proves something: the read has to replace the old
    // content, not merely leave an empty string empty. After a failure the content is not checked.
    QString out = QStringLiteral("previous");
    Q_UNUSED(debugMessage)
    QCOMPARE(in.readString(out), ok);
    if (ok) {
        QCOMPARE(out, text);
        QCOMPARE(in.pos(), buf.len);
    }
}

void tst_MoxStream::readByteArray_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("debugMessage");

    // The zero byte belongs to the content. Both the input and the expected value depend on
    // explicit lengths, not on a terminator.
    QTest::newRow("two bytes") << QByteArray("02 00 00 00 00 ff") << true << QByteArray("\x00\xff", 2)
                               << QByteArray();
    QTest::newRow("empty") << QByteArray("00 00 00 00") << true << QByteArray() << QByteArray();
    QTest::newRow("count past the end") << QByteArray("03 00 00 00 61 62") << false << QByteArray()
                                        << QByteArray("8/4/3/14");
    QTest::newRow("negative count") << QByteArray("ff ff ff ff") << false << QByteArray() << QByteArray();
}

void tst_MoxStream::readByteArray()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, debugMessage);

    MoxFixedBuf buf = received(body);
    MoxIStream in(&buf, headerSize);
    // Filled beforehand for the same reason as in readString(): a block of zero bytes must empty
    // the array.
    QByteArray out("previous");
    Q_UNUSED(debugMessage)
    QCOMPARE(in.readByteArray(out), ok);
    if (ok) {
        QCOMPARE(out, bytes);
        QCOMPARE(in.pos(), buf.len);
    }
}

void tst_MoxStream::readDateTime_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QDateTime>("time");

    // Zero milliseconds stands for "no time", matching what writing an invalid date-time produces.
    QTest::newRow("zero is invalid") << QByteArray("00 00 00 00 00 00 00 00") << QDateTime();
    QTest::newRow("1e12 ms") << QByteArray("00 10 a5 d4 e8 00 00 00")
                             << QDateTime(QDate(2001, 9, 9), QTime(1, 46, 40), Qt::UTC);
    QTest::newRow("before epoch") << QByteArray("ff ff ff ff ff ff ff ff")
                                  << QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 999), Qt::UTC);
}

void tst_MoxStream::readDateTime()
{
    QFETCH(QByteArray, body);
    QFETCH(QDateTime, time);

    MoxFixedBuf buf = received(body);
    MoxIStream in(&buf, headerSize);
    // Begins as a valid time, so the zero row shows that the read really makes it invalid.
    QDateTime out = QDateTime::currentDateTimeUtc();
    QVERIFY(in.readDateTime(out));
    QCOMPARE(in.pos(), headerSize + 8);
    QCOMPARE(out.isValid(), time.isValid());
    if (time.isValid())
        QCOMPARE(out.toMSecsSinceEpoch(), time.toMSecsSinceEpoch());
}

void tst_MoxStream::readDateTimeShort()
{
    MoxFixedBuf buf = received("00 10 a5 d4 e8 00 00");
    MoxIStream in(&buf, headerSize);
    QDateTime out = QDateTime::currentDateTimeUtc();
    QVERIFY(!in.readDateTime(out));
    // Unlike the fixed-width reads, a failed read here does change the variable: it becomes
    // invalid. The seven bytes present are still not consumed.
    QVERIFY(!out.isValid());
    QCOMPARE(in.pos(), headerSize);

    // The epoch itself cannot be told from "none".
    MoxFixedBuf epochBuf;
    MoxOStream w(&epochBuf);
    w.writeDateTime(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
    QCOMPARE(written(epochBuf), QByteArray("00 00 00 00 00 00 00 00"));
    MoxIStream r(&epochBuf, 0);
    // The read itself succeeds, so the result and the validity have to be looked at separately:
    // true with an invalid time means that none was sent. The offset is 0 because this buffer was
    // written without a header.
    QVERIFY(r.readDateTime(out));
    QVERIFY(!out.isValid());
}

QTEST_APPLESS_MAIN(tst_MoxStream)

#include "tst_moxstream.moc"
