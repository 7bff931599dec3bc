/*
 * Checks how a table of rows is written as pages, read back, hashed and indexed by id. A record is
 * a header of three int32 values, the total, the first row's position and the row count, followed
 * by the rows; writeList produces it, readList applies it row by row to what the table holds, and
 * loadList takes a complete record or changes nothing. Changes to rows must also keep the cached
 * hash and the id index right, so tests for a dropped cache ask cachedHash() or hasIdIndex()
 * before checksum() or rowById(), which fill them.
 */
#include "CityTable.h"
#include "TrmTable.h"

#include <QtTest>

#include "CityTableFixture.h"

namespace {

// City rows as they travel: int32 id, int32 region, text.
#define ROW11 "0b000000" "03000000" "02000000" "6300"      // 11, region 3, "c"
// These rows are macros because adjacent string literals join at compile time, so a header and its
// rows read as one record. Both are 14 bytes long: id, region and byte count at four each, then
// one UTF-16 character.
#define ROW12X "0c000000" "05000000" "02000000" "7800"     // 12, region 5, "x"

// Hash of the whole-table record of [ROW9, ROW10].
const int twoRowHash = 0x53936a0;

// "9:Ан:2,10:b:3"
QString describe(const CityTable& table)
{
    QStringList parts;
    for (const CityTableRow* row : table.rows())
        parts.append(QStringLiteral("%1:%2:%3").arg(row->id).arg(row->name).arg(row->region));
    return parts.join(QLatin1Char(','));
}

MoxFixedBuf received(const QByteArray& hex)
{
    MoxFixedBuf buf;
    buf.data = QByteArray::fromHex(hex) + QByteArray(8, '\x5a');
    buf.len = buf.data.size() - 8;
    return buf;
}

QByteArray written(const MoxFixedBuf& buf)
{
    return buf.data.left(buf.len).toHex();
}

} // namespace

class tst_Tables : public QObject
{
    Q_OBJECT

private slots:
    void writeList_data();
    void writeList();
    void writePageKeepsNoHash();

    void readList_data();
    void readList();
    void readListDeclaringHugeCounts();
    void readListRefreshesRowsInPlace();

    void hashOfEmptyAndSmallTable();
    void hashAfterPagesAndPushes();
    void paging_data();
    void paging();

    void failedReadDropsIndexAndHash();
    void idIndexFollowsChanges();
    void setRowOutOfRangeDoesNothing();
    void removeRowsBounds_data();
    void removeRowsBounds();

    void loadListAllOrNothing_data();
    void loadListAllOrNothing();
    void loadListKeepsRowObjects();
};

void tst_Tables::writeList_data()
{
    // count -1 asks for all rows from first on, and a maxBytes of -1 or 0 sets no limit. A refused
    // call returns false and must add nothing, not even a header.
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QByteArray>("hex"); // after the 4 bytes "eeeeeeee" already in the buffer

    QTest::newRow("whole table") << 0 << -1 << -1 << true << QByteArray("02000000" "00000000" "02000000" ROW9 ROW10);
    QTest::newRow("count clipped") << 1 << 5 << 0 << true << QByteArray("02000000" "01000000" "01000000" ROW10);
    QTest::newRow("first at size") << 2 << -1 << -1 << false << QByteArray();
    QTest::newRow("negative first") << -1 << -1 << -1 << false << QByteArray();
    QTest::newRow("count zero") << 0 << 0 << -1 << false << QByteArray();
    // 4 + 12 + 16 = 32 bytes with the first row; the second reaches 46.
    QTest::newRow("row over the limit dropped") << 0 << -1 << 46 << true
                                                << QByteArray("02000000" "00000000" "02000000" ROW9);
    // The limit counts the whole buffer, including the four bytes written beforehand, and the
    // result must stay below it: 46 bytes do not fit a limit of 46 but fit 47. When the row is
    // dropped, the header's count says 1.
    QTest::newRow("limit just above") << 0 << -1 << 47 << true
                                      << QByteArray("02000000" "00000000" "02000000" ROW9 ROW10);
}

void tst_Tables::writeList()
{
    QFETCH(int, first);
    QFETCH(int, count);
    QFETCH(int, maxBytes);
    QFETCH(bool, result);
    QFETCH(QByteArray, hex);

    CityTable table;
    fill(table);
    MoxFixedBuf buf;
    MoxOStream stream(&buf);
    stream.writeInt32(qint32(0xeeeeeeee));
    QCOMPARE(table.writeList(stream, first, count, maxBytes), result);
    QCOMPARE(written(buf), QByteArray("eeeeeeee") + hex);
}

