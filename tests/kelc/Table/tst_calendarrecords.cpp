/*
 * Pins down the bytes of the calendar list request, its reply header, the executor rows with their
 * planned issues, and the reply that lists project ids. Values are written through a lambda into a
 * byte array and compared with hex, or bytes built by hand are read back through a Reader. Most of
 * the reading cases concern bodies that end early or carry odd counts, and check both the returned
 * result and what is left in the object. sampleRow is the shared row, and its two issues differ in
 * endLimit on purpose.
 */
#include "CalendarTable.h"
#include "IssueProjectVD.h"

#include "StreamTestUtil.h"
#include "WireBytes.h"

#include <QtTest>

using namespace wire;

namespace {

// The id is added to both times, so two issues never compare equal by accident. endLimit is left
// unset here, and callers that need one set it themselves.
CalendarTableRow::Issue plannedIssue(int id)
{
    CalendarTableRow::Issue issue;
    issue.issueId = id;
    issue.title = QStringLiteral("Задача %1").arg(id);
    issue.start = QDateTime::fromMSecsSinceEpoch(1700000000000 + id, Qt::UTC);
    issue.end = QDateTime::fromMSecsSinceEpoch(1700086400000 + id, Qt::UTC);
    issue.aux1 = -3;
    issue.visible = 1;
    issue.editable = 1;
    issue.aux2 = 77;
    return issue;
}

CalendarTableRow sampleRow()
{
    CalendarTableRow row;
    row.executorId = 7;
    row.executorName = QStringLiteral("Новикова Т. И.");
    row.executorFlag = 2;
    row.issues = {plannedIssue(1), plannedIssue(2)};
    // Only the second issue gets a limit; endLimitZeroIsInvalid relies on the first one having
    // none.
    row.issues[1].endLimit = QDateTime::fromMSecsSinceEpoch(1700186400000, Qt::UTC);
    return row;
}

} // namespace

class TestCalendarRecords : public QObject
{
    Q_OBJECT
private slots:
    void listRequestBody();
    void listRequestWithLists();
    void replyHeader();
    void rowRoundTrip();
    void rowWireLayout();
    void shortRows_data();
    void shortRows();
    void countZeroClearsOldIssues();
    void hugeCountFails();
    void endLimitZeroIsInvalid();
    void projectIdListReplies_data();
    void projectIdListReplies();
};

void TestCalendarRecords::listRequestBody()
{
    CalendarTableVD::ReqListHeader header;
    header.cookie = 0x11223344;
    header.offset = 5;
    const QByteArray body =
        written([&](MoxOStream& s) { CalendarTableVD::writeListRequest(s, header, CalendarTableVD::Filters()); });
    // The leading 12 is the byte size of the three header numbers after it: cookie, offset and a
    // third left at its default, 0x400 or 1024. The two zeros that follow are the counts of the
    // empty lists.
    QCOMPARE(body, hex("0C000000 44332211 05000000 00040000 00000000 00000000"));
}

void TestCalendarRecords::listRequestWithLists()
{
    CalendarTableVD::Filters filters;
    filters.projects = {3, 1};
    filters.executors = {9};
    const QByteArray body = written(
        [&](MoxOStream& s) { CalendarTableVD::writeListRequest(s, CalendarTableVD::ReqListHeader(), filters); });
    // Skips 16 bytes, the size word and the 12 it announces. Each list is its count followed by
    // its ids, in the order given: 3 stays before 1.
    QCOMPARE(body.mid(16), hex("02000000 03000000 01000000 01000000 09000000"));
}

void TestCalendarRecords::replyHeader()
{
    CalendarTableVD::ResListHeader header;
    // 20 is the size of the five numbers that follow it.
    Reader good(le32(20) + le32(0) + le32(12) + le32(99) + le32(4) + le32(3));
    QVERIFY(header.readFrom(good.in));
    QCOMPARE(header.total, 12);
    QCOMPARE(header.cookie, 99);
    QCOMPARE(header.offset, 4);
    QCOMPARE(header.count, 3);

    CalendarTableVD::ResListHeader other;
    // The same numbers behind a size of 16 must be refused before any reaches the header, so the
    // cookie stays 0.
    Reader wrongSize(le32(16) + le32(0) + le32(12) + le32(99) + le32(4) + le32(3));
    QVERIFY(!other.readFrom(wrongSize.in));
    QCOMPARE(other.cookie, 0);
}

void TestCalendarRecords::rowRoundTrip()
{
    const CalendarTableRow row = sampleRow();
    Reader body(written([&](MoxOStream& s) { row.writeDataTo(s); }));
    CalendarTableRow back;
    QVERIFY(back.readDataFrom(body.in));
    QCOMPARE(body.in.remaining(), 0);
    QCOMPARE(back.executorId, 7);
    QCOMPARE(back.executorName, row.executorName);
    QCOMPARE(back.executorFlag, quint8(2));
    QCOMPARE(back.issues.size(), 2);
    QVERIFY(back.issues.at(0) == row.issues.at(0));
    QVERIFY(back.issues.at(1) == row.issues.at(1));
}

