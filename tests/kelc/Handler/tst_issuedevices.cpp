// Devices 25, 26 and 33: the client's senders and readers against the
// stand-in over loopback, in a real session.

#include <QtTest>

#include "CalendarTableCvdh.h"
#include "CheckIdLists.h"
#include "IssueProjectTableCvdh.h"
#include "IssueTableCvdh.h"
#include "LoopbackSession.h"
#include "StandinConnection.h"
#include "StandinIssueDevices.h"
#include "StandinServer.h"
#include "StaticTableModel.h"
#include "StreamTestUtil.h"
#include "WireTestUtil.h"

#include <algorithm>

using wire::hex;
using wire::le32;

namespace {

// Copies every message announced through rxBuf, as the windows see them.
class RxRecorder : public MoxHandler
{
public:
    // In arrival order and never emptied. A test that expects a second reply of the same kind
    // therefore waits for count 2, then 3, not for 1 again.
    QList<QByteArray> messages;

    void changeModelEvent(MoxChangeModelEvent* e) override
    {
        // Other event types carry no new message, so recording them would inflate the counts.
        if (e->type != MOX_MODEL_CHANGED)
            return;
        // The event holds a general model pointer, and a model without a fixed buffer is skipped.
        // The bytes are copied into the QByteArray, so a recorded message stays as it was whatever
        // happens to the model later.
        if (auto* model = dynamic_cast<MoxFixedBufModel*>(e->model.get()))
            messages.append(QByteArray(model->buffer().constData(), model->buffer().len));
    }
    // Matches on the header: byte 6 is the device and byte 7 the command, so anything shorter than
    // 8 bytes can't match. The quint8 casts keep values above 127 from turning negative where char
    // is signed.
    int count(int dev, int cmd) const
    {
        return int(std::count_if(messages.begin(), messages.end(), [&](const QByteArray& m) {
            return m.size() >= 8 && quint8(m.at(6)) == dev && quint8(m.at(7)) == cmd;
        }));
    }
    // Searches from the end, so it gives the newest match, or an empty array if there is none. The
    // tests wait on count() first and so don't meet the empty case.
    QByteArray last(int dev, int cmd) const
    {
        for (int i = messages.size() - 1; i >= 0; --i) {
            const QByteArray& m = messages.at(i);
            if (m.size() >= 8 && quint8(m.at(6)) == dev && quint8(m.at(7)) == cmd)
                return m;
        }
        return QByteArray();
    }
};

// A reply body as the windows read it: a stream over a copy of the message,
// positioned after the header.
struct Reply
{
    // Fills buf with its own copy of the message, so the Reply doesn't depend on the recorder's
    // list.
    explicit Reply(const QByteArray& message)
        : buf(wire::bufferOf(message))
    {
    }
    // Must stay declared before stream: members are initialised in declaration order, and stream
    // is built from the address of buf.
    MoxFixedBuf buf;
    // Starts at offset 8, past the same header whose bytes 6 and 7 RxRecorder checks.
    MoxIStream stream{&buf, 8};
};

// Login request for a raw second client. Only the user name varies; the last text is "demo" for
// every user.
QByteArray loginFrame(const QString& user)
{
    return wire::frame(2, 1, hex("1200") + wire::text(user) + wire::text(QStringLiteral("demo")));
}

} // namespace

class TestIssueDevices : public QObject
{
    Q_OBJECT

private slots:
    // Runs once for the whole class. The server, models, recorder and handler are built afresh by
    // init() for each test and each data row.
    void initTestCase() { m_session.initApp(); }

    // The order matters: the recorder needs comm() from the models, and it is attached before the
    // handler with its socket exists, so no message can come in unrecorded. If the server can't
    // start, Qt Test doesn't run the test itself.
    void init()
    {
        QString error;
        QVERIFY2(m_session.startServer(&error), qPrintable(error));
        m_session.createModels();
        m_rx.reset(new RxRecorder);
        m_rx->attach(m_session.comm()->rxBuf);
        m_session.createHandler();
    }

    // Takes things down in the reverse order of init(): the handler with its socket first, then
    // the recorder, then the rest of the session. It also runs after a failed test, so the next
    // one starts clean.
    void cleanup()
    {
        m_session.handler.reset();
        m_rx.reset();
        m_session.stop();
    }