void tst_Tables::writePageKeepsNoHash()
{
    CityTable table;
    fill(table);
    MoxOStream stream;
    QVERIFY(table.writeList(stream, 1, -1, -1));
    QCOMPARE(table.cachedHash(), 0);
    // The header takes 12 bytes and the first row would bring the list to 28, over 20, so it is
    // cut short. The call still succeeds, but a hash of part of the table must not be kept as the
    // table's.
    MoxOStream cut;
    QVERIFY(table.writeList(cut, 0, -1, 20));
    QCOMPARE(table.cachedHash(), 0);
    QCOMPARE(table.checksum(), twoRowHash);
}

void tst_Tables::readList_data()
{
    // Each case starts from rows 9 and 10. next is the position after the last row read, complete
    // tells whether that reaches the total, and position is where the stream stops. For failures
    // the expected false and -1 are what the test sets before the call.
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<int>("next");
    QTest::addColumn<int>("position");

    const QString before = QStringLiteral("9:Ан:2,10:b:3");

    QTest::newRow("whole record")
        << QByteArray("03000000" "00000000" "03000000" ROW11 ROW10 ROW9) << true
        << "11:c:3,10:b:3,9:Ан:2" << true << 3 << 12 + 14 + 14 + 16;
    // A first equal to the table size appends; a larger one would leave a gap and fails, as in
    // "rows past the end", where first is 3 and the table has two rows.
    QTest::newRow("page appends at size")
        << QByteArray("04000000" "02000000" "01000000" ROW11) << true
        << "9:Ан:2,10:b:3,11:c:3" << false << 3 << 12 + 14;
    QTest::newRow("push in the middle")
        << QByteArray("02000000" "01000000" "01000000" ROW12X) << true
        << "9:Ан:2,12:x:5" << true << 2 << 12 + 14;
    QTest::newRow("total below size trims")
        << QByteArray("01000000" "00000000" "01000000" ROW11) << true << "11:c:3" << true << 1 << 26;
    QTest::newRow("empty record empties")
        << QByteArray("00000000" "00000000" "00000000") << true << "" << true << 0 << 12;
    // 0x63 is 99: with no rows to place, first is not held against the table size. The total of 1
    // still trims the second row, and next is 99 + 0.
    QTest::newRow("count zero, any first")
        << QByteArray("01000000" "63000000" "00000000") << true << "9:Ан:2" << true << 99 << 12;
    // A record that ends at a row boundary is accepted as a shorter page: one row of five read,
    // next 1, not complete. loadList refuses such a record.
    QTest::newRow("fewer rows than count")
        << QByteArray("05000000" "00000000" "05000000" ROW11) << true
        << "11:c:3,10:b:3" << false << 1 << 26;
    QTest::newRow("bytes after count rows stay")
        << QByteArray("02000000" "00000000" "01000000" ROW11 "ffffffff") << true
        << "11:c:3,10:b:3" << false << 1 << 26;
    QTest::newRow("short header") << QByteArray("02000000" "00000000" "0000") << false << before << false << -1 << 8;
    // Header values are checked as they are read, so the stream stops right behind the negative
    // one: at 4 for the total, 8 for first, 12 for count.
    QTest::newRow("negative total") << QByteArray("ffffffff" "00000000" "00000000") << false << before << false << -1 << 4;
    QTest::newRow("negative first") << QByteArray("02000000" "ffffffff" "00000000") << false << before << false << -1 << 8;
    QTest::newRow("negative count") << QByteArray("02000000" "00000000" "ffffffff") << false << before << false << -1 << 12;
    QTest::newRow("rows past the end")
        << QByteArray("05000000" "03000000" "01000000" ROW11) << false << before << false << -1 << 12;
    // The first row is replaced, the second is cut inside its name: the row
    // it would have replaced stays whole.
    QTest::newRow("failing row in the middle")
        << QByteArray("03000000" "00000000" "03000000" ROW11 "0c000000" "05000000" "04000000" "78") << false
        << "11:c:3,10:b:3" << false << -1 << 12 + 14 + 8;
    // A row cut off at the end of a page adds no half-read row.
    QTest::newRow("cut row after the last")
        << QByteArray("04000000" "02000000" "02000000" ROW11 "0c000000" "0500") << false
        << "9:Ан:2,10:b:3,11:c:3" << false << -1 << 12 + 14 + 4;
}

