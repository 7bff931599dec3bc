#include "StandinServer.h"
#include "StaticTableModel.h"
#include "StandinTaskDevice.h"
#include "TaskTableCvdh.h"

#include "StreamTestUtil.h"
#include "WireTestUtil.h"

#include <QtTest>

#include <algorithm>

using namespace wire;

namespace {

QByteArray bodyOf(const TaskRequestFilter& filter)
{
    MoxOStream out;
    filter.writeTo(out);
    return bytesOf(out);
}

// The fixed block is 4 + 4 + 4 bytes of cookie, offset and page size, two sort bytes and two zero
// bytes, 16 in all. That length goes in front of it, and the filter follows right after the block.
// A field added to the block must change the 16 too.
QByteArray pageRequest(quint8 cmd, qint32 cookie, qint32 offset, qint32 pageSize, quint8 sort,
                       const TaskRequestFilter& filter = TaskRequestFilter(), quint8 prevSort = 0)
{
    QByteArray block = le32(cookie) + le32(offset) + le32(pageSize);
    block += char(sort);
    block += char(prevSort);
    block += QByteArray(2, '\0');
    return frame(11, cmd, le32(16) + block + bodyOf(filter));
}

struct Page
{
    TaskTableVD::ResListHeader head;
    QList<QVector<QVariant>> rows;
    // Turns false when a row cannot be read in full. A header that fails to read leaves it true
    // with no rows, so tests check the header's values as well.
    bool complete = true;
};

// Reads the header first and then as many rows as it announces, all from one stream whose position
// carries over from row to row.
Page readPage(const Frame& f, TaskTableVD::RowLayout layout)
{
    Page page;
    Reader r(f.body);
    if (!page.head.readFrom(r.in))
        return page;
    for (int i = 0; i < page.head.count; ++i) {
        // The width comes from the layout the caller asked for, not from the header's
        // valuesPerRow. That is why scripts() can send 1000 there and still get its three rows.
        QVector<QVariant> values(TaskTableVD::layoutValueCount(layout));
        if (!TaskTableVD::readRowValues(r.in, layout, values)) {
            page.complete = false;
            break;
        }
        page.rows.append(values);
    }
    return page;
}

} // namespace

// QtTest runs the private slots that take no arguments and return nothing. ask() and page() stand
// among them but take arguments and return values, so they are helpers and are not run as tests.
class tst_StandinTaskDevice : public QObject
{
    Q_OBJECT

private slots:
    // The demo data is loaded once; every test starts from freshly made
    // requests and a clean script.
    void initTestCase()
    {
        m_server.reset(new StandinServer);
        QString error;
        QVERIFY2(m_server->data().loadFile(StandinData::demoPath(), &error), qPrintable(error));
        // Lets the tests send device 11 messages straight after connecting. Only the test that
        // needs a creator for its request logs in.
        m_server->setRequireLogin(false);
        QVERIFY(m_server->listen());
        // The cast is not checked at run time; the line after it catches a null pointer, not a
        // device of another class.
        m_device = static_cast<StandinTaskDevice*>(m_server->device(11));
        QVERIFY(m_device);
    }

    void init()
    {
        // The same count and seed each time, so what one test adds or changes does not reach the
        // next. References into requests() must be taken after this, inside the test.
        m_device->generate(StandinTaskDevice::DefaultCount, StandinTaskDevice::DefaultSeed);
        m_device->script() = StandinTaskDevice::Script();
        m_client.reset(new RawClient);
        QVERIFY(m_client->connectTo(m_server->serverPort()));
    }

    void cleanup()
    {
        // QtTest calls this after each data row too, so the frame count that ask() starts from
        // begins anew with every row.
        m_client.reset();
    }

    void cleanupTestCase()
    {
        m_server.reset();
    }

    // Sends one message and returns the reply.
    Frame ask(const QByteArray& msg)
    {
        // The count before sending is also the index of the expected reply: with 2 frames
        // received, it waits for 3 and returns frame 2. A timeout gives an empty Frame, which the
        // callers' comparisons then reject.
        const int before = m_client->frames().size();
        m_client->send(msg);
        if (!m_client->waitFrames(before + 1))
            return Frame();
        return m_client->frames().at(before);
    }

    // Command 9 answers with rows of layout B and command 7 with layout A, so the layout follows
    // from cmd. The default page of 1000 is meant to hold all the demo requests at once; sort 0x40
    // is column 0, ascending.
    Page page(quint8 cmd, const TaskRequestFilter& filter, quint8 sort = 0x40, int pageSize = 1000, int offset = 0,
              quint8 prevSort = 0)
    {
        const Frame f = ask(pageRequest(cmd, 4242, offset, pageSize, sort, filter, prevSort));
        return readPage(f, cmd == 9 ? TaskTableVD::RowLayout::B : TaskTableVD::RowLayout::A);
    }

