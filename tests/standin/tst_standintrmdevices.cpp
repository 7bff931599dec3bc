// The stand-in's terminal table (device 7) and watchdog command (device 5)
// devices over loopback, with the demo data's generated terminals.
#include "StandinConnection.h"
#include "StandinServer.h"
#include "StandinTrmCmdDevice.h"
#include "StandinTrmStatusDevice.h"
#include "StandinTrmTableDevice.h"

#include "JsonHandler.h"
#include "StaticTableModel.h"
#include "TrmTable.h"

#include "StreamTestUtil.h"
#include "WireTestUtil.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>
#include <QtTest>

#include <limits>
#include <memory>

using namespace wire;

namespace {

// The end of a turn a burst reaches.
enum class TurnEnd { Messages, ReplyBytes, Time };

QByteArray loginRequest(const QString& login)
{
    return frame(2, 1, hex("12 00") + text(login) + text(QStringLiteral("demo")));
}

// Reads a row in the client's binary form.
TrmTableRow readRow(const QByteArray& bytes)
{
    MoxFixedBuf buf = bufferOf(bytes);
    MoxIStream in(&buf, 0);
    TrmTableRow row;
    row.readDataFrom(in);
    return row;
}

QByteArray rowBytes(const TrmTableRow& row)
{
    MoxOStream out;
    row.writeDataTo(out);
    return bytesOf(out);
}

qint32 int32At(const QByteArray& body, int offset = 0)
{
    return qFromLittleEndian<qint32>(body.constData() + offset);
}

QJsonObject jsonData(const QByteArray& body)
{
    MoxFixedBuf buf = bufferOf(body);
    MoxIStream in(&buf, 0);
    QString error;
    QJsonValue data;
    const int status = JsonHandler::parseReply(error, in, data);
    return QJsonObject{{"status", status}, {"data", data}};
}

QByteArray listRequest(int project, int org, quint8 status, int offset)
{
    return frame(7, 9, le32(project) + le32(org) + QByteArray(1, char(status)) + le32(offset));
}

} // namespace

