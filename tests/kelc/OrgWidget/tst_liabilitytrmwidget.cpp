#include <QtTest>
#include <QPushButton>
#include <QToolTip>
#include <QGuiApplication>
#include <QScreen>

#include "CardGeometry.h"
#include "DictionaryTestUtil.h"
#include "FilterComboBox.h"
#include "FilterListModels.h"
#include "LiabilityTrmWidget.h"
#include "ListLoad.h"
#include "MoxSettings.h"
#include "MoxWindowFit.h"
#include "ReplyWaiter.h"
#include "SocketToStandin.h"
#include "StandinDictionaryDevices.h"
#include "TestApplication.h"
#include "TrmTableWidget.h"
#include "WireBytes.h"

using namespace DictionaryTest;

namespace {

// init() stores term 3 under contract 2 and contract 2 under organisation 7, so a dialog opened
// for term 3 must arrive at organisation 7 in two steps.
constexpr int TermId = 3;
constexpr int OrgId = 7;

// Builds the body of 17/8: error code, term id, then the terminal ids up to the end of the body,
// with neither a count nor an end mark. covered(3, {11, 12}) is therefore 16 bytes, the words 0,
// 3, 11 and 12. A reader can tell a damaged list only by a length that is no multiple of four.
QByteArray covered(qint32 termId, const QList<int>& ids, qint32 error = 0)
{
    QByteArray body = wire::le32(error) + wire::le32(termId);
    for (int id : ids)
        body += wire::le32(id);
    return body;
}

} // namespace

