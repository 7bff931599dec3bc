/*
 * Checks the byte layout of the task row, the task log row and the task request filter, and what a
 * row keeps when its bytes end too early. Records go through writeDataTo or writeTo into a byte
 * array, which is compared with one built field by field from the wire helpers; Reader feeds bytes
 * back into readDataFrom. The fields form a plain sequence without names or tags, so moving,
 * adding or resizing one shifts what follows and breaks the fixed sizes and offsets used here.
 */
#include "TaskTableRow.h"

#include "StreamTestUtil.h"
#include "WireBytes.h"

#include <QtTest>

using wire::hex;
using wire::le32;
using wire::le64;
using wire::Reader;
using wire::text;

namespace {

template<class T>
QByteArray written(const T& record)
{
    return wire::written([&](MoxOStream& out) { record.writeDataTo(out); });
}

// A function of its own because the filter's method is called writeTo, not writeDataTo.
QByteArray writtenFilter(const TaskRequestFilter& filter)
{
    return wire::written([&](MoxOStream& out) { filter.writeTo(out); });
}

} // namespace

class tst_TaskRecords : public QObject
{
    Q_OBJECT

private slots:
    void emptyRecordsHaveTheirSizes()
    {
        // 4 for id, 8 for each of two dates, six 4-byte numbers and three empty texts of a 4-byte
        // length make 56.
        QCOMPARE(written(TaskTableRow()), QByteArray(56, '\0'));
        QCOMPARE(written(TaskLogTableRow()).size(), 4 + 8 + 8 + 8 + 3 * 4 + 3 * 4);
        // 4 for trmId, ten lists that consist of a closing 4-byte 0, two empty texts, and twice a
        // 1-byte flag with two 8-byte dates: 4 + 40 + 8 + 34 = 86.
        QCOMPARE(writtenFilter(TaskRequestFilter()), QByteArray(86, '\0'));
    }

    void taskRowFieldOrder()
    {
        TaskTableRow row;
        row.id = 77;
        row.registered = QDateTime::fromMSecsSinceEpoch(1000);
        row.planned = QDateTime::fromMSecsSinceEpoch(2000);
        row.aux = 3;
        row.type = 4;
        row.state = 400;
        row.creatorId = 12;
        row.executorId = 13;
        row.trmId = 1005;
        row.description = QStringLiteral("Не выдаёт");
        row.auxText1 = QStringLiteral("a");
        row.auxText2 = QString();
        const QByteArray expected = le32(77) + le64(1000) + le64(2000) + le32(3) + le32(4) + le32(400) + le32(12)
            + le32(13) + le32(1005) + text(QStringLiteral("Не выдаёт")) + text(QStringLiteral("a")) + le32(0);
        QCOMPARE(written(row), expected);

        Reader r(expected);
        TaskTableRow back;
        QVERIFY(back.readDataFrom(r.in));
        QCOMPARE(written(back), expected);
        QCOMPARE(r.in.remaining(), 0);
    }

    void logRowFieldOrder()
    {
        TaskLogTableRow row;
        row.id = 5;
        row.time = QDateTime::fromMSecsSinceEpoch(10);
        row.flags = TaskLogTableRow::OpenStep | TaskLogTableRow::InternalStep;
        row.taskId = 77;
        row.step = 300;
        row.authorId = 12;
        row.text = QStringLiteral("Принята");
        row.emailUsers = QStringLiteral("12;13;");
        // The le64(0) after the time is an 8-byte field that the test leaves unset; the two flags
        // make 3 in 64 bits. The last le32(0) is the empty smsUsers.
        const QByteArray expected = le32(5) + le64(10) + le64(0) + le64(3) + le32(77) + le32(300) + le32(12)
            + text(QStringLiteral("Принята")) + text(QStringLiteral("12;13;")) + le32(0);
        QCOMPARE(written(row), expected);
    }

    void shortLogRowKeepsTheFieldsNotRead()
    {
        TaskLogTableRow source;
        source.id = 9;
        source.taskId = 77;
        source.step = 600;
        // Ends right after taskId.
        const QByteArray bytes = written(source).left(4 + 8 + 8 + 8 + 4);
        TaskLogTableRow row;
        row.step = 2;
        row.authorId = 44;
        row.text = QStringLiteral("старый");
        row.emailUsers = QStringLiteral("1;");
        row.smsUsers = QStringLiteral("2;");
        Reader r(bytes);
        // False means cut short, not untouched: id and taskId already hold the new values, while
        // step and what follows keep the old ones. The caller is left with a mixture.
        QVERIFY(!row.readDataFrom(r.in));
        QCOMPARE(row.id, 9);
        QCOMPARE(row.taskId, 77);
        QCOMPARE(row.step, 2);
        QCOMPARE(row.authorId, 44);
        QCOMPARE(row.text, QStringLiteral("старый"));
        QCOMPARE(row.emailUsers, QStringLiteral("1;"));
        QCOMPARE(row.smsUsers, QStringLiteral("2;"));
    }

