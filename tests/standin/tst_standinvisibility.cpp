// Who hears of what on the stand-in, over loopback with the demo data:
// terminals, their states, logs, bound users and service requests go only
// to the users whose terminal rights reach the terminal; pay goes only to
// those who may know it, through the replicated tables as well; a refused
// login ends the connection's subscriptions; and a file's source path
// reaches other users as the file's name alone.
#include "StandinBranchDevice.h"
#include "StandinFileManagerDevice.h"
#include "StandinServer.h"
#include "StandinTableDataDevice.h"
#include "StandinTaskDevice.h"
#include "StandinTreeDevices.h"
#include "StandinTrmStatusDevice.h"
#include "StandinTrmTableDevice.h"
#include "StandinTrmUserDevice.h"

#include "BranchorgTable.h"
#include "GroupTable.h"
#include "JsonHandler.h"
#include "MoxHelpers.h"
#include "SettlementsTable.h"
#include "StaticTableModel.h"
#include "TrmTable.h"
#include "UserTable.h"

#include "StandinSessionFrames.h"
#include "StandinTerminalRecords.h"
#include "StreamTestUtil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <memory>

using namespace wire;

namespace {

// Demo people.
const QString Demo = QStringLiteral("demo");                 // administrator, user 10
const QString Dispatcher = QStringLiteral("asmirnova");      // allTrm, user 11
const QString Engineer = QStringLiteral("ikuznetsov");       // allOrgTrm of the service company, user 12
const QString BankSpecialist = QStringLiteral("plebedev");   // allOrgTrm of organisation 2, user 15
const QString OtherBankSpecialist = QStringLiteral("mfedorova"); // organisation 5, user 18
const QString Observer = QStringLiteral("tnovikova");        // allTrm, user 16

constexpr int EngineerId = 12;
constexpr int BankSpecialistId = 15;

// The project the demo trees give each group read on: the engineers' team
// reads project 1; the bank specialists' team reads organisation 2, which
// holds project 3.
constexpr int EngineersProject = 1;
constexpr int BanksProject = 3;

QJsonValue jsonOf(const QByteArray& body)
{
    MoxFixedBuf buf = bufferOf(body);
    MoxIStream in(&buf, 0);
    QString error;
    QJsonValue data;
    JsonHandler::parseReply(error, in, data);
    return data;
}

// 11/7 with an empty filter: all the requests the user sees, one page.
QByteArray requestPageRequest()
{
    QByteArray filter = le32(0);
    for (int list = 0; list < 10; ++list)
        filter += le32(0);
    filter += text(QString()) + text(QString()) + hex("00") + le64(0) + le64(0) + hex("00") + le64(0) + le64(0);
    return frame(11, 7, le32(16) + le32(77) + le32(0) + le32(1000) + hex("00 00 00 00") + filter);
}

struct RequestRow
{
    int id = 0;
    int creatorId = 0;
    int executorId = 0;
    int trmId = 0;
};

QList<RequestRow> requestRows(const QByteArray& body)
{
    QList<RequestRow> rows;
    MoxFixedBuf buf = bufferOf(body);
    // After the head block (a 4-byte length, then 28 bytes).
    MoxIStream in(&buf, 32);
    const int count = int32At(body, 4 + 20);
    for (int i = 0; i < count; ++i) {
        RequestRow row;
        QDateTime time;
        qint32 value = 0;
        QString description;
        in.readInt32(row.id);
        for (int t = 0; t < 3; ++t)
            in.readDateTime(time);
        in.readInt32(value);   // type
        in.readInt32(value);   // state
        in.readInt32(row.creatorId);
        in.readInt32(row.executorId);
        in.readInt32(value);   // service term
        in.readInt32(row.trmId);
        in.readInt32(value);   // project
        in.readInt32(value);   // rights word
        if (!in.readString(description))
            break;
        rows.append(row);
    }
    return rows;
}

// Device 29's file-info record with status 0 and no transfer yet.
QByteArray fileInfo(const QString& remoteName, int projectId, int ownerId)
{
    return text(remoteName) + text(QString()) + text(QString()) + le32(0) + le32(projectId) + le32(ownerId)
        + le32(0) + le64(0) + le32(0) + le32(0);
}

QString sourcePathOf(const QByteArray& body)
{
    MoxFixedBuf buf = bufferOf(body);
    MoxIStream in(&buf, 0);
    QString remoteName, sourcePath;
    in.readString(remoteName);
    in.readString(sourcePath);
    return sourcePath;
}

} // namespace

