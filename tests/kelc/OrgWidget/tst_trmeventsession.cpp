#include <QtTest>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolTip>

#include "DictionaryPage.h"
#include "DictionaryTestUtil.h"
#include "LoopbackSession.h"
#include "ReplyWaiter.h"
#include "StandinConnection.h"
#include "StandinDictionaryDevices.h"
#include "StandinIssueDevices.h"
#include "StandinServer.h"
#include "StandinTrmUserDevice.h"
#include "TableView.h"
#include "TetmaskCheckWidget.h"
#include "TetmaskComboBoxWidget.h"
#include "TrmEventEditWidget.h"
#include "TrmEventViewModel.h"
#include "TrmEventWidget.h"

using namespace DictionaryTest;

namespace {

// Number of events right after login. The tests also expect the next added event to get the id
// DemoEvents + 1, that is 33.
constexpr int DemoEvents = 32;

// Searches column 0, which holds the id, and returns the first matching row, or -1 if there is
// none or the model is empty. Tests look rows up again after a push instead of keeping an old row
// number.
int rowOfId(QAbstractItemModel* model, int id)
{
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data().toInt() == id)
            return row;
    }
    return -1;
}

} // namespace

// The terminal events and the SMS rules against the stand-in over loopback:
// the real client handler, the "TrmEvent" push (which comes although the
// client never subscribes to it) and the server's rules.
class TestTrmEventSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_session.initApp(); }

    // Runs before each test function and each data row, so every row of serverAnswers() gets a
    // newly started session too.
    void init() { LOOPBACK_START(m_session); }

    // The client is stopped while the server still exists, then the server is dropped along with
    // its edited events; otherwise the next login() would not find exactly 32. The tooltip and the
    // rights are reset because they outlive a single test.
    void cleanup()
    {
        QToolTip::hideText();
        m_session.stopClient();
        m_session.server.reset();
        setRights(0, 0);
        m_session.clearSettings();
    }

    // These helpers stand among the slots, but Qt Test runs only slots that return void and take
    // no arguments, so none of them is started as a test.
    StaticTableModel* tables() { return m_session.data()->staticTableModel.typed(); }
    TrmEventTable* events() { return tables()->trmEventTableModel->table(); }
    StandinDictionaryDevice* eventDevice()
    {
        // The cast is unchecked: the server must be running and its device 18 must really be a
        // StandinDictionaryDevice.
        return static_cast<StandinDictionaryDevice*>(m_session.server->device(18));
    }
    StandinTrmUserDevice* userDevice() { return StandinTrmUserDevice::of(m_session.server.data()); }

    // The tables may fill after the login state is reached, so all three are awaited before a test
    // reads any rows. The event count must be exactly 32, so a second login has to come before a
    // test adds events.
    void login(const QString& user)
    {
        m_session.login(user);
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(events()->size(), DemoEvents, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(tables()->trmTableModel->table()->size() > 5, 20000);
    }

    // The session is lost and logged in again.
    void dropAndLogin(const QString& user)
    {
        StandinConnection* connection = m_session.openConnection();
        QVERIFY(connection);
        connection->close(QStringLiteral("test"));
        // Both signs of the lost session must show before logging in again; otherwise the state
        // check in login() could pass at once on the old session.
        QTRY_VERIFY_WITH_TIMEOUT(appState() != int(APPSTATE_LOGIN_SUCCESS), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_session.comm()->isEnable->value(), 10000);
        login(user);
    }

    // The demo has events of every type, listed on the page in the server's
    // order.
    void demoEventsOfEveryType()
    {
        login(QStringLiteral("demo"));
        // Each type is a bit mask, so OR-ing all rows collects the types in use. The expected
        // 0xFFFFF means the lowest 20 bits are all set and none above them.
        quint64 types = 0;
        for (const TrmEventTableRow* row : events()->rows())
            types |= row->type;
        QCOMPARE(types, quint64(0xFFFFF));
        TrmEventWidget page;
        QCOMPARE(page.viewModel()->rowCount(), DemoEvents);
        for (int row = 0; row < DemoEvents; ++row)
            QCOMPARE(page.viewModel()->index(row, 0).data().toInt(), events()->rows().at(row)->id);
    }

    // An event edited from the page and one added after the session was
    // lost and restored; both come back with the table's push.
    void editAndAddAfterRelogin()
    {
        login(QStringLiteral("demo"));
        TrmEventWidget page;
        page.resize(900, 500);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const int row = rowOfId(page.viewModel(), 9);
        QVERIFY(row >= 0);
        const QModelIndex index = page.viewModel()->index(row, 1);
        page.view()->setCurrentIndex(index);

        bool accepted = false;
        {
            // The watcher has to exist before the double click opens the dialog, because accepted
            // is checked right after that call. Waiting inside the callback keeps events running,
            // so the server's reply can arrive while the dialog is open.
            ModalWatcher<TrmEventEditWidget> watcher([&accepted](TrmEventEditWidget* dialog) {
                if (dialog->isLocked())
                    return;
                dialog->nameField()->setText(QStringLiteral("Открыта дверь сейфа"));
                dialog->sendsmsBox()->setChecked(false);
                dialog->typeField()->setCurrentIndex(4);   // "WD тревога"
                dialog->request();
                accepted = QTest::qWaitFor([dialog] { return dialog->result() == QDialog::Accepted; }, kelctest::testTimeout(10000));
            });
            page.tableViewDoubleClicked(index);
        }
        QVERIFY(accepted);
        QTRY_COMPARE_WITH_TIMEOUT(events()->rowById(9)->subject, QStringLiteral("Открыта дверь сейфа"), 10000);
        // A box unticked in the dialog is stored as 0xFF, which is -1 as a qint8, not as 0. The
        // type at index 4 is stored as the single bit 0x8, and the code, which the test did not
        // touch, must survive the edit.
        QCOMPARE(events()->rowById(9)->sendsms, qint8(0xFF));
        QCOMPARE(events()->rowById(9)->type, quint64(0x8));
        QCOMPARE(events()->rowById(9)->code, QStringLiteral("SAFE_DOOR_OPEN"));
        QTRY_COMPARE(page.viewModel()->index(rowOfId(page.viewModel(), 9), 5).data(), QVariant(false));
        QCOMPARE(page.viewModel()->index(rowOfId(page.viewModel(), 9), 3).data().toString(),
                 QStringLiteral("WD тревога"));

        // The page stays open across the lost session, so the later check for the new row also
        // proves that its model still follows the table after the second login.
        dropAndLogin(QStringLiteral("demo"));
        TrmEventEditWidget add(nullptr, nullptr, true);
        add.codeField()->setText(QStringLiteral("UPS_TEST"));
        add.nameField()->setText(QStringLiteral("Проверка ИБП"));
        add.sendsmsBox()->setChecked(true);
        add.request();
        QTRY_COMPARE_WITH_TIMEOUT(add.result(), int(QDialog::Accepted), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(events()->size(), DemoEvents + 1, 10000);
        const TrmEventTableRow* added = events()->rowById(DemoEvents + 1);
        QVERIFY(added);
        QCOMPARE(added->code, QStringLiteral("UPS_TEST"));
        // A ticked box is stored as 1, while the untouched autotask and type stay 0.
        QCOMPARE(added->sendsms, qint8(1));
        QCOMPARE(added->autotask, qint8(0));
        QCOMPARE(added->type, quint64(0));
        QTRY_VERIFY(rowOfId(page.viewModel(), DemoEvents + 1) >= 0);

        // Deleted from the page's menu after the question.
        const int addedRow = rowOfId(page.viewModel(), DemoEvents + 1);
        // With 33 rows the new one may lie outside the viewport, so it is scrolled into view
        // before its rectangle is used as the menu position.
        page.view()->scrollTo(page.viewModel()->index(addedRow, 1));
        const QPoint pos = page.view()->visualRect(page.viewModel()->index(addedRow, 1)).center();
        // Both helpers must be in place before the menu is requested: the chooser picks the delete
        // action, and the watcher then answers the question with Ok.
        ModalWatcher<QMessageBox> question([](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
        MenuChooser chooser(DictionaryPage::DeleteAction);
        page.tableViewCustomContextMenuRequested(pos);
        QTRY_VERIFY_WITH_TIMEOUT(!events()->rowById(DemoEvents + 1), 10000);
        QTRY_COMPARE(page.viewModel()->rowCount(), DemoEvents);
    }

    // Qt Test calls this first and then runs serverAnswers() once per row. Values must be streamed
    // in the order and with the types of the columns, hence the int casts of the enum.
    void serverAnswers_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("script");   // StandinDictionaryDevice::Script::Kind
        QTest::addColumn<QString>("tip");

        QTest::newRow("no right: refused") << "ikuznetsov" << "X" << 0 << "Ошибка 3";
        QTest::newRow("a fixed code") << "demo" << "X" << int(StandinDictionaryDevice::Script::FixedCode)
                                      << "Ошибка 7";
        QTest::newRow("silence") << "demo" << "X" << int(StandinDictionaryDevice::Script::Silent)
                                 << "Error code: 2";
    }

    // Refusals leave the dialog open to be sent again; nothing changes.
    void serverAnswers()
    {
        QFETCH(QString, user);
        QFETCH(QString, code);
        QFETCH(int, script);
        QFETCH(QString, tip);
        login(user);
        StandinDictionaryDevice::Script s;
        s.kind = StandinDictionaryDevice::Script::Kind(script);
        // Only the fixed code row expects this 7 in its tip; the user without the right gets error
        // 3 although the same code is set here.
        s.code = 7;
        eventDevice()->setScript(s);
        if (script == StandinDictionaryDevice::Script::Silent)
            m_session.comm()->rxTimeout->setValue(300, nullptr);
        // Forged rights: the server decides.
        setRights(CfgEdit, TrmEdit);
        TrmEventEditWidget add(nullptr, nullptr, true);
        add.show();
        QVERIFY(QTest::qWaitForWindowExposed(&add));
        add.codeField()->setText(code);
        add.request();
        QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), tip, 10000);
        QVERIFY(!add.waiter()->isWaiting());
        // Rejected is also the result a QDialog starts with, so this shows that the dialog was not
        // accepted, not that it was closed.
        QCOMPARE(add.result(), int(QDialog::Rejected));
        // Gives a late push time to arrive, so that an event added in spite of the refusal would
        // show up in the count.
        QTest::qWait(50);
        QCOMPARE(events()->size(), DemoEvents);

        if (script == StandinDictionaryDevice::Script::Normal && user == QLatin1String("demo")) {
            QToolTip::hideText();
            add.codeField()->setText(QStringLiteral("RETRY"));
            add.request();
            QTRY_COMPARE_WITH_TIMEOUT(add.result(), int(QDialog::Accepted), 10000);
        }
    }

    // "Добавить" on the page with a name and no code: the dialog brings the
    // code's tab forward, puts the focus in the field and says why, and
    // sends nothing until a code is typed; blanks are no code.
    void missingCodeIsFoundBeforeSending()
    {
        login(QStringLiteral("demo"));
        TrmEventWidget page;
        page.resize(900, 500);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Taken before the dialog opens. Of the three clicks on OK only the last may reach the
        // server, so the count must grow by exactly one.
        const int added = m_session.server->receivedCount(18, 1);
        QStringList tips;
        bool accepted = false;
        {
            ModalWatcher<TrmEventEditWidget> watcher([&](TrmEventEditWidget* dialog) {
                QCOMPARE(dialog->tabs()->currentIndex(), 0);
                dialog->nameField()->setText(QStringLiteral("Проверка ИБП"));
                for (const QString& code : {QString(), QStringLiteral("  ")}) {
                    QToolTip::hideText();
                    // Goes back to the first tab in each round, so that the switch to the code's
                    // tab is tested for the blank code as well as for the empty one.
                    dialog->tabs()->setCurrentIndex(0);
                    dialog->codeField()->setText(code);
                    dialog->okButton()->click();
                    QTRY_VERIFY(QToolTip::isVisible());
                    tips << QToolTip::text();
                    QCOMPARE(dialog->tabs()->currentWidget(), dialog->parametersPage());
                    // QCOMPARE needs both sides to have the same type, hence the cast to QWidget.
                    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dialog->codeField()));
                    QVERIFY(!dialog->waiter()->isWaiting());
                }
                dialog->codeField()->setText(QStringLiteral("UPS_TEST"));
                dialog->okButton()->click();
                accepted = QTest::qWaitFor([dialog] { return dialog->result() == QDialog::Accepted; },
                                           kelctest::testTimeout(10000));
            });
            MenuChooser chooser(DictionaryPage::AddAction);
            page.tableViewCustomContextMenuRequested(QPoint(5, 5));
        }
        const QString required = QStringLiteral("Заполните обязательное поле");
        // Compared after the dialog has closed: one tip for the empty code and one for the blanks.
        QCOMPARE(tips, QStringList({required, required}));
        QVERIFY(accepted);
        QTRY_COMPARE(m_session.server->receivedCount(18, 1), added + 1);
        QTRY_COMPARE_WITH_TIMEOUT(events()->size(), DemoEvents + 1, 10000);
        QCOMPARE(events()->rowById(DemoEvents + 1)->code, QStringLiteral("UPS_TEST"));
    }

    // The SMS rules of two users of a terminal, set from the dialog; the
    // second attempt follows a silent server's time-out.
    void smsRules()
    {
        login(QStringLiteral("demo"));
        const int trmId = tables()->trmTableModel->table()->row(0)->id;
        QList<int> users;
        for (const StandinTrmUserDevice::Binding& b : userDevice()->bindings(trmId))
            users.append(b.userId);
        QVERIFY(users.size() >= 2);
        users = users.mid(0, 2);

        StandinReplyScript silent;
        silent.silent = true;
        userDevice()->setScript(9, silent);
        // The short time-out is in force only while the dialog is constructed; the usual one is
        // back before OK is pressed.
        m_session.comm()->rxTimeout->setValue(300, nullptr);
        TetmaskCheckWidget dialog(nullptr, 2, trmId, users, Tetmask());
        m_session.comm()->rxTimeout->setValue(LoopbackSession::ReplyTimeout, nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        for (int row : {3, 16})
            qobject_cast<QCheckBox*>(dialog.table()->cellWidget(row, 1))->setChecked(true);
        dialog.pressOk();
        // The dialog is locked as soon as the request is sent and must be usable again after the
        // time-out, since the same dialog is used for the second attempt.
        QVERIFY(!dialog.isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), QStringLiteral("Сервер не отвечает"), 5000);
        QVERIFY(dialog.isEnabled());

        userDevice()->clearScripts();
        // The ticks are not set again, so this also checks that they survived the failed attempt.
        dialog.pressOk();
        QTRY_COMPARE_WITH_TIMEOUT(dialog.result(), int(QDialog::Accepted), 10000);
        for (const StandinTrmUserDevice::Binding& b : userDevice()->bindings(trmId)) {
            // Row n of the dialog stands for bit n of the mask: rows 3 and 16 give 0x8 + 0x10000 =
            // 0x10008. Other users of the terminal are not checked.
            if (users.contains(b.userId))
                QCOMPARE(b.sms, quint64(0x10008));
        }
    }

private:
    LoopbackSession m_session;
};

// Creates the QApplication that the widgets need. The moc output is included below because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestTrmEventSession)
#include "tst_trmeventsession.moc"