void tst_Tables::readList()
{
    QFETCH(QByteArray, hex);
    QFETCH(bool, result);
    QFETCH(QString, rows);
    QFETCH(bool, complete);
    QFETCH(int, next);
    QFETCH(int, position);

    CityTable table;
    fill(table);
    MoxFixedBuf buf = received(hex);
    MoxIStream stream(&buf, 0);
    bool gotComplete = false;
    int gotNext = -1;
    QCOMPARE(table.readList(stream, &gotComplete, &gotNext), result);
    QCOMPARE(describe(table), rows);
    QCOMPARE(gotComplete, complete);
    QCOMPARE(gotNext, next);
    // With a cut row the stream stops before the field that failed: id and region are 8 bytes, so
    // the cut name gives 12 + 14 + 8, and the cut region gives 12 + 14 + 4.
    QCOMPARE(stream.pos(), position);
}

void tst_Tables::readListDeclaringHugeCounts()
{
    // Header claims 2^31 - 1 rows; one is there. Nothing may be sized by the
    // claim.
    CityTable table;
    MoxFixedBuf buf = received(QByteArray("ffffff7f" "00000000" "ffffff7f" ROW11));
    MoxIStream stream(&buf, 0);
    bool complete = true;
    int next = 0;
    QVERIFY(table.readList(stream, &complete, &next));
    QCOMPARE(describe(table), QStringLiteral("11:c:3"));
    QVERIFY(!complete);
    QCOMPARE(next, 1);

    // A first near the top of int with no rows present must not overflow next.
    MoxFixedBuf top = received(QByteArray("ffffff7f" "ffffff7f" "00000000"));
    MoxIStream topStream(&top, 0);
    QVERIFY(table.readList(topStream, &complete, &next));
    QCOMPARE(next, 0x7fffffff);
    QVERIFY(complete);
}

void tst_Tables::readListRefreshesRowsInPlace()
{
    CityTable table;
    fill(table);
    const CityTableRow* first = table.row(0);
    const CityTableRow* second = table.row(1);
    MoxFixedBuf buf = received(QByteArray("02000000" "00000000" "02000000" ROW11 ROW12X));
    MoxIStream stream(&buf, 0);
    QVERIFY(table.readList(stream));
    // Row pointers taken before the read must stay good: readList overwrites the objects at their
    // positions instead of replacing them, so second shows the new name.
    QCOMPARE(table.row(0), first);
    QCOMPARE(table.row(1), second);
    QCOMPARE(second->name, QStringLiteral("x"));
}

void tst_Tables::hashOfEmptyAndSmallTable()
{
    CityTable empty;
    QCOMPARE(empty.checksum(), 0);
    MoxOStream nothing;
    // With no rows, first 0 already equals the size, so there is nothing to write, not even a
    // header. The hash of an empty table is 0, the same value cachedHash() gives when no hash is
    // held.
    QVERIFY(!empty.writeList(nothing, 0, -1, -1));
    QCOMPARE(nothing.buffer()->len, 0);

    CityTable table;
    fill(table);
    QCOMPARE(table.cachedHash(), 0);
    QCOMPARE(table.checksum(), twoRowHash);
    QCOMPARE(table.cachedHash(), twoRowHash);

    CityTable copy;
    MoxFixedBuf buf = received(QByteArray("02000000" "00000000" "02000000" ROW9 ROW10));
    MoxIStream stream(&buf, 0);
    QVERIFY(copy.readList(stream));
    QCOMPARE(copy.cachedHash(), twoRowHash);

    copy.clear();
    QCOMPARE(copy.cachedHash(), 0);
    QCOMPARE(copy.checksum(), 0);
}

void tst_Tables::hashAfterPagesAndPushes()
{
    // A table whose cached hash was current, then a one-row push: the hash
    // must follow the rows, not stay the old one nor become the push's.
    CityTable table;
    fill(table);
    // This call is needed to fill the cache: without a current hash, a read that failed to drop it
    // would go unnoticed.
    QCOMPARE(table.checksum(), twoRowHash);
    MoxFixedBuf push = received(QByteArray("02000000" "01000000" "01000000" ROW12X));
    MoxIStream pushStream(&push, 0);
    QVERIFY(table.readList(pushStream));

    CityTable expected;
    expected.append(city(9, 2, QStringLiteral("Ан")));
    expected.append(city(12, 5, QStringLiteral("x")));
    QCOMPARE(table.checksum(), expected.checksum());
    QVERIFY(table.checksum() != twoRowHash);

    // And pushing the old row back gives the old hash again.
    MoxFixedBuf back = received(QByteArray("02000000" "01000000" "01000000" ROW10));
    MoxIStream backStream(&back, 0);
    QVERIFY(table.readList(backStream));
    QCOMPARE(table.checksum(), twoRowHash);
}

