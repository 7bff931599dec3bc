/*
 * Pins down the bytes of issues and their steps, the requests and replies that carry them, and the
 * small helpers around them: reader marks, text clean-up, drag data and checked id lists. Expected
 * bytes are spelled out in hex where order matters, while round trips compare whole rows. fullRow
 * supplies the row that the round trip, the cut bodies and the list replies share. The reading
 * tests often fill the target beforehand, so that they can tell a value that was kept from one
 * that was cleared or replaced.
 */
#include "CheckIdLists.h"
#include "IssueMimeData.h"
#include "IssueTable.h"

#include "StreamTestUtil.h"
#include "WireBytes.h"

#include <QtTest>

using namespace wire;

namespace {

QDateTime at(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// Values are picked to expose narrowing: keptWordB is the largest int32, notify fills its byte,
// and rights has its top bit set together with low bits that a double would lose. done is invalid,
// so the absence of a date has to survive the trip too.
IssueTableRow fullRow()
{
    IssueTableRow row;
    row.id = 4711;
    row.keptWordA = -17;
    row.commentId = 55;
    row.order = -1.5;
    row.created = at(1700000000000);
    row.updated = at(1700000001000);
    row.start = at(1700000002000);
    row.estimate = 5400;
    row.deadline = at(1800000000000);
    row.done = QDateTime();
    row.projectId = 3;
    row.access = 1;
    row.keptWordB = 0x7FFFFFFF;
    row.state = 401;
    row.priority = 50;
    row.creatorId = 2;
    row.executorId = 7;
    row.notify = 0xFF;
    row.subject = QStringLiteral("Замена диспенсера \\ АТМ 1001");
    row.projectName = QStringLiteral("Модернизация парка");
    row.description = QStringLiteral("<p>Описание</p>");
    row.readers = QStringLiteral("[2][7]");
    row.rights = 0x8000000000000032ull;
    return row;
}

} // namespace

class TestIssueRecords : public QObject
{
    Q_OBJECT
private slots:
    void emptyRowSizes();
    void issueRowWireOrder();
    void orderMinusOne();
    void fullRowRoundTrip();
    void shortBodies_data();
    void shortBodies();
    void stepRoundTrip();
    void readersMarks();
    void userText();
    void filtersBytes();
    void filtersLeaveOutIdZero();
    void listRequestHeader();
    void listReplyHeader_data();
    void listReplyHeader();
    void listRowsStopAtBodyEnd();
    void filterListsReply_data();
    void filterListsReply();
    void issueWithSteps();
    void issueReplyWithErrorChangesNothing();
    void mimeData();
    void checkIdLists();
    void zeroEndedIds();
};

void TestIssueRecords::emptyRowSizes()
{
    // 114 is 90 bytes of fixed fields, three empty texts of 4 bytes each, 8 for rights and 4 for
    // the empty project name. A step has 32 fixed bytes and one empty text.
    QCOMPARE(written([](MoxOStream& s) { IssueTableRow().writeDataTo(s); }).size(), 114);
    QCOMPARE(written([](MoxOStream& s) { IssueStepTableRow().writeDataTo(s); }).size(), 36);
}

void TestIssueRecords::issueRowWireOrder()
{
    IssueTableRow row;
    row.id = 1;
    row.keptWordA = 2;
    row.commentId = 3;
    row.order = 0.0;
    row.created = at(0x0102);
    row.done = at(0x0506);
    row.estimate = 0x11;
    row.projectId = 0x12;
    row.access = 0x13;
    row.keptWordB = 0x14;
    row.state = 0x15;
    row.priority = 0x16;
    row.creatorId = 0x17;
    row.executorId = 0x18;
    row.notify = 0x19;
    row.subject = QStringLiteral("S");
    row.description = QStringLiteral("D");
    row.readers = QStringLiteral("R");
    row.rights = 0x0102030405060708ull;
    row.projectName = QStringLiteral("P");

    // Nearly every field has its own value, so two swapped fields would show. The five dates stand
    // together with created first and done last, ahead of the estimate, and the project name comes
    // after rights, apart from the other texts.
    const QByteArray expected = hex("01000000 02000000 03000000 0000000000000000"
                                    "0201000000000000 0000000000000000 0000000000000000 0000000000000000"
                                    "0605000000000000"
                                    "11000000 12000000 13 14000000 15000000 16000000 17000000 18000000 19"
                                    "02000000 5300 02000000 4400 02000000 5200"
                                    "0807060504030201"
                                    "02000000 5000");
    QCOMPARE(written([&](MoxOStream& s) { row.writeDataTo(s); }).toHex(' '), expected.toHex(' '));
}

void TestIssueRecords::orderMinusOne()
{
    IssueTableRow row;
    row.order = -1;
    const QByteArray bytes = written([&](MoxOStream& s) { row.writeDataTo(s); });
    // The order starts at offset 12, after three int32 values, and is a little-endian double: -1.0
    // has BFF0 as its top two bytes, which therefore come last.
    QCOMPARE(bytes.mid(12, 8), hex("00 00 00 00 00 00 F0 BF"));
}

void TestIssueRecords::fullRowRoundTrip()
{
    const IssueTableRow row = fullRow();
    const QByteArray bytes = written([&](MoxOStream& s) { row.writeDataTo(s); });
    Reader body(bytes);
    IssueTableRow back;
    QVERIFY(back.readDataFrom(body.in));
    QCOMPARE(body.in.remaining(), 0);
    QVERIFY(back == row);
    QCOMPARE(back.rights, 0x8000000000000032ull);
    QCOMPARE(back.keptWordA, -17);
    QVERIFY(!back.done.isValid());
    // Written again, it stays byte for byte the same, apostrophes included.
    back.subject = QStringLiteral("it's");
    // Writing a row does not turn apostrophes into quotes; that happens in userText alone, so the
    // subject must come back unchanged.
    const QByteArray again = written([&](MoxOStream& s) { back.writeDataTo(s); });
    Reader body2(again);
    IssueTableRow third;
    QVERIFY(third.readDataFrom(body2.in));
    QCOMPARE(third.subject, QStringLiteral("it's"));
}

void TestIssueRecords::shortBodies_data()
{
    QTest::addColumn<int>("cut");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("subjectRead");
    QTest::addColumn<bool>("readersRead");

    const IssueTableRow row = fullRow();
    const QByteArray bytes = written([&](MoxOStream& s) { row.writeDataTo(s); });
    // Offset of the readers text: 90 fixed bytes, then subject and description.
    const int readersAt = 90 + 4 + row.subject.size() * 2 + 4 + row.description.size() * 2;
    // The order takes bytes 12 to 19, so 15 splits it.
    QTest::newRow("inside the order") << 15 << false << false << false;
    // The subject's length takes bytes 90 to 93, so 95 leaves one byte of its first character.
    QTest::newRow("inside the subject") << 95 << false << false << false;
    QTest::newRow("inside readers") << readersAt + 5 << false << true << false;
    // Everything up to and including rights is there, and only the project name with its length is
    // missing. That still makes the read fail, though the texts before it have been taken over.
    QTest::newRow("before the project name") << bytes.size() - 4 - row.projectName.size() * 2 << false << true
                                             << true;
    QTest::newRow("whole") << int(bytes.size()) << true << true << true;
}

void TestIssueRecords::shortBodies()
{
    QFETCH(int, cut);
    QFETCH(bool, ok);
    QFETCH(bool, subjectRead);
    QFETCH(bool, readersRead);

    const IssueTableRow row = fullRow();
    const QByteArray bytes = written([&](MoxOStream& s) { row.writeDataTo(s); });
    Reader body(bytes.left(cut));
    IssueTableRow back;
    // Texts from an earlier read. One that cannot be read whole keeps its old value instead of
    // becoming empty or half filled, while the texts before the cut are already replaced.
    back.subject = QStringLiteral("old");
    back.readers = QStringLiteral("[old]");
    back.projectName = QStringLiteral("old project");
    QCOMPARE(back.readDataFrom(body.in), ok);
    // The shortest cut is 15 bytes, so the id is expected to have been read in each case.
    QCOMPARE(back.id, cut >= 4 ? row.id : 0);
    QCOMPARE(back.subject, subjectRead ? row.subject : QStringLiteral("old"));
    QCOMPARE(back.readers, readersRead ? row.readers : QStringLiteral("[old]"));
    QCOMPARE(back.projectName, ok ? row.projectName : QStringLiteral("old project"));
}

void TestIssueRecords::stepRoundTrip()
{
    IssueStepTableRow step;
    step.id = 9;
    step.time = at(1700000000123);
    // Bit 50 makes sure the flags travel as 64 bits. They start at offset 12, after the id and the
    // time, where the internal flag gives 02 in the first byte and bit 50 gives 04 in the seventh.
    step.flags = IssueStepTableRow::InternalFlag | (quint64(1) << 50);
    step.keptWord = -2;
    step.code = 2;
    step.authorId = 4;
    step.text = QStringLiteral("Принято в работу");
    const QByteArray bytes = written([&](MoxOStream& s) { step.writeDataTo(s); });
    QCOMPARE(bytes.left(4), le32(9));
    QCOMPARE(bytes.mid(12, 8), hex("02 00 00 00 00 00 04 00"));
    Reader body(bytes);
    IssueStepTableRow back;
    QVERIFY(back.readDataFrom(body.in));
    QVERIFY(back == step);
    QVERIFY(back.isInternal());

    // Losing the last byte breaks the text only: the fields before it keep what was read, and the
    // text stays empty.
    Reader cut(bytes.left(bytes.size() - 1));
    IssueStepTableRow partial;
    QVERIFY(!partial.readDataFrom(cut.in));
    QCOMPARE(partial.authorId, 4);
    QVERIFY(partial.text.isEmpty());
}

void TestIssueRecords::readersMarks()
{
    IssueTableRow row;
    row.readers = QStringLiteral("[12][3]");
    QVERIFY(row.isReadBy(3));
    QVERIFY(row.isReadBy(12));
    // Readers are stored as bracketed ids in one string. A plain search for 1 would hit the 1 in
    // [12], so the match has to include the brackets.
    QVERIFY(!row.isReadBy(1));
    QVERIFY(!row.isReadBy(2));
    row.markReadBy(1);
    // User 3 is already marked, so this adds nothing; only the mark for 1 is appended.
    row.markReadBy(3);
    QCOMPARE(row.readers, QStringLiteral("[12][3][1]"));
}

void TestIssueRecords::userText()
{
    const QString subject = QStringLiteral("  ") + QString(300, QLatin1Char('\'')) + QStringLiteral("  ");
    const QString sent = IssueTableRow::userText(subject, IssueTableRow::SubjectMaxLength);
    // Trimming comes before the cut to 255 characters. Cutting first would count the two leading
    // spaces and leave only 253 quotes.
    QCOMPARE(sent, QString(255, QLatin1Char('"')));
    QCOMPARE(IssueTableRow::userText(QStringLiteral(" it's ")), QStringLiteral("it\"s"));
}

void TestIssueRecords::filtersBytes()
{
    IssueTableVD::Filters filters;
    filters.states = {101, -1};
    filters.executors = {7};
    filters.searchInComments = true;
    // Four lists of ids, each ended by a zero: no projects, states 101 and -1, no creators,
    // executor 7. Then comes the one-byte comment flag and the length of an empty search text. The
    // -1 is an ordinary entry here and ends nothing.
    const QByteArray expected = hex("00 00 00 00, 65 00 00 00, FF FF FF FF, 00 00 00 00, 00 00 00 00, 07 00 00 00,"
                                    "00 00 00 00, 01, 00 00 00 00");
    QCOMPARE(written([&](MoxOStream& s) { filters.writeTo(s); }), expected);
}

void TestIssueRecords::filtersLeaveOutIdZero()
{
    IssueTableVD::Filters filters;
    filters.projects = {0, 3};
    filters.creators = {0};
    filters.searchText = QStringLiteral("к");
    // Zero ends a list, so an id of 0 has to be left out. Written as it stands, the 0 before 3
    // would close the projects at once, and 3 would be read as a state.
    const QByteArray expected = hex("03000000 00000000 00000000 00000000 00000000 00 02000000 3a04");
    QCOMPARE(written([&](MoxOStream& s) { filters.writeTo(s); }), expected);
}

void TestIssueRecords::listRequestHeader()
{
    IssueTableVD::ReqListHeader header;
    header.cookie = 0x01020304;
    header.offset = 50;
    header.pageSize = 50;
    // Makes 0x4082, which goes out low byte first as 82 40. Two zero bytes after it bring the
    // header to the 16 announced in front.
    header.sort = quint16((0x40 | 0) << 8 | (0x80 | 2));
    QCOMPARE(written([&](MoxOStream& s) { header.writeTo(s); }),
             hex("10 00 00 00, 04 03 02 01, 32 00 00 00, 32 00 00 00, 82 40, 00 00"));
}

void TestIssueRecords::listReplyHeader_data()
{
    QTest::addColumn<int>("blockSize");
    QTest::addColumn<bool>("ok");
    QTest::newRow("40") << 40 << true;
    // The announced size has to be exactly 40. 41 is refused as well, even though all ten numbers
    // are there.
    QTest::newRow("39") << 39 << false;
    QTest::newRow("41") << 41 << false;
    QTest::newRow("count beyond the body") << 4000 << false;
}

void TestIssueRecords::listReplyHeader()
{
    QFETCH(int, blockSize);
    QFETCH(bool, ok);
    QByteArray block;
    // The numbers run from 1 to 10, so each field's expected value is simply its place in the
    // block.
    for (int i = 0; i < 10; ++i)
        block += le32(i + 1);
    // At most 41 bytes are supplied, so the 4000 case announces far more than the body holds.
    block = block.leftJustified(qMin(blockSize, 41), '\0', true);
    Reader body(le32(blockSize) + block);
    IssueTableVD::ResListHeader header;
    QCOMPARE(header.readFrom(body.in), ok);
    if (ok) {
        QCOMPARE(header.error, 1);
        QCOMPARE(header.total, 2);
        QCOMPARE(header.myIssuesCount, 4);
        QCOMPARE(header.toMeUnreadCount, 5);
        QCOMPARE(header.toMeCount, 6);
        QCOMPARE(header.cookie, 7);
        QCOMPARE(header.offset, 8);
        QCOMPARE(header.count, 9);
    } else {
        QCOMPARE(header.cookie, 0);
        QCOMPARE(header.count, 0);
    }
}

void TestIssueRecords::listRowsStopAtBodyEnd()
{
    QByteArray rows;
    for (int i = 1; i <= 3; ++i) {
        IssueTableRow row = fullRow();
        row.id = i;
        rows += written([&](MoxOStream& s) { row.writeDataTo(s); });
    }
    IssueTableVD::ResListHeader header;
    // The count is far above what the body holds, so the end of the body has to stop the loop.
    // Cutting 3 bytes spoils the third row, which is dropped whole, leaving two.
    header.count = 1000000;
    Reader body(rows.left(rows.size() - 3));
    QList<IssueTableRow> out;
    IssueTableVD::readListRows(body.in, header, out);
    QCOMPARE(out.size(), 2);
    QCOMPARE(out.at(1).id, 2);
}

void TestIssueRecords::filterListsReply_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QList<int>>("projects");
    QTest::addColumn<QList<int>>("creators");
    QTest::addColumn<QList<int>>("executors");

