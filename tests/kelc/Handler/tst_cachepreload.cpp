// The table cache read while the session logs in, against the stand-in: the
// tables must hold it before the server's hash list is compared with them,
// so that tables the cache has current are not fetched again, the first
// login as the second, and a login made again after a drop loads nothing.

#include "KelcClientHandler.h"
#include "MoxApplication.h"
#include "RootModel.h"
#include "StandinConnection.h"
#include "StandinData.h"
#include "StandinServer.h"
#include "StandinSessionDevices.h"
#include "StandinTableDataDevice.h"
#include "SystemCvdh.h"
#include "TableCache.h"
#include "TableDataCvdh.h"
#include "TestApplication.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Attached after the session controller, it sees the login after the
// controller has reacted to it: what the tables hold then, and whether the
// requests of the login have left the socket.
class LoginWitness : public MoxHandler
{
public:
    LoginWitness(const MoxModelPtr& appState, KelcClientHandler* handler, StaticTableModel* tables)
        : m_handler(handler)
        , m_tables(tables)
    {
        attach(appState);
    }

    bool seen = false;
    int cityRows = -1;
    qint64 unsent = -1;

protected:
    void changeModelEvent(MoxChangeModelEvent*) override
    {
        if (seen || appState() != APPSTATE_LOGIN_SUCCESS)
            return;
        seen = true;
        cityRows = m_tables->cityTableModel->table()->size();
        unsent = m_handler->socket()->tcpSocket()->bytesToWrite();
    }

private:
    KelcClientHandler* m_handler;
    StaticTableModel* m_tables;
};

} // namespace

class tst_CachePreload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cachedTablesAreNotFetchedAgain();

private:
    struct Session
    {
        std::unique_ptr<RootModel> root;
        std::unique_ptr<KelcClientHandler> handler;
    };
    void logIn(Session& session, const std::shared_ptr<CachePreload>& preload,
               std::unique_ptr<LoginWitness>* witness = nullptr);
    // Every message the server sent after the hash list has been handled
    // once a keepalive answer sent after it has been.
    void waitForHashList(Session& session);
    StaticTableModel* tables(Session& session) { return session.root->dataModel.typed()->staticTableModel.typed(); }
    int tableRequests() const
    {
        return m_server->receivedCount(KelcDev::TableData, TableDataCvdh::ReqRows)
            + m_server->receivedCount(KelcDev::TableData, TableDataCvdh::ReqTable);
    }
    // Those of one connection only: on a loaded machine the server may read
    // the last requests of a session already closed after the log was cleared.
    int tableRequestsOf(int connectionId) const
    {
        int count = 0;
        for (const StandinServer::Received& r : m_server->received()) {
            if (r.connectionId == connectionId && r.devId == KelcDev::TableData
                && (r.msgId == TableDataCvdh::ReqRows || r.msgId == TableDataCvdh::ReqTable))
                ++count;
        }
        return count;
    }
    QString requestsOf(int connectionId) const
    {
        QStringList seen;
        for (const StandinServer::Received& r : m_server->received()) {
            if (r.connectionId == connectionId && r.devId == KelcDev::TableData)
                seen << QStringLiteral("%1/%2 %3").arg(r.devId).arg(r.msgId).arg(QString::fromLatin1(r.body.left(60).toHex()));
        }
        return seen.join(QLatin1String("; "));
    }
    // The connection of the session logged in last.
    int newestOpenConnection() const
    {
        int id = -1;
        for (StandinConnection* c : m_server->connections()) {
            if (c->isOpen())
                id = qMax(id, c->id());
        }
        return id;
    }

    std::unique_ptr<MoxApplication> m_app;
    std::unique_ptr<StandinServer> m_server;
    QTemporaryDir m_dir;
};

void tst_CachePreload::initTestCase()
{
    m_app.reset(newTestApplication());
    MoxApplication::setVariable("VAR_PATH", m_dir.path());
    m_server.reset(new StandinServer);
    QString error;
    QVERIFY2(m_server->data().loadFile(StandinData::demoPath(), &error), qPrintable(error));
    QVERIFY(m_server->listen(QHostAddress::LocalHost, 0));
}