void tst_Tables::paging_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("requests");

    // A page holds 2000 rows, so exactly 2000 complete in one request and 4000 in two, without a
    // further empty page to learn that the end was reached.
    QTest::newRow("2000 rows, one page") << 2000 << 1;
    QTest::newRow("2001 rows, two pages") << 2001 << 2;
    QTest::newRow("4000 rows") << 4000 << 2;
}

void tst_Tables::paging()
{
    QFETCH(int, rows);
    QFETCH(int, requests);

    TrmTable server;
    for (int i = 0; i < rows; ++i) {
        TrmTableRow row;
        row.id = i + 1;
        row.descrip = QString::number(i * 7);
        server.append(row);
    }

    // The client asks from row 0 and then from each next until a page
    // completes the table, as the table-data device does.
    TrmTable client;
    int sent = 0;
    int first = 0;
    bool complete = false;
    // The bound of 10 turns a reader that never reports completion into a failed comparison
    // instead of an endless loop.
    while (!complete && sent < 10) {
        ++sent;
        MoxFixedBuf buf;
        MoxOStream out(&buf);
        QVERIFY(server.writeList(out, first, TablePageRows, -1));
        MoxIStream in(&buf, 0);
        int next = -1;
        QVERIFY(client.readList(in, &complete, &next));
        QCOMPARE(next, qMin(first + TablePageRows, rows));
        first = next;
    }
    QCOMPARE(sent, requests);
    QCOMPARE(client.size(), rows);
    // The next login compares the whole table's hash, which must be the
    // server's although the last page was only part of it.
    QCOMPARE(client.checksum(), server.checksum());
    QCOMPARE(client.rowById(rows)->descrip, QString::number((rows - 1) * 7));
}

void tst_Tables::failedReadDropsIndexAndHash()
{
    CityTable table;
    fill(table);
    QCOMPARE(table.checksum(), twoRowHash);
    QCOMPARE(table.rowById(9)->name, QStringLiteral("Ан"));
    QVERIFY(table.hasIdIndex());

    // Row 0 becomes 11; the row meant for row 1 breaks off after its id,
    // so row 1 stays what it was.
    MoxFixedBuf buf = received(QByteArray("02000000" "00000000" "02000000" ROW11 "0d000000"));
    MoxIStream stream(&buf, 0);
    QVERIFY(!table.readList(stream));
    // Order matters here: rowById() builds the index when it is missing, so hasIdIndex() has to be
    // asked first. The lookups then show that 13, of which just the id arrived, did not become a
    // row.
    QVERIFY(!table.hasIdIndex());
    QCOMPARE(table.rowById(9), nullptr);
    QCOMPARE(table.rowById(11), table.row(0));
    QCOMPARE(table.rowById(13), nullptr);
    QCOMPARE(table.rowById(10), table.row(1));

    CityTable expected;
    expected.append(city(11, 3, QStringLiteral("c")));
    expected.append(city(10, 3, QStringLiteral("b")));
    QCOMPARE(table.cachedHash(), 0);
    QCOMPARE(table.checksum(), expected.checksum());

    // A header that fails changes nothing, so it keeps both.
    table.buildIdIndex();
    MoxFixedBuf bad = received(QByteArray("0200"));
    MoxIStream badStream(&bad, 0);
    QVERIFY(!table.readList(badStream));
    QVERIFY(table.hasIdIndex());
    QCOMPARE(table.cachedHash(), expected.checksum());
}

void tst_Tables::idIndexFollowsChanges()
{
    CityTable table;
    fill(table);
    QVERIFY(!table.hasIdIndex());
    QCOMPARE(table.rowById(10), table.row(1));
    QVERIFY(table.hasIdIndex());

    // Of two rows with one id the later wins, also when appended later.
    CityTableRow* twin = table.append(city(9, 7, QStringLiteral("twin")));
    QCOMPARE(table.rowById(9), twin);
    table.buildIdIndex();
    QCOMPARE(table.rowById(9), twin);

    // Removing the later twin uncovers the earlier one.
    table.removeRows(2, 1);
    // An index that merely dropped id 9 with the removed row would return null here, though row 0
    // still has that id.
    QCOMPARE(table.rowById(9), table.row(0));

    // setRow keeps the object; a new id is found under the new id only.
    CityTableRow* second = table.row(1);
    table.setRow(1, city(42, 1, QStringLiteral("moved")));
    QCOMPARE(table.row(1), second);
    QCOMPARE(table.rowById(42), second);
    QCOMPARE(table.rowById(10), nullptr);

    table.clear();
    QVERIFY(!table.hasIdIndex());
    QCOMPARE(table.rowById(9), nullptr);
    QCOMPARE(table.row(0), nullptr);
}