    // A -1 closes a list, so two in a row leave the creators empty. The closing -5 is not taken as
    // an id either.
    QTest::newRow("three lists") << QByteArray(le32(3) + le32(7) + le32(-1) + le32(-1) + le32(9) + le32(-5))
                                 << QList<int>{3, 7} << QList<int>{} << QList<int>{9};
    // A body that ends early is no error: the ids read so far stay, and the lists not reached are
    // empty.
    QTest::newRow("body ends in the first list") << QByteArray(le32(3) + le32(7)) << QList<int>{3, 7}
                                                 << QList<int>{} << QList<int>{};
    QTest::newRow("trailing fragment") << QByteArray(le32(3) + le32(-1) + le32(4) + hex("01 00"))
                                       << QList<int>{3} << QList<int>{4} << QList<int>{};
    QTest::newRow("empty") << QByteArray() << QList<int>{} << QList<int>{} << QList<int>{};
}

void TestIssueRecords::filterListsReply()
{
    QFETCH(QByteArray, body);
    QFETCH(QList<int>, projects);
    QFETCH(QList<int>, creators);
    QFETCH(QList<int>, executors);
    Reader reader(body);
    IssueTableVD::FilterLists lists;
    // Old content that must be replaced even when the body ends before the executors.
    lists.executors = {99};
    IssueTableVD::readFilterLists(reader.in, lists);
    QCOMPARE(lists.projects, projects);
    QCOMPARE(lists.creators, creators);
    QCOMPARE(lists.executors, executors);
}

