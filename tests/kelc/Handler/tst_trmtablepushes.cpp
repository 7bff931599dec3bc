// The terminal table's change notices end to end: the real session against
// the stand-in over loopback, the stand-in announcing changes far faster
// than a whole table travels.
#include "LoopbackSession.h"
#include "StandinServer.h"
#include "StandinTrmTableDevice.h"
#include "StaticTableModel.h"
#include "TrmTable.h"

#include <QJsonObject>
#include <QtTest>

class TestTrmTablePushes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_session.initApp(nullptr); }

    void init()
    {
        LOOPBACK_START(m_session);
        m_device = static_cast<StandinTrmTableDevice*>(m_session.server->device(7));
        QVERIFY(m_device);
    }

    void cleanup() { m_session.stop(); }

    // Notices in bursts, the tables slow or quick: the client asks again
    // only once the table asked for has come, far less often than it is
    // told, and reads the change announced last.
    void burstsAreCoalesced_data()
    {
        QTest::addColumn<int>("tableDelayMs");
        QTest::newRow("tables come at once") << 0;
        QTest::newRow("tables come late") << 400;
    }

    void burstsAreCoalesced()
    {
        QFETCH(int, tableDelayMs);
        m_session.login();
        QTRY_COMPARE_WITH_TIMEOUT(m_session.data()->appStateModel->value(), APPSTATE_LOGIN_SUCCESS, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(trmTable()->size() > 0, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_device->tablesSent(), 1, 10000);
        QCOMPARE(m_session.server->receivedCount(7, 7), 1);

        // At each request the stand-in looks at how many tables asked for
        // before are still unsent: the client waits for each before it asks
        // again, so never one.
        int requests = 1;
        int askedEarly = 0;
        QObject watch;
        connect(m_session.server.get(), &StandinServer::messageReceived, &watch, [&](int, quint8 dev, quint8 cmd) {
            if (dev != 7 || cmd != 7)
                return;
            if (m_device->tablesSent() < requests)
                ++askedEarly;
            ++requests;
        });
        m_device->script().tableDelayMs = tableDelayMs;

        const int rounds = 30;
        const int perRound = 20;
        for (int round = 0; round < rounds; ++round) {
            for (int k = 0; k < perRound; ++k)
                QCOMPARE(m_device->announceChange(), 1);
            QTest::qWait(10);
        }
        // The change announced last.
        const int id = m_device->addTerminal(QJsonObject{{"wdha", 0}, {"orgId", 2}, {"cityId", 1}}, 1);
        QVERIFY(id > 0);
        QTRY_VERIFY_WITH_TIMEOUT(trmTable()->rowById(id), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(m_device->tablesSent(), m_session.server->receivedCount(7, 7), 30000);

        const int pushes = rounds * perRound + 1;
        const int asked = m_session.server->receivedCount(7, 7) - 1;
        QVERIFY2(asked >= 1 && asked * 10 < pushes,
                 qPrintable(QStringLiteral("%1 tables asked for %2 notices").arg(asked).arg(pushes)));
        QCOMPARE(askedEarly, 0);
        QVERIFY(m_session.openConnection());
        QCOMPARE(m_session.comm()->isEnable->value(), true);
    }

private:
    TrmTable* trmTable() { return m_session.data()->staticTableModel->trmTableModel->table(); }

    LoopbackSession m_session;
    StandinTrmTableDevice* m_device = nullptr;
};

QTEST_MAIN(TestTrmTablePushes)
#include "tst_trmtablepushes.moc"
