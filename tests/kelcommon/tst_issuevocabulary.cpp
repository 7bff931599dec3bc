/*
 * Pins the texts that the issue and task lookups give for numeric codes, the bit rules of
 * TaskStateMask, the default state list and the request cookies. The name tests are table driven:
 * a row holds a table number, a code and the expected text, and lookUp turns the number into a
 * call of the matching function. An empty string is the expected answer for a code without a name.
 * The texts are compared exactly, so a change of wording, spelling or brackets fails here.
 */
#include "IssueVocabulary.h"
#include "RequestCookie.h"

#include <QSet>
#include <QtTest>

class TestIssueVocabulary : public QObject
{
    Q_OBJECT
private slots:
    void stateNames_data();
    void stateNames();
    void priorityAndAccess_data();
    void priorityAndAccess();
    void fillsOnce();
    void maskBits_data();
    void maskBits();
    void maskKeepsUpperBits();
    void defaultIssueStates();
    void cookiesAreUniqueAndPositive();
};

namespace {
// Picks the lookup function for a row. The enumerators travel through the int column "table" and
// come back to lookUp as plain numbers.
enum Table { IssueState, IssueGroup, IssueAction, TaskStateT, TaskGroup, TaskAction };

QString lookUp(int table, int code)
{
    switch (table) {
    case IssueState:
        return issueStateName(code);
    case IssueGroup:
        return issueStateGroupName(code);
    case IssueAction:
        return issueActionName(code);
    case TaskStateT:
        return taskStateName(code);
    case TaskGroup:
        return taskStateGroupName(code);
    // Takes TaskAction and also any number outside the enum.
    default:
        return taskActionName(code);
    }
}
} // namespace

void TestIssueVocabulary::stateNames_data()
{
    QTest::addColumn<int>("table");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");

    // The cast is needed because a value streamed into a row must have exactly the type its column
    // was declared with, here int.
    QTest::newRow("task state of an issue-only code") << int(TaskStateT) << 101 << QString();
    QTest::newRow("issue state of a request-only code") << int(IssueState) << 100 << QString();
    QTest::newRow("505 has no issue state") << int(IssueState) << 505 << QString();
    // One code can have a different answer in each table: 505 has no issue state and no issue
    // action, counts as done among the issue groups and as suspended among the task groups. Do not
    // derive one table from another.
    QTest::newRow("505 is grouped with the done issues") << int(IssueGroup) << 505 << QStringLiteral("Выполненные");
    QTest::newRow("600 group") << int(IssueGroup) << 600 << QStringLiteral("Выполненные");
    QTest::newRow("505 request group") << int(TaskGroup) << 505 << QStringLiteral("Приостановленные сервис");
    QTest::newRow("edit step") << int(IssueAction) << 3 << QStringLiteral("Изменить");
    QTest::newRow("edit action") << int(IssueAction) << 1402 << QStringLiteral("Изменить");
    QTest::newRow("delete action") << int(IssueAction) << 1403 << QStringLiteral("Удалить");
    QTest::newRow("550 issue action") << int(IssueAction) << 550 << QStringLiteral("Приостановить");
    QTest::newRow("505 issue action") << int(IssueAction) << 505 << QString();
    QTest::newRow("restore keeps its spelling") << int(IssueAction) << 101 << QStringLiteral("Востановить");
    QTest::newRow("550 keeps its bracket") << int(TaskStateT) << 550 << QStringLiteral("Приостановлена клиентом)");
    QTest::newRow("550 group bracket") << int(TaskGroup) << 550 << QStringLiteral("Приостановленные клиентом)");
    // Groups take in several codes, negative ones too: -3 and 401 give the same text.
    QTest::newRow("in work group -3") << int(IssueGroup) << -3 << QStringLiteral("В работе");
    QTest::newRow("in work group 401") << int(IssueGroup) << 401 << QStringLiteral("В работе");
    QTest::newRow("open group") << int(TaskGroup) << -1 << QStringLiteral("Открытые");
    QTest::newRow("archive") << int(IssueGroup) << 1000 << QStringLiteral("Архивные");
    QTest::newRow("archive has no state") << int(IssueState) << 1000 << QString();
    QTest::newRow("3 has no group") << int(TaskGroup) << 3 << QString();
    QTest::newRow("comment action") << int(TaskAction) << 2 << QStringLiteral("Добавить комментарий");
    QTest::newRow("parts used") << int(TaskAction) << 710 << QStringLiteral("Использованные запчасти");
    QTest::newRow("closed request") << int(TaskAction) << 800 << QStringLiteral("Закрыть заявку");
    QTest::newRow("cancelled issues") << int(IssueGroup) << 900 << QStringLiteral("Отмененные");
    QTest::newRow("unknown code") << int(IssueState) << 12345 << QString();
    QTest::newRow("zero") << int(TaskAction) << 0 << QString();
}

