// The bind dialog and the users tab against the stand-in over loopback: the
// real session, the real device 20, and a test user picker that changes the
// checks the way a user would.

#include <QtTest>
#include <QPushButton>
#include <QToolTip>

#include "../OrgWidget/DictionaryTestUtil.h"
#include "CheckPickerRecorder.h"
#include "ListLoad.h"
#include "LoopbackSession.h"
#include "StandinConnection.h"
#include "StandinServer.h"
#include "StandinTrmUserDevice.h"
#include "StaticTableModel.h"
#include "TableView.h"
#include "TrmUserTableCvdh.h"
#include "TrmUserWidget.h"
#include "UserOfTrmTableModel.h"
#include "UserOfTrmTableWidget.h"
#include "WindowOpeners.h"
#include "WireBytes.h"

using wire::le32;

namespace {

// Reads the id from the display text of column 0, in row order. Text that is not a number gives 0,
// and an empty model gives an empty list.
QList<int> idsOf(const QAbstractItemModel* model)
{
    QList<int> ids;
    for (int row = 0; row < model->rowCount(); ++row)
        ids.append(model->index(row, 0).data().toInt());
    return ids;
}

} // namespace

// Every test shares the session that initTestCase() logs in. A test acts through the dialog or the
// tab, then compares three sides: what the widget shows, what the server counted or last received,
// and what the device holds in boundIds(). Request counts run on through the whole session, so a
// test takes a count first and checks the difference. Bindings are read at run time too, never
// written down as constants, because the tests themselves change them.
class TestTrmUserSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_session.initApp();
        LOOPBACK_START(m_session);
        login();
    }

    void init()
    {
        // Tests compare m_picker.built with absolute numbers, 1 after a load and 0 after a failed
        // one, so each has to start from a freshly installed recorder.
        m_picker.install();
        // A test that shortens this time-out leaves at its first failed check, before its own line
        // that puts the value back. Setting it here keeps the short value out of the next test.
        m_session.comm()->rxTimeout->setValue(LoopbackSession::ReplyTimeout, nullptr);
    }

    void cleanup()
    {
        // Runs after a failed test as well, so a silent or refusing script does not reach the next
        // one.
        device()->clearScripts();
        WindowOpeners::clear();
        // The tooltip is global to the application. One left over from an earlier data row could
        // satisfy a later wait for QToolTip::text().
        QToolTip::hideText();
    }

    void cleanupTestCase() { m_session.stop(); }

    void untouchedOkSendsNothing()
    {
        const int trmId = terminal(0);
        TrmUserWidget dialog(nullptr, trmId);
        dialog.show();
        // The bound users come in a reply, and the event loop that handles it runs in the QTRY on
        // the next line, so the button is still off here.
        QVERIFY(!dialog.okButton()->isEnabled());
        QTRY_VERIFY(dialog.okButton()->isEnabled());
        QCOMPARE(m_picker.built, 1);
        QCOMPARE(m_picker.mode, 1);
        QCOMPARE(m_picker.initiallyChecked, boundIds(trmId));
        // One page in the place, beside its load tip, hidden once loaded.
        int pages = 0;
        // The load tip may be a label too, so the labels are told apart by the recorder's text
        // "users" instead of being counted.
        for (const QLabel* label : dialog.pickerPlace()->findChildren<QLabel*>())
            pages += label->text() == QStringLiteral("users");
        QCOMPARE(pages, 1);
        QCOMPARE(dialog.loadTipText(), QString());
        const int sent = m_session.server->receivedCount(20, 7);
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        // Checked without waiting: with no difference to send, the click accepts the dialog at
        // once and no reply is awaited.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(m_session.server->receivedCount(20, 7), sent);
    }

    void oneUncheckAndOneCheckSendTheDifference()
    {
        const int trmId = terminal(1);
        // The test unchecks bound.first(), so the terminal needs at least one user.
        const QList<int> bound = boundIds(trmId);
        QVERIFY(!bound.isEmpty());
        const int added = unboundPerson(trmId);
        m_picker.uncheck = {bound.first()};
        m_picker.check = {added};
        TrmUserWidget dialog(nullptr, trmId);
        dialog.show();
        QTRY_VERIFY(dialog.okButton()->isEnabled());
        const int sent = m_session.server->receivedCount(20, 7);
        dialog.request();
        // The dialog is disabled while the reply is awaited, so the checks cannot change under a
        // request already sent.
        QVERIFY(!dialog.isEnabled());
        QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(m_session.server->receivedCount(20, 7), sent + 1);
        // The body is the terminal, the unchecked ids, a zero, the checked ids and a zero. For
        // terminal 5, user 12 unchecked and 15 checked, it reads 5, 12, 0, 15, 0.
        QCOMPARE(m_session.server->lastReceived(20, 7).body.toHex(' '),
                 (le32(trmId) + le32(bound.first()) + le32(0) + le32(added) + le32(0)).toHex(' '));
        // Order counts in this comparison: the removed user was the first, and the new one goes to
        // the end. Bound 12, 13 with 15 added becomes 13, 15.
        QList<int> expected = bound.mid(1);
        expected.append(added);
        QCOMPARE(boundIds(trmId), expected);
    }

    // A refusal or silence leaves the dialog open and usable; the second
    // "&ОК" sends the whole difference again.
    void failuresKeepTheDialogOpen_data()
    {
        addReplyFailureRows(7);
    }

    void failuresKeepTheDialogOpen()
    {
        QFETCH(bool, silent);
        QFETCH(QString, tip);
        m_session.comm()->rxTimeout->setValue(300, nullptr);
        // The first 7 is the message number, the same one receivedCount(20, 7) counts. The last 7
        // is the error code, which has to match the one given to addReplyFailureRows().
        device()->setScript(7, failingReply<StandinReplyScript>(silent, 7));
        const int trmId = terminal(2);
        const QList<int> before = boundIds(trmId);
        const int added = unboundPerson(trmId);
        m_picker.check = {added};
        TrmUserWidget dialog(nullptr, trmId);
        dialog.show();
        // Qt hides a tooltip when a window is activated, so activation has to be over before the
        // request shows its tip.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QTRY_VERIFY(dialog.okButton()->isEnabled());
        const int sent = m_session.server->receivedCount(20, 7);
        dialog.request();
        QTRY_COMPARE(QToolTip::text(), tip);
        QTRY_VERIFY(dialog.isEnabled());
        QVERIFY(dialog.isVisible());
        // Rejected is also the result of a QDialog nobody has closed, so it proves an open dialog
        // only together with isVisible().
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // Unlike the load of the bound users, a change is sent once and not repeated after
        // silence.
        QCOMPARE(m_session.server->receivedCount(20, 7), sent + 1);
        // A silent server may have made the change; a refusing one has not.
        if (!silent)
            QCOMPARE(boundIds(trmId), before);

        device()->clearScripts();
        m_session.comm()->rxTimeout->setValue(LoopbackSession::ReplyTimeout, nullptr);
        dialog.request();
        QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
        // Nothing was unchecked, so the first list is empty and its closing zero follows the
        // terminal directly.
        QCOMPARE(m_session.server->lastReceived(20, 7).body.toHex(' '),
                 (le32(trmId) + le32(0) + le32(added) + le32(0)).toHex(' '));
    }

    // Until the bound users are known nothing can be confirmed: the
    // picker's place says the load ("Загрузка ..."), then a refusal or, after
    // three questions, "Не отвечает"; "&ОК" stays off.
    void noConfirmationWithoutTheBoundUsers_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<int>("asked");
        // A refusal is an answer and ends the load after one question; only silence is asked
        // again, up to three in all.
        QTest::newRow("refused") << false << QStringLiteral("Ошибка 4") << 1;
        QTest::newRow("no reply") << true << QStringLiteral("Не отвечает") << 3;
    }

    void noConfirmationWithoutTheBoundUsers()
    {
        QFETCH(bool, silent);
        QFETCH(QString, tip);
        QFETCH(int, asked);
        device()->setScript(5, failingReply<StandinReplyScript>(silent, 4, 200));
        const int before = m_session.server->receivedCount(20, 5);
        TrmUserWidget dialog(nullptr, terminal(0));
        // The load has a time-out of its own, apart from the session's rxTimeout. Three questions
        // of 300 ms stay well within the default wait of the QTRY macros.
        dialog.membersLoad()->setReplyTimeout(300);
        // The load starts in the constructor, so the tip is there before show().
        QCOMPARE(dialog.loadTipText(), QStringLiteral("Загрузка ..."));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QVERIFY(!dialog.okButton()->isEnabled());
        // "&ОК" before anything has arrived.
        dialog.request();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QTRY_COMPARE(dialog.loadTipText(), tip);
        QVERIFY(!dialog.isLoading());
        QVERIFY(!dialog.okButton()->isEnabled());
        QTRY_COMPARE(m_session.server->receivedCount(20, 5), before + asked);
        dialog.request();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(dialog.isVisible());
        // The picker is built from the bound users. Without them there is no picker and there are
        // no checks that request() could compare.
        QCOMPARE(m_picker.built, 0);
        QVERIFY(dialog.checks().isNull());
    }

    // Opened again once the server answers, the dialog has its users.
    void reopenedAfterAFailureLoads()
    {
        device()->setScript(5, failingReply<StandinReplyScript>(false, 4));
        const int trmId = terminal(0);
        {
            // This dialog is never shown and is gone before the second one is made, so nothing it
            // loaded can help the other.
            TrmUserWidget dialog(nullptr, trmId);
            QTRY_COMPARE(dialog.loadTipText(), QStringLiteral("Ошибка 4"));
        }
        device()->clearScripts();
        TrmUserWidget dialog(nullptr, trmId);
        dialog.show();
        QTRY_VERIFY(dialog.okButton()->isEnabled());
        QCOMPARE(dialog.loadTipText(), QString());
        QCOMPARE(m_picker.initiallyChecked, boundIds(trmId));
    }

    // A user bound through the picker shows in the users tab.
    void boundUserShowsInTheUsersTab()
    {
        const int trmId = terminal(3);
        const int added = unboundPerson(trmId);
        m_picker.check = {added};
        UserOfTrmTableWidget tab(nullptr, Qt::WindowFlags(), QString(), trmId);
        tab.show();
        // The tab's own list has to be in before the next check, since an empty list would lack
        // the new user anyway.
        QTRY_COMPARE(idsOf(tab.model()).size(), boundIds(trmId).size());
        QVERIFY(!idsOf(tab.model()).contains(added));
        {
            // Set up before runMenuAction(), because the dialog is driven while that call has it
            // open as a modal one.
            DictionaryTest::ModalWatcher<TrmUserWidget> watcher([](TrmUserWidget* dialog) {
                QVERIFY(QTest::qWaitFor([dialog] { return dialog->okButton()->isEnabled(); }, kelctest::testTimeout(5000)));
                QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
                QVERIFY(QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, kelctest::testTimeout(5000)));
            });
            tab.runMenuAction(UserOfTrmTableWidget::BindAction, 0);
        }
        QTRY_VERIFY(idsOf(tab.model()).contains(added));
        QVERIFY(boundIds(trmId).contains(added));
    }

    // Another terminal's users reach every window that waits for some; the
    // tab's own list stays awaited, is asked for again and, never coming,
    // is said unanswered. Once the server answers, the tab shown again
    // brings it.
    void anotherTerminalsReplyLeavesTheTabWaiting()
    {
        const int trmId = terminal(2);
        StandinReplyScript silent;
        silent.silent = true;
        device()->setScript(TrmUserTableCvdh::ReqUsersOfTrm, silent);
        const int asked = m_session.server->receivedCount(20, TrmUserTableCvdh::ReqUsersOfTrm);
        UserOfTrmTableWidget tab(nullptr, Qt::WindowFlags(), QString(), trmId);
        tab.model()->load()->setReplyTimeout(300 * KELC_TEST_TIMEOUT_FACTOR);
        tab.show();
        // From the first request again, now with the short time-out.
        tab.model()->reload();
        // A reply without users for another terminal. Taken for the tab's own, it would end the
        // wait with an empty list.
        wire::announceReply(m_session.comm(), 20, TrmUserTableCvdh::ResUsersOfTrm, le32(0) + le32(terminal(1)));
        QVERIFY(tab.model()->isWaiting());
        QTRY_COMPARE_WITH_TIMEOUT(tab.loadTipText(), QStringLiteral("Не отвечает"), 10000);
        // One question came from opening the tab and three from reload(): with 4 counted before,
        // the total is 8.
        QTRY_COMPARE(m_session.server->receivedCount(20, TrmUserTableCvdh::ReqUsersOfTrm), asked + 1 + 3);
        QCOMPARE(tab.model()->rowCount(), 0);

        device()->clearScripts();
        tab.hide();
        tab.show();
        QTRY_COMPARE(idsOf(tab.model()).size(), boundIds(trmId).size());
        // Without this the size comparison above could pass as 0 against 0, with nothing loaded.
        QVERIFY(!boundIds(trmId).isEmpty());
        QCOMPARE(tab.loadTipText(), QString());
    }

    // After a lost connection and a new login the dialog works as before.
    void worksAfterAReLogin()
    {
        StandinConnection* connection = m_session.openConnection();
        QVERIFY(connection);
        connection->close(QStringLiteral("test drop"));
        // The old state has to be gone first, or the wait in login() would be met at once by the
        // login before the drop.
        QTRY_VERIFY_WITH_TIMEOUT(m_session.data()->appStateModel->value() != APPSTATE_LOGIN_SUCCESS, 10000);
        m_session.comm()->isEnable->setValue(false, nullptr);
        login();

        // Looked up only after login(), which waits until the tables have rows again.
        const int trmId = terminal(4);
        const int added = unboundPerson(trmId);
        m_picker.check = {added};
        TrmUserWidget dialog(nullptr, trmId);
        dialog.show();
        QTRY_VERIFY(dialog.okButton()->isEnabled());
        dialog.request();
        QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(boundIds(trmId).contains(added));
    }