    // Without a handler commSocket() is null. Each sender must then answer false and not touch the
    // socket, because windows can call them at any time.
    void sendersWithoutSocket()
    {
        // Drops the handler that init() made; the second reset in cleanup() then finds nothing to
        // do.
        m_session.handler.reset();
        QVERIFY(!commSocket());
        IssueTableRow row;
        QVERIFY(!IssueTableCvdh::sendReqAdd(row));
        QVERIFY(!IssueTableCvdh::sendReqDelete(row));
        QVERIFY(!IssueTableCvdh::sendReqEdit(row));
        QVERIFY(!IssueTableCvdh::sendReqStep(row));
        QVERIFY(!IssueTableCvdh::sendReqList(IssueTableVD::ReqListHeader(), IssueTableVD::Filters()));
        QVERIFY(!IssueTableCvdh::sendReqGetForEdit(1));
        QVERIFY(!IssueTableCvdh::sendReqGet(1));
        QVERIFY(!IssueTableCvdh::sendReqFilterLists());
        QVERIFY(!IssueTableCvdh::sendReqReorder(row));
        QVERIFY(!IssueTableCvdh::sendReqDeleteComment(1));
        QVERIFY(!IssueProjectTableCvdh::sendReqAdd(IssueProjectTableRow()));
        QVERIFY(!IssueProjectTableCvdh::sendReqEdit(IssueProjectTableRow()));
        QVERIFY(!IssueProjectTableCvdh::sendReqDelete(1));
        QVERIFY(!IssueProjectTableCvdh::sendReqMembers(1));
        QVERIFY(!IssueProjectTableCvdh::sendReqSetMembers(1, CheckIdLists()));
        QVERIFY(!IssueProjectTableCvdh::sendReqProjectUsers(1));
        QVERIFY(!IssueProjectTableCvdh::sendReq16(1, CheckIdLists()));
        QVERIFY(!CalendarTableCvdh::sendReqList(CalendarTableVD::ReqListHeader(), CalendarTableVD::Filters()));
        QVERIFY(!CalendarTableCvdh::sendReqMove(1, 1, QDateTime::currentDateTime()));
        QVERIFY(!CalendarTableCvdh::sendReqSetEnd(1, QDateTime::currentDateTime()));
        QVERIFY(!CalendarTableCvdh::sendReqUnschedule(1));
        QVERIFY(m_session.server->received().isEmpty());
    }

    // The handlers carry their device numbers, yet recvMsg answers false for each. The tests below
    // pick up the replies of these devices through rxBuf instead.
    void handlersClaimNothing()
    {
        IssueTableCvdh issues;
        IssueProjectTableCvdh projects;
        CalendarTableCvdh calendar;
        QCOMPARE(int(issues.devId()), 25);
        QCOMPARE(int(projects.devId()), 26);
        QCOMPARE(int(calendar.devId()), 33);
        QVERIFY(!issues.recvMsg(m_session.handler->socket()));
        QVERIFY(!projects.recvMsg(m_session.handler->socket()));
        QVERIFY(!calendar.recvMsg(m_session.handler->socket()));
    }

    // Each row names a case of the switch in sendersExactBytes() by its number, then the expected
    // device, command and body. A new row needs a new case with the same number. Integers in the
    // bodies are little-endian.
    void sendersExactBytes_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<int>("dev");
        QTest::addColumn<int>("cmd");
        QTest::addColumn<QByteArray>("body");

