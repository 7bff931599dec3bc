// The log row and the two fixed blocks of device 6, against bytes written
// out by hand.
#include "TrmLogTableRow.h"

#include "StreamTestUtil.h"
#include "WireBytes.h"

#include <QtTest>

using namespace wire;

namespace {

QByteArray rowBytes(const TrmLogTableRow& row)
{
    return written([&row](MoxOStream& out) { row.writeDataTo(out); });
}

bool readAll(const QByteArray& bytes, TrmLogTableRow& row)
{
    Reader reader(bytes);
    return row.readDataFrom(reader.in);
}

// Leaves dateTime, trnd, six cassettes and the three texts unset, so that SampleBytes covers their
// none values too.
TrmLogTableRow sample()
{
    TrmLogTableRow r;
    r.id = 1;
    r.eventTypeId = 7;
    r.sourceUserId = 10;
    r.tempOut = -100;
    r.tempIn = 21;
    r.battery = 0;
    r.rssi = 5;
    r.dc1 = 1234;
    r.dc2 = -1;
    r.ac = 220;
    r.trn = 0;
    r.cassettes[0] = 1;
    r.cassettes[1] = 2;
    r.asValue = 250;
    r.sfValue = 1;
    r.srValue = 2;
    r.shdValue = 3;
    r.trmState = 0x0102030405060708ull;
    return r;
}

// A fixed part of 67 bytes, low byte first, then three 4-byte text lengths: 79 in all. tempOut
// -100 is 9c, tempIn 21 is 15, dc1 1234 is d204 and ac 220 is dc00. A trn of 0 stays distinct from
// the unset trnd, 00000080.
const QByteArray SampleBytes = hex("01000000" "0000000000000000" "07000000" "0a000000"
                                   "9c150005" "d204" "ffff" "dc00" "00000000" "00000080"
                                   "0100" "0200" "0080" "0080" "0080" "0080" "0080" "0080"
                                   "fa00" "010203" "0807060504030201"
                                   "00000000" "00000000" "00000000");

} // namespace

// Written bytes are compared with literal ones, and a row read back is checked by writing it
// again. A failed row read has to return false, while a failed block read must also leave the
// stream where it was.
class tst_TrmLogRecords : public QObject
{
    Q_OBJECT

private slots:
    void newRowHoldsTheNoneValues()
    {
        const TrmLogTableRow r;
        QCOMPARE(r.id, 0);
        QVERIFY(!r.dateTime.isValid());
        // QCOMPARE wants the same type on both sides, hence the casts. The none value differs by
        // field: 0 here, -1 for dc1, ac and asValue, and the lowest value of the type for trn,
        // trnd and the cassettes.
        QCOMPARE(r.tempOut, qint8(0));
        QCOMPARE(r.dc1, qint16(-1));
        QCOMPARE(r.ac, qint16(-1));
        QCOMPARE(r.asValue, qint16(-1));
        QCOMPARE(r.trn, qint32(0x80000000u));
        QCOMPARE(r.trnd, qint32(0x80000000u));
        for (qint16 c : r.cassettes)
            QCOMPARE(c, qint16(-32768));
        QCOMPARE(r.shdValue, qint8(-1));
        QCOMPARE(r.trmState, quint64(0));
    }

    void rowLayout()
    {
        const QByteArray bytes = rowBytes(sample());
        QCOMPARE(bytes.size(), 79);
        QCOMPARE(bytes, SampleBytes);

        TrmLogTableRow withTexts = sample();
        withTexts.dateTime = MoxTimestamp::fromMSecs(1394014830000);
        withTexts.status = QStringLiteral("Ок");
        withTexts.event = QStringLiteral("E");
        withTexts.description = QStringLiteral("Дверь");
        const QByteArray full = rowBytes(withTexts);
        QCOMPARE(full.mid(4, 8), le64(1394014830000));
        QCOMPARE(full.mid(67), text(QStringLiteral("Ок")) + text(QStringLiteral("E")) + text(QStringLiteral("Дверь")));

        TrmLogTableRow back;
        QVERIFY(readAll(full, back));
        QCOMPARE(rowBytes(back), full);
        QCOMPARE(back.cassettes[0], qint16(1));
        QCOMPARE(back.cassettes[1], qint16(2));
        QCOMPARE(back.cassettes[2], qint16(-32768));
        QCOMPARE(back.dateTime.msecs(), qint64(1394014830000));
    }