class tst_StandinTrmDevices : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_server.reset(new StandinServer);
        QString error;
        QVERIFY2(m_server->data().loadFile(StandinData::demoPath(), &error), qPrintable(error));
        QVERIFY(m_server->listen());
        m_device = static_cast<StandinTrmTableDevice*>(m_server->device(7));
        m_cmd = static_cast<StandinTrmCmdDevice*>(m_server->device(5));
        QVERIFY(m_device && m_cmd);
    }

    void cleanup()
    {
        m_clients.clear();
        m_server.reset();
    }

    // Pages of the whole table, read back by the client's table.
    void wholeTableInPages_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<quint64>("permission");
        QTest::newRow("administrator") << QStringLiteral("demo") << quint64(32);
        QTest::newRow("observer") << QStringLiteral("tnovikova") << quint64(10);
    }

    void wholeTableInPages()
    {
        QFETCH(QString, login);
        QFETCH(quint64, permission);
        const int n = m_server->data().table("Trm")->size();
        QVERIFY(n > 300);
        m_device->setTablePageRows(100);
        RawClient& client = loggedIn(login);
        client.send(frame(7, 7));
        const int pages = (n + 99) / 100;
        QVERIFY(client.waitFrames(1 + pages));

        TrmTable table;
        bool complete = false;
        for (int p = 0; p < pages; ++p) {
            const Frame& f = client.frames().at(1 + p);
            QCOMPARE(int(f.cmd), 8);
            QCOMPARE(int32At(f.body, 0), n);
            QCOMPARE(int32At(f.body, 4), p * 100);
            MoxFixedBuf buf = bufferOf(f.body);
            MoxIStream in(&buf, 0);
            QVERIFY(table.readList(in, &complete));
            QCOMPARE(in.remaining(), 0);
        }
        QVERIFY(complete);
        QCOMPARE(table.size(), n);
        for (const TrmTableRow* row : table.rows())
            QCOMPARE(row->permission, permission);
        QCOMPARE(table.row(0)->id, 1001);
        QVERIFY(!table.row(0)->intnum.isEmpty());
    }

    void addEditDelete()
    {
        RawClient& editor = loggedIn(QStringLiteral("demo"));
        RawClient& watcher = loggedIn(QStringLiteral("tnovikova"));
        RawClient anonymous;
        QVERIFY(anonymous.connectTo(m_server->serverPort()));
        const int n = m_server->data().table("Trm")->size();

        TrmTableRow row;
        row.wdha = 9001;
        row.orgId = 2;
        row.cityId = 7;
        row.cityAddr = QStringLiteral("Невский пр., д. 28");
        row.owner_id = 9;
        row.owner_name = QStringLiteral("чужое имя");
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        editor.send(frame(7, 1, rowBytes(row)));
        QVERIFY(editor.waitFrames(3));
        QCOMPARE(int(editor.frames().at(1).cmd), 2);
        QCOMPARE(editor.frames().at(1).body, le32(0));
        QCOMPARE(int(editor.frames().at(2).cmd), 11);
        QVERIFY(watcher.waitFrames(2));
        QCOMPARE(int(watcher.frames().at(1).cmd), 11);
        QCOMPARE(m_server->data().table("Trm")->size(), n + 1);

        const TrmTableRow added = lastRow();
        QCOMPARE(added.id, 1001 + n);
        QVERIFY(added.cts.toMSecsSinceEpoch() >= before);
        QCOMPARE(added.owner_id, 10); // demo
        QCOMPARE(added.owner_name, QStringLiteral("Демидов Олег Павлович"));
        QCOMPARE(added.intnum, QStringLiteral("ATM0%1").arg(added.id));
        QCOMPARE(added.cityAddr, row.cityAddr);

        TrmTableRow edited = added;
        edited.cityAddr = QStringLiteral("Невский пр., д. 30");
        edited.owner_id = 5;
        editor.send(frame(7, 3, rowBytes(edited)));
        QVERIFY(editor.waitFrames(5));
        QCOMPARE(int(editor.frames().at(3).cmd), 4);
        QCOMPARE(editor.frames().at(3).body, le32(0));
        QCOMPARE(lastRow().cityAddr, edited.cityAddr);
        QCOMPARE(lastRow().owner_id, 10);

        edited.id = 999999;
        editor.send(frame(7, 3, rowBytes(edited)));
        QVERIFY(editor.waitFrames(6));
        QCOMPARE(editor.frames().at(5).body, le32(StandinTrmTableDevice::NotFound));

        editor.send(frame(7, 5, le32(added.id)));
        QVERIFY(editor.waitFrames(8));
        QCOMPARE(int(editor.frames().at(6).cmd), 6);
        QCOMPARE(editor.frames().at(6).body, le32(0));
        QCOMPARE(int(editor.frames().at(7).cmd), 11);
        QCOMPARE(m_server->data().table("Trm")->size(), n);

        // Three changes, three notices; nothing for a connection that has
        // not logged in.
        QVERIFY(watcher.waitFrames(4));
        QTest::qWait(50);
        QCOMPARE(watcher.frames().size(), 4);
        QCOMPARE(anonymous.frames().size(), 0);
    }

    void changesNeedTheRight_data()
    {
        QTest::addColumn<int>("cmd");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("add") << 1 << rowBytes(TrmTableRow());
        QTest::newRow("delete") << 5 << le32(1001);
    }

    void changesNeedTheRight()
    {
        QFETCH(int, cmd);
        QFETCH(QByteArray, body);
        const int n = m_server->data().table("Trm")->size();
        RawClient& client = loggedIn(QStringLiteral("tnovikova"));
        client.send(frame(7, quint8(cmd), body));
        QVERIFY(client.waitFrames(2));
        QCOMPARE(int(client.frames().at(1).cmd), cmd + 1);
        QCOMPARE(client.frames().at(1).body, le32(StandinTrmTableDevice::Denied));
        QTest::qWait(50);
        QCOMPARE(client.frames().size(), 2);
        QCOMPARE(m_server->data().table("Trm")->size(), n);
    }

    // A terminal goes only into a project the projects tree lets its editor
    // create in: a dispatcher given the terminal editing right may use the
    // service company's projects, not a bank's; one the tree lacks is not
    // there at all. A terminal edited where it is stays there, whatever the
    // project.
    void projectsATerminalMayGoIn_data()
    {
        QTest::addColumn<int>("cmd");
        QTest::addColumn<int>("from");      // the edited terminal's project
        QTest::addColumn<int>("project");
        QTest::addColumn<int>("code");
        QTest::newRow("add, own company's project") << 1 << 0 << 1 << 0;
        QTest::newRow("add, project under her team") << 1 << 0 << 4 << 0;
        QTest::newRow("add, no project") << 1 << 0 << 0 << 0;
        QTest::newRow("add, a bank's project") << 1 << 0 << 3 << int(StandinTrmTableDevice::Denied);
        QTest::newRow("add, unknown project") << 1 << 0 << 9999 << int(StandinTrmTableDevice::NotFound);
        QTest::newRow("edit, into a bank's project") << 3 << 1 << 3 << int(StandinTrmTableDevice::Denied);
        QTest::newRow("edit, into her team's project") << 3 << 1 << 4 << 0;
        QTest::newRow("edit, left in a bank's project") << 3 << 3 << 3 << 0;
    }

    void projectsATerminalMayGoIn()
    {
        QFETCH(int, cmd);
        QFETCH(int, from);
        QFETCH(int, project);
        QFETCH(int, code);
        m_server->data().tableSet()->groupTableModel->table()->rowById(10)->masks[2] |= 0x2;  // trmEdit
        RawClient& client = loggedIn(QStringLiteral("asmirnova"));
        const int n = m_server->data().table("Trm")->size();
        TrmTableRow row = lastRow();
        if (cmd == 1) {
            row.id = 0;
        } else {
            // A terminal she reaches (all of them), in that project.
            row.project_id = from;
            QVERIFY(m_server->data().putRow("Trm", rowBytes(row)));
        }
        const TrmTableRow before = lastRow();
        row.project_id = project;
        client.send(frame(7, quint8(cmd), rowBytes(row)));
        QVERIFY(client.waitFrames(2));
        QCOMPARE(int(client.frames().at(1).cmd), cmd + 1);
        QCOMPARE(client.frames().at(1).body, le32(code));
        QCOMPARE(m_server->data().table("Trm")->size(), cmd == 1 && code == 0 ? n + 1 : n);
        QCOMPARE(lastRow().project_id, code == 0 ? project : before.project_id);
    }

    void malformedRowIsRefused()
    {
        RawClient& client = loggedIn(QStringLiteral("demo"));
        client.send(frame(7, 1, rowBytes(TrmTableRow()).left(20)));
        client.send(frame(7, 3, rowBytes(TrmTableRow()) + "x"));
        QVERIFY(client.waitFrames(3));
        QCOMPARE(client.frames().at(1).body, le32(StandinTrmTableDevice::BadRequest));
        QCOMPARE(client.frames().at(2).body, le32(StandinTrmTableDevice::BadRequest));
    }

    void jsonList()
    {
        RawClient& client = loggedIn(QStringLiteral("tnovikova"));
        client.send(listRequest(0, 2, 0, 0));
        client.send(listRequest(0, 0, 255, 0));
        client.send(listRequest(0, 0, 255, 500));
        client.send(listRequest(0, 0, 1, 0));
        client.send(frame(7, 9, le32(0)));
        QVERIFY(client.waitFrames(6));

        const QJsonObject byOrg = jsonData(client.frames().at(1).body);
        QCOMPARE(byOrg.value("status").toInt(), 0);
        const QJsonArray devices = byOrg.value("data").toObject().value("devices").toArray();
        QVERIFY(!devices.isEmpty());
        QCOMPARE(byOrg.value("data").toObject().value("total").toInt(), devices.size());
        for (const QJsonValue& v : devices) {
            const QJsonObject d = v.toObject();
            QCOMPARE(d.value("orgId").toInt(), 2);
            QCOMPARE(d.value("blocked"), QJsonValue(false));
            QCOMPARE(d.value("permission").toInt(), 10);
            QVERIFY(d.value("cts").toDouble() > 1.4e12);
            QVERIFY(d.contains("project_name"));
            QVERIFY(!d.contains("kmxParams"));
        }

        const int n = m_server->data().table("Trm")->size();
        const QJsonObject all = jsonData(client.frames().at(2).body).value("data").toObject();
        QCOMPARE(all.value("total").toInt(), n);
        QCOMPARE(all.value("devices").toArray().size(), qMin(n, 500));
        const QJsonObject rest = jsonData(client.frames().at(3).body).value("data").toObject();
        QCOMPARE(rest.value("devices").toArray().size(), qMax(0, n - 500));

        const QJsonArray blocked = jsonData(client.frames().at(4).body).value("data").toObject()
                                       .value("devices").toArray();
        for (const QJsonValue& v : blocked)
            QCOMPARE(v.toObject().value("blocked"), QJsonValue(true));

        QVERIFY(jsonData(client.frames().at(5).body).value("status").toInt() != 0);
    }

    void scripts()
    {
        RawClient& client = loggedIn(QStringLiteral("demo"));
        const int n = m_server->data().table("Trm")->size();
        m_device->setTablePageRows(200);

        m_device->script().resultCode = 7;
        client.send(frame(7, 1, rowBytes(TrmTableRow())));
        client.send(frame(7, 5, le32(1001)));
        QVERIFY(client.waitFrames(3));
        QCOMPARE(client.frames().at(1).body, le32(7));
        QCOMPARE(client.frames().at(2).body, le32(7));
        QCOMPARE(m_server->data().table("Trm")->size(), n);
        m_device->script().resultCode = 0;

        m_device->script().emptyTable = true;
        client.send(frame(7, 7));
        QVERIFY(client.waitFrames(4));
        QCOMPARE(int(client.frames().at(3).cmd), 8);
        QCOMPARE(client.frames().at(3).body, QByteArray());
        m_device->script().emptyTable = false;

        m_device->script().pagesReversed = true;
        m_device->script().totalExcess = 5;
        m_device->script().repeatIdAcrossPages = true;
        client.send(frame(7, 7));
        const int pages = (n + 199) / 200;
        QVERIFY(client.waitFrames(4 + pages));
        const Frame& lastPage = client.frames().at(4);
        const Frame& firstPage = client.frames().at(3 + pages);
        QCOMPARE(int32At(lastPage.body, 4), (pages - 1) * 200);
        QCOMPARE(int32At(firstPage.body, 4), 0);
        QCOMPARE(int32At(firstPage.body, 0), n + 5);
        // The second page starts with the last row of the first.
        const Frame& secondPage = client.frames().at(3 + pages - 1);
        TrmTable first;
        TrmTable second;
        MoxFixedBuf a = bufferOf(firstPage.body);
        MoxFixedBuf b = bufferOf(le32(200) + le32(0) + secondPage.body.mid(8));
        MoxIStream ina(&a, 0);
        MoxIStream inb(&b, 0);
        QVERIFY(first.readList(ina));
        QVERIFY(second.readList(inb));
        QCOMPARE(second.row(0)->id, first.row(199)->id);

        m_device->script() = StandinTrmTableDevice::Script();
        m_device->script().silent = true;
        client.send(frame(7, 7));
        client.send(frame(7, 1, rowBytes(TrmTableRow())));
        QTest::qWait(100);
        QCOMPARE(client.frames().size(), 4 + pages);
    }

    // One client's burst does not hold up another session's question:
    // connections are served in turn, and each of the three ends of a turn
    // ends it by itself. The burster's connection keeps only the end under
    // test (the others never come), and another session's ping, sent once
    // the server has begun on the burst, must be handled before the
    // burst's last request: a burst of small cheap requests (the turn's
    // message count), a burst of large replies (its bytes of replies), a
    // burst of slow requests (its time). Each burst spans some twenty turns
    // of its end, whatever the machine's speed; the test waits for the ping
    // alone, not for an amount of work.
    void burstYieldsToOtherSessions_data()
    {
        QTest::addColumn<int>("end");
        QTest::newRow("16 messages: small cheap requests") << int(TurnEnd::Messages);
        QTest::newRow("256 KB of replies: large replies") << int(TurnEnd::ReplyBytes);
        QTest::newRow("10 ms of work: slow requests") << int(TurnEnd::Time);
    }

    void burstYieldsToOtherSessions()
    {
        QFETCH(int, end);
        constexpr int Turns = 20;
        // The administrator reaches every terminal: the largest table.
        RawClient& burster = loggedIn(QStringLiteral("demo"));
        RawClient& other = loggedIn(QStringLiteral("ikuznetsov"));
        QTRY_COMPARE(m_server->connections().size(), 2);
        StandinConnection* connection = m_server->connections().at(0);
        const int bursterId = connection->id();
        const int otherId = m_server->connections().at(1)->id();

        constexpr int Never = std::numeric_limits<int>::max();
        StandinConnection::TurnLimits limits{Never, Never, Never};
        int requests = 0;
        QByteArray request = frame(1, 10);
        int workMs = 0;
        switch (TurnEnd(end)) {
        case TurnEnd::Messages:
            limits.messages = StandinConnection::TurnMessages;
            requests = Turns * StandinConnection::TurnMessages;
            break;
        case TurnEnd::ReplyBytes: {
            limits.replyBytes = StandinConnection::TurnReplyBytes;
            // As many whole tables as make twenty turns' worth of replies,
            // well below the backlog at which reading pauses.
            request = frame(7, 7);
            burster.send(request);
            const int rows = m_server->data().table("Trm")->size();
            QVERIFY(burster.waitFrames(1 + (rows + StandinTrmTableDevice::TablePageRows - 1)
                                               / StandinTrmTableDevice::TablePageRows));
            qint64 tableBytes = 0;
            for (int i = 1; i < burster.frames().size(); ++i)
                tableBytes += burster.frames().at(i).wireLength;
            requests = int((Turns * StandinConnection::TurnReplyBytes + tableBytes - 1) / tableBytes);
            QVERIFY(requests * tableBytes < StandinConnection::MaxPendingWrite / StandinConnection::PauseShare);
            break;
        }
        case TurnEnd::Time:
            limits.ms = StandinConnection::TurnMs;
            workMs = 2;
            requests = Turns * int(StandinConnection::TurnMs) / workMs;
            break;
        }
        connection->setTurnLimits(limits);

        QByteArray burst;
        for (int i = 0; i < requests; ++i)
            burst += request;
        // The ping leaves once the server has begun on the burst; a slow
        // request is one whose handling takes its time.
        int handled = 0;
        int handledBeforePing = -1;
        // Gone with the case, whatever the server still has to do.
        QObject hookScope;
        connect(m_server.get(), &StandinServer::messageReceived, &hookScope, [&](int connectionId) {
            if (connectionId == bursterId) {
                if (handled++ == 0)
                    other.send(frame(1, 10));
                if (workMs > 0)
                    QThread::msleep(workMs);
            } else if (connectionId == otherId && handledBeforePing < 0) {
                handledBeforePing = handled;
            }
        });
        burster.send(burst);
        QTRY_VERIFY_WITH_TIMEOUT(handledBeforePing >= 0, 20000);
        QVERIFY2(handledBeforePing < requests,
                 qPrintable(QStringLiteral("ping handled after %1 of %2 requests").arg(handledBeforePing).arg(requests)));
        QTRY_COMPARE(other.frames().size(), 2);
        QCOMPARE(int(other.frames().at(1).dev), 1);
        QCOMPARE(int(other.frames().at(1).cmd), 11);
    }

    // A turn's time is paid for as work, across turns: a request that works
    // five turns' worth leaves its connection owing four, which its next
    // turns pay off doing nothing while the others are served, instead of
    // a heavy request taking every turn. Counted in turns, not timed: the
    // sleep lasts at least as long as asked.
    void heavyRequestPaysOffItsWork()
    {
        RawClient& burster = loggedIn(QStringLiteral("demo"));
        QTRY_COMPARE(m_server->connections().size(), 1);
        StandinConnection* connection = m_server->connections().at(0);
        const int bursterId = connection->id();
        constexpr int Quanta = 5;
        int handled = 0;
        int turnsAtFirst = 0;
        int turnsAtSecond = 0;
        QObject hookScope;
        connect(m_server.get(), &StandinServer::messageReceived, &hookScope, [&](int connectionId) {
            if (connectionId != bursterId)
                return;
            if (++handled == 1) {
                QThread::msleep(Quanta * StandinConnection::TurnMs);
                turnsAtFirst = connection->turns();
            } else if (handled == 2) {
                turnsAtSecond = connection->turns();
            }
        });
        burster.send(frame(1, 10) + frame(1, 10));
        QTRY_COMPARE(handled, 2);
        QVERIFY2(turnsAtSecond - turnsAtFirst >= Quanta,
                 qPrintable(QStringLiteral("the second request came %1 turns after the first")
                                .arg(turnsAtSecond - turnsAtFirst)));
        QCOMPARE(connection->workDebtNs(), qint64(0));
    }

    // A page of the terminal list costs its page: what a user reaches is
    // worked out once and kept, whoever asks and however often, so that a
    // network of 20,000 terminals is not gone through for every page; a
    // change of the data is seen at the next page (a terminal removed is
    // gone from the list and its total, the rows after it keep their own
    // contents).
    void listPagesKeepReach()
    {
        const auto page = [](RawClient& client, int offset) {
            const int before = client.frames().size();
            client.send(listRequest(0, 0, 255, offset));
            if (!client.waitFrames(before + 1))
                return QJsonObject();
            return jsonData(client.frames().last().body).value("data").toObject();
        };
        const auto ids = [](const QJsonObject& list) {
            QVector<int> out;
            for (const QJsonValue& device : list.value("devices").toArray())
                out.append(device.toObject().value("id").toInt());
            return out;
        };
        // plebedev reaches some terminals, tnovikova more.
        RawClient& narrow = loggedIn(QStringLiteral("plebedev"));
        RawClient& other = loggedIn(QStringLiteral("tnovikova"));
        const int workedOut = m_device->reachCache().workedOut();
        const QJsonObject first = page(narrow, 0);
        const int total = first.value("total").toInt();
        QVERIFY(total > 2);
        QVERIFY(total < m_server->data().table("Trm")->size());
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(ids(page(narrow, 0)), ids(first));
            QCOMPARE(page(narrow, 1).value("total").toInt(), total);
            QVERIFY(!page(other, 0).isEmpty());
        }
        QCOMPARE(m_device->reachCache().workedOut(), workedOut + 2);

        const QVector<int> shown = ids(first);
        QVERIFY(m_device->removeTerminal(shown.at(0)));
        const QJsonObject after = page(narrow, 0);
        QCOMPARE(after.value("total").toInt(), total - 1);
        QCOMPARE(ids(after).mid(0, shown.size() - 1), shown.mid(1));
        QCOMPARE(m_device->reachCache().workedOut(), workedOut + 3);
    }

    // A client that asks for the whole table far faster than the replies
    // can go out is still served: every request is answered in turn, a
    // request after the burst too, and the connection stays. The write
    // limit is lowered so that a few hundred tables pass it.
    void fastAskerIsServed()
    {
        RawClient& client = loggedIn(QStringLiteral("demo"));
        QTRY_COMPARE_WITH_TIMEOUT(m_server->connections().size(), 1, 10000);
        StandinConnection* connection = m_server->connections().first();
        connection->setWriteLimit(256 * 1024);
        const int requests = 300;
        QByteArray burst;
        for (int i = 0; i < requests; ++i)
            burst += frame(7, 7);
        burst += listRequest(0, 0, 255, 0);
        client.send(burst);

        QVERIFY(client.waitFrames(1 + requests + 1, 60000));
        QVERIFY(client.isConnected());
        QVERIFY(connection->isOpen());
        QCOMPARE(m_server->receivedCount(7, 7), requests);
        for (int i = 1; i <= requests; ++i)
            QCOMPARE(int(client.frames().at(i).cmd), 8);
        QCOMPARE(int(client.frames().at(requests + 1).cmd), 10);
        QCOMPARE(jsonData(client.frames().at(requests + 1).body).value("status").toInt(), 0);
        // Answered in turn, the connection reads on.
        QVERIFY(!connection->isReadingPaused());
        client.send(listRequest(0, 0, 255, 0));
        QVERIFY(client.waitFrames(1 + requests + 2));
    }

    void serverSideAdd()
    {
        RawClient& client = loggedIn(QStringLiteral("demo"));
        const int id = m_device->addTerminal(QJsonObject{{"wdha", 7777}, {"orgId", 3}, {"cityId", 21}}, 11);
        QVERIFY(id > 0);
        QVERIFY(client.waitFrames(2));
        QCOMPARE(int(client.frames().at(1).cmd), 11);
        QCOMPARE(lastRow().id, id);
        QCOMPARE(lastRow().owner_id, 11);
        QCOMPARE(lastRow().wdha, 7777);
        QCOMPARE(m_device->addTerminal(QJsonObject{{"wdha", "много"}}, 2), 0);
    }

    void watchdogCommands()
    {
        RawClient& client = loggedIn(QStringLiteral("demo"));
        client.send(hex("fe 14 00 00 00 00 05 01 08 00 00 00 ef 03 00 00 32 4e 00 00"));
        client.send(frame(5, 1, le32(4) + le32(7)));
        client.send(frame(5, 1, le32(8) + le32(1003) + le32(21001)));
        // A terminal that has no row takes no command, also from one who
        // reaches every terminal.
        client.send(frame(5, 1, le32(8) + le32(7) + le32(21001)));
        // The answers, among the state pushes the commands cause.
        QList<QByteArray> answers;
        QTRY_VERIFY([&] {
            answers.clear();
            for (const Frame& f : client.frames()) {
                if (f.dev == 5)
                    answers.append(int(f.cmd) == 2 ? f.body : QByteArray());
            }
            return answers.size() >= 3;
        }());
        QCOMPARE(answers.size(), 3);
        QCOMPARE(answers.at(0), le32(12) + le32(1007) + le32(20018) + le32(0));
        QCOMPARE(answers.at(1), le32(12) + le32(1003) + le32(21001) + le32(0));
        QCOMPARE(answers.at(2), le32(12) + le32(7) + le32(21001) + le32(3));
        QCOMPARE(m_cmd->commands().size(), 3);
        QCOMPARE(m_cmd->commands().at(0), qMakePair(1007, 20018));
        QCOMPARE(m_cmd->commands().at(1), qMakePair(1003, 21001));
    }

    // What a command does shows in the terminal's live state.
    void commandsChangeTheLiveState_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<quint64>("before");
        QTest::addColumn<quint64>("after");
        const quint64 levelsAtError = 0x3FFFC00ULL;   // bits 10..25: eight levels at 3
        const quint64 levelsOk = 0x1555400ULL;
        QTest::newRow("OFFLINE") << 20005 << (quint64(1) << 28) << (quint64(2) << 28);
        QTest::newRow("ONLINE") << 20004 << (quint64(2) << 28) << (quint64(1) << 28);
        QTest::newRow("device errors") << 21001 << (levelsAtError | 0x3C) << (levelsOk | 0x3C);
        QTest::newRow("shock and skimmer") << 21002 << (quint64(0x3C) | levelsAtError) << (quint64(0x14) | levelsAtError);
        QTest::newRow("unknown code") << 20019 << levelsAtError << levelsAtError;
    }

    void commandsChangeTheLiveState()
    {
        QFETCH(int, code);
        QFETCH(quint64, before);
        QFETCH(quint64, after);
        StandinTrmStatusDevice* status = StandinTrmStatusDevice::of(m_server.get());
        QVERIFY(status);
        const int trmId = status->terminalIds().value(3);
        QVERIFY(trmId > 0);
        QVERIFY(status->setState(trmId, before));
        RawClient& client = loggedIn(QStringLiteral("demo"));
        client.send(frame(5, 1, le32(8) + le32(trmId) + le32(code)));
        QVERIFY(waitFor([&] { return m_cmd->commands().size() == 1; }));
        QCOMPARE(status->state(trmId), after);
    }

    void rebootTakesTheWatchdogOfflineForAWhile()
    {
        StandinTrmStatusDevice* status = StandinTrmStatusDevice::of(m_server.get());
        const int trmId = status->terminalIds().value(0);
        const quint64 online = quint64(1) << 26;
        QVERIFY(status->setState(trmId, online | 0x14));
        m_cmd->setRebootTime(100);
        RawClient& client = loggedIn(QStringLiteral("demo"));
        client.send(frame(5, 1, le32(8) + le32(trmId) + le32(20018)));
        QVERIFY(waitFor([&] { return status->state(trmId) == ((quint64(2) << 26) | 0x14); }));
        QVERIFY(waitFor([&] { return status->state(trmId) == (online | 0x14); }));
    }

private:
    RawClient& loggedIn(const QString& login)
    {
        m_clients.emplace_back(new RawClient);
        RawClient& client = *m_clients.back();
        if (!client.connectTo(m_server->serverPort()))
            qFatal("no connection");
        client.send(loginRequest(login));
        if (!client.waitFrames(1) || client.frames().at(0).cmd != 2)
            qFatal("no login");
        return client;
    }

    TrmTableRow lastRow() const
    {
        const AbstractTable* table = m_server->data().table("Trm");
        MoxOStream out;
        table->writeList(out, table->size() - 1, 1, -1);
        return readRow(QByteArray(out.buffer()->constData() + 12, out.buffer()->len - 12));
    }

    std::unique_ptr<StandinServer> m_server;
    StandinTrmTableDevice* m_device = nullptr;
    StandinTrmCmdDevice* m_cmd = nullptr;
    std::vector<std::unique_ptr<RawClient>> m_clients;
};

QTEST_GUILESS_MAIN(tst_StandinTrmDevices)
#include "tst_standintrmdevices.moc"