class tst_StandinVisibility : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_server.reset(new StandinServer);
        QString error;
        QVERIFY2(m_server->data().loadFile(StandinData::demoPath(), &error), qPrintable(error));
        QVERIFY(m_server->listen());
    }

    void cleanup()
    {
        m_sessions.clear();
        m_server.reset();
    }

    // The terminal table (7/8), the terminal list (7/10) and the live states
    // (3/4) hold the terminals the user reaches: all of them for the
    // administrator and the holders of allTrm; for the others those of their
    // organisation (allOrgTrm), those they are bound to and those of the
    // projects the object trees let them read.
    void terminalsOfUser_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("all");
        QTest::addColumn<int>("org");       // allOrgTrm: the user's organisation
        QTest::addColumn<int>("project");   // read on it through the trees
        QTest::addColumn<int>("userId");    // bound terminals

        QTest::newRow("administrator") << Demo << true << 0 << 0 << 10;
        QTest::newRow("dispatcher, allTrm") << Dispatcher << true << 0 << 0 << 11;
        QTest::newRow("observer, allTrm") << Observer << true << 0 << 0 << 16;
        QTest::newRow("bank specialist of organisation 2")
            << BankSpecialist << false << 2 << BanksProject << BankSpecialistId;
        QTest::newRow("bank specialist of organisation 5") << OtherBankSpecialist << false << 5 << BanksProject << 18;
        // The service company has no terminals of its own.
        QTest::newRow("engineer") << Engineer << false << 0 << EngineersProject << EngineerId;
    }

    void terminalsOfUser()
    {
        QFETCH(QString, login);
        QFETCH(bool, all);
        QFETCH(int, org);
        QFETCH(int, project);
        QFETCH(int, userId);
        const QSet<int> expected = expectedTerminals(all, org, project, userId);
        if (!all) {
            QVERIFY(expected.size() > 10);
            QVERIFY(expected.size() < terminalRows().size());
        }

        RawClient* client = logIn(login);
        QVERIFY(client);
        client->send(frame(7, 7));
        Frame page;
        QTRY_VERIFY(heard(*client, 7, 8));
        page = take(*client, 7, 8);
        TrmTable table;
        QVERIFY(readRecord(page.body, &table));
        QSet<int> ids;
        for (const TrmTableRow* row : table.rows())
            ids.insert(row->id);
        QCOMPARE(ids, expected);

        client->send(frame(7, 9, le32(0) + le32(0) + hex("ff") + le32(0)));
        Frame list;
        QTRY_VERIFY(heard(*client, 7, 10));
        list = take(*client, 7, 10);
        QCOMPARE(jsonOf(list.body).toObject().value(QLatin1String("total")).toInt(), expected.size());

        client->send(frame(3, 3));
        Frame states;
        QTRY_VERIFY(heard(*client, 3, 4));
        states = take(*client, 3, 4);
        const QList<int> stateIds = statusIds(states.body);
        QSet<int> watched;
        for (int id : StandinTrmStatusDevice::of(m_server.get())->terminalIds()) {
            if (expected.contains(id))
                watched.insert(id);
        }
        QCOMPARE(QSet<int>(stateIds.cbegin(), stateIds.cend()), watched);
        QCOMPARE(stateIds.size(), watched.size());
    }

    // A terminal takes the rights of the project its row names now: once
    // the bank specialist reads project 4, a terminal of it moved to no
    // project or to another one leaves his terminal table and project 4's
    // terminals in the projects tree, whichever place it had in the project
    // (the tree lists the first few dozen); one moved in joins them.
    void reachFollowsTheRows_data()
    {
        QTest::addColumn<int>("place");     // the terminal's place among those of its project
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("first of project 4 to no project (7/3)") << 0 << 4 << 0;
        QTest::newRow("first of project 4 to project 1 (7/3)") << 0 << 4 << 1;
        QTest::newRow("31st of project 4 to no project (7/3)") << 30 << 4 << 0;
        QTest::newRow("first of project 2 into project 4 (7/3)") << 0 << 2 << 4;
    }

    void reachFollowsTheRows()
    {
        QFETCH(int, place);
        QFETCH(int, from);
        QFETCH(int, to);
        constexpr int ReadProject = 4;
        const QSet<int> own = expectedTerminals(false, 2, BanksProject, BankSpecialistId);
        // The place-th terminal of the project, counting those he reaches
        // on his own as well, and none of them.
        const TrmTableRow* target = nullptr;
        int seen = 0;
        for (const TrmTableRow* row : terminalRows()) {
            if (row->project_id != from)
                continue;
            if (seen++ >= place && !own.contains(row->id)) {
                target = row;
                break;
            }
        }
        QVERIFY(target);
        const int targetId = target->id;
        StandinObjectTrees* trees = standinBuiltObjectTrees(m_server.get());
        trees->setDirectWord(StandinObjectTrees::Key(QStringLiteral("user"), BankSpecialistId),
                             StandinObjectTrees::Key(QStringLiteral("project"), ReadProject), StandinObjectTrees::Read);
        RawClient* bank = logIn(BankSpecialist);
        RawClient* demo = logIn(Demo);
        QVERIFY(bank && demo);
        QCOMPARE(terminalIds(*bank).contains(targetId), from == ReadProject);

        TrmTableRow moved = *target;
        moved.project_id = to;
        MoxOStream out;
        moved.writeDataTo(out);
        demo->send(frame(7, 3, bytesOf(out)));
        QTRY_VERIFY(heard(*demo, 7, 4));
        QCOMPARE(int32At(take(*demo, 7, 4).body), 0);
        QCOMPARE(m_server->data().tableSet()->trmTableModel->table()->rowById(targetId)->project_id, to);

        const bool reached = to == ReadProject;
        QCOMPARE(terminalIds(*bank).contains(targetId), reached);
        QSet<int> listed;
        const QJsonObject node = treeNode(*demo, QStringLiteral("project"), ReadProject, "device");
        for (const QJsonValue& kid : node.value(QLatin1String("children")).toArray())
            listed.insert(kid.toObject().value(QLatin1String("id")).toInt());
        QVERIFY(!listed.isEmpty());
        if (!reached)
            QVERIFY(!listed.contains(targetId));
    }

    // Each way a terminal reaches a user widens what the user gets, at the
    // next question.
    void reachWidens_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("bound to the terminal (20/7)") << "terminal";
        QTest::newRow("bound to its branch (10/13)") << "branch";
        QTest::newRow("read on its project in the trees") << "project";
    }

    void reachWidens()
    {
        QFETCH(QString, how);
        // A terminal of organisation 3 that the engineer does not reach, in a
        // project the engineers do not read.
        const QSet<int> before = expectedTerminals(false, 0, EngineersProject, EngineerId);
        const TrmTableRow* target = nullptr;
        for (const TrmTableRow* row : terminalRows()) {
            if (row->orgId == 3 && row->project_id == 2 && !before.contains(row->id)) {
                target = row;
                break;
            }
        }
        QVERIFY(target);
        RawClient* engineer = logIn(Engineer);
        QVERIFY(engineer);
        QVERIFY(!terminalIds(*engineer).contains(target->id));
        if (QTest::currentTestFailed())
            return;

        if (how == QLatin1String("project")) {
            StandinObjectTrees* trees = standinObjectTrees(m_server.get());
            trees->setDirectWord(StandinObjectTrees::Key(QStringLiteral("user"), EngineerId),
                                 StandinObjectTrees::Key(QStringLiteral("project"), target->project_id), 2);
        } else {
            RawClient* demo = logIn(Demo);
            QVERIFY(demo);
            if (how == QLatin1String("terminal")) {
                demo->send(frame(20, 7, le32(target->id) + le32(0) + le32(EngineerId) + le32(0)));
                Frame done;
                QTRY_VERIFY(heard(*demo, 20, 8));
                done = take(*demo, 20, 8);
                QCOMPARE(int32At(done.body), 0);
            } else {
                StandinBranchDevice* branches = StandinBranchDevice::of(m_server.get());
                int branchId = 0;
                const BranchorgTable* table = m_server->data().tableSet()->branchorgTableModel->table();
                for (const BranchorgTableRow* branch : table->rows()) {
                    if (branches->terminalsOf(branch->id).contains(target->id))
                        branchId = branch->id;
                }
                QVERIFY(branchId);
                demo->send(frame(10, 13, le32(branchId) + le32(0) + le32(EngineerId)));
                Frame done;
                QTRY_VERIFY(heard(*demo, 10, 14));
                done = take(*demo, 10, 14);
                QCOMPARE(int32At(done.body), 0);
            }
        }
        const QSet<int> after = terminalIds(*engineer);
        QVERIFY(after.contains(target->id));
        QVERIFY(after.contains(before));
    }

    // What a user does not reach, the user cannot ask about or act on: a
    // watchdog command is refused and changes nothing, the log is empty, the
    // bound users and a request's log are unknown. The same on a terminal
    // the user reaches goes through.
    void unreachedTerminalIsUnknown_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("reached");
        QTest::addColumn<int>("expected");

        QTest::newRow("5/1 command, reached") << "command" << true << 0;
        QTest::newRow("5/1 command, not reached") << "command" << false << 3;
        QTest::newRow("6/1 log, reached") << "log" << true << 1;
        QTest::newRow("6/1 log, not reached") << "log" << false << 0;
        QTest::newRow("20/5 bound users, reached") << "users" << true << 0;
        QTest::newRow("20/5 bound users, not reached") << "users" << false << 2;
        QTest::newRow("20/9 SMS rules, not reached, with cfgEdit") << "sms" << false << 2;
        QTest::newRow("11/11 request log, reached") << "request" << true << 0;
        QTest::newRow("11/11 request log, not reached") << "request" << false << 1;
    }

    void unreachedTerminalIsUnknown()
    {
        QFETCH(QString, what);
        QFETCH(bool, reached);
        QFETCH(int, expected);
        // The engineer may send watchdog commands; his reach is his bound
        // terminals and project 1.
        const QSet<int> reach = expectedTerminals(false, 0, EngineersProject, EngineerId);
        StandinTrmStatusDevice* status = StandinTrmStatusDevice::of(m_server.get());
        auto* tasks = static_cast<StandinTaskDevice*>(m_server->device(11));
        tasks->ensureGenerated();
        int trmId = 0;
        int requestId = 0;
        for (const StandinTaskDevice::Request& r : tasks->requests()) {
            if (reach.contains(r.trmId) == reached && r.creatorId != EngineerId && r.executorId != EngineerId
                && status->live(r.trmId)) {
                trmId = r.trmId;
                requestId = r.id;
                break;
            }
        }
        QVERIFY(trmId);
        if (what == QLatin1String("sms")) {
            // A terminal out of the engineer's reach stays unknown to him
            // even when he may change bindings.
            m_server->data().tableSet()->groupTableModel->table()->rowById(11)->masks[0] |= 0x2;
        }
        RawClient* client = logIn(Engineer);
        QVERIFY(client);
        QVERIFY(status->setState(trmId, quint64(1) << 28));   // online
        int got = -1;
        if (what == QLatin1String("command")) {
            client->send(frame(5, 1, le32(8) + le32(trmId) + le32(20005)));   // set offline
            Frame answer;
            QTRY_VERIFY(heard(*client, 5, 2));
            answer = take(*client, 5, 2);
            got = int32At(answer.body, 12);
            const quint64 line = (status->state(trmId) >> 28) & 3;
            QCOMPARE(line, quint64(expected == 0 ? 2 : 1));
        } else if (what == QLatin1String("log")) {
            client->send(frame(6, 1, le32(26) + le32(0) + le32(trmId) + le32(0) + le32(10) + QByteArray(10, '\0')));
            Frame answer;
            QTRY_VERIFY(heard(*client, 6, 2));
            answer = take(*client, 6, 2);
            // A 4-byte length, error, 0, total, then the request's block.
            QCOMPARE(int32At(answer.body, 4), 0);
            got = int32At(answer.body, 12) > 0 ? 1 : 0;
            QCOMPARE(int32At(answer.body, 16 + 12), expected ? 10 : 0);
        } else if (what == QLatin1String("users")) {
            client->send(frame(20, 5, le32(trmId)));
            Frame answer;
            QTRY_VERIFY(heard(*client, 20, 6));
            answer = take(*client, 20, 6);
            got = int32At(answer.body);
            QCOMPARE(answer.body.size(), expected == 0 ? 8 + 20 * StandinTrmUserDevice::of(m_server.get())
                                                                   ->bindings(trmId).size()
                                                       : 4);
        } else if (what == QLatin1String("sms")) {
            client->send(frame(20, 9, le32(trmId) + le32(EngineerId) + le32(0) + le32(0xF) + le32(0)));
            Frame answer;
            QTRY_VERIFY(heard(*client, 20, 10));
            answer = take(*client, 20, 10);
            got = int32At(answer.body);
        } else if (what == QLatin1String("request")) {
            client->send(frame(11, 11, le32(requestId)));
            Frame answer;
            QTRY_VERIFY(heard(*client, 11, 12));
            answer = take(*client, 11, 12);
            got = int32At(answer.body);
        }
        QCOMPARE(got, expected);
    }

    // The terminals bound to a user (20/1) that the asker reaches, no others.
    void boundTerminalsOfAnotherUser()
    {
        const QSet<int> reach = expectedTerminals(false, 2, BanksProject, BankSpecialistId);
        QSet<int> bound;
        QSet<int> boundAndReached;
        StandinTrmUserDevice* users = StandinTrmUserDevice::of(m_server.get());
        for (const TrmTableRow* row : terminalRows()) {
            for (const StandinTrmUserDevice::Binding& b : users->bindings(row->id)) {
                if (b.userId == EngineerId) {
                    bound.insert(row->id);
                    if (reach.contains(row->id))
                        boundAndReached.insert(row->id);
                }
            }
        }
        QVERIFY(!boundAndReached.isEmpty());
        QVERIFY(boundAndReached.size() < bound.size());
        RawClient* client = logIn(BankSpecialist);
        QVERIFY(client);
        client->send(frame(20, 1, le32(EngineerId)));
        Frame answer;
        QTRY_VERIFY(heard(*client, 20, 2));
        answer = take(*client, 20, 2);
        QCOMPARE(int32At(answer.body), 0);
        QSet<int> ids;
        for (int at = 8; at + 4 <= answer.body.size(); at += 4)
            ids.insert(int32At(answer.body, at));
        QCOMPARE(ids, boundAndReached);
    }

    // Service requests (11/7) on the terminals the user reaches, and those
    // the user made or executes wherever they are.
    void requestsOfUser_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("all");
        QTest::addColumn<int>("org");
        QTest::addColumn<int>("project");
        QTest::addColumn<int>("userId");

        QTest::newRow("administrator") << Demo << true << 0 << 0 << 10;
        QTest::newRow("bank specialist") << BankSpecialist << false << 2 << BanksProject << BankSpecialistId;
        QTest::newRow("engineer") << Engineer << false << 0 << EngineersProject << EngineerId;
    }

    void requestsOfUser()
    {
        QFETCH(QString, login);
        QFETCH(bool, all);
        QFETCH(int, org);
        QFETCH(int, project);
        QFETCH(int, userId);
        const QSet<int> reach = expectedTerminals(all, org, project, userId);
        auto* tasks = static_cast<StandinTaskDevice*>(m_server->device(11));
        tasks->ensureGenerated();
        QSet<int> expected;
        for (const StandinTaskDevice::Request& r : tasks->requests()) {
            if (reach.contains(r.trmId) || r.creatorId == userId || r.executorId == userId)
                expected.insert(r.id);
        }
        QVERIFY(!expected.isEmpty());
        if (!all)
            QVERIFY(expected.size() < tasks->requests().size());

        RawClient* client = logIn(login);
        QVERIFY(client);
        client->send(requestPageRequest());
        Frame page;
        QTRY_VERIFY(heard(*client, 11, 8));
        page = take(*client, 11, 8);
        QCOMPARE(int32At(page.body, 4), 0);
        QSet<int> ids;
        for (const RequestRow& row : requestRows(page.body))
            ids.insert(row.id);
        QCOMPARE(int32At(page.body, 8), expected.size());
        QCOMPARE(ids, expected);
    }

    // Pushes about a terminal go to the users who reach it: states (3/5),
    // log changes (6/3), request changes (11/13) and terminal changes
    // (7/11). The administrator hears of both terminals; the bank specialist
    // of his own bank's terminal only.
    void pushesFollowReach_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("own");

        for (const char* what : {"3/5 state", "6/3 log", "11/13 request", "7/11 terminal edited"}) {
            QTest::addRow("%s, own bank", what) << what << true;
            QTest::addRow("%s, another bank", what) << what << false;
        }
        QTest::newRow("7/11 terminal added, own bank") << "7/11 terminal added" << true;
        QTest::newRow("7/11 terminal added, another bank") << "7/11 terminal added" << false;
        QTest::newRow("7/11 terminal removed, another bank") << "7/11 terminal removed" << false;
        QTest::newRow("3/5 set of both") << "3/5 both" << true;
    }

    void pushesFollowReach()
    {
        QFETCH(QString, what);
        QFETCH(bool, own);
        const QSet<int> bankReach = expectedTerminals(false, 2, BanksProject, BankSpecialistId);
        StandinTrmStatusDevice* status = StandinTrmStatusDevice::of(m_server.get());
        auto* tasks = static_cast<StandinTaskDevice*>(m_server->device(11));
        tasks->ensureGenerated();
        // A terminal with a live state and an open request, of organisation
        // 2 or out of the bank specialist's reach.
        auto pick = [&](bool ownBank) {
            for (const StandinTaskDevice::Request& r : tasks->requests()) {
                const TrmTableRow* row = m_server->data().tableSet()->trmTableModel->table()->rowById(r.trmId);
                if (row && status->live(r.trmId) && r.state < 750 && r.creatorId != BankSpecialistId
                    && r.executorId != BankSpecialistId && (ownBank ? row->orgId == 2 : !bankReach.contains(row->id)))
                    return r;
            }
            return StandinTaskDevice::Request();
        };
        const StandinTaskDevice::Request request = pick(own);
        const StandinTaskDevice::Request other = pick(!own);
        QVERIFY(request.id && other.id);
        const int trmId = request.trmId;

        RawClient* demo = logIn(Demo);
        RawClient* bank = logIn(BankSpecialist);
        QVERIFY(demo && bank);
        demo->frames();
        demo->received.clear();
        bank->frames();
        bank->received.clear();

        quint8 dev = 0;
        quint8 cmd = 0;
        QList<int> demoHears;   // terminal ids the pushes name, 0 for a push without one
        if (what == QLatin1String("3/5 state") || what == QLatin1String("3/5 both")) {
            const QList<int> set =
                what == QLatin1String("3/5 both") ? QList<int>{trmId, other.trmId} : QList<int>{trmId};
            QCOMPARE(status->pushRecords(set), own ? 2 : 1);
            dev = 3;
            cmd = 5;
            demoHears = set;
        } else if (what == QLatin1String("6/3 log")) {
            demo->send(frame(5, 1, le32(8) + le32(trmId) + le32(21002)));   // reset the sensors
            dev = 6;
            cmd = 3;
            demoHears = {trmId};
        } else if (what == QLatin1String("11/13 request")) {
            demo->send(frame(11, 3, le32(0) + le64(0) + le64(0) + le64(0) + le32(request.id) + le32(2) + le32(10)
                                        + text(QStringLiteral("Проверено")) + text(QString()) + text(QString())
                                        + le64(0)));
            Frame done;
            QTRY_VERIFY(heard(*demo, 11, 4));
            done = take(*demo, 11, 4);
            QCOMPARE(int32At(done.body), 0);
            dev = 11;
            cmd = 13;
            demoHears = {0};
        } else if (what == QLatin1String("7/11 terminal edited")) {
            MoxOStream out;
            m_server->data().tableSet()->trmTableModel->table()->rowById(trmId)->writeDataTo(out);
            demo->send(frame(7, 3, bytesOf(out)));
            Frame done;
            QTRY_VERIFY(heard(*demo, 7, 4));
            done = take(*demo, 7, 4);
            QCOMPARE(int32At(done.body), 0);
            dev = 7;
            cmd = 11;
            demoHears = {0};
        } else if (what == QLatin1String("7/11 terminal added")) {
            auto* terminals = static_cast<StandinTrmTableDevice*>(m_server->device(7));
            const QJsonObject row{{QStringLiteral("orgId"), own ? 2 : 4},
                                  {QStringLiteral("project_id"), own ? 0 : 2},
                                  {QStringLiteral("cityAddr"), QStringLiteral("ул. Новая, 1")}};
            QVERIFY(terminals->addTerminal(row, 10));
            dev = 7;
            cmd = 11;
            demoHears = {0};
        } else if (what == QLatin1String("7/11 terminal removed")) {
            auto* terminals = static_cast<StandinTrmTableDevice*>(m_server->device(7));
            QVERIFY(terminals->removeTerminal(trmId));
            dev = 7;
            cmd = 11;
            demoHears = {0};
        }
        QTRY_COMPARE(heardIds(*demo, dev, cmd), demoHears);
        QVERIFY(settle(*bank));
        QList<int> bankHears;
        for (int id : demoHears) {
            if (own && (id == 0 || id == trmId))
                bankHears.append(id);
        }
        QCOMPARE(heardIds(*bank, dev, cmd), bankHears);
    }

    // Each session's "settlements" and "User" tables over device 4 hold
    // what 34/8 and 8/2 give it: the lines and the rates per hour of the
    // users whose pay it may know. The hash announced is that of the
    // session's own rows, which the client's table then has too.
    void payInReplicatedTables_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QList<int>>("rated");   // users with a rate, empty: every user who has one

        QTest::newRow("administrator") << Demo << 40 << QList<int>();
        QTest::newRow("dispatcher") << Dispatcher << 40 << QList<int>();
        QTest::newRow("engineer") << Engineer << 4 << QList<int>{EngineerId};
        QTest::newRow("bank specialist") << BankSpecialist << 0 << QList<int>{-1};
    }

    void payInReplicatedTables()
    {
        QFETCH(QString, login);
        QFETCH(int, lines);
        QFETCH(QList<int>, rated);
        QSet<int> expectedRated;
        for (const UserTableRow* user : m_server->data().tableSet()->userTableModel->table()->rows()) {
            if (user->ratePerHour != 0 && (rated.isEmpty() || rated.contains(user->id)))
                expectedRated.insert(user->id);
        }
        QVERIFY(!rated.isEmpty() || expectedRated.size() > 10);

        RawClient* client = logIn(login);
        QVERIFY(client);
        client->send(frame(34, 7));
        Frame list;
        QTRY_VERIFY(heard(*client, 34, 8));
        list = take(*client, 34, 8);
        QSet<int> lineIds;
        for (const QJsonValue& line : jsonOf(list.body).toArray())
            lineIds.insert(line.toObject().value(QLatin1String("id")).toInt());
        QCOMPARE(lineIds.size(), lines);

        client->send(frame(8, 1));
        Frame users;
        QTRY_VERIFY(heard(*client, 8, 2));
        users = take(*client, 8, 2);
        QSet<int> listRated;
        for (const QJsonValue& user : jsonOf(users.body).toArray()) {
            if (user.toObject().value(QLatin1String("ratePerHour")).toDouble() != 0)
                listRated.insert(user.toObject().value(QLatin1String("id")).toInt());
        }
        QCOMPARE(listRated, expectedRated);

        client->send(frame(4, 1, bytes("User") + bytes("settlements")));
        Frame hashes;
        QTRY_VERIFY(heard(*client, 4, 2));
        hashes = take(*client, 4, 2);
        QHash<QByteArray, int> hashOf;
        {
            MoxFixedBuf buf = bufferOf(hashes.body);
            MoxIStream in(&buf, 0);
            QByteArray name;
            qint32 hash = 0;
            while (in.readByteArray(name) && in.readInt32(hash))
                hashOf.insert(name, hash);
        }

        SettlementsTable settlements;
        UserTable userTable;
        for (const QByteArray& name : {QByteArray("settlements"), QByteArray("User")}) {
            client->send(frame(4, 5, bytes(name) + le32(0) + le32(2000)));
            Frame page;
            QTRY_VERIFY(heard(*client, 4, 6));
            page = take(*client, 4, 6);
            QByteArray pageName;
            const QByteArray record = recordOf(page.body, &pageName);
            QCOMPARE(pageName, name);
            if (name == "settlements")
                QVERIFY(readRecord(record, &settlements));
            else
                QVERIFY(readRecord(record, &userTable));
        }
        QSet<int> tableLines;
        for (const SettlementsTableRow* row : settlements.rows())
            tableLines.insert(row->id);
        QCOMPARE(tableLines, lineIds);
        QSet<int> tableRated;
        for (const UserTableRow* row : userTable.rows()) {
            if (row->ratePerHour != 0)
                tableRated.insert(row->id);
        }
        QCOMPARE(tableRated, expectedRated);
        QCOMPARE(userTable.size(), m_server->data().tableSet()->userTableModel->table()->size());
        // The client's cache of these rows matches the announced hashes, so
        // the next login fetches nothing.
        QCOMPARE(settlements.checksum(), hashOf.value("settlements"));
        QCOMPARE(userTable.checksum(), hashOf.value("User"));
        // Those who may know every user's pay are told the table's own hashes.
        const StandinData& data = m_server->data();
        QCOMPARE(hashOf.value("settlements") == data.table("settlements")->checksum(), lines == 40);
        QCOMPARE(hashOf.value("User") == data.table("User")->checksum(), rated.isEmpty());
    }

    // A paid line pushes the changed table to those who may know that pay,
    // as their own rows; nobody else hears of it.
    void payPushesFollowReaders()
    {
        RawClient* demo = logIn(Demo);
        RawClient* engineer = logIn(Engineer);
        RawClient* bank = logIn(BankSpecialist);
        QVERIFY(demo && engineer && bank);
        for (RawClient* client : {demo, engineer, bank}) {
            client->send(frame(4, 1, bytes("settlements")));
            QTRY_VERIFY(heard(*client, 4, 2));
            take(*client, 4, 2);
        }
        const SettlementsTableRow* line = nullptr;
        for (const SettlementsTableRow* row : m_server->data().tableSet()->settlementsTableModel->table()->rows()) {
            if (row->userId == EngineerId && !row->paidUp)
                line = row;
        }
        QVERIFY(line);
        SettlementsTableRow paid = *line;
        paid.paidUp = 1;
        MoxOStream out;
        paid.writeDataTo(out);
        demo->send(frame(34, 3, bytesOf(out)));
        QTRY_VERIFY(heard(*demo, 34, 4));
        take(*demo, 34, 4);

        Frame pushed;
        QTRY_VERIFY(heard(*engineer, 4, 4));
        pushed = take(*engineer, 4, 4);
        QByteArray name;
        SettlementsTable table;
        QVERIFY(readRecord(recordOf(pushed.body, &name), &table));
        QCOMPARE(name, QByteArray("settlements"));
        QCOMPARE(table.size(), 4);
        QCOMPARE(table.rowById(paid.id)->paidUp, quint8(1));
        QTRY_VERIFY(heard(*demo, 4, 4));
        take(*demo, 4, 4);
        QVERIFY(settle(*bank));
        QVERIFY(!heard(*bank, 4, 4));
    }

    // A connection whose login is refused (2/3) after a session hears of no
    // table any more; after a good login and a new subscription it does.
    void refusedLoginEndsSubscriptions_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::newRow("City") << QByteArray("City");
        QTest::newRow("settlements") << QByteArray("settlements");
    }

    void refusedLoginEndsSubscriptions()
    {
        QFETCH(QByteArray, table);
        RawClient* client = logIn(Demo);
        RawClient* witness = logIn(Demo);
        QVERIFY(client && witness);
        for (RawClient* c : {client, witness}) {
            c->send(frame(4, 1, bytes("City") + bytes("settlements")));
            QTRY_VERIFY(heard(*c, 4, 2));
            take(*c, 4, 2);
        }
        client->send(loginRequest(Demo, QStringLiteral("wrong")));
        QTRY_VERIFY(heard(*client, 2, 3));
        take(*client, 2, 3);

        change(table, 1);
        QTRY_VERIFY(heard(*witness, 4, 4));
        take(*witness, 4, 4);
        QVERIFY(settle(*client));
        QVERIFY(!heard(*client, 4, 4));

        client->send(loginRequest(Demo));
        QTRY_VERIFY(heard(*client, 2, 2));
        take(*client, 2, 2);
        client->send(frame(4, 1, bytes("City") + bytes("settlements")));
        QTRY_VERIFY(heard(*client, 4, 2));
        take(*client, 4, 2);
        change(table, 2);
        Frame pushed;
        QTRY_VERIFY(heard(*client, 4, 4));
        pushed = take(*client, 4, 4);
        QByteArray name;
        recordOf(pushed.body, &name);
        QCOMPARE(name, table);
    }

    // Every other list of terminal ids holds those the user reaches, as
    // 7/8 does: the replicated "Trm" table (4/5) with its hash and pushes
    // (4/4: none for a change out of reach), a branch's (10/7) and a term's
    // (17/7) terminals, a project's terminals in the projects tree (30/1),
    // with the children each project node counts; and rights set and not
    // committed widen no reach.
    void terminalListsFollowReach_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("login");
        for (const char* what : {"4/5 Trm", "4/4 Trm", "10/7 branch", "17/7 term", "30/1 project terminals",
                                 "30/1 children counted"}) {
            QTest::addRow("%s, bank specialist", what) << what << BankSpecialist;
            QTest::addRow("%s, administrator", what) << what << Demo;
        }
        QTest::newRow("rights not committed, engineer") << "uncommitted rights" << Engineer;
    }

    void terminalListsFollowReach()
    {
        QFETCH(QString, what);
        QFETCH(QString, login);
        const bool admin = login == Demo;
        QSet<int> reach = admin ? expectedTerminals(true, 0, 0, 10)
                                : expectedTerminals(false, 2, BanksProject, BankSpecialistId);
        StandinObjectTrees* trees = standinBuiltObjectTrees(m_server.get());
        if (what == QLatin1String("uncommitted rights")) {
            // Write alone on project 1 hides the read his team gives him
            // there; setting that word back to nothing, uncommitted, must not
            // bring project 1's terminals back.
            trees->setDirectWord(StandinObjectTrees::Key(QStringLiteral("user"), EngineerId),
                                 StandinObjectTrees::Key(QStringLiteral("project"), EngineersProject), 16);
            reach = expectedTerminals(false, 0, 0, EngineerId);
        }
        RawClient* client = logIn(login);
        QVERIFY(client);
        QSet<int> all;   // what the list holds for whoever reaches everything
        QSet<int> got;
        if (what == QLatin1String("4/5 Trm")) {
            for (const TrmTableRow* row : terminalRows())
                all.insert(row->id);
            client->send(frame(4, 1, bytes("Trm")));
            QTRY_VERIFY(heard(*client, 4, 2));
            const Frame hashes = take(*client, 4, 2);
            client->send(frame(4, 5, bytes("Trm") + le32(0) + le32(10000)));
            QTRY_VERIFY(heard(*client, 4, 6));
            int checksum = 0;
            got = trmIdsOf(take(*client, 4, 6), &checksum);
            // The hash told is that of the rows given.
            MoxFixedBuf buf = bufferOf(hashes.body);
            MoxIStream in(&buf, 0);
            QByteArray name;
            qint32 hash = 0;
            QVERIFY(in.readByteArray(name) && in.readInt32(hash));
            QCOMPARE(hash, qint32(checksum));
        } else if (what == QLatin1String("4/4 Trm")) {
            for (const TrmTableRow* row : terminalRows())
                all.insert(row->id);
            // He holds his rows, as a client that downloaded them does, and
            // applies each push where it says.
            client->send(frame(4, 1, bytes("Trm")));
            client->send(frame(4, 5, bytes("Trm") + le32(0) + le32(10000)));
            QTRY_VERIFY(heard(*client, 4, 6));
            QByteArray name;
            TrmTable held;
            QVERIFY(readRecord(recordOf(take(*client, 4, 6).body, &name), &held));
            const int rows = held.size();
            client->frames().clear();
            // A terminal out of the bank specialist's reach changes, then
            // one of his bank: a push carries the changed row alone, in
            // its place among his rows.
            const TrmTableRow* away = nullptr;
            const TrmTableRow* own = nullptr;
            for (const TrmTableRow* row : terminalRows()) {
                if (!away && !expectedTerminals(false, 2, BanksProject, BankSpecialistId).contains(row->id))
                    away = row;
                if (!own && row->orgId == 2)
                    own = row;
            }
            QVERIFY(away && own);
            const auto changeRow = [&](const TrmTableRow& row, const QString& descrip) {
                TrmTableRow changed = row;
                changed.descrip = descrip;
                QVERIFY(m_server->putRow("Trm", changed));
            };
            const auto applyPush = [&](int trmId, const QString& descrip) {
                const QByteArray record = recordOf(take(*client, 4, 4).body, &name);
                QCOMPARE(name, QByteArray("Trm"));
                QVERIFY(record.size() >= 12);
                QCOMPARE(int32At(record, 0), rows);
                QCOMPARE(int32At(record, 8), 1);
                const int place = int32At(record, 4);
                QVERIFY(place >= 0 && place < rows);
                QCOMPARE(int(held.rows().at(place)->id), trmId);
                MoxFixedBuf buf = bufferOf(record);
                MoxIStream in(&buf, 0);
                bool complete = false;
                QVERIFY(held.readList(in, &complete));
                QCOMPARE(held.rowById(trmId)->descrip, descrip);
            };
            changeRow(*away, QStringLiteral("Переставлен к входу"));
            QVERIFY(settle(*client));
            QCOMPARE(heard(*client, 4, 4), admin);
            if (admin)
                applyPush(away->id, QStringLiteral("Переставлен к входу"));
            QVERIFY(!heard(*client, 4, 4));
            changeRow(*own, QStringLiteral("Заменён картридер"));
            QTRY_VERIFY(heard(*client, 4, 4));
            applyPush(own->id, QStringLiteral("Заменён картридер"));
            QVERIFY(!heard(*client, 4, 4));
            QCOMPARE(held.size(), rows);
            got = idsOf(held);
        } else if (what == QLatin1String("10/7 branch")) {
            // A branch of organisation 3 with terminals out of the bank
            // specialist's reach.
            StandinBranchDevice* branches = StandinBranchDevice::of(m_server.get());
            const QSet<int> bankReach = expectedTerminals(false, 2, BanksProject, BankSpecialistId);
            int branchId = 0;
            for (const BranchorgTableRow* branch : m_server->data().tableSet()->branchorgTableModel->table()->rows()) {
                const QVector<int> ids = branches->terminalsOf(branch->id);
                if (!branchId && branch->orgId == 3
                    && std::any_of(ids.cbegin(), ids.cend(), [&](int id) { return !bankReach.contains(id); }))
                    branchId = branch->id;
            }
            QVERIFY(branchId);
            for (int id : branches->terminalsOf(branchId))
                all.insert(id);
            client->send(frame(10, 7, le32(branchId)));
            QTRY_VERIFY(heard(*client, 10, 8));
            const Frame answer = take(*client, 10, 8);
            QCOMPARE(int32At(answer.body), 0);
            for (int at = 8; at + 4 <= answer.body.size(); at += 4)
                got.insert(int32At(answer.body, at));
        } else if (what == QLatin1String("17/7 term")) {
            // A term with terminals out of the bank specialist's reach.
            const QSet<int> bankReach = expectedTerminals(false, 2, BanksProject, BankSpecialistId);
            int termId = 0;
            for (const TrmTableRow* row : terminalRows()) {
                if (!termId && row->liabilityId != 0 && !bankReach.contains(row->id))
                    termId = row->liabilityId;
            }
            QVERIFY(termId);
            for (const TrmTableRow* row : terminalRows()) {
                if (row->liabilityId == termId)
                    all.insert(row->id);
            }
            client->send(frame(17, 7, le32(termId)));
            QTRY_VERIFY(heard(*client, 17, 8));
            const Frame answer = take(*client, 17, 8);
            QCOMPARE(int32At(answer.body), 0);
            for (int at = 8; at + 4 <= answer.body.size(); at += 4)
                got.insert(int32At(answer.body, at));
        } else if (what == QLatin1String("30/1 project terminals")) {
            for (const StandinObjectTrees::Object& leaf : trees->leavesOfProject(EngineersProject, QStringLiteral("device")))
                all.insert(leaf.key.second);
            const QJsonObject node = treeNode(*client, QStringLiteral("project"), EngineersProject, "device");
            for (const QJsonValue& kid : node.value(QLatin1String("children")).toArray()) {
                if (kid.toObject().value(QLatin1String("type")).toString() == QLatin1String("device"))
                    got.insert(kid.toObject().value(QLatin1String("id")).toInt());
            }
        } else if (what == QLatin1String("30/1 children counted")) {
            // Each project below organisation 1 counts the children a
            // question about it lists.
            const QJsonObject org = treeNode(*client, QStringLiteral("org"), 1, "task,request,device");
            int projects = 0;
            int fewer = 0;
            for (const QJsonValue& value : org.value(QLatin1String("children")).toArray()) {
                const QJsonObject kid = value.toObject();
                if (kid.value(QLatin1String("type")).toString() != QLatin1String("project"))
                    continue;
                ++projects;
                const int id = kid.value(QLatin1String("id")).toInt();
                const QJsonObject own = treeNode(*client, QStringLiteral("project"), id, "task,request,device");
                const int listed = own.value(QLatin1String("children")).toArray().size();
                QCOMPARE(kid.value(QLatin1String("children_count")).toInt(), listed);
                const StandinObjectTrees::Key key(QStringLiteral("project"), id);
                fewer += listed < trees->childrenOf(30, key, {"task", "request", "device"}).size();
            }
            QVERIFY(projects > 0);
            // The bank specialist may not read everything there.
            if (!admin)
                QVERIFY(fewer > 0);
            return;
        } else if (what == QLatin1String("uncommitted rights")) {
            for (const TrmTableRow* row : terminalRows())
                all.insert(row->id);
            const QJsonObject change{{"type", "project"},
                                     {"id", EngineersProject},
                                     {"children", QJsonArray{QJsonObject{{"type", "user"}, {"id", EngineerId},
                                                                         {"permission", 0}}}}};
            client->send(frame(32, 11, bytes(QJsonDocument(change).toJson(QJsonDocument::Compact))));
            QTRY_VERIFY(heard(*client, 32, 12));
            const Frame answer = take(*client, 32, 12);
            QCOMPARE(QJsonDocument::fromJson(answer.body.mid(4)).object().value(QLatin1String("status")).toInt(-1), 0);
            QVERIFY(trees->hasPending(quintptr(m_server->connections().last())));
            got = terminalIds(*client);
        }
        // The row tells something: the list has terminals out of reach.
        if (!admin)
            QVERIFY(!(all - reach).isEmpty());
        QCOMPARE(got, all & reach);
    }

    // A change of what the bank specialist reaches, and its undoing, is
    // told him as a change of a terminal is: his own "Trm" rows (4/4) and a
    // terminal change notice (7/11). The table he holds, with the push put
    // in, is what he reaches then, and carries the hash the server counts
    // for him. Nobody whose reach stayed hears of it.
    void reachChangeIsTold_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("bound to a terminal (20/7)") << "20/7";
        QTest::newRow("a terminal bound to him (20/3)") << "20/3";
        QTest::newRow("read on a project, committed (32/11)") << "32/11";
        QTest::newRow("member of a team (31/11)") << "31/11";
        QTest::newRow("bound to a branch (10/13)") << "10/13";
        QTest::newRow("his group's rights (12/3)") << "12/3";
        QTest::newRow("his group (8/5)") << "8/5";
        // Removals, each one way.
        QTest::newRow("his organisation removed (9/5)") << "9/5";
        QTest::newRow("heir of a removed user (8/15)") << "8/15 heir";
        QTest::newRow("a project of a user removed without heir (8/15)") << "8/15 no heir";
        QTest::newRow("remover of a user he owns (8/7)") << "8/7";
    }

    void reachChangeIsTold()
    {
        QFETCH(QString, how);
        if (how.startsWith(QLatin1String("9/")) || how.startsWith(QLatin1String("8/15"))
            || how == QLatin1String("8/7")) {
            removalIsTold(how);
            return;
        }
        const QSet<int> reach = expectedTerminals(false, 2, BanksProject, BankSpecialistId);
        // A terminal out of his reach, in a project he does not read, and
        // a branch that holds one.
        int target = 0;
        for (const TrmTableRow* row : terminalRows()) {
            if (!target && !reach.contains(row->id) && row->project_id != 4)
                target = row->id;
        }
        StandinBranchDevice* branches = StandinBranchDevice::of(m_server.get());
        int branchId = 0;
        for (const BranchorgTableRow* branch : m_server->data().tableSet()->branchorgTableModel->table()->rows()) {
            const QVector<int> ids = branches->terminalsOf(branch->id);
            if (!branchId && std::any_of(ids.cbegin(), ids.cend(), [&](int id) { return !reach.contains(id); }))
                branchId = branch->id;
        }
        QVERIFY(target && branchId);
        GroupTableRow* group = m_server->data().tableSet()->groupTableModel->table()->rowById(12);
        QVERIFY(group);
        const GroupTableRow ownGroup = *group;
        const UserTableRow* user = m_server->data().tableSet()->userTableModel->table()->rowById(BankSpecialistId);
        QVERIFY(user);
        const UserTableRow himself = *user;
        const int dispatchers = m_server->data().account(Dispatcher)->groupId;
        QVERIFY(dispatchers != himself.extraInt);

        RawClient* bank = logIn(BankSpecialist);
        RawClient* demo = logIn(Demo);
        RawClient* dispatcher = logIn(Dispatcher);
        QVERIFY(bank && demo && dispatcher);
        // He holds his terminal list.
        bank->send(frame(4, 1, bytes("Trm")));
        bank->send(frame(4, 3, bytes("Trm")));
        QTRY_VERIFY(heard(*bank, 4, 6));
        TrmTable held;
        {
            QByteArray name;
            QVERIFY(readRecord(recordOf(take(*bank, 4, 6).body, &name), &held));
        }
        QCOMPARE(idsOf(held), reach);

        const auto tree = [](const QString& type, int id, quint64 word, const QJsonArray& children = {}) {
            return QJsonObject{{"type", type}, {"id", id}, {"permission", double(word)}, {"children", children}};
        };
        const auto treeFrame = [](quint8 dev, const QJsonObject& node) {
            return frame(dev, 11, bytes(QJsonDocument(node).toJson(QJsonDocument::Compact)));
        };
        // Each step as a client sends it, and the reply that says it is done.
        const auto change = [&](bool widen) {
            RawClient* actor = demo;
            quint8 dev = 0;
            quint8 cmd = 0;
            int replies = 1;
            if (how == QLatin1String("20/7")) {
                const QByteArray user = le32(BankSpecialistId) + le32(0);
                demo->send(frame(20, 7, le32(target) + (widen ? le32(0) + user : user + le32(0))));
                dev = 20;
                cmd = 8;
            } else if (how == QLatin1String("20/3")) {
                const QByteArray terminal = le32(target) + le32(0);
                demo->send(frame(20, 3, le32(BankSpecialistId) + (widen ? le32(0) + terminal : terminal + le32(0))));
                dev = 20;
                cmd = 4;
            } else if (how == QLatin1String("32/11")) {
                // The dispatcher owns project 4.
                actor = dispatcher;
                const QJsonArray him{tree("user", BankSpecialistId, widen ? quint64(StandinObjectTrees::Read) : 0)};
                dispatcher->send(treeFrame(32, tree("project", 4, 0, him)));
                dispatcher->send(treeFrame(32, tree(QString(), 0, 16)));
                dev = 32;
                cmd = 12;
                replies = 2;
            } else if (how == QLatin1String("31/11")) {
                const QJsonObject nowhere = tree(QString(), 0, 0);
                const QJsonObject team = tree("team", 2, 0);
                const QJsonObject him = tree("user", BankSpecialistId, 0);
                demo->send(treeFrame(31, tree(QString(), 0, 0,
                                              widen ? QJsonArray{team, him, nowhere} : QJsonArray{nowhere, him, team})));
                dev = 31;
                cmd = 12;
            } else if (how == QLatin1String("10/13")) {
                const QByteArray user = le32(BankSpecialistId);
                demo->send(frame(10, 13, le32(branchId) + (widen ? le32(0) + user : user + le32(0))));
                dev = 10;
                cmd = 14;
            } else if (how == QLatin1String("12/3")) {
                GroupTableRow row = ownGroup;
                if (widen)
                    row.masks[2] |= quint64(1) << 4;   // allTrm
                MoxOStream out;
                row.writeDataTo(out);
                demo->send(frame(12, 3, bytesOf(out)));
                dev = 12;
                cmd = 4;
            } else if (how == QLatin1String("8/5")) {
                // Into the dispatchers' group, which reaches every terminal.
                UserTableRow row = himself;
                if (widen)
                    row.extraInt = dispatchers;
                MoxOStream out;
                row.writeDataTo(out);
                demo->send(frame(8, 5, bytesOf(out)));
                dev = 8;
                cmd = 6;
            }
            [&] { QTRY_COMPARE(heardIds(*actor, dev, cmd).size(), replies); }();
            for (const Frame& f : actor->frames()) {
                if (f.dev == dev && f.cmd == cmd)
                    QCOMPARE(dev >= 30 ? QJsonDocument::fromJson(f.body.mid(4)).object().value("status").toInt(-1)
                                       : int32At(f.body),
                             0);
            }
            actor->frames().clear();
        };

        for (bool widen : {true, false}) {
            for (RawClient* c : {bank, demo, dispatcher}) {
                QVERIFY(settle(*c));
                c->frames().clear();
            }
            change(widen);
            if (QTest::currentTestFailed())
                return;
            QTRY_VERIFY(heard(*bank, 4, 4));
            QTRY_VERIFY(heard(*bank, 7, 11));
            take(*bank, 7, 11);
            QByteArray name;
            QVERIFY(readRecord(recordOf(take(*bank, 4, 4).body, &name), &held));
            QCOMPARE(name, QByteArray("Trm"));
            const QSet<int> now = idsOf(held);
            QCOMPARE(now, terminalIds(*bank));
            QCOMPARE(held.checksum(), m_server->tableData()->checksum(serverSide(*m_server, *bank), "Trm"));
            if (widen) {
                QVERIFY(now.contains(target) || how == QLatin1String("31/11") || how == QLatin1String("32/11")
                        || how == QLatin1String("10/13"));
                QVERIFY(now.size() > reach.size());
                QVERIFY(now.contains(reach));
            } else {
                QCOMPARE(now, reach);
            }
            // One push and one notice; the administrator and the
            // dispatcher reach everything before and after.
            QVERIFY(settle(*bank));
            QCOMPARE(heardIds(*bank, 4, 4).size(), 0);
            QCOMPARE(heardIds(*bank, 7, 11).size(), 0);
            for (RawClient* c : {demo, dispatcher}) {
                QVERIFY(settle(*c));
                QCOMPARE(heardIds(*c, 7, 11).size(), 0);
            }
        }
    }

    // Another user downloading a file learns its name, not where its
    // uploader kept it, whatever the uploader's system; the uploader gets
    // the path back.
    void uploaderPathKeepsOnlyName_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");

        const QString windows = QStringLiteral("C:\\Users\\demo\\Documents\\secret-plan.txt");
        QTest::newRow("Windows path") << Dispatcher << windows << "secret-plan.txt";
        QTest::newRow("Unix path") << Dispatcher << "/home/demo/план.txt" << "план.txt";
        QTest::newRow("network share")
            << Dispatcher << "\\\\server\\share\\отчёт 2024.docx" << "отчёт 2024.docx";
        QTest::newRow("mixed separators") << Dispatcher << "C:/Users/demo\\Desktop/x.txt" << "x.txt";
        QTest::newRow("drive without separator") << Dispatcher << "D:secret.txt" << "secret.txt";
        QTest::newRow("name alone") << Dispatcher << "plain.txt" << "plain.txt";
        // What ends a path without naming a file gives nothing away.
        QTest::newRow("parent directory") << Dispatcher << ".." << "";
        QTest::newRow("ending in the parent directory") << Dispatcher << "C:\\Users\\demo\\.." << "";
        QTest::newRow("ending in the directory itself") << Dispatcher << "/home/demo/." << "";
        QTest::newRow("the uploader") << Demo << windows << windows;
    }

    void uploaderPathKeepsOnlyName()
    {
        QFETCH(QString, login);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        auto* files = static_cast<StandinFileManagerDevice*>(m_server->device(29));
        StandinFileManagerDevice::StoredFile file;
        file.path = path;
        file.content = "plan";
        file.uploaderId = 10;
        files->putFile(1, 10, QStringLiteral("plan"), file);

        RawClient* client = logIn(login);
        QVERIFY(client);
        client->send(frame(29, 7, fileInfo(QStringLiteral("plan"), 1, 10)));
        Frame answer;
        QTRY_VERIFY(heard(*client, 29, 8));
        answer = take(*client, 29, 8);
        QCOMPARE(sourcePathOf(answer.body), expected);
    }