    void demoRequestsCoverEveryState()
    {
        const QVector<StandinTaskDevice::Request>& requests = m_device->requests();
        QVERIFY(requests.size() >= 300);
        QSet<int> states;
        QSet<int> executors;
        for (const StandinTaskDevice::Request& r : requests) {
            states.insert(r.state);
            executors.insert(r.executorId);
            QVERIFY(!r.description.isEmpty());
            // The registration is the record's; the log holds what followed.
            for (const StandinTaskDevice::LogEntry& e : r.log)
                QVERIFY(e.step != 100);
        }
        for (int s : {100, 200, 300, 400, 500, 505, 510, 550, 600, 700, 710, 750, 800, 900})
            QVERIFY2(states.contains(s), qPrintable(QString::number(s)));
        // Executor 1 is allowed here because a request nobody has been assigned to still carries
        // the system executor; creators get no such exception below.
        for (int e : executors)
            QVERIFY(e == 1 || e >= 10);

        // Creators and assigned executors are people, never the system
        // accounts below 10.
        for (const StandinTaskDevice::Request& r : requests)
            QVERIFY(r.creatorId >= 10);

        // The user row carries the account's group after the stamp; the
        // engineers' group may take requests.
        const UserTable* users = m_server->data().tableSet()->userTableModel->table();
        QCOMPARE(users->rowById(21)->extraInt, 11); // sorlov, engineers
        QCOMPARE(users->rowById(19)->extraInt, 10); // opavlova, dispatchers
        QCOMPARE(users->rowById(29)->extraInt, 12); // ivinogradova, bank specialists
        const GroupTableRow* engineers = m_server->data().tableSet()->groupTableModel->table()->rowById(11);
        // The same right decides in changesAreStoredAndAnswered() whether user 21 can be assigned.
        QVERIFY(engineers->masks[3] & (quint64(1) << 17));
        QVERIFY(m_server->data().account(QStringLiteral("sorlov")));
    }

    void pageEchoesTheCookieAndCounts()
    {
        const Frame f = ask(pageRequest(9, 0x5151, 20, 60, 0x40));
        QCOMPARE(f.dev, quint8(11));
        QCOMPARE(f.cmd, quint8(10));
        const Page p = readPage(f, TaskTableVD::RowLayout::B);
        QCOMPARE(p.head.error, 0);
        QCOMPARE(p.head.cookie, 0x5151);
        QCOMPARE(p.head.offset, 20);
        QCOMPARE(p.head.count, 60);
        QCOMPARE(p.head.valuesPerRow, 17);
        QCOMPARE(p.head.total, m_device->requests().size());
        QVERIFY(p.complete);
        // Sorted by id ascending, the page's first row must be the request at index 20. This holds
        // as long as the device keeps its requests in id order.
        QCOMPARE(p.rows.first().at(0).toInt(), m_device->requests().at(20).id);

        const Page a = page(7, TaskRequestFilter(), 0x40, 5);
        QCOMPARE(a.head.valuesPerRow, 13);
        QCOMPARE(a.rows.size(), 5);
        QVERIFY(a.complete);
    }

    void stateGroups_data()
    {
        // Negative ids stand for groups of states and travel in the same filter field as single
        // states.
        QTest::addColumn<int>("group");
        QTest::newRow("open") << -1;
        QTest::newRow("in work") << -3;
    }

    // The group's meaning is spelled out here a second time, apart from the device. State 100
    // counts as open but not as in work, 710 counts as both, and 750 as neither.
    void stateGroups()
    {
        QFETCH(int, group);
        TaskRequestFilter filter;
        filter.taskStateIds = {group};
        const Page p = page(9, filter);
        QVERIFY(!p.rows.isEmpty());
        int expected = 0;
        for (const StandinTaskDevice::Request& r : m_device->requests()) {
            const bool in = group == -1 ? !(r.state == 750 || r.state == 800 || r.state == 900)
                                        : (r.state >= 200 && r.state <= 710);
            expected += in ? 1 : 0;
        }
        // Comparing the total catches requests left out; the loop below catches rows that should
        // not be there.
        QCOMPARE(p.head.total, expected);
        for (const QVector<QVariant>& row : p.rows) {
            const int state = row.at(6).toInt();
            if (group == -1)
                QVERIFY(state != 750 && state != 800 && state != 900);
            else
                QVERIFY(state >= 200 && state <= 710);
        }
    }