// The terminals of a service-level term: which answers tick the list, what
// "&ОК" sends and how its answer ends the wait. The stand-in only records;
// every answer is announced by the test.
class TestLiabilityTrmWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_app.reset(newTestApplication()); }

    void init()
    {
        // The global pointer has to follow the new model at once, since cleanup() left it null
        // after destroying the previous one.
        m_root.reset(new RootModel);
        rootModelPtr = m_root.data();
        QVERIFY(m_link.connect());
        StandinReplyScript silent;
        silent.silent = true;
        auto* device = dynamic_cast<StandinLiabilityDevice*>(m_link.server->device(17));
        QVERIFY(device);
        device->setTrmsScript(7, silent);
        device->setTrmsScript(9, silent);
        addContract(2, OrgId);
        addTerm(TermId, 2);
    }

    // A tip or a stored window geometry left by one test would change what the next one sees:
    // waitEndsWithoutCode() demands that no tip is visible, and geometry() depends on what the
    // settings hold. The pointer is nulled together with the model so that it does not dangle.
    void cleanup()
    {
        QToolTip::hideText();
        m_link.close();
        m_root.reset();
        rootModelPtr = nullptr;
        MoxUserSettings().settings()->clear();
    }

    // Qt Test runs private slots as tests only if they return void and take no arguments. This one
    // returns a value and the helpers after it take parameters, so they can stand among the slots
    // without being run.
    CommClientModel* comm() { return m_root->commClientModel.typed(); }

    void addContract(int id, int orgId)
    {
        ContractTableRow row;
        row.id = id;
        row.orgId = orgId;
        row.number = QStringLiteral("СО-%1").arg(id);
        tables(m_root.data())->contractTableModel->table()->append(row);
    }

    void addTerm(int id, int contractId)
    {
        LiabilityTableRow row;
        row.id = id;
        row.contractId = contractId;
        row.typeId = 1;
        row.weekDays = 5;
        row.serviceHours = 918;
        tables(m_root.data())->liabilityTableModel->table()->append(row);
    }

    // Covered 11 and 12, as the server would tell.
    void loadElevenAndTwelve(LiabilityTrmWidget& dialog)
    {
        // The check follows without an event loop in between, so the answer must have been handled
        // by the time announceReply() returns. If the check fails, QVERIFY leaves only this
        // helper; the calling test goes on, already marked as failed.
        announceReply(comm(), 17, 8, covered(TermId, {11, 12}));
        QVERIFY(dialog.isLoaded());
    }

    // Changes a copy of the check lists and hands it back whole. Both lists of ids therefore reach
    // the dialog in one setCheckLists() call, as changes against the ids the server told.
    void tick(LiabilityTrmWidget& dialog, const QList<int>& on, const QList<int>& off)
    {
        CheckIdLists lists = dialog.terminalList()->checkLists();
        for (int id : on)
            lists.check(id);
        for (int id : off)
            lists.uncheck(id);
        dialog.terminalList()->setCheckLists(lists);
    }

    void build()
    {
        LiabilityTrmWidget dialog(nullptr, TermId);
        QCOMPARE(dialog.objectName(), QStringLiteral("LiabilityTrmWidget"));
        QCOMPARE(dialog.orgId(), OrgId);
        QVERIFY(dialog.okButton()->isDefault());
        QCOMPARE(dialog.okButton()->text(), QStringLiteral("&ОК"));
        QCOMPARE(dialog.waiter()->timeout(), 5000);
        // Nobody called request() here: the constructor itself asks for the covered terminals. The
        // body is the term id alone, 3 as a little-endian word.
        QTRY_COMPARE(m_link.server->receivedCount(17, 7), 1);
        QCOMPARE(m_link.server->lastReceived(17, 7).body, wire::hex("03000000"));

        TrmTableWidget* list = dialog.terminalList();
        for (int column : {12, 13, 14, 15})
            QVERIFY(list->view()->isColumnHidden(column));
        for (int column : {0, 2, 7, 11})
            QVERIFY(!list->view()->isColumnHidden(column));
        // Only the organisation's terminals, and the filter cannot be changed.
        QCOMPARE(list->filter().orgs, QList<int>{OrgId});
        QVERIFY(!list->orgCombo()->isEnabled());
        // Check mode before any answer, nothing ticked.
        const CheckIdLists lists = list->checkLists();
        QVERIFY(!lists.off);
        QVERIFY(lists.ids.isEmpty() && !lists.hasChanges());
        QVERIFY(!dialog.isLoaded());
    }

    void geometry()
    {
        // On the large screen the card is 800 by 600 and centred: (1920 - 800) / 2 = 560 and (1080
        // - 600) / 2 = 240. On the smaller one the width is half the screen, 512, and the left
        // edge (1024 - 512) / 2 = 256, but the top is 192, a quarter of the height, and not the
        // 128 that centring a height of 512 would give.
        QCOMPARE(cardGeometry(QRect(0, 0, 1920, 1080)), QRect(560, 240, 800, 600));
        QCOMPARE(cardGeometry(QRect(0, 0, 1024, 768)), QRect(256, 192, 512, 512));
        // A stored geometry wins over the screen's.
        QRect stored;
        {
            // The inner scope destroys the first dialog before the second is built, so the second
            // can know the size only from what was stored.
            LiabilityTrmWidget dialog(nullptr, TermId);
            // The wanted rectangle is first fitted to the space the dialog needs and to the
            // available screen. Otherwise a small test screen or a larger minimum size could alter
            // it and the comparison below would fail for no good reason.
            stored = MoxWindowFit::fitRect(QRect(40, 50, 700, 500), MoxWindowFit::neededSize(&dialog),
                                           QGuiApplication::primaryScreen()->availableGeometry());
            dialog.setGeometry(stored);
        }
        LiabilityTrmWidget again(nullptr, TermId);
        // Just the size is compared; the position is left out of the check.
        QCOMPARE(again.size(), stored.size());
    }

    // A term the dialog cannot place on an organisation: an empty dialog
    // that asks nothing, and "&ОК" cannot be reached.
    void withoutOrganisation_data()
    {
        QTest::addColumn<int>("termId");
        // The three ids break the path from term to organisation at different steps: 99 has no
        // term row, 4 names contract 98, which has no row, and 5 leads to contract 6, whose
        // organisation is 0.
        QTest::newRow("unknown term") << 99;
        QTest::newRow("contract vanished") << 4;
        QTest::newRow("contract without organisation") << 5;
    }

    void withoutOrganisation()
    {
        QFETCH(int, termId);
        // These rows are added here and not in the _data slot, because Qt Test calls that slot
        // before init() creates the model for the data row.
        addTerm(4, 98);
        addContract(6, 0);
        addTerm(5, 6);
        LiabilityTrmWidget dialog(nullptr, termId);
        QCOMPARE(dialog.orgId(), 0);
        QVERIFY(!dialog.terminalList());
        QVERIFY(!dialog.okButton());
        QVERIFY(!dialog.layout());
        // There is no button to click, so request() is called directly. Rejected is 0, which is
        // also the result of a dialog that was never closed; the check proves that request() did
        // not accept.
        dialog.request();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        announceReply(comm(), 17, 8, covered(termId, {11}));
        // That nothing was sent cannot be polled for: QTRY_COMPARE with 0 would pass immediately.
        // A fixed wait gives a wrongly sent request time to arrive.
        QTest::qWait(50);
        QCOMPARE(m_link.server->receivedCount(17, 7), 0);
    }

    // An answer has one of three outcomes: taken (loaded, no tip), refused for this term (the tip
    // names the code and the ids are ignored), or passed over (the tip still says loading). An
    // empty list for the right term counts as taken, so "none covered" differs from "not yet
    // known".
    void coveredAnswers_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QList<int>>("ids");
        // What the list says of its load after the answer.
        QTest::addColumn<QString>("tip");
        const QString loading = QStringLiteral("Загрузка ...");
        QTest::newRow("none covered") << covered(TermId, {}) << true << QList<int>{} << QString();
        QTest::newRow("11 and 12") << covered(TermId, {11, 12}) << true << QList<int>{11, 12} << QString();
        QTest::newRow("another term") << covered(TermId + 1, {11, 12}) << false << QList<int>{} << loading;
        QTest::newRow("an error") << covered(TermId, {11}, 5) << false << QList<int>{} << QStringLiteral("Ошибка 5");
        QTest::newRow("another term's error") << covered(TermId + 1, {}, 5) << false << QList<int>{} << loading;
        // The body is 12 + 2 = 14 bytes. It is passed over whole: terminal 11, which could still
        // be read from it, is not taken.
        QTest::newRow("two stray bytes") << covered(TermId, {11}) + QByteArray(2, '\0') << false << QList<int>{}
                                         << loading;
        QTest::newRow("no term id") << wire::le32(0) << false << QList<int>{} << loading;
    }

    void coveredAnswers()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, loaded);
        QFETCH(QList<int>, ids);
        QFETCH(QString, tip);
        LiabilityTrmWidget dialog(nullptr, TermId);
        QCOMPARE(dialog.loadTipText(), QStringLiteral("Загрузка ..."));
        // Terminal 20 appears in none of the answers, so finding it in added afterwards shows that
        // the answer left the lists alone.
        tick(dialog, {20}, {});
        announceReply(comm(), 17, 8, body);
        QCOMPARE(dialog.isLoaded(), loaded);
        QCOMPARE(dialog.loadTipText(), tip);
        const CheckIdLists lists = dialog.terminalList()->checkLists();
        QVERIFY(!lists.off);
        QCOMPARE(lists.ids, ids);
        // An answer taken replaces ticks made before it; one passed over
        // leaves them.
        QCOMPARE(lists.added, loaded ? QList<int>{} : QList<int>{20});
    }

    // A second answer (another window asking for the same term) must not
    // undo what the user has ticked since the first.
    void laterAnswerKeepsTicks()
    {
        LiabilityTrmWidget dialog(nullptr, TermId);
        loadElevenAndTwelve(dialog);
        tick(dialog, {15}, {11});
        // Were this answer taken, ids would shrink to {12} and the ticks made on 15 and 11 would
        // be lost.
        announceReply(comm(), 17, 8, covered(TermId, {12}));
        const CheckIdLists lists = dialog.terminalList()->checkLists();
        // ids stays what the server told, while added and removed hold the user's departures from
        // it. Unticking 11 therefore leaves 11 in ids and puts it into removed.
        QCOMPARE(lists.ids, (QList<int>{11, 12}));
        QCOMPARE(lists.added, QList<int>{15});
        QCOMPARE(lists.removed, QList<int>{11});
    }

    // Asked anew, the dialog forgets its ticks and the change it awaited,
    // asks again and takes the next list of covered terminals.
    void askedAnewTakesTheNextList()
    {
        LiabilityTrmWidget dialog(nullptr, TermId);
        loadElevenAndTwelve(dialog);
        tick(dialog, {15}, {11});
        dialog.request();
        QVERIFY(!dialog.isEnabled());
        // The request from the constructor must have arrived before the dialog asks again, so that
        // a count of 2 further down can only mean the new request.
        QTRY_COMPARE(m_link.server->receivedCount(17, 7), 1);
        dialog.askAnew();
        QVERIFY(dialog.isEnabled());
        QVERIFY(!dialog.waiter()->isWaiting());
        QVERIFY(!dialog.isLoaded());
        QCOMPARE(dialog.load()->state(), ListLoad::Loading);
        QVERIFY(dialog.terminalList()->checkLists().ids.isEmpty());
        QVERIFY(!dialog.terminalList()->checkLists().hasChanges());
        QTRY_COMPARE(m_link.server->receivedCount(17, 7), 2);
        // This second answer is taken, unlike the one in laterAnswerKeepsTicks(), because
        // askAnew() has put the load back to Loading.
        announceReply(comm(), 17, 8, covered(TermId, {12}));
        QVERIFY(dialog.isLoaded());
        QCOMPARE(dialog.terminalList()->checkLists().ids, QList<int>{12});
        QCOMPARE(dialog.load()->state(), ListLoad::Loaded);
    }

    // "&ОК" with nothing to send accepts at once.
    void nothingToSend_data()
    {
        QTest::addColumn<QList<int>>("toggled");
        QTest::newRow("untouched") << QList<int>{};
        QTest::newRow("15 ticked and unticked") << QList<int>{15};
        QTest::newRow("12 unticked and ticked") << QList<int>{12};
    }

    void nothingToSend()
    {
        QFETCH(QList<int>, toggled);
        LiabilityTrmWidget dialog(nullptr, TermId);
        loadElevenAndTwelve(dialog);
        for (int id : toggled) {
            // Terminal 12 is covered and 15 is not, so the first toggle unticks 12 but ticks 15,
            // and the second undoes it. The hasChanges() check in between makes sure that the
            // first toggle really registered.
            const bool wasOn = dialog.terminalList()->checkLists().ids.contains(id);
            tick(dialog, wasOn ? QList<int>{} : QList<int>{id}, wasOn ? QList<int>{id} : QList<int>{});
            QVERIFY(dialog.terminalList()->checkLists().hasChanges());
            tick(dialog, wasOn ? QList<int>{id} : QList<int>{}, wasOn ? QList<int>{} : QList<int>{id});
        }
        dialog.request();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.waiter()->isWaiting());
        // Once the constructor's 17/7 has arrived, the link is known to work, and the short wait
        // after it gives a wrongly sent 17/9 time to show up.
        QTRY_COMPARE(m_link.server->receivedCount(17, 7), 1);
        QTest::qWait(20);
        QCOMPARE(m_link.server->receivedCount(17, 9), 0);
    }

    // Untick 12, tick 15: the removed list, then the added one, each ended
    // by 0. A refusal keeps the dialog and its ticks; the next "&ОК" sends
    // the same and 0 accepts.
    void changeAndItsAnswer()
    {
        LiabilityTrmWidget dialog(nullptr, TermId);
        // The dialog must be on screen, because the test later checks that it is still visible and
        // that the refusal appears as a tip.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        loadElevenAndTwelve(dialog);
        tick(dialog, {15}, {12});
        dialog.request();
        QVERIFY(!dialog.isEnabled());
        QTRY_COMPARE(m_link.server->receivedCount(17, 9), 1);
        QCOMPARE(m_link.server->lastReceived(17, 9).body,
                 wire::hex("03000000 0c000000 00000000 0f000000 00000000"));

        announceReply(comm(), 17, 10, code(3));
        QVERIFY(dialog.isEnabled());
        verifyReplyTip(QStringLiteral("Ошибка 3"));
        // verifyReplyTip() is a function of its own, so a failed check inside it returns only from
        // there. Asking for the test's state stops this test too.
        if (QTest::currentTestFailed())
            return;
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.terminalList()->checkLists().added, QList<int>{15});
        QCOMPARE(dialog.terminalList()->checkLists().removed, QList<int>{12});

        dialog.request();
        QVERIFY(!dialog.isEnabled());
        QTRY_COMPARE(m_link.server->receivedCount(17, 9), 2);
        announceReply(comm(), 17, 10, code(0));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Accepting also ends the wait, so the dialog is enabled again and not left blocked for a
        // later use.
        QVERIFY(dialog.isEnabled());
    }

    // An answer too short for a code ends the wait without a tip; silence
    // ends it with "Error code: 2". Either way the dialog stays open.
    void waitEndsWithoutCode()
    {
        LiabilityTrmWidget dialog(nullptr, TermId);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        loadElevenAndTwelve(dialog);
        tick(dialog, {15}, {});
        dialog.request();
        QVERIFY(!dialog.isEnabled());
        // Two bytes cannot hold the four-byte code, so there is nothing to show, yet the answer
        // still ends the wait.
        announceReply(comm(), 17, 10, QByteArray(2, '\0'));
        QVERIFY(dialog.isEnabled());
        QVERIFY(!dialog.waiter()->isWaiting());
        QVERIFY(!QToolTip::isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));

        // The shorter timeout is set between two waits and applies to the next request(), so that
        // silence ends it in 50 ms and not after the default 5000.
        dialog.waiter()->setTimeout(50);
        dialog.request();
        QVERIFY(!dialog.isEnabled());
        QTRY_VERIFY(dialog.isEnabled());
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Error code: 2"));
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.terminalList()->checkLists().added, QList<int>{15});
        // A late answer to the timed-out change is no longer read.
        announceReply(comm(), 17, 10, code(0));
        // Code 0 would accept the dialog if the waiter still listened, so the unchanged result
        // shows that the timeout closed that wait for good.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

private:
    // Members are destroyed in reverse order, so the link goes first, then the root model, and the
    // application object outlives both.
    QScopedPointer<MoxApplication> m_app;
    QScopedPointer<RootModel> m_root;
    SocketToStandin m_link;
};

QTEST_MAIN(TestLiabilityTrmWidget)
#include "tst_liabilitytrmwidget.moc"