    void rowCutShortFails()
    {
        TrmLogTableRow full = sample();
        // Seven characters take 14 bytes, which makes the row 93 bytes long. Cut 67 removes the
        // texts whole, 70 ends inside the first length, 78 inside the event text and 92 inside the
        // last length.
        full.event = QStringLiteral("Событие");
        const QByteArray bytes = rowBytes(full);
        // Anywhere inside the fixed part, and inside a text.
        for (int cut : {0, 1, 4, 11, 20, 37, 53, 58, 66, 67, 70, 78, bytes.size() - 1}) {
            TrmLogTableRow r;
            QVERIFY2(!readAll(bytes.left(cut), r), qPrintable(QString::number(cut)));
        }
        // A text with an odd byte count fails.
        QByteArray odd = SampleBytes.left(67) + le32(3) + QByteArray(3, 'a') + le32(0) + le32(0);
        // The 3 promised bytes are present, so the failure comes from the odd count and not from
        // missing data.
        TrmLogTableRow r;
        QVERIFY(!readAll(odd, r));
    }

    void requestBlock()
    {
        TrmLogVD::ReqListHeader req;
        req.cookie = 0x11223344;
        req.trmId = 5;
        req.first = 0;
        req.count = 51;
        req.sort = 0x81;
        req.prevSort = 0x40;
        // The leading 1a is 26, the size of what follows it: four 4-byte numbers, two single bytes
        // and 8 zero bytes. The prefix does not count itself.
        QCOMPARE(written([&req](MoxOStream& out) { req.writeTo(out); }),
                 hex("1a000000" "44332211" "05000000" "00000000" "33000000" "8140" "0000000000000000"));
    }

    void replyBlockIsTakenOnlyWhole_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("taken");
        // 12 bytes for error, reserved and total, then 26 in the form of the request block,
        // starting with cookie 7: 38 in all.
        const QByteArray block = le32(0) + le32(9) + le32(30) + le32(7) + le32(5) + le32(2) + le32(3) + hex("4100")
            + QByteArray(8, '\0');
        QTest::newRow("38 bytes") << (le32(38) + block) << true;
        QTest::newRow("38 bytes and rows") << (le32(38) + block + QByteArray(20, 'x')) << true;
        QTest::newRow("prefix 37") << (le32(37) + block) << false;
        QTest::newRow("prefix 39") << (le32(39) + block + QByteArray(1, '\0')) << false;
        QTest::newRow("short") << (le32(38) + block.left(30)) << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void replyBlockIsTakenOnlyWhole()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, taken);
        Reader reader(bytes);
        MoxIStream& in = reader.in;
        TrmLogVD::ResListHeader head;
        QCOMPARE(head.readFrom(in), taken);
        if (!taken) {
            // A refused block takes nothing from the stream, so the caller can still read from the
            // same place.
            QCOMPARE(in.pos(), 0);
            return;
        }
        // 4 for the prefix and 38 for the block; rows that follow stay unread.
        QCOMPARE(in.pos(), 42);
        QCOMPARE(head.error, 0);
        QCOMPARE(head.reserved, 9);
        QCOMPARE(head.total, 30);
        QCOMPARE(head.req.cookie, 7);
        QCOMPARE(head.req.trmId, 5);
        QCOMPARE(head.req.first, 2);
        QCOMPARE(head.req.count, 3);
        QCOMPARE(head.req.sort, quint8(0x41));
    }
};

QTEST_APPLESS_MAIN(tst_TrmLogRecords)
#include "tst_trmlogrecords.moc"
