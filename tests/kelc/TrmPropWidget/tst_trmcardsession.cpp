// The terminal card against the stand-in over loopback: a confirmed
// watchdog command leaves as the exact message, a cancelled one not at all,
// and commands go out again after the session was lost and restored.
#include "CurrentUser.h"
#include "LoopbackSession.h"
#include "StandinServer.h"
#include "StaticTableModel.h"
#include "TrmPropWidget.h"

#include <QAction>
#include <QToolTip>
#include <QtTest>

class TestTrmCardSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_session.initApp();
        LOOPBACK_START(m_session);
        login();
    }

    void cleanup() { QToolTip::hideText(); }

    void cleanupTestCase() { m_session.stop(); }

    void rebootCommandBytes()
    {
        QVERIFY((trmRights() & (1 << 3)) != 0);
        TrmPropWidget card({}, nullptr, 7);
        QAction* reboot = rebootAction(card);
        QVERIFY(reboot);

        const int before = m_session.server->receivedCount(5, 1);
        card.setQuestionAsker([](const QString&) { return false; });
        reboot->trigger();
        // Cancel sends nothing: a later confirmed command is the next one.
        card.setQuestionAsker([](const QString&) { return true; });
        reboot->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(m_session.server->receivedCount(5, 1), before + 1, 5000);
        const StandinServer::Received got = m_session.server->lastReceived(5, 1);
        // FE 14 00 00 00 00 05 01 is the header; then the block.
        QCOMPARE(got.devId, CommMsgHeader::DevId(5));
        QCOMPARE(got.msgId, CommMsgHeader::MsgId(1));
        QCOMPARE(got.body, QByteArray::fromHex("08000000" "07000000" "324E0000"));
        QVERIFY(QToolTip::text().isEmpty());
    }

    void commandsAfterRelogin()
    {
        m_session.comm()->isEnable->setValue(false, nullptr);
        QTRY_VERIFY(!m_session.openConnection());
        {
            // While the connection is down the command cannot leave, and says so.
            TrmPropWidget card({}, nullptr, 7);
            card.show();
            QVERIFY(QTest::qWaitForWindowExposed(&card));
            card.setQuestionAsker([](const QString&) { return true; });
            const int before = m_session.server->receivedCount(5, 1);
            rebootAction(card)->trigger();
            QTRY_COMPARE(QToolTip::text(), QStringLiteral("Error code: 2"));
            QCOMPARE(m_session.server->receivedCount(5, 1), before);
        }
        QToolTip::hideText();
        login();
        TrmPropWidget card({}, nullptr, 7);
        card.setQuestionAsker([](const QString&) { return true; });
        const int before = m_session.server->receivedCount(5, 1);
        QAction* online = nullptr;
        for (QAction* action : card.commandActions()) {
            if (card.commandCode(action) == 20004)
                online = action;
        }
        QVERIFY(online);
        online->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(m_session.server->receivedCount(5, 1), before + 1, 5000);
        QCOMPARE(m_session.server->lastReceived(5, 1).body, QByteArray::fromHex("08000000" "07000000" "244E0000"));
    }

private:
    void login()
    {
        m_session.login();
        QTRY_COMPARE_WITH_TIMEOUT(m_session.data()->appStateModel->value(), APPSTATE_LOGIN_SUCCESS, 10000);
    }

    static QAction* rebootAction(const TrmPropWidget& card)
    {
        for (QAction* action : card.commandActions()) {
            if (card.commandCode(action) == 20018)
                return action;
        }
        return nullptr;
    }

    LoopbackSession m_session;
};

QTEST_MAIN(TestTrmCardSession)
#include "tst_trmcardsession.moc"
