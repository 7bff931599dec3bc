// The live terminal status end to end: the real session controller against
// the stand-in server over loopback.
#include "LoopbackSession.h"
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
    // The session UI stays as it is.
    void initTestCase() { m_session.initApp(nullptr); }

    void init()
    {
        LOOPBACK_START(m_session);
        m_status = StandinTrmStatusDevice::of(m_session.server.get());
    }

    void cleanup() { m_session.stop(); }

    void requestFollowsSubscription();
    void answerCreatesOneModelPerWatchedTerminal();
    void pushesAfterReLogin();

private:
    DataModel* data() { return m_session.data(); }
    TrmListModel* list() { return data()->trmListModelPtr.typed(); }

    QList<DevCmd> receivedCommands() const
    {
        QList<DevCmd> result;
        for (const StandinServer::Received& r : m_session.server->received())
            result.append(DevCmd(r.devId, r.msgId));
        return result;
    }

    LoopbackSession m_session;
    StandinTrmStatusDevice* m_status = nullptr;
};

void TestTrmStatusSession::requestFollowsSubscription()
{
    // The client's own status handler sits before the table-data handler.
    QList<int> devices;
    for (VirtualDevHandler* h : m_session.handler->handlers())
        devices.append(h->devId());
    QVERIFY(devices.indexOf(3) >= 0);
    QVERIFY(devices.indexOf(3) < devices.indexOf(4));

    m_session.login();
    QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(receivedCommands().contains(DevCmd(3, 3)), 15000);
    const QList<DevCmd> commands = receivedCommands();
    QVERIFY(commands.indexOf(DevCmd(4, 1)) >= 0);
    QVERIFY(commands.indexOf(DevCmd(4, 1)) < commands.indexOf(DevCmd(3, 3)));
    QCOMPARE(m_session.server->receivedCount(3, 3), 1);
    // Header only: FE 08 00 00 00 00 03 03.
    for (const StandinServer::Received& r : m_session.server->received()) {
        if (r.devId == 3)
            QVERIFY(r.body.isEmpty());
    }
}

void TestTrmStatusSession::answerCreatesOneModelPerWatchedTerminal()
{
    IdCounter counter;
    counter.attach(data()->trmIdTrmStateChanged);
    counter.attach(data()->trmListModelPtr);
    m_session.login();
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
    m_session.login();
    QTRY_COMPARE_WITH_TIMEOUT(list()->terminals().size(), m_status->terminalIds().size(), 10000);

    // The server drops the connection; the next login asks again.
    m_session.server->connections().first()->close(QStringLiteral("test"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_session.comm()->isEnable->value(), 10000);
    IdCounter answer;
    answer.attach(data()->trmListModelPtr);
    m_session.login();
    QTRY_COMPARE_WITH_TIMEOUT(m_session.server->receivedCount(3, 3), 2, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
    // The answer to the new request may still be on its way after the
    // login; it names every terminal, so count only after it.
    QTRY_VERIFY_WITH_TIMEOUT(answer.lists > 0, 10000);

    // A state set on the server reaches the live model of that terminal.
    const int id = m_status->terminalIds().at(3);
    const quint64 state = (m_status->state(id) & ~(3ull << 10)) | (3ull << 10);
    IdCounter counter;
    counter.attach(data()->trmIdTrmStateChanged);
    QVERIFY(m_status->setState(id, state));
    QTRY_COMPARE_WITH_TIMEOUT(list()->findTrm(id)->trmState->value().value(), state, 15000);
    QCOMPARE(counter.counts.value(id), 1);
    QCOMPARE(list()->findTrm(id)->trmState->value().cardReader(), 3);

    // A record cut short leaves the message to the receive buffer's
    // observers, and the whole first record applied.
    const int first = m_status->terminalIds().at(4);
    const int second = m_status->terminalIds().at(5);
    QVERIFY(m_status->setState(first, m_status->state(first) ^ (1ull << 62)));
    QTRY_COMPARE_WITH_TIMEOUT(counter.counts.value(first), 1, 15000);
    counter.lists = 0;
    QCOMPARE(m_status->pushCutShort(first, second), 1);
    QTRY_COMPARE_WITH_TIMEOUT(counter.counts.value(first), 2, 15000);
    QCOMPARE(counter.counts.value(second), 0);
    QCOMPARE(counter.lists, 0);
}

QTEST_MAIN(TestTrmStatusSession)
#include "tst_trmstatussession.moc"