    void filtersByTheOtherFields()
    {
        const StandinTaskDevice::Request& sample = m_device->requests().at(7);

        TaskRequestFilter byNumber;
        byNumber.taskNum = QString::number(sample.id);
        const Page n = page(9, byNumber);
        QCOMPARE(n.rows.size(), 1);
        QCOMPARE(n.rows.first().at(0).toInt(), sample.id);

        TaskRequestFilter byTerminal;
        byTerminal.trmId = sample.trmId;
        // Looping over a member of the returned Page is valid because the reference keeps the
        // whole temporary alive until the loop ends.
        for (const QVector<QVariant>& row : page(9, byTerminal).rows)
            QCOMPARE(row.at(10).toInt(), sample.trmId);

        // Two fields set together must both hold for a row, so each row is checked against both.
        TaskRequestFilter byExecutorAndType;
        byExecutorAndType.executorIds = {sample.executorId};
        byExecutorAndType.taskTypeIds = {sample.type};
        const Page et = page(9, byExecutorAndType);
        QVERIFY(!et.rows.isEmpty());
        for (const QVector<QVariant>& row : et.rows) {
            QCOMPARE(row.at(8).toInt(), sample.executorId);
            QCOMPARE(row.at(5).toInt(), sample.type);
        }

        // The sample lies in the middle of a two-second window, so at least one row must come
        // back. The flag is set together with the two dates.
        TaskRequestFilter byPeriod;
        byPeriod.isRegFilter = true;
        byPeriod.regFrom = sample.registered.addSecs(-1);
        byPeriod.regTo = sample.registered.addSecs(1);
        const Page reg = page(9, byPeriod);
        QVERIFY(!reg.rows.isEmpty());
        for (const QVector<QVariant>& row : reg.rows)
            QVERIFY(qAbs(row.at(2).toDateTime().secsTo(sample.registered)) <= 1);

        // The period spans a year either way from now, so it must find completed requests; a
        // request without a completion date must not appear.
        TaskRequestFilter done;
        done.isSuccessFilter = true;
        done.successFrom = QDateTime::currentDateTime().addYears(-1);
        done.successTo = QDateTime::currentDateTime().addYears(1);
        const Page d = page(9, done);
        QVERIFY(!d.rows.isEmpty());
        for (const QVector<QVariant>& row : d.rows)
            QVERIFY(row.at(4).toDateTime().isValid());

        TaskRequestFilter nothing;
        nothing.srnum = QStringLiteral("нет такого номера");
        QCOMPARE(page(9, nothing).head.total, 0);
    }