private:
    StandinTrmUserDevice* device() { return StandinTrmUserDevice::of(m_session.server.data()); }
    StaticTableModel* tables() { return m_session.data()->staticTableModel.typed(); }

    void login()
    {
        m_session.login();
        QTRY_COMPARE_WITH_TIMEOUT(m_session.data()->appStateModel->value(), APPSTATE_LOGIN_SUCCESS, 10000);
        // A successful login does not mean the tables have arrived. More than five terminals cover
        // the indexes 0 to 4 that the tests pass to terminal(), which does not check its range.
        QTRY_VERIFY_WITH_TIMEOUT(tables()->trmTableModel->table()->size() > 5
                                     && tables()->userTableModel->table()->size() > 0,
                                 20000);
    }

    int terminal(int index) { return tables()->trmTableModel->table()->row(index)->id; }

    QList<int> boundIds(int trmId)
    {
        QList<int> ids;
        for (const StandinTrmUserDevice::Binding& b : device()->bindings(trmId))
            ids.append(b.userId);
        return ids;
    }

    // A person of the user table not bound to the terminal.
    int unboundPerson(int trmId)
    {
        const QList<int> bound = boundIds(trmId);
        for (const UserTableRow* user : tables()->userTableModel->table()->rows()) {
            // Rows with an id below 10 are passed over. With 10 and 11 bound and rows 3, 10, 11,
            // 12, the result is 12.
            if (user->id >= 10 && !bound.contains(user->id))
                return user->id;
        }
        // No free person was found. Zero cannot stand for a user here, as it closes the id lists
        // in the request.
        return 0;
    }

    LoopbackSession m_session;
    CheckPickerRecorder m_picker;
};

QTEST_MAIN(TestTrmUserSession)
#include "tst_trmusersession.moc"