void TestIssueVocabulary::stateNames()
{
    QFETCH(int, table);
    QFETCH(int, code);
    QFETCH(QString, name);
    QCOMPARE(lookUp(table, code), name);
}

void TestIssueVocabulary::priorityAndAccess_data()
{
    QTest::addColumn<bool>("priority");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");

    // Codes below, between and above the named priorities give an empty text; they are not rounded
    // to a neighbour, so 25 does not become 30.
    QTest::newRow("priority 0") << true << 0 << QString();
    QTest::newRow("priority 25") << true << 25 << QString();
    QTest::newRow("priority 70") << true << 70 << QString();
    QTest::newRow("priority 30") << true << 30 << QStringLiteral("Нормальный");
    QTest::newRow("priority 60") << true << 60 << QStringLiteral("Немедленный");
    QTest::newRow("access 1") << false << 1 << QStringLiteral("Приватная");
    QTest::newRow("access 2") << false << 2 << QStringLiteral("Публичная");
    // -1 reads the same as 2.
    QTest::newRow("access -1") << false << -1 << QStringLiteral("Публичная");
}

void TestIssueVocabulary::priorityAndAccess()
{
    QFETCH(bool, priority);
    QFETCH(int, code);
    QFETCH(QString, name);
    // Neither this test nor one that runs before it calls a fill function, so the lookups have to
    // work without the caller filling the tables.
    QCOMPARE(priority ? issuePriorityName(code) : issueAccessName(code), name);
}

void TestIssueVocabulary::fillsOnce()
{
    fillIssueAccessNames();
    // The second call must leave the table as it is; one that appended would end up with four
    // entries instead of two.
    fillIssueAccessNames();
    QCOMPARE(issueAccessNames.size(), 2);
    fillIssuePriorityNames();
    fillIssuePriorityNames();
    QCOMPARE(issuePriorityNames.size(), 5);
}

void TestIssueVocabulary::maskBits_data()
{
    QTest::addColumn<uint>("bit");
    QTest::addColumn<QString>("name");
    // The u suffix makes the value match the uint column.
    QTest::newRow("0") << 0u << QStringLiteral("Комментарий");
    QTest::newRow("11") << 11u << QStringLiteral("Приостановлена клиентом");
    QTest::newRow("18") << 18u << QStringLiteral("Архив");
    QTest::newRow("19") << 19u << QString();
    QTest::newRow("63") << 63u << QString();
}

void TestIssueVocabulary::maskBits()
{
    QFETCH(uint, bit);
    QFETCH(QString, name);
    QCOMPARE(TaskStateMask::bitName(bit), name);

    TaskStateMask mask;
    mask.setBit(bit, true);
    // Only a bit with a name can be set or read. Bit 11 gives the value 2048, while setting bit 19
    // or 63 is ignored and leaves 0.
    QCOMPARE(mask.testBit(bit), !name.isEmpty());
    QCOMPARE(mask.value(), name.isEmpty() ? quint64(0) : quint64(1) << bit);
    mask.setBit(bit, false);
    QCOMPARE(mask.value(), quint64(0));
}

void TestIssueVocabulary::maskKeepsUpperBits()
{
    // Bits 19 and 40 have no name and 0x5 sets bits 0 and 2. Unnamed bits given to the constructor
    // are carried along unchanged: testBit denies them and setBit cannot clear them, yet value and
    // both words still show them.
    const quint64 value = (quint64(1) << 19) | (quint64(1) << 40) | 0x5;
    TaskStateMask mask(value);
    QVERIFY(!mask.testBit(19));
    QVERIFY(mask.testBit(0));
    QVERIFY(mask.testBit(2));
    mask.setBit(19, false);
    mask.setBit(40, false);
    QCOMPARE(mask.value(), value);
    QCOMPARE(mask.lowWord(), quint32(value));
    // Bit 40 lands on bit 8 of the high word, so 0x100 is expected.
    QCOMPARE(mask.highWord(), quint32(value >> 32));
    // Unlike setBit, clear also drops the unnamed bits.
    mask.clear();
    QCOMPARE(mask.value(), quint64(0));
}

void TestIssueVocabulary::defaultIssueStates()
{
    // The leading :: is needed because the slot of the same name hides the global list inside the
    // class. The parentheses keep the commas of the list from splitting the macro's arguments. The
    // order of the states is compared as well.
    QCOMPARE(::defaultIssueStates, (QList<int>{101, 300, 401, 500, 600, 800, 900}));
}

void TestIssueVocabulary::cookiesAreUniqueAndPositive()
{
    QSet<qint32> seen;
    for (int i = 0; i < 1000; ++i) {
        const qint32 cookie = nextRequestCookie();
        QVERIFY(cookie > 0);
        // Checked before the insert, since afterwards the set would contain the cookie in any
        // case.
        QVERIFY(!seen.contains(cookie));
        seen.insert(cookie);
    }
}

QTEST_APPLESS_MAIN(TestIssueVocabulary)
#include "tst_issuevocabulary.moc"