void TestCalendarRecords::rowWireLayout()
{
    CalendarTableRow row;
    row.executorId = 1;
    row.executorName = QStringLiteral("A");
    row.executorFlag = 5;
    CalendarTableRow::Issue issue;
    issue.issueId = 2;
    issue.start = QDateTime::fromMSecsSinceEpoch(3, Qt::UTC);
    issue.visible = 1;
    issue.aux2 = 4;
    row.issues = {issue};
    // Text lengths count bytes, not characters, so "A" is 2 followed by 4100. Unset dates go out
    // as eight zero bytes, and the issue count stands between the executor's flag and the first
    // issue.
    QCOMPARE(written([&](MoxOStream& s) { row.writeDataTo(s); }),
             hex("01000000 02000000 4100 05 01000000"
                 "02000000 00000000 0300000000000000 0000000000000000 0000000000000000 00000000 01 00 04000000"));
}

void TestCalendarRecords::shortRows_data()
{
    QTest::addColumn<int>("cut");
    QTest::addColumn<int>("issues");
    // Id, name length, two bytes per character of the name, and the flag: 4 + 4 + 28 + 1 = 37 for
    // the sample name, which is where the issue count begins.
    const int head = 4 + 4 + sampleRow().executorName.size() * 2 + 1;
    QTest::newRow("inside the name") << 9 << 0;
    QTest::newRow("after the flag") << head << 0;
    QTest::newRow("inside the count") << head + 2 << 0;
    QTest::newRow("inside the first issue") << head + 4 + 10 << 0;
    // A negative cut counts from the end, so this drops the last byte of the second issue. The
    // first issue is whole and is kept; the broken one is not.
    QTest::newRow("inside the second issue's last field") << -1 << 1;
}

void TestCalendarRecords::shortRows()
{
    QFETCH(int, cut);
    QFETCH(int, issues);
    const QByteArray bytes = written([&](MoxOStream& s) { sampleRow().writeDataTo(s); });
    Reader body(bytes.left(cut < 0 ? bytes.size() + cut : cut));
    CalendarTableRow row;
    // A leftover issue from an earlier read. It must be gone after a failure at any of the cuts,
    // even one inside the name, before the count is reached.
    row.issues = {plannedIssue(50)};
    QVERIFY(!row.readDataFrom(body.in));
    QCOMPARE(row.issues.size(), issues);
    if (issues)
        QCOMPARE(row.issues.at(0).issueId, 1);
}

void TestCalendarRecords::countZeroClearsOldIssues()
{
    // A negative count is read as an empty list, not as an error.
    for (qint32 count : {0, -4}) {
        Reader body(le32(7) + le32(0) + QByteArray(1, '\0') + le32(count));
        CalendarTableRow row;
        row.issues = {plannedIssue(50)};
        QVERIFY(row.readDataFrom(body.in));
        QVERIFY(row.issues.isEmpty());
    }
}

void TestCalendarRecords::hugeCountFails()
{
    CalendarTableRow one;
    one.issues = {plannedIssue(1)};
    QByteArray bytes = written([&](MoxOStream& s) { one.writeDataTo(s); });
    // With an empty name the count sits at offset 9: id 4, length 4, flag 1. The body still holds
    // a single issue, so the read must fail at its end and keep that one, whatever the count
    // claims.
    qToLittleEndian<qint32>(0x7FFFFFFF, bytes.data() + 9);
    Reader body(bytes);
    CalendarTableRow row;
    QVERIFY(!row.readDataFrom(body.in));
    QCOMPARE(row.issues.size(), 1);
}

void TestCalendarRecords::endLimitZeroIsInvalid()
{
    const CalendarTableRow row = sampleRow();
    Reader body(written([&](MoxOStream& s) { row.writeDataTo(s); }));
    CalendarTableRow back;
    QVERIFY(back.readDataFrom(body.in));
    QVERIFY(!back.issues.at(0).endLimit.isValid());
    QVERIFY(back.issues.at(1).endLimit.isValid());
}

void TestCalendarRecords::projectIdListReplies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("owner");
    QTest::addColumn<QList<int>>("ids");

    QTest::newRow("members of 12, none") << QByteArray(le32(0) + le32(12)) << true << 0 << 12 << QList<int>{};
    QTest::newRow("ids and a fragment") << QByteArray(le32(0) + le32(3) + le32(4) + le32(9) + hex("0102"))
                                        << true << 0 << 3 << QList<int>{4, 9};
    // An error code ends the reading: the owner keeps its preset -1 although 12 is in the body,
    // and the id list comes back empty.
    QTest::newRow("error") << QByteArray(le32(7) + le32(12) + le32(4)) << false << 7 << -1 << QList<int>{};
    QTest::newRow("no owner") << QByteArray(le32(0) + hex("0c")) << false << 0 << -1 << QList<int>{};
}

void TestCalendarRecords::projectIdListReplies()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(int, code);
    QFETCH(int, owner);
    QFETCH(QList<int>, ids);
    Reader reader(body);
    qint32 readCode = -1;
    qint32 readOwner = -1;
    // Starts with an id in it, so that a reply without ids shows whether the list was emptied.
    QList<int> readIds{1};
    QCOMPARE(IssueProjectTableVD::readIdListReply(reader.in, readCode, readOwner, readIds), ok);
    QCOMPARE(readCode, code);
    QCOMPARE(readOwner, owner);
    QCOMPARE(readIds, ids);
}

QTEST_APPLESS_MAIN(TestCalendarRecords)
#include "tst_calendarrecords.moc"