private:
    const QList<TrmTableRow*>& terminalRows() const
    {
        return m_server->data().tableSet()->trmTableModel->table()->rows();
    }

    // The terminals a user reaches, worked out from the demo data: every
    // one, or those of the organisation, of the project and bound to the
    // user.
    QSet<int> expectedTerminals(bool all, int org, int project, int userId) const
    {
        QSet<int> ids;
        StandinTrmUserDevice* users = StandinTrmUserDevice::of(m_server.get());
        for (const TrmTableRow* row : terminalRows()) {
            bool reached = all || (org != 0 && row->orgId == org) || (project != 0 && row->project_id == project);
            for (const StandinTrmUserDevice::Binding& b : users->bindings(row->id))
                reached = reached || b.userId == userId;
            if (reached)
                ids.insert(row->id);
        }
        return ids;
    }

    // A removal that changes the bank specialist's reach, told to him once
    // (his "Trm" rows, then a terminal change notice) with the list a fresh
    // question gives; the administrator, who reaches everything, hears of
    // no change of reach, and the removed user's session ends.
    void removalIsTold(const QString& how)
    {
        constexpr int DispatcherId = 11;
        using Key = StandinObjectTrees::Key;
        StandinObjectTrees* trees = standinBuiltObjectTrees(m_server.get());
        bool widens = true;
        if (how == QLatin1String("8/15 no heir")) {
            // He reads one of her projects, which goes with her.
            trees->setDirectWord(Key(QStringLiteral("user"), BankSpecialistId), Key(QStringLiteral("project"), 4),
                                 StandinObjectTrees::Read);
            widens = false;
        } else if (how == QLatin1String("8/7")) {
            // He created her account: he may remove it, and takes her objects.
            trees->addObject(Key(QStringLiteral("user"), DispatcherId), QStringLiteral("Смирнова"), Key(),
                             BankSpecialistId);
        } else if (how == QLatin1String("9/5")) {
            widens = false;
        }
        RawClient* bank = logIn(BankSpecialist);
        RawClient* demo = logIn(Demo);
        RawClient* dispatcher = logIn(Dispatcher);
        QVERIFY(bank && demo && dispatcher);
        bank->send(frame(4, 1, bytes("Trm")));
        bank->send(frame(4, 3, bytes("Trm")));
        QTRY_VERIFY(heard(*bank, 4, 6));
        const QSet<int> before = terminalIds(*bank);
        for (RawClient* c : {bank, demo, dispatcher}) {
            QVERIFY(settle(*c));
            c->frames().clear();
        }

        RawClient* actor = how == QLatin1String("8/7") ? bank : demo;
        quint8 dev = 8;
        quint8 cmd = 16;
        if (how == QLatin1String("9/5")) {
            demo->send(frame(9, 5, le32(2)));
            dev = 9;
            cmd = 6;
        } else if (how == QLatin1String("8/7")) {
            bank->send(frame(8, 7, le32(DispatcherId)));
            cmd = 8;
        } else {
            const int heir = how == QLatin1String("8/15 heir") ? BankSpecialistId : 0;
            demo->send(frame(8, 15, text(QStringLiteral("user")) + le32(DispatcherId) + le32(heir)));
        }
        QTRY_VERIFY(heard(*actor, dev, cmd));
        QCOMPARE(int32At(take(*actor, dev, cmd).body), 0);

        QTRY_VERIFY(heard(*bank, 4, 4));
        QTRY_VERIFY(heard(*bank, 7, 11));
        QVERIFY(settle(*bank));
        QCOMPARE(heardIds(*bank, 4, 4).size(), 1);
        QCOMPARE(heardIds(*bank, 7, 11).size(), 1);
        TrmTable held;
        QByteArray name;
        QVERIFY(readRecord(recordOf(take(*bank, 4, 4).body, &name), &held));
        QCOMPARE(name, QByteArray("Trm"));
        const QSet<int> now = idsOf(held);
        QCOMPARE(now, terminalIds(*bank));
        QCOMPARE(held.checksum(), m_server->tableData()->checksum(serverSide(*m_server, *bank), "Trm"));
        if (widens) {
            QVERIFY(now.contains(before));
            QVERIFY(now.size() > before.size());
        } else {
            QVERIFY(before.contains(now));
            QVERIFY(now.size() < before.size());
        }
        if (how.startsWith(QLatin1String("8/"))) {
            // He reaches everything; the terminals of a removed project are
            // left in none, which is one change of terminals to him.
            QVERIFY(settle(*demo));
            QCOMPARE(heardIds(*demo, 7, 11).size(), how == QLatin1String("8/15 no heir") ? 1 : 0);
            QTRY_VERIFY(heard(*dispatcher, 2, 4));
            QVERIFY(dispatcher->waitClosed(kelctest::testTimeout(10000)));
        } else {
            // Her organisation stays.
            QVERIFY(settle(*dispatcher));
            QCOMPARE(heardIds(*dispatcher, 4, 4).size(), 0);
        }
    }

    RawClient* logIn(const QString& login)
    {
        return m_sessions.logIn(m_server->serverPort(), login);
    }

    // The terminal ids that the pushes of that kind received so far name,
    // in order (0 for each push that names none).
    static QList<int> heardIds(RawClient& client, quint8 dev, quint8 cmd)
    {
        QList<int> ids;
        for (const Frame& f : client.frames()) {
            if (f.dev != dev || f.cmd != cmd)
                continue;
            if (dev == 3)
                ids += statusIds(f.body);
            else if (dev == 6)
                ids.append(int32At(f.body));
            else
                ids.append(0);
        }
        return ids;
    }

    // The terminal ids of a "Trm" record (4/4, 4/6) and the hash of its
    // rows; none when it is no such record.
    static QSet<int> trmIdsOf(const Frame& f, int* checksum)
    {
        QByteArray name;
        TrmTable table;
        if (!readRecord(recordOf(f.body, &name), &table) || name != "Trm")
            return QSet<int>();
        *checksum = table.checksum();
        return idsOf(table);
    }

    // The node a 30/1 question about it gives, with its children.
    QJsonObject treeNode(RawClient& client, const QString& type, int id, const char* desc)
    {
        client.send(frame(30, 1, bytes(QJsonDocument(QJsonObject{{"type", type}, {"id", id}, {"desc", desc}})
                                           .toJson(QJsonDocument::Compact))));
        [&] { QTRY_VERIFY(heard(client, 30, 2)); }();
        const Frame answer = take(client, 30, 2);
        return QJsonDocument::fromJson(answer.body.mid(4)).object().value(QLatin1String("data")).toObject();
    }

    // Changes the table on the server so that its subscribers hear of it.
    void change(const QByteArray& table, int round)
    {
        if (table == "City") {
            const QJsonObject city{{QStringLiteral("id"), 1}, {QStringLiteral("region"), 1},
                                   {QStringLiteral("name"), QStringLiteral("Москва %1").arg(round)}};
            QVERIFY(m_server->putRow(table, city));
            return;
        }
        SettlementsTableRow line = *m_server->data().tableSet()->settlementsTableModel->table()->rows().first();
        line.hours += round;
        QVERIFY(m_server->putRow(table, line));
    }

    std::unique_ptr<StandinServer> m_server;
    StandinSessions m_sessions;
};

QTEST_GUILESS_MAIN(tst_StandinVisibility)
#include "tst_standinvisibility.moc"
