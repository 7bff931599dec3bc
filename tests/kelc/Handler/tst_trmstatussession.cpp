// The live terminal status end to end: the real session controller against
// the stand-in server over loopback.
#include "CredentialStore.h"
#include "KelcClientHandler.h"
#include "MoxApplication.h"
#include "MoxSettings.h"
#include "RootModel.h"
#include "StandinConnection.h"
#include "StandinServer.h"
#include "StandinTrmStatusDevice.h"
#include "TrmListModel.h"
#include "VirtualDevHandler.h"

#include <QtTest>

namespace {

using DevCmd = QPair<int, int>;

// Counts trmIdTrmStateChanged announcements per terminal id.
class IdCounter : public MoxHandler
{
public:
    QHash<int, int> counts;
    int lists = 0;
    void changeModelEvent(MoxChangeModelEvent* e) override
    {
        if (auto* id = dynamic_cast<MoxIntModel*>(e->model.get()))
            ++counts[id->value()];
        else
            ++lists;
    }
};

} // namespace

class TestTrmStatusSession : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_app.reset(new MoxApplication(QStringLiteral("Brevantor"), QStringLiteral("1.4.2"),
                                       QStringLiteral("Ulmar"), "UTF8", 6717));
        CredentialStore::setInstance(&m_store);
    }

    void init()
    {
        m_server.reset(new StandinServer);
        QString error;
        QVERIFY2(m_server->data().loadFile(StandinData::demoPath(), &error), qPrintable(error));
        QVERIFY(m_server->listen());
        m_status = StandinTrmStatusDevice::of(m_server.get());
        m_root.reset(new RootModel);
        rootModelPtr = m_root.data();
        comm()->hostAddressPort->setValue(MoxHostAddressPort(QStringLiteral("127.0.0.1"), m_server->serverPort()),
                                          nullptr);
        m_handler.reset(new KelcClientHandler(nullptr, m_root->commClientModel, m_root->dataModel));
    }

    void cleanup()
    {
        m_handler.reset();
        rootModelPtr = nullptr;
        m_root.reset();
        m_server.reset();
        MoxUserSettings s;
        s.settings()->clear();
    }

    void requestFollowsSubscription();
    void answerCreatesOneModelPerWatchedTerminal();
    void pushesAfterReLogin();

private:
    CommClientModel* comm() { return m_root->commClientModel.typed(); }
    DataModel* data() { return m_root->dataModel.typed(); }
    TrmListModel* list() { return data()->trmListModelPtr.typed(); }

    void login()
    {
        comm()->login->setValue(QStringLiteral("demo"), nullptr);
        comm()->password->setValue(QStringLiteral("demo"), nullptr);
        comm()->isEnable->setValue(true, nullptr);
    }

    QList<DevCmd> receivedCommands() const
    {
        QList<DevCmd> result;
        for (const StandinServer::Received& r : m_server->received())
            result.append(DevCmd(r.devId, r.msgId));
        return result;
    }

    QScopedPointer<MoxApplication> m_app;
    MemoryCredentialStore m_store;
    QScopedPointer<StandinServer> m_server;
    StandinTrmStatusDevice* m_status = nullptr;
    QScopedPointer<RootModel> m_root;
    QScopedPointer<KelcClientHandler> m_handler;
};

void TestTrmStatusSession::requestFollowsSubscription()
{
    // The client's own status handler sits before the table-data handler.
    QList<int> devices;
    for (VirtualDevHandler* h : m_handler->handlers())
        devices.append(h->devId());
    QVERIFY(devices.indexOf(3) >= 0);
    QVERIFY(devices.indexOf(3) < devices.indexOf(4));

    login();
    QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
    QTRY_VERIFY(receivedCommands().contains(DevCmd(3, 3)));
    const QList<DevCmd> commands = receivedCommands();
    QVERIFY(commands.indexOf(DevCmd(4, 1)) >= 0);
    QVERIFY(commands.indexOf(DevCmd(4, 1)) < commands.indexOf(DevCmd(3, 3)));
    QCOMPARE(m_server->receivedCount(3, 3), 1);
    // Header only: FE 08 00 00 00 00 03 03.
    for (const StandinServer::Received& r : m_server->received()) {
        if (r.devId == 3)
            QVERIFY(r.body.isEmpty());
    }
}

void TestTrmStatusSession::answerCreatesOneModelPerWatchedTerminal()
{
    IdCounter counter;
    counter.attach(data()->trmIdTrmStateChanged);
    counter.attach(data()->trmListModelPtr);
    login();
    const QList<int> watched = m_status->terminalIds();
    QVERIFY(watched.size() > 200);
    QTRY_COMPARE_WITH_TIMEOUT(list()->terminals().size(), watched.size(), 10000);
    QCOMPARE(list()->terminals().keys(), watched);
    QCOMPARE(counter.lists, 1);
    QCOMPARE(counter.counts.size(), watched.size());

    // The models hold what the server holds.
    for (int id : {watched.first(), watched.at(watched.size() / 2), watched.last()}) {
        const StandinTrmStatusDevice::Live* live = m_status->live(id);
        TrmModel* trm = list()->findTrm(id);
        QCOMPARE(trm->trmState->value().value(), live->state);
        QCOMPARE(trm->temperature->value(), int(live->temperature));
        QCOMPARE(trm->lastConnect->value().toSecsSinceEpoch(), qint64(live->lastConnect));
        const TrmChangeTimes& times = data()->changedTrmStateContainerModel->container().trmTimes(id);
        QCOMPARE(times.at(1), live->times[0]);
        QCOMPARE(times.at(2), live->times[5]);
        QCOMPARE(times.at(15), live->times[13]);
    }
}

void TestTrmStatusSession::pushesAfterReLogin()
{
    login();
    QTRY_COMPARE_WITH_TIMEOUT(list()->terminals().size(), m_status->terminalIds().size(), 10000);

    // The server drops the connection; the next login asks again.
    m_server->connections().first()->close(QStringLiteral("test"));
    QTRY_VERIFY_WITH_TIMEOUT(!comm()->isEnable->value(), 10000);
    login();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->receivedCount(3, 3), 2, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);

    // A state set on the server reaches the live model of that terminal.
    const int id = m_status->terminalIds().at(3);
    const quint64 state = (m_status->state(id) & ~(3ull << 10)) | (3ull << 10);
    IdCounter counter;
    counter.attach(data()->trmIdTrmStateChanged);
    QVERIFY(m_status->setState(id, state));
    QTRY_COMPARE(list()->findTrm(id)->trmState->value().value(), state);
    QCOMPARE(counter.counts.value(id), 1);
    QCOMPARE(list()->findTrm(id)->trmState->value().cardReader(), 3);

    // A record cut short leaves the message to the receive buffer's
    // observers, and the whole first record applied.
    const int first = m_status->terminalIds().at(4);
    const int second = m_status->terminalIds().at(5);
    QVERIFY(m_status->setState(first, m_status->state(first) ^ (1ull << 62)));
    QTRY_COMPARE(counter.counts.value(first), 1);
    counter.lists = 0;
    QCOMPARE(m_status->pushCutShort(first, second), 1);
    QTRY_COMPARE(counter.counts.value(first), 2);
    QCOMPARE(counter.counts.value(second), 0);
    QCOMPARE(counter.lists, 0);
}

QTEST_MAIN(TestTrmStatusSession)
#include "tst_trmstatussession.moc"