void TestIssueRecords::issueWithSteps()
{
    const IssueTableRow row = fullRow();
    IssueStepTableRow step;
    step.id = 1;
    step.code = 2;
    step.text = QStringLiteral("a");
    QByteArray bytes = le32(0) + written([&](MoxOStream& s) { row.writeDataTo(s); });
    for (int i = 1; i <= 3; ++i) {
        step.id = i;
        bytes += written([&](MoxOStream& s) { step.writeDataTo(s); });
    }
    // Steps have no count and run to the end of the body. Without its last byte the third step is
    // incomplete and is left out, yet the reply as a whole still succeeds.
    Reader body(bytes.left(bytes.size() - 1));
    qint32 code = -1;
    IssueTableRow back;
    // The placeholder step must be replaced by those read, not kept in front of them.
    QList<IssueStepTableRow> steps{IssueStepTableRow()};
    QVERIFY(IssueTableVD::readIssueWithSteps(body.in, code, back, steps));
    QCOMPARE(code, 0);
    QVERIFY(back == row);
    QCOMPARE(steps.size(), 2);
    QCOMPARE(steps.at(1).id, 2);
}

void TestIssueRecords::issueReplyWithErrorChangesNothing()
{
    const IssueTableRow row = fullRow();
    // A complete issue follows the error code, to show that it is not read: the row stays as
    // constructed and the steps keep their one entry.
    Reader body(le32(5) + written([&](MoxOStream& s) { row.writeDataTo(s); }));
    qint32 code = 0;
    IssueTableRow back;
    QList<IssueStepTableRow> steps{IssueStepTableRow()};
    QVERIFY(!IssueTableVD::readIssueWithSteps(body.in, code, back, steps));
    QCOMPARE(code, 5);
    QVERIFY(back == IssueTableRow());
    QCOMPARE(steps.size(), 1);
}