void tst_CachePreload::logIn(Session& session, const std::shared_ptr<CachePreload>& preload,
                             std::unique_ptr<LoginWitness>* witness)
{
    session.root.reset(new RootModel);
    rootModelPtr = session.root.get();
    CommClientModel* comm = session.root->commClientModel.typed();
    comm->hostAddressPort->setValue(MoxHostAddressPort(QStringLiteral("127.0.0.1"), m_server->serverPort()), nullptr);
    session.handler.reset(new KelcClientHandler(nullptr, session.root->commClientModel, session.root->dataModel));
    session.handler->setCachePreload(preload);
    if (witness)
        witness->reset(new LoginWitness(session.root->dataModel.typed()->appStateModel, session.handler.get(),
                                        tables(session)));
    comm->login->setValue(QStringLiteral("demo"), nullptr);
    comm->password->setValue(QStringLiteral("demo"), nullptr);
    comm->isEnable->setValue(true, nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 15000);
}

void tst_CachePreload::waitForHashList(Session& session)
{
    QTRY_COMPARE_WITH_TIMEOUT(m_server->receivedCount(KelcDev::TableData, TableDataCvdh::ReqSubscribe), 1, 15000);
    StandinConnection* connection = nullptr;
    for (StandinConnection* c : m_server->connections()) {
        if (c->isOpen())
            connection = c;
    }
    QVERIFY(connection);
    CommClientModel* comm = session.root->commClientModel.typed();
    const quint32 pings = comm->pingCount->value();
    QVERIFY(connection->send(KelcDev::System, SystemCvdh::ResKeepalive, QByteArray()));
    QTRY_COMPARE_WITH_TIMEOUT(comm->pingCount->value(), pings + 1, 15000);
}

void tst_CachePreload::cachedTablesAreNotFetchedAgain()
{
    // First run: no cache; every table the server has rows for is fetched.
    {
        auto preload = std::make_shared<CachePreload>();
        Session first;
        m_server->clearReceived();
        logIn(first, preload);
        waitForHashList(first);
        // Asked for once the hash list is read; the server reads them later.
        QTRY_VERIFY_WITH_TIMEOUT(tableRequests() > 0, 15000);
        // Until every subscribed table matches the server's.
        StaticTableModel* set = tables(first);
        // The tables the server sends unasked (the terminal events) too: on
        // a slow machine they may still be coming when the others are in.
        const auto current = [&] {
            for (const QByteArray& name :
                 StaticTableModel::subscribedTableNames() + StandinTableDataDevice::unsolicitedTables()) {
                const AbstractTable* own = m_server->data().table(name);
                const AbstractTable* held = set->findTable(name);
                if (own && (!held || held->checksum() != own->checksum()))
                    return false;
            }
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(current(), 15000);
        QVERIFY(Cache(first.root.get()).saveAll(first.root->dataModel->userId->value()));
        first.handler.reset();
        rootModelPtr = nullptr;
    }

    // Second run: the cache read while logging in is what the hash list
    // meets, so nothing is fetched.
    auto preload = std::make_shared<CachePreload>();
    Session second;
    m_server->clearReceived();
    std::unique_ptr<LoginWitness> witness;
    logIn(second, preload, &witness);
    // By the time the login has been handled, the tables hold the cache and
    // the subscription is on the wire, not waiting for the event loop.
    QVERIFY(witness->seen);
    QVERIFY(witness->cityRows > 0);
    QCOMPARE(witness->unsent, qint64(0));
    const int secondConnection = newestOpenConnection();
    QVERIFY(secondConnection >= 0);
    waitForHashList(second);
    QVERIFY2(tableRequestsOf(secondConnection) == 0, qPrintable(requestsOf(secondConnection)));
    StaticTableModel* set = tables(second);
    const int users = set->userTableModel->table()->size();
    QVERIFY(users > 0);
    QVERIFY(set->cityTableModel->table()->size() > 0);
    // The login loop's own hand-over finds the work done.
    set->userTableModel->table()->removeRows(0, 1);
    Cache(second.root.get()).loadAll(*preload, second.root->dataModel->userId->value());
    QCOMPARE(set->userTableModel->table()->size(), users - 1);

    // A login made again after a drop keeps the tables in memory.
    set->cityTableModel->table()->clear();
    m_server->clearReceived();
    second.root->commClientModel.typed()->isEnable->setValue(false, nullptr);
    QTRY_VERIFY(appState() != APPSTATE_LOGIN_SUCCESS);
    second.root->commClientModel.typed()->isEnable->setValue(true, nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 15000);
    waitForHashList(second);
    QTRY_VERIFY_WITH_TIMEOUT(tableRequests() > 0, 15000);

    witness.reset();
    second.handler.reset();
    rootModelPtr = nullptr;
}

QTEST_GUILESS_MAIN(tst_CachePreload)

#include "tst_cachepreload.moc"