    // The first number is the view's column, as sent in the sort byte; the second is the index of
    // the same field in a layout B row. They differ: view column 1 is value 2, and view column 2
    // is value 1.
    void sortsByViewColumn_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("value");
        QTest::newRow("0 id") << 0 << 0;
        QTest::newRow("1 created") << 1 << 2;
        QTest::newRow("2 updated") << 2 << 1;
        QTest::newRow("5 completed") << 5 << 4;
        QTest::newRow("8 state") << 8 << 6;
    }

    void sortsByViewColumn()
    {
        QFETCH(int, column);
        QFETCH(int, value);
        for (const quint8 direction : {quint8(0x40), quint8(0x80)}) {
            // The low bits carry the column and the high ones the direction: column 5 descending
            // is 5 | 0x80 = 0x85.
            const Page p = page(9, TaskRequestFilter(), quint8(column | direction));
            QCOMPARE(p.rows.size(), m_device->requests().size());
            for (int i = 1; i < p.rows.size(); ++i) {
                const QVariant a = p.rows.at(i - 1).at(value);
                const QVariant b = p.rows.at(i).at(value);
                // An invalid date counts as 0, so requests not yet completed must come first in
                // ascending order and last in descending order. Equal neighbours pass either way.
                const qint64 x = a.type() == QVariant::DateTime ? (a.toDateTime().isValid() ? a.toDateTime().toMSecsSinceEpoch() : 0) : a.toLongLong();
                const qint64 y = b.type() == QVariant::DateTime ? (b.toDateTime().isValid() ? b.toDateTime().toMSecsSinceEpoch() : 0) : b.toLongLong();
                QVERIFY2(direction == 0x40 ? x <= y : x >= y, qPrintable(QStringLiteral("row %1").arg(i)));
            }
        }
        // Type names, column 7.
        const Page byType = page(9, TaskRequestFilter(), 0x47);
        // The order is by name while the row carries the type's id, and ids need not follow the
        // names. So the test asks only that the two ends differ.
        QVERIFY(byType.rows.first().at(5).toInt() != byType.rows.last().at(5).toInt());
    }

    void logOfARequest()
    {
        const StandinTaskDevice::Request& sample = m_device->requests().at(3);
        const Frame f = ask(frame(11, 11, le32(sample.id)));
        QCOMPARE(f.cmd, quint8(12));
        Reader r(f.body);
        qint32 code = -1;
        TaskTableRow task;
        QList<TaskLogTableRow> log;
        QVERIFY(TaskTableVD::readLogReply(r.in, code, task, log));
        QCOMPARE(code, 0);
        QCOMPARE(task.id, sample.id);
        QCOMPARE(task.state, sample.state);
        QCOMPARE(task.description, sample.description);
        QCOMPARE(log.size(), sample.log.size());
        QCOMPARE(log.last().step, sample.log.last().step);
        // Nothing may be left over, or the reader and the device disagree about the record's
        // length.
        QCOMPARE(r.in.remaining(), 0);

        const Frame unknown = ask(frame(11, 11, le32(999999)));
        Reader u(unknown.body);
        // The code still holds 0 from the first reply, so a nonzero value afterwards must have
        // been read from this one, even though the reader returns false.
        QVERIFY(!TaskTableVD::readLogReply(u.in, code, task, log));
        QVERIFY(code != 0);
    }

    void filterListsEndWithMinusOne()
    {
        const Frame f = ask(frame(11, 14));
        QCOMPARE(f.cmd, quint8(15));
        Reader r(f.body);
        TaskTableVD::FilterLists lists;
        TaskTableVD::readFilterLists(r.in, lists);
        QCOMPARE(r.in.remaining(), 0);
        QVERIFY(!lists[0].isEmpty());
        QVERIFY(lists[5].contains(800));
        QVERIFY(lists[8].isEmpty());
        // Scans the raw body as 32-bit numbers, since the reader has already dropped the end
        // marks. Nine negatives means one per list, and the empty list 8 still sends its own.
        int negatives = 0;
        for (int i = 0; i + 4 <= f.body.size(); i += 4)
            negatives += qFromLittleEndian<qint32>(f.body.constData() + i) < 0 ? 1 : 0;
        QCOMPARE(negatives, 9);
    }

    // One request is taken through states 100, 200, 300 and 400, and each part needs the state the
    // part before it left. The step record is reused as well, so its taskId stays set until the
    // refusals replace it.
    void changesAreStoredAndAnswered()
    {
        // Logged in as demo (user 10), so the new request names its creator.
        const Frame login = ask(frame(2, 1, hex("1200") + text(QStringLiteral("demo")) + text(QStringLiteral("demo"))));
        QCOMPARE(login.cmd, quint8(2));
        QCOMPARE(login.body.left(4), le32(10));

        // Add: the client always sends executor 1, the system executor.
        TaskTableRow task;
        task.type = 1;
        task.trmId = m_device->requests().first().trmId;
        task.executorId = 1;
        task.description = QStringLiteral("Не работает купюроприёмник");
        MoxOStream add;
        task.writeDataTo(add);
        const int before = m_device->requests().size();
        Frame f = ask(frame(11, 1, bytesOf(add)));
        QCOMPARE(f.cmd, quint8(2));
        QCOMPARE(f.body, le32(0));
        QCOMPARE(m_device->requests().size(), before + 1);
        // A new request is appended, so the last one is the one just added; its id is needed for
        // all the steps that follow.
        const int id = m_device->requests().last().id;
        QCOMPARE(m_device->requests().last().state, 100);
        QCOMPARE(m_device->requests().last().executorId, 1);
        QCOMPARE(m_device->requests().last().creatorId, 10);

        // Assign: executor first. A system account or a user who may not
        // receive requests is no executor.
        TaskLogTableRow step;
        step.taskId = id;
        for (qint32 refused : {1, 11}) {
            // The body of command 5 is the executor's id and then the step record. A new stream
            // for each try keeps the two bodies apart.
            MoxOStream wrong;
            wrong.writeInt32(refused);
            step.writeDataTo(wrong);
            f = ask(frame(11, 5, bytesOf(wrong)));
            QCOMPARE(f.body, le32(3));
        }
        // A refusal must leave the request as it was, not just answer with an error.
        QCOMPARE(m_device->request(id)->state, 100);
        MoxOStream assign;
        assign.writeInt32(qint32(21)); // sorlov, an engineer
        step.writeDataTo(assign);
        f = ask(frame(11, 5, bytesOf(assign)));
        QCOMPARE(f.cmd, quint8(6));
        QCOMPARE(f.body, le32(0));
        QCOMPARE(m_device->request(id)->executorId, 21);
        QCOMPARE(m_device->request(id)->state, 200);

        // The workflow goes through acceptance before an agreement: agreeing
        // an assigned request is refused.
        step.step = 400;
        MoxOStream early;
        step.writeDataTo(early);
        early.writeDateTime(QDateTime::currentDateTime());
        f = ask(frame(11, 3, bytesOf(early)));
        QCOMPARE(f.body, le32(3));
        QCOMPARE(m_device->request(id)->state, 200);
        step.step = 300;
        MoxOStream accept;
        step.writeDataTo(accept);
        // The date follows the step record even when the step has none to give; an invalid date
        // fills its place.
        accept.writeDateTime(QDateTime());
        f = ask(frame(11, 3, bytesOf(accept)));
        QCOMPARE(f.body, le32(0));
        QCOMPARE(m_device->request(id)->state, 300);

        // Agree with a planned date.
        step.step = 400;
        const QDateTime planned = QDateTime::currentDateTime().addDays(2);
        MoxOStream agree;
        step.writeDataTo(agree);
        agree.writeDateTime(planned);
        f = ask(frame(11, 3, bytesOf(agree)));
        QCOMPARE(f.body, le32(0));
        QCOMPARE(m_device->request(id)->state, 400);
        // Compared in milliseconds, so a date cut to whole seconds on the way would fail.
        QCOMPARE(m_device->request(id)->planned.toMSecsSinceEpoch(), planned.toMSecsSinceEpoch());

        // Refusals.
        step.taskId = 999999;
        MoxOStream unknown;
        step.writeDataTo(unknown);
        unknown.writeDateTime(QDateTime());
        f = ask(frame(11, 3, bytesOf(unknown)));
        QVERIFY(qFromLittleEndian<qint32>(f.body.constData()) != 0);
        // Four bytes cannot hold a step record and a date. The device must answer such a body with
        // an error rather than stay silent.
        f = ask(frame(11, 3, le32(1)));
        QVERIFY(qFromLittleEndian<qint32>(f.body.constData()) != 0);
    }

    // Each case starts from a new Script, because a setting left from the case before would
    // otherwise still apply.
    void scripts()
    {
        m_device->script().valuesPerRow = 1000;
        Page p = page(9, TaskRequestFilter(), 0x40, 3);
        QCOMPARE(p.head.valuesPerRow, 1000);
        QCOMPARE(p.rows.size(), 3);

        m_device->script() = StandinTaskDevice::Script();
        m_device->script().offsetShift = 5;
        // The page is asked for at offset 10 and the reply claims 10 + 5 = 15.
        QCOMPARE(page(9, TaskRequestFilter(), 0x40, 3, 10).head.offset, 15);

        m_device->script() = StandinTaskDevice::Script();
        // The cut after 62 bytes leaves the header readable, so count is still 3, but the data
        // ends before the three rows do. readPage() then stops and clears complete.
        m_device->script().cutPageAfter = 4 + 28 + 30;
        p = page(9, TaskRequestFilter(), 0x40, 3);
        QCOMPARE(p.head.count, 3);
        QVERIFY(!p.complete);

        m_device->script() = StandinTaskDevice::Script();
        m_device->script().pageError = 7;
        p = page(9, TaskRequestFilter(), 0x40, 3);
        QCOMPARE(p.head.error, 7);
        // With a count of 0, readPage() reads no rows after the error header.
        QCOMPARE(p.head.count, 0);

        m_device->script() = StandinTaskDevice::Script();
        m_device->script().silentCommands = {14};
        // The silent command gets nothing; the log request sent after it is
        // the next reply.
        const int before = m_client->frames().size();
        m_client->send(frame(11, 14));
        // The id need not exist, since unknown requests are answered too. Had command 14 been
        // answered, its reply would have come first and failed the check of the command.
        const Frame next = ask(frame(11, 11, le32(1)));
        QCOMPARE(next.cmd, quint8(12));
        QCOMPARE(m_client->frames().size(), before + 1);
    }

private:
    QScopedPointer<StandinServer> m_server;
    // Borrowed from m_server, so it must not be used once cleanupTestCase() has reset the server.
    StandinTaskDevice* m_device = nullptr;
    // Declared after the server, so if cleanup is skipped the client is still destroyed first.
    QScopedPointer<RawClient> m_client;
};

// Runs the tests on a core application: the sockets need an event loop, but no display is needed.
QTEST_GUILESS_MAIN(tst_StandinTaskDevice)
#include "tst_standintaskdevice.moc"