void tst_Tables::setRowOutOfRangeDoesNothing()
{
    CityTable table;
    fill(table);
    const int hash = table.checksum();
    table.setRow(-1, city(1, 1, QStringLiteral("z")));
    table.setRow(2, city(1, 1, QStringLiteral("z")));
    table.setRow(std::numeric_limits<int>::max(), city(1, 1, QStringLiteral("z")));
    QCOMPARE(describe(table), QStringLiteral("9:Ан:2,10:b:3"));
    QCOMPARE(table.cachedHash(), hash);
}

void tst_Tables::removeRowsBounds_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("rows");

    QTest::newRow("one in the middle") << 1 << 1 << "9:Ан:2,11:c:3";
    QTest::newRow("all") << 0 << 3 << "";
    // A range that does not fit is refused whole, not clipped as writeList clips its count: 2 + 2
    // goes past the three rows, so row 2 stays.
    QTest::newRow("past the end") << 2 << 2 << "9:Ан:2,10:b:3,11:c:3";
    QTest::newRow("negative first") << -1 << 1 << "9:Ан:2,10:b:3,11:c:3";
    QTest::newRow("count zero") << 0 << 0 << "9:Ан:2,10:b:3,11:c:3";
    // 1 plus the largest int does not fit an int, so the bounds have to be checked without forming
    // that sum.
    QTest::newRow("overflowing") << 1 << std::numeric_limits<int>::max() << "9:Ан:2,10:b:3,11:c:3";
}

void tst_Tables::removeRowsBounds()
{
    QFETCH(int, first);
    QFETCH(int, count);
    QFETCH(QString, rows);

    CityTable table;
    fill(table);
    table.append(city(11, 3, QStringLiteral("c")));
    // Fills the cache, since the hash of 0 checked after a removal would prove nothing on a table
    // that never had one.
    table.checksum();
    table.removeRows(first, count);
    QCOMPARE(describe(table), rows);
    if (table.size() != 3)
        QCOMPARE(table.cachedHash(), 0);
}

void tst_Tables::loadListAllOrNothing_data()
{
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<bool>("result");

    // A record loads when first is 0, count equals the total and all rows are there. "count not
    // total" and "rows missing at a row boundary" fail here although readList takes such records
    // as incomplete pages.
    QTest::newRow("whole record") << QByteArray("01000000" "00000000" "01000000" ROW11) << true;
    QTest::newRow("empty record") << QByteArray("00000000" "00000000" "00000000") << true;
    QTest::newRow("nothing") << QByteArray() << false;
    QTest::newRow("page") << QByteArray("02000000" "01000000" "01000000" ROW11) << false;
    QTest::newRow("rows missing at a row boundary") << QByteArray("02000000" "00000000" "02000000" ROW11) << false;
    QTest::newRow("cut inside a row") << QByteArray("02000000" "00000000" "02000000" ROW11 "0c0000") << false;
    QTest::newRow("count not total") << QByteArray("02000000" "00000000" "01000000" ROW11) << false;
}

void tst_Tables::loadListAllOrNothing()
{
    QFETCH(QByteArray, hex);
    QFETCH(bool, result);

    // Into an empty table (first login) and into one holding rows (a later
    // login of the same run): a damaged record changes neither.
    for (bool filled : {false, true}) {
        CityTable table;
        if (filled)
            fill(table);
        const QString before = describe(table);
        const int hashBefore = table.checksum();
        MoxFixedBuf buf = received(hex);
        MoxIStream stream(&buf, 0);
        QCOMPARE(table.loadList(stream), result);
        if (result) {
            QCOMPARE(table.checksum(), table.recomputeHash());
            QVERIFY(!table.hasIdIndex());
        } else {
            QCOMPARE(describe(table), before);
            QCOMPARE(table.cachedHash(), hashBefore);
        }
    }
}

void tst_Tables::loadListKeepsRowObjects()
{
    CityTable table;
    fill(table);
    const CityTableRow* first = table.row(0);
    MoxFixedBuf buf = received(QByteArray("03000000" "00000000" "03000000" ROW11 ROW12X ROW9));
    MoxIStream stream(&buf, 0);
    QVERIFY(table.loadList(stream));
    QCOMPARE(describe(table), QStringLiteral("11:c:3,12:x:5,9:Ан:2"));
    // Row objects belong to positions, not ids: the one at 0 held id 9 and now holds 11, while 9
    // has moved to position 2. loadList must reuse the object even though it may not change
    // anything before the whole record has proved readable.
    QCOMPARE(table.row(0), first);
    QCOMPARE(table.cachedHash(), table.recomputeHash());
}

QTEST_GUILESS_MAIN(tst_Tables)
#include "tst_tables.moc"
