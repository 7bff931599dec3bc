// The terminal card against the stand-in over loopback: a confirmed
// watchdog command leaves as the exact message, a cancelled one not at all,
// and commands go out again after the session was lost and restored. A log
// whose server reports a hostile total still opens.
#include "CurrentUser.h"
#include "LoopbackSession.h"
#include "MoxSettings.h"
#include "RTableView.h"
#include "StandinServer.h"
#include "StandinTrmLogDevice.h"
#include "StandinTrmStatusDevice.h"
#include "StaticTableModel.h"
#include "TrmLogViewModel.h"
#include "TrmLogWidget.h"
#include "TrmPropWidget.h"
#include "TrmTaskTableViewModel.h"
#include "TrmTaskTableWidget.h"
#include "UserOfTrmTableModel.h"
#include "UserOfTrmTableWidget.h"

#include <QAction>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTabWidget>
#include <QToolTip>
#include <QtTest>

#include <limits>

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
        TrmPropWidget card(nullptr, 7);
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
            TrmPropWidget card(nullptr, 7);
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
        TrmPropWidget card(nullptr, 7);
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

    // Runs after the re-login above, so the log opens on a restored session.
    void logWithAHostileTotalOpens_data()
    {
        QTest::addColumn<qint32>("total");
        QTest::addColumn<int>("rowsPerReply");
        QTest::newRow("total 2^31-1") << std::numeric_limits<qint32>::max() << 0;
        QTest::newRow("total 5001, 50 rows a reply") << qint32(5001) << 50;
    }

    void logWithAHostileTotalOpens()
    {
        QFETCH(qint32, total);
        QFETCH(int, rowsPerReply);
        StandinTrmLogDevice* log = StandinTrmLogDevice::of(m_session.server.data());
        QVERIFY(log);
        const QList<int> watched = StandinTrmStatusDevice::of(m_session.server.data())->terminalIds();
        QVERIFY(!watched.isEmpty());
        const int trmId = watched.first();
        const int entries = log->total(trmId);
        QVERIFY(entries > 50 && entries < 5001);
        log->script() = StandinTrmLogDevice::Script();
        log->script().totalBias = total - entries;
        log->script().maxCount = rowsPerReply;
        const int shown = qMin<qint32>(total, TrmLogViewModel::MaxShownRows);

        {
            // The length the model gives its view, first on a model no view
            // follows: a view told of every row the server claims would
            // allocate for each of them, and the test would end in a crash
            // rather than fail here.
            RTableView bare;
            auto* model = new TrmLogViewModel(&bare, m_session.root->commClientModel, trmId);
            model->resume();
            QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), shown, 20000);
            QCOMPARE(model->total(), total);
        }

        {
            TrmPropWidget card(nullptr, trmId);
            QVERIFY(card.logTab());
            card.tabWidget()->setCurrentWidget(card.logTab());
            card.resize(900, 600);
            card.show();
            QVERIFY(QTest::qWaitForWindowExposed(&card));
            TrmLogViewModel* model = card.logTab()->model();
            RTableView* view = card.logTab()->view();
            QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), shown, 20000);
            QCOMPARE(view->verticalHeader()->count(), shown);
            QTRY_VERIFY_WITH_TIMEOUT(model->loadedCount() > 0 && !model->isRequestPending(), 20000);
            QCOMPARE(model->total(), total);
            // The newest entry first: the tab sorts by time, descending.
            QCOMPARE(model->index(0, 0).data().toInt(), log->entry(trmId, entries - 1).id);

            // Down to the end of what is shown: past the entries the server
            // has, the rows stay empty and the card stays up.
            view->scrollToBottom();
            QTRY_VERIFY_WITH_TIMEOUT(model->lastRequest().first > 50 && !model->isRequestPending(), 20000);
            QVERIFY(qint64(model->lastRequest().first) + model->lastRequest().count <= shown);
            QCOMPARE(model->rowCount(), shown);
            view->scrollToTop();
            QCOMPARE(model->index(0, 0).data().toInt(), log->entry(trmId, entries - 1).id);
        }

        // The next card of a sane server shows its log as it is.
        log->script() = StandinTrmLogDevice::Script();
        TrmPropWidget card(nullptr, trmId);
        card.tabWidget()->setCurrentWidget(card.logTab());
        card.show();
        QTRY_COMPARE_WITH_TIMEOUT(card.logTab()->model()->rowCount(), entries, 20000);
    }

    // However much the panels and tabs come to need as they fill, the card
    // stays inside the screen's free area, and so does the geometry it
    // saves; a saved geometry larger than the screen is fitted when the next
    // card restores it.
    void cardStaysOnItsScreen_data()
    {
        QTest::addColumn<QRect>("saved");
        QTest::newRow("first card") << QRect();
        QTest::newRow("saved wider and higher than the screen") << QRect(-40, -30, 2000, 1500);
    }

    void cardStaysOnItsScreen()
    {
        QFETCH(QRect, saved);
        const QString key = QStringLiteral("TrmPropWidget/WidgetGeometry");
        MoxUserSettings().settings()->remove(key);
        if (saved.isValid())
            MoxUserSettings().setValue(key, saved);
        const QList<int> watched = StandinTrmStatusDevice::of(m_session.server.data())->terminalIds();
        QVERIFY(!watched.isEmpty());
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        {
            TrmPropWidget card(nullptr, watched.first());
            const auto onScreen = [&] {
                const QRect frame = card.frameGeometry();
                return QStringLiteral("%1,%2 %3x%4 on %5x%6")
                    .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
                    .arg(available.width()).arg(available.height());
            };
            QVERIFY2(available.contains(card.frameGeometry()), qPrintable(onScreen()));
            card.show();
            QVERIFY(QTest::qWaitForWindowExposed(&card));
            QVERIFY2(available.contains(card.frameGeometry()), qPrintable(onScreen()));

            card.tabWidget()->setCurrentWidget(card.taskTab());
            QTRY_VERIFY_WITH_TIMEOUT(card.taskTab()->model()->total() >= 0, 10000);
            QVERIFY2(available.contains(card.frameGeometry()), qPrintable(onScreen()));
            card.tabWidget()->setCurrentWidget(card.usersTab());
            QTRY_VERIFY_WITH_TIMEOUT(!card.usersTab()->model()->isWaiting(), 10000);
            QVERIFY2(available.contains(card.frameGeometry()), qPrintable(onScreen()));
            card.tabWidget()->setCurrentWidget(card.logTab());
            QTRY_VERIFY_WITH_TIMEOUT(card.logTab()->model()->loadedCount() > 0, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(!card.logTab()->model()->isRequestPending(), 10000);
            QVERIFY2(available.contains(card.frameGeometry()), qPrintable(onScreen()));
        }
        const QRect stored = MoxUserSettings().value(key).toRect();
        QVERIFY(available.contains(stored));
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