        // A default issue row is 114 zero bytes. The "25/22" row writes out the first 12 by hand
        // to set commentId, which sits at bytes 8 to 11, so 102 zero bytes remain.
        const QByteArray emptyRowAfterComment = QByteArray(114 - 12, '\0');
        QTest::newRow("25/1") << 0 << 25 << 1 << QByteArray(114, '\0');
        // The id 0x0102 goes out low byte first, as 02 01 00 00.
        QTest::newRow("25/3") << 1 << 25 << 3 << hex("02010000");
        QTest::newRow("25/5") << 2 << 25 << 5 << QByteArray(114, '\0');
        // A step is a 64-bit 1 followed by the whole issue row, 122 bytes together.
        QTest::newRow("25/7") << 3 << 25 << 7 << QByteArray(hex("0100000000000000") + QByteArray(114, '\0'));
        // The same sender as 25/7, but a row with a commentId goes out as command 22. 55 is 37
        // hex.
        QTest::newRow("25/22") << 4 << 25 << 22
                               << QByteArray(hex("0100000000000000") + hex("00000000 00000000 37000000")
                                             + emptyRowAfterComment);
        // The leading 16 is the size of the header block after it: cookie 7, two fields of 50, the
        // sort 0x4082 as 82 40, and two zero bytes. The filter lists follow, each closed by a
        // zero: an empty one, the states 101 and -1, another empty one, then executor 7. The byte
        // 01 is searchInComments.
        QTest::newRow("25/9") << 5 << 25 << 9
                              << hex("10000000 07000000 32000000 32000000 8240 0000"
                                     "00000000 65000000 FFFFFFFF 00000000 00000000 07000000 00000000 01 00000000");
        QTest::newRow("25/11") << 6 << 25 << 11 << hex("05000000");
        QTest::newRow("25/13") << 7 << 25 << 13 << hex("05000000");
        QTest::newRow("25/16") << 8 << 25 << 16 << QByteArray();
        QTest::newRow("25/18") << 9 << 25 << 18 << QByteArray(114, '\0');
        QTest::newRow("25/24") << 10 << 25 << 24 << hex("09000000");
        // A text is its length in bytes and then UTF-16, low byte first. The name is the Cyrillic
        // letter U+0410, so 2 bytes, 10 04; a Latin A would give 41 00. The empty description is
        // just a zero length.
        QTest::newRow("26/1") << 11 << 26 << 1 << hex("00000000 00 01 02000000 1004 00000000");
        // Here id 4, inactive 1 and isPrivate 0 come first, which pins the order of the two flag
        // bytes against the row above.
        QTest::newRow("26/3") << 12 << 26 << 3 << hex("04000000 01 00 02000000 1004 02000000 1104");
        QTest::newRow("26/5") << 13 << 26 << 5 << hex("0C000000");
        QTest::newRow("26/10") << 14 << 26 << 10 << hex("0C000000");
        // Only the changes travel: project 12, the unchecked ids (4) closed by a zero, then the
        // newly checked ids (7 and 9) closed by a zero. Id 5 was not touched and isn't sent.
        QTest::newRow("26/12") << 15 << 26 << 12
                               << hex("0C000000 04000000 00000000 07000000 09000000 00000000");
        QTest::newRow("26/14") << 16 << 26 << 14 << hex("01000000");
        QTest::newRow("26/16") << 17 << 26 << 16
                               << hex("0C000000 04000000 00000000 07000000 09000000 00000000");
        // The header block is 12 bytes: cookie 5, offset 0 and 1024, which the test leaves at its
        // default. The two zeros after it are the counts of two empty lists.
        QTest::newRow("33/1") << 18 << 33 << 1 << hex("0C000000 05000000 00000000 00040000 00000000 00000000");
        // Calendar filters are lists with a count in front, unlike the zero-terminated ones of
        // device 25: one project (3), then two executors (7 and 9).
        QTest::newRow("33/1 lists") << 19 << 33 << 1
                                    << hex("0C000000 05000000 02000000 00040000 01000000 03000000"
                                           "02000000 07000000 09000000");
        // Times are 64-bit milliseconds since the epoch: E8 03 is 1000, the first second of 1970
        // in UTC. The row after it sends one second more, 2000, as D0 07.
        QTest::newRow("33/3") << 20 << 33 << 3 << hex("03000000 07000000 E803000000000000");
        QTest::newRow("33/6") << 21 << 33 << 6 << hex("03000000 D007000000000000");
        QTest::newRow("33/8") << 22 << 33 << 8 << hex("03000000");
    }

    // Builds the inputs shared by the cases, lets the switch call one sender, and compares what
    // the server received with the row's bytes.
    void sendersExactBytes()
    {
        QFETCH(int, which);
        QFETCH(int, dev);
        QFETCH(int, cmd);
        QFETCH(QByteArray, body);

        loginAs(QStringLiteral("demo"));
        // Forgets the traffic of the login, so that a count of 1 below can only come from the
        // sender under test.
        m_session.server->clearReceived();

        // Stays at its defaults except in cases 1 and 4, which is why most issue bodies are zeros.
        IssueTableRow row;
        IssueTableVD::ReqListHeader listHeader;
        listHeader.cookie = 7;
        listHeader.offset = 50;
        listHeader.pageSize = 50;
        listHeader.sort = 0x4082;
        IssueTableVD::Filters filters;
        filters.states = {101, -1};
        filters.executors = {7};
        filters.searchInComments = true;
        IssueProjectTableRow project;
        project.isPrivate = 1;
        project.name = QStringLiteral("А");
        // Starts from members 4 and 5 and makes three changes, so that both the removed and the
        // added list have something in them.
        CheckIdLists members;
        members.ids = {4, 5};
        members.uncheck(4);
        members.check(7);
        members.check(9);
        CalendarTableVD::ReqListHeader calendarHeader;
        calendarHeader.cookie = 5;
        CalendarTableVD::Filters calendarFilters;
        // A fixed instant in UTC, so the expected bytes don't depend on the time zone of the
        // machine.
        const QDateTime second = QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC);

        // Stays false if a data row has no matching case, so the check after the switch fails.
        bool sent = false;
        switch (which) {
        case 0: sent = IssueTableCvdh::sendReqAdd(row); break;
        case 1: row.id = 0x0102; sent = IssueTableCvdh::sendReqDelete(row); break;
        case 2: sent = IssueTableCvdh::sendReqEdit(row); break;
        case 3: sent = IssueTableCvdh::sendReqStep(row); break;
        case 4: row.commentId = 55; sent = IssueTableCvdh::sendReqStep(row); break;
        case 5: sent = IssueTableCvdh::sendReqList(listHeader, filters); break;
        case 6: sent = IssueTableCvdh::sendReqGetForEdit(5); break;
        case 7: sent = IssueTableCvdh::sendReqGet(5); break;
        case 8: sent = IssueTableCvdh::sendReqFilterLists(); break;
        case 9: sent = IssueTableCvdh::sendReqReorder(row); break;
        case 10: sent = IssueTableCvdh::sendReqDeleteComment(9); break;
        case 11: sent = IssueProjectTableCvdh::sendReqAdd(project); break;
        case 12:
            project.id = 4;
            project.inactive = 1;
            project.isPrivate = 0;
            project.description = QStringLiteral("Б");
            sent = IssueProjectTableCvdh::sendReqEdit(project);
            break;
        case 13: sent = IssueProjectTableCvdh::sendReqDelete(12); break;
        case 14: sent = IssueProjectTableCvdh::sendReqMembers(12); break;
        case 15: sent = IssueProjectTableCvdh::sendReqSetMembers(12, members); break;
        case 16: sent = IssueProjectTableCvdh::sendReqProjectUsers(1); break;
        case 17: sent = IssueProjectTableCvdh::sendReq16(12, members); break;
        case 18: sent = CalendarTableCvdh::sendReqList(calendarHeader, calendarFilters); break;
        case 19:
            calendarHeader.offset = 2;
            calendarFilters.projects = {3};
            calendarFilters.executors = {7, 9};
            sent = CalendarTableCvdh::sendReqList(calendarHeader, calendarFilters);
            break;
        case 20: sent = CalendarTableCvdh::sendReqMove(3, 7, second); break;
        case 21: sent = CalendarTableCvdh::sendReqSetEnd(3, second.addSecs(1)); break;
        case 22: sent = CalendarTableCvdh::sendReqUnschedule(3); break;
        }
        QVERIFY(sent);
        // The sender only hands the message over; this wait runs the event loop until the server
        // has it.
        QTRY_COMPARE(m_session.server->receivedCount(quint8(dev), quint8(cmd)), 1);
        // Other devices (the status feed, keep-alives) may have spoken since: take this one's.
        const StandinServer::Received received =
            m_session.server->lastReceived(quint8(dev), quint8(cmd));
        QCOMPARE(int(received.devId), dev);
        QCOMPARE(int(received.msgId), cmd);
        // Compared as spaced hex so that a mismatch prints readable bytes.
        QCOMPARE(received.body.toHex(' '), body.toHex(' '));
    }

    // Works out the expected list and counters straight from the store, then checks that the
    // server's reply, read the way the windows read it, agrees: a first page, a second page and a
    // filter without matches.
    void filteredSortedListWithCounts()
    {
        loginAs(QStringLiteral("demo"));
        StandinIssueStore* store = standinIssueStore(m_session.server.data());
        QVERIFY(store && store->size() == StandinIssueStore::DefaultIssueCount);

        IssueTableVD::ReqListHeader header;
        header.cookie = 4242;
        header.pageSize = 50;
        header.sort = 0x0080; // column 0 descending
        IssueTableVD::Filters filters;
        filters.projects = {2};
        // State -1 stands for all open issues, which is why the expected list is built with
        // isOpen().
        filters.states = {-1};
        QVERIFY(IssueTableCvdh::sendReqList(header, filters));
        QTRY_COMPARE(m_rx->count(25, 10), 1);

        // What the store holds for demo (user 10), who sees everything.
        QList<int> expected;
        // These counters cover open issues of all projects, while expected takes project 2 only:
        // the reply's counters don't follow the project filter.
        int mine = 0, toMe = 0, unread = 0;
        for (int id : store->issueIds()) {
            const StandinIssueStore::Issue* issue = store->issue(id);
            QVERIFY(store->rightsOf(*issue, 10) != 0);
            if (issue->isOpen()) {
                mine += issue->creatorId == 10;
                toMe += issue->executorId == 10;
                unread += issue->executorId == 10 && !issue->isReadBy(10);
                if (issue->projectId == 2)
                    expected.append(id);
            }
        }
        std::sort(expected.begin(), expected.end(), std::greater<int>());
        // Guards the test data: with few issues the sorting and paging checks would prove little.
        QVERIFY(expected.size() > 10);

        Reply reply(m_rx->last(25, 10));
        IssueTableVD::ResListHeader res;
        QVERIFY(res.readFrom(reply.stream));
        QCOMPARE(res.error, 0);
        QCOMPARE(res.cookie, 4242);
        QCOMPARE(res.offset, 0);
        // total counts all matches before paging, count only the rows in this reply. With 60
        // matches they would be 60 and 50.
        QCOMPARE(res.total, expected.size());
        QCOMPARE(res.count, qMin(50, expected.size()));
        QCOMPARE(res.myIssuesCount, mine);
        QCOMPARE(res.toMeCount, toMe);
        QCOMPARE(res.toMeUnreadCount, unread);
        QList<IssueTableRow> rows;
        IssueTableVD::readListRows(reply.stream, res, rows);
        QCOMPARE(rows.size(), res.count);
        // The rows must use up the message exactly; leftover bytes would mean that reader and
        // writer disagree on the row layout.
        QCOMPARE(reply.stream.remaining(), 0);
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows.at(i).id, expected.at(i));
            QCOMPARE(rows.at(i).projectId, 2);
            QCOMPARE(rows.at(i).projectName, store->projectName(2));
            QVERIFY(rows.at(i).rights != 0);
        }

        // The second page goes on where the first ended.
        header.offset = res.count;
        QVERIFY(IssueTableCvdh::sendReqList(header, filters));
        // The recorder still holds the first reply, so the second is awaited as count 2.
        QTRY_COMPARE(m_rx->count(25, 10), 2);
        Reply second(m_rx->last(25, 10));
        QVERIFY(res.readFrom(second.stream));
        QCOMPARE(res.offset, header.offset);
        rows.clear();
        IssueTableVD::readListRows(second.stream, res, rows);
        // With 50 matches or fewer the first page held them all. The offset then equals the size
        // of expected, and reading at that index would run past its end.
        if (!rows.isEmpty())
            QCOMPARE(rows.first().id, expected.at(header.offset));

        // Executor -1 matches nothing.
        filters = IssueTableVD::Filters();
        filters.executors = {-1};
        QVERIFY(IssueTableCvdh::sendReqList(header, filters));
        QTRY_COMPARE(m_rx->count(25, 10), 3);
        Reply none(m_rx->last(25, 10));
        QVERIFY(res.readFrom(none.stream));
        QCOMPARE(res.total, 0);
    }

    void scriptedListHeaders_data()
    {
        QTest::addColumn<int>("blockSize");
        QTest::addColumn<bool>("foreignCookie");
        QTest::addColumn<int>("offsetShift");
        QTest::addColumn<int>("extraCount");
        QTest::addColumn<bool>("readable");
        QTest::newRow("39") << 39 << false << 0 << 0 << false;
        QTest::newRow("41") << 41 << false << 0 << 0 << false;
        QTest::newRow("foreign cookie") << 0 << true << 0 << 0 << true;
        QTest::newRow("wrong offset") << 0 << false << 3 << 0 << true;
        QTest::newRow("count beyond the rows") << 0 << false << 0 << 1000000 << true;
    }

    void scriptedListHeaders()
    {
        QFETCH(int, blockSize);
        QFETCH(bool, foreignCookie);
        QFETCH(int, offsetShift);
        QFETCH(int, extraCount);
        QFETCH(bool, readable);
        loginAs(QStringLiteral("demo"));
        auto* device = static_cast<StandinScriptedDevice*>(m_session.server->device(25));
        StandinReplyScript script;
        script.headerBlockSize = blockSize;
        script.foreignCookie = foreignCookie;
        script.offsetShift = offsetShift;
        script.extraCount = extraCount;
        // Scripts are set by request command: 9 is the list request, and its reply 10 is what gets
        // altered.
        device->setScript(9, script);

        IssueTableVD::ReqListHeader header;
        header.cookie = 11;
        header.pageSize = 5;
        QVERIFY(IssueTableCvdh::sendReqList(header, IssueTableVD::Filters()));
        QTRY_COMPARE(m_rx->count(25, 10), 1);
        Reply reply(m_rx->last(25, 10));
        IssueTableVD::ResListHeader res;
        QCOMPARE(res.readFrom(reply.stream), readable);
        // After a rejected header the other fields and the rows have no meaning, so the size rows
        // end here.
        if (!readable)
            return;
        // readFrom() accepts a foreign cookie or offset without complaint. Telling that a reply
        // belongs to another request is left to whoever calls it.
        QCOMPARE(res.cookie != header.cookie, foreignCookie);
        // The request asked for offset 0, so the reply shows the shift itself, 3 in the "wrong
        // offset" row.
        QCOMPARE(res.offset, offsetShift);
        QList<IssueTableRow> rows;
        IssueTableVD::readListRows(reply.stream, res, rows);
        // The reader stops when the message runs out. Where the header claims 1000005 rows it
        // still returns the 5 that are there.
        QCOMPARE(rows.size(), 5);
        QCOMPARE(res.count, 5 + extraCount);
    }

    // Fetching an issue also marks it as read for the user who asks. The test needs one that demo
    // hasn't read yet, or the change couldn't be seen.
    void getWithStepsMarksRead()
    {
        loginAs(QStringLiteral("demo"));
        StandinIssueStore* store = standinIssueStore(m_session.server.data());
        int id = 0;
        for (int candidate : store->issueIds()) {
            if (!store->issue(candidate)->isReadBy(10)) { // demo
                id = candidate;
                break;
            }
        }
        QVERIFY(id != 0);
        QVERIFY(IssueTableCvdh::sendReqGet(id));
        QTRY_COMPARE(m_rx->count(25, 14), 1);
        Reply reply(m_rx->last(25, 14));
        qint32 code = -1;
        IssueTableRow row;
        QList<IssueStepTableRow> steps;
        QVERIFY(IssueTableVD::readIssueWithSteps(reply.stream, code, row, steps));
        QCOMPARE(row.id, id);
        // The reply already carries the new read mark, so the client needn't fetch the issue again
        // to show it.
        QVERIFY(row.isReadBy(10));
        QCOMPARE(steps.size(), store->issue(id)->steps.size());
        // Makes sure the step comparison isn't made on an empty or single-entry list.
        QVERIFY(steps.size() >= 2);
        QCOMPARE(steps.first().id, store->issue(id)->steps.first().id);
        QVERIFY(store->issue(id)->isReadBy(10));

        // Reply 14 with a code: nothing to read.
        QVERIFY(IssueTableCvdh::sendReqGet(999999));
        QTRY_COMPARE(m_rx->count(25, 14), 2);
        Reply missing(m_rx->last(25, 14));
        // Must still equal a default row afterwards: with an error code the reader returns false
        // and leaves the row alone.
        IssueTableRow untouched;
        QVERIFY(!IssueTableVD::readIssueWithSteps(missing.stream, code, untouched, steps));
        QVERIFY(code != 0);
        QVERIFY(untouched == IssueTableRow());
    }

    // A second user acts over a raw connection while demo's client only listens. It checks that
    // the change is pushed to demo, and that a refused one gets a reply with code and text.
    void changeByOtherSessionPushes()
    {
        loginAs(QStringLiteral("demo"));
        StandinIssueStore* store = standinIssueStore(m_session.server.data());
        // An issue asmirnova (user 11) executes, so that a comment is allowed.
        int id = 0;
        for (int candidate : store->issueIds()) {
            if (store->issue(candidate)->executorId == 11) {
                id = candidate;
                break;
            }
        }
        QVERIFY(id != 0);

        // The client under test has one session of its own, so the second user speaks the protocol
        // directly, in hand-built frames.
        wire::RawClient other;
        QVERIFY(other.connectTo(m_session.server->serverPort()));
        other.send(loginFrame(QStringLiteral("asmirnova")));
        QVERIFY(other.waitFrames(1));
        QCOMPARE(int(other.frames().first().cmd), 2);

        IssueTableRow step;
        step.id = id;
        step.state = 2;
        step.description = QStringLiteral("Комментарий из второго сеанса");
        // The body that sendReqStep would produce, built by hand: a 64-bit 1 and then the row, as
        // in the "25/7" data row.
        MoxOStream out;
        out.writeInt64(quint64(1));
        step.writeDataTo(out);
        // Taken before the send, since the server may add the step as soon as the event loop runs.
        const int before = store->issue(id)->steps.size();
        other.send(wire::frame(25, 7, wire::bytesOf(out)));

        // Demo sent nothing here, so this message 15 can only be the push caused by the other
        // session.
        QTRY_COMPARE(m_rx->count(25, 15), 1);
        QCOMPARE(store->issue(id)->steps.size(), before + 1);
        QCOMPARE(store->issue(id)->steps.last().authorId, 11);
        QVERIFY(other.waitFrames(3)); // its reply 8 and its own push
        // Searches all frames, so the test doesn't depend on whether the reply or the push came
        // first.
        bool gotCode = false;
        for (const wire::Frame& f : other.frames()) {
            if (f.dev == 25 && f.cmd == 8)
                gotCode = f.body == le32(0);
        }
        QVERIFY(gotCode);

        // A change without the right: asmirnova may not delete what another user created.
        int foreign = 0;
        for (int candidate : store->issueIds()) {
            const StandinIssueStore::Issue* issue = store->issue(candidate);
            // She has some rights on the issue but didn't create it, so the refusal below is about
            // deleting and not about an issue hidden from her.
            if (issue->creatorId != 11 && store->rightsOf(*issue, 11) != 0) {
                foreign = candidate;
                break;
            }
        }
        QVERIFY(foreign != 0);
        other.send(wire::frame(25, 3, le32(foreign)));
        // Waits for the reply itself and not for a number of frames, as other pushes may come in
        // between.
        QVERIFY(wire::waitFor([&] {
            for (const wire::Frame& f : other.frames()) {
                if (f.dev == 25 && f.cmd == 4)
                    return true;
            }
            return false;
        }));
        for (const wire::Frame& f : other.frames()) {
            if (f.dev == 25 && f.cmd == 4) {
                wire::Reader reply(f.body);
                IssueTableVD::DeleteReply del;
                QVERIFY(IssueTableVD::readDeleteReply(reply.in, del));
                QCOMPARE(del.issueId, foreign);
                QVERIFY(del.code != 0);
                QCOMPARE(del.text, QStringLiteral("Недостаточно прав"));
            }
        }
        // The refused delete must have left the issue in the store.
        QVERIFY(store->issue(foreign));
    }

    // Moves a planned issue to another executor and a day later, reads the plan back through the
    // calendar list, then takes the issue off the plan.
    void calendarMovePushes()
    {
        loginAs(QStringLiteral("demo"));
        StandinIssueStore* store = standinIssueStore(m_session.server.data());
        int id = 0;
        for (int candidate : store->issueIds()) {
            const StandinIssueStore::Issue* issue = store->issue(candidate);
            // Moving needs an issue that is already on the plan and may be edited.
            if (issue->plan.planned && issue->plan.editable) {
                id = candidate;
                break;
            }
        }
        QVERIFY(id != 0);
        // Always a different person: 13 if 12 has the issue now, otherwise 12. With the same
        // executor only the time would change, and the issue push awaited below relies on a new
        // executor.
        const int executor = store->issue(id)->executorId == 12 ? 13 : 12;
        const QDateTime start = QDateTime::fromMSecsSinceEpoch(store->issue(id)->plan.start).addDays(1);
        QVERIFY(CalendarTableCvdh::sendReqMove(id, executor, start));
        QTRY_COMPARE(m_rx->count(33, 5), 1);
        // A new executor is an issue change too.
        QTRY_COMPARE(m_rx->count(25, 15), 1);
        QCOMPARE(store->issue(id)->executorId, executor);
        QCOMPARE(store->issue(id)->plan.start, start.toMSecsSinceEpoch());

        // The plan as the calendar model reads it.
        CalendarTableVD::ReqListHeader header;
        header.cookie = 77;
        CalendarTableVD::Filters filters;
        // Filtering by one executor gives one row, so a single readDataFrom() below is enough.
        filters.executors = {executor};
        QVERIFY(CalendarTableCvdh::sendReqList(header, filters));
        QTRY_COMPARE(m_rx->count(33, 2), 1);
        Reply reply(m_rx->last(33, 2));
        CalendarTableVD::ResListHeader res;
        QVERIFY(res.readFrom(reply.stream));
        QCOMPARE(res.cookie, 77);
        QCOMPARE(res.count, 1);
        CalendarTableRow row;
        QVERIFY(row.readDataFrom(reply.stream));
        QCOMPARE(row.executorId, executor);
        QCOMPARE(row.executorName, store->userName(executor));
        // The executor may have other planned issues, so the moved one is looked up by id and not
        // by position.
        const auto found = std::find_if(row.issues.begin(), row.issues.end(),
                                        [id](const CalendarTableRow::Issue& issue) { return issue.issueId == id; });
        QVERIFY(found != row.issues.end());
        QCOMPARE(found->start, start);
        QCOMPARE(found->visible, quint8(1));

        QVERIFY(CalendarTableCvdh::sendReqUnschedule(id));
        // The second message 5; the first came from the move.
        QTRY_COMPARE(m_rx->count(33, 5), 2);
        QVERIFY(!store->issue(id)->plan.planned);
    }

    // Follows a new project from the add request to the client's replicated table, then through
    // its member list.
    void projectAddUpdatesReplicatedTable()
    {
        loginAs(QStringLiteral("demo"));
        // The client's own copy of the project table, filled by the server. It arrives some time
        // after the login, hence the wait for the 5 starting projects.
        auto* projects = m_session.root->dataModel->staticTableModel->issueProjectTableModel->table();
        QTRY_COMPARE(projects->size(), 5);

        IssueProjectTableRow project;
        project.name = QStringLiteral("Инвентаризация");
        project.description = QStringLiteral("Учёт оборудования");
        QVERIFY(IssueProjectTableCvdh::sendReqAdd(project));
        QTRY_COMPARE(m_rx->count(26, 2), 1);
        Reply reply(m_rx->last(26, 2));
        qint32 code = -1;
        // Only a code is read from the reply, not the new id. The project is therefore looked up
        // by name in the replicated table once that has grown to 6.
        QVERIFY(IssueProjectTableVD::readCode(reply.stream, code));
        QCOMPARE(code, 0);
        QTRY_COMPARE(projects->size(), 6);
        // A new project's id is above every project the server ever held.
        const IssueProjectTableRow* added = nullptr;
        for (const IssueProjectTableRow* row : projects->rows()) {
            if (row->name == project.name)
                added = row;
        }
        QVERIFY(added);
        QVERIFY(added->id > 5);
        // Copied out so that the requests below don't depend on a pointer into a table the server
        // can update.
        const int newId = added->id;

        // The members of the new project: its creator.
        QVERIFY(IssueProjectTableCvdh::sendReqMembers(newId));
        QTRY_COMPARE(m_rx->count(26, 11), 1);
        Reply members(m_rx->last(26, 11));
        qint32 owner = 0;
        QList<int> ids;
        QVERIFY(IssueProjectTableVD::readIdListReply(members.stream, code, owner, ids));
        QCOMPARE(owner, newId);
        QCOMPARE(ids, QList<int>{10});

        CheckIdLists lists;
        lists.off = false;
        lists.ids = ids;
        // Adds user 16 to the ids the server returned. The store must end up with 10 and 16, so
        // the creator is kept although only one id was checked.
        lists.check(16);
        QVERIFY(IssueProjectTableCvdh::sendReqSetMembers(newId, lists));
        QTRY_COMPARE(m_rx->count(26, 13), 1);
        QCOMPARE(standinIssueStore(m_session.server.data())->members(newId), (QList<int>{10, 16}));

        QVERIFY(IssueProjectTableCvdh::sendReqProjectUsers(16));
        QTRY_COMPARE(m_rx->count(26, 15), 1);
        Reply others(m_rx->last(26, 15));
        // This request is refused: with a code other than 0 readIdListReply() returns false, and
        // the ids aren't looked at.
        QVERIFY(!IssueProjectTableVD::readIdListReply(others.stream, code, owner, ids));
        QVERIFY(code != 0);
    }

    // The server drops the connection. Senders must refuse while it is down and work again after a
    // new login, with the same handler and server.
    void listAgainAfterReconnect()
    {
        loginAs(QStringLiteral("demo"));
        // Exactly one connection means that first() below is surely the client's.
        QVERIFY(m_session.server->connections().size() == 1);
        m_session.server->connections().first()->close(QStringLiteral("test drop"));
        // Both signs of the lost connection are awaited, the model the windows watch and the check
        // by function, as they needn't change in the same turn of the event loop.
        QTRY_VERIFY(!m_session.comm()->isEnable->value());
        QTRY_VERIFY(!isCommConnected());
        // Unlike in sendersWithoutSocket() the handler still exists here; the lost connection
        // alone must make the sender refuse.
        QVERIFY(!IssueTableCvdh::sendReqFilterLists());

        loginAs(QStringLiteral("demo"));
        QVERIFY(IssueTableCvdh::sendReqFilterLists());
        // Count 1 and not 2: the request refused during the break was not kept and sent later.
        QTRY_COMPARE(m_rx->count(25, 17), 1);
        Reply reply(m_rx->last(25, 17));
        IssueTableVD::FilterLists lists;
        IssueTableVD::readFilterLists(reply.stream, lists);
        QCOMPARE(lists.projects, (QList<int>{1, 2, 3, 4, 5}));
        // Issues are spread over every person of the data; the system
        // accounts (ids below 10) create and execute none.
        const int people = m_session.server->data().table(QByteArrayLiteral("User"))->size() - 9;
        QCOMPARE(lists.creators.size(), people);
        QCOMPARE(lists.executors.size(), people);
        for (const QList<int>* ids : {&lists.creators, &lists.executors}) {
            for (int id : *ids)
                QVERIFY(id >= 10);
        }
    }

private:
    int appState() { return m_session.root->dataModel->appStateModel->value(); }

    // Starts the login and waits until the client itself reports success, for up to 10 seconds.
    // The wait macro leaves by a bare return, so this helper has to return void.
    void loginAs(const QString& user)
    {
        m_session.login(user);
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
    }

    // One object for all tests; init() and cleanup() start and stop what is inside it.
    LoopbackSession m_session;
    // Replaced in init(), so each test counts messages from zero.
    QScopedPointer<RxRecorder> m_rx;
};

QTEST_MAIN(TestIssueDevices)
#include "tst_issuedevices.moc"