    void shortTaskRowKeepsTheFieldsNotRead_data()
    {
        QTest::addColumn<int>("cut");
        QTest::addColumn<bool>("plannedKept");
        QTest::addColumn<bool>("descriptionKept");
        // Half a date-time must not clear the old one.
        QTest::newRow("inside planned") << 4 + 8 + 3 << true << true;
        // The cut falls after the length and one byte of the text, so planned is new and the
        // description must stay old as a whole.
        QTest::newRow("inside description") << 4 + 8 + 8 + 6 * 4 + 5 << false << true;
        // The text abc takes 6 bytes, two per character. At 58 bytes the description and the empty
        // auxText1 are complete and the length of auxText2 is missing.
        QTest::newRow("before auxText2") << 56 - 4 + 2 * 3 << false << false;
    }

    void shortTaskRowKeepsTheFieldsNotRead()
    {
        QFETCH(int, cut);
        QFETCH(bool, plannedKept);
        QFETCH(bool, descriptionKept);
        TaskTableRow source;
        source.id = 1;
        source.planned = QDateTime::fromMSecsSinceEpoch(5000);
        source.description = QStringLiteral("abc");
        const QByteArray bytes = written(source).left(cut);

        TaskTableRow row;
        const QDateTime oldPlanned = QDateTime::fromMSecsSinceEpoch(9000);
        row.planned = oldPlanned;
        row.description = QStringLiteral("прежнее");
        row.auxText2 = QStringLiteral("x");
        Reader r(bytes);
        QVERIFY(!row.readDataFrom(r.in));
        QCOMPARE(row.planned.toDateTime(), plannedKept ? oldPlanned : source.planned.toDateTime());
        QCOMPARE(row.description, descriptionKept ? QStringLiteral("прежнее") : source.description);
        QCOMPARE(row.auxText2, QStringLiteral("x"));
    }

    void filterListsEndWithZero()
    {
        TaskRequestFilter filter;
        filter.taskStateIds = {-1, 300};
        const QByteArray bytes = writtenFilter(filter);
        // Two ids of 4 bytes are added; the closing 0 is already in the 86.
        QCOMPARE(bytes.size(), 86 + 8);
        // trmId and six empty lists come first.
        QCOMPARE(bytes.mid(4 + 6 * 4, 12), hex("FF FF FF FF 2C 01 00 00 00 00 00 00"));
    }

    void filterWireForm()
    {
        TaskRequestFilter filter;
        filter.trmId = 1005;
        filter.orgIds = {2, 3};
        filter.regionIds = {1};
        filter.cityIds = {7};
        filter.trmTypeIds = {4};
        filter.liabilityTypeIds = {2};
        filter.taskTypeIds = {1};
        filter.taskStateIds = {-3};
        filter.executorIds = {12};
        filter.extraIds1 = {99};
        filter.taskNum = QStringLiteral("10");
        filter.srnum = QStringLiteral("SR");
        filter.isRegFilter = true;
        filter.regFrom = QDateTime::fromMSecsSinceEpoch(100);
        filter.regTo = QDateTime::fromMSecsSinceEpoch(200);
        // The flags do not decide what is written: successTo goes out as 300 although this flag is
        // false, and the unset successFrom goes out as 0.
        filter.isSuccessFilter = false;
        filter.successTo = QDateTime::fromMSecsSinceEpoch(300);
        const QByteArray expected = le32(1005) + le32(2) + le32(3) + le32(0) + le32(1) + le32(0) + le32(7) + le32(0)
            + le32(4) + le32(0) + le32(2) + le32(0) + le32(1) + le32(0) + le32(-3) + le32(0) + le32(12) + le32(0)
            + le32(99) + le32(0) + le32(0) + text(QStringLiteral("10")) + text(QStringLiteral("SR")) + hex("01")
            + le64(100) + le64(200) + hex("00") + le64(0) + le64(300);
        QCOMPARE(writtenFilter(filter), expected);
    }

    void zeroIsNeverWrittenAsAnId()
    {
        // A 0 in a list would end it early on the wire and shift every field
        // after it.
        TaskRequestFilter filter;
        filter.orgIds = {5, 0, 6};
        TaskRequestFilter clean;
        clean.orgIds = {5, 6};
        // Both start their lists with 5, 6, 0. With the inner 0 written, a reader would take 5 as
        // the whole first list and 6 as the second.
        QCOMPARE(writtenFilter(filter), writtenFilter(clean));
    }
};

QTEST_GUILESS_MAIN(tst_TaskRecords)
#include "tst_taskrecords.moc"