void TestIssueRecords::mimeData()
{
    IssueMimeData ours(42);
    QVERIFY(ours.hasFormat(QStringLiteral("application/kels-issue")));
    // The format is announced but has no bytes behind it. The id is held by the object itself, and
    // readIssueId takes it from there.
    QVERIFY(ours.data(QStringLiteral("application/kels-issue")).isEmpty());
    qint32 id = 0;
    QVERIFY(IssueMimeData::readIssueId(&ours, id));
    QCOMPARE(id, 42);

    // What another program offers under the same format arrives as a plain
    // QMimeData.
    QMimeData foreign;
    foreign.setData(QStringLiteral("application/kels-issue"), le32(42));
    id = -7;
    // The right format and four plausible bytes are not enough; the id must stay at -7.
    QVERIFY(!IssueMimeData::readIssueId(&foreign, id));
    QCOMPARE(id, -7);
    QVERIFY(!IssueMimeData::readIssueId(nullptr, id));
}

void TestIssueRecords::checkIdLists()
{
    CheckIdLists lists;
    QVERIFY(lists.off);
    lists.off = false;
    lists.ids = {1, 2};
    lists.uncheck(2);
    lists.uncheck(2);
    lists.check(5);
    lists.check(5);
    // Changes are kept as differences from ids, and repeating a call does not list an id twice.
    QCOMPARE(lists.removed, QList<int>{2});
    QCOMPARE(lists.added, QList<int>{5});
    QVERIFY(lists.isChecked(1));
    QVERIFY(!lists.isChecked(2));
    QVERIFY(lists.isChecked(5));
    // Checking 2 again takes it out of removed instead of putting it into added, and unchecking 5
    // takes it out of added. Both lists end up empty, so there is nothing to save.
    lists.check(2);
    lists.uncheck(5);
    QVERIFY(!lists.hasChanges());
    QVERIFY(lists.isChecked(2));
    QVERIFY(!lists.isChecked(5));
}

void TestIssueRecords::zeroEndedIds()
{
    // A zero inside the list is skipped, since a reader would take it for the end and lose the 7.
    // An empty list is the closing zero alone.
    QCOMPARE(written([](MoxOStream& s) { writeZeroEndedIds(s, {4, 0, 7}); }), hex("04000000 07000000 00000000"));
    QCOMPARE(written([](MoxOStream& s) { writeZeroEndedIds(s, {}); }), hex("00000000"));
}

QTEST_APPLESS_MAIN(TestIssueRecords)
#include "tst_issuerecords.moc"
