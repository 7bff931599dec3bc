#include <QtTest>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QToolTip>

#include "BranchorgEditWidget.h"
#include "BranchorgViewModel.h"
#include "BranchorgWidget.h"
#include "DictionaryTestUtil.h"
#include "LoopbackSession.h"
#include "ReplyWaiter.h"
#include "StandinBranchDevice.h"
#include "StandinConnection.h"
#include "StandinServer.h"

using namespace DictionaryTest;

namespace {

// Scans column 0, which holds the ids, and returns the row or -1. A -1 passed on to index() gives
// an invalid index whose data reads as empty text, so a missing row fails a comparison instead of
// crashing.
int rowOfId(QAbstractItemModel* model, int id)
{
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data().toInt() == id)
            return row;
    }
    return -1;
}

} // namespace

// The branch page and dialog against the stand-in over loopback: the
// replicated branches, the server's refusals and scripts, and a session
// lost and opened again.
class TestBranchSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_session.initApp(); }

    void init() { LOOPBACK_START(m_session); }

    // The tooltip belongs to the whole application, so it is hidden here lest the next test read
    // an old text. The client is stopped while its server still exists.
    void cleanup()
    {
        QToolTip::hideText();
        m_session.stopClient();
        m_session.server.reset();
        setRights(0, 0);
        m_session.clearSettings();
    }

    // Looked up through the current root on each call, so no table pointer is kept over a
    // reconnect.
    BranchorgTable* branches() { return tables(m_session.root.data())->branchorgTableModel->table(); }
    StandinBranchDevice* device() { return StandinBranchDevice::of(m_session.server.data()); }

    // Logging in is not enough for the tests: the tables are filled after the state changes, so
    // both are waited for. The 13 branches are the base for later counts, such as 14 after an add.
    void login(const QString& user)
    {
        m_session.login(user);
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(branches()->size(), 13, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(tables(m_session.root.data())->orgTableModel->table()->size() >= 6, 10000);
    }

    // Add, rename and delete a branch from the page; each change comes back
    // as the table's push.
    void roundTrip()
    {
        login(QStringLiteral("demo"));
        BranchorgWidget page(nullptr);
        page.resize(700, 500);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(page.viewModel()->rowCount(), 13);
        // Column 1 holds the organisation's name, so this also proves that the organisation of
        // branch 4 was found.
        QCOMPARE(page.viewModel()->index(rowOfId(page.viewModel(), 4), 1).data().toString(),
                 QStringLiteral("АО «Северный торговый банк»"));

        BranchorgEditWidget add(&page, 0, BranchorgEditWidget::AddMode);
        add.nameField()->setText(QStringLiteral("Омский филиал"));
        // The combo box is addressed by organisation id through its item data; the position in the
        // list does not matter.
        add.orgField()->setCurrentIndex(add.orgField()->findData(6));
        add.request();
        // request() returns before the answer is in; the dialog becomes accepted only when the
        // reply has been handled. The reply and the table push are separate events, hence a wait
        // for each.
        QTRY_COMPARE_WITH_TIMEOUT(add.result(), int(QDialog::Accepted), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(branches()->size(), 14, 10000);
        // A new branch is appended, so the last row is the one just added: 13 rows become 14 and
        // its id is 14.
        const int id = branches()->rows().last()->id;
        QCOMPARE(id, 14);
        QTRY_VERIFY(rowOfId(page.viewModel(), id) >= 0);
        QCOMPARE(page.viewModel()->index(rowOfId(page.viewModel(), id), 1).data().toString(),
                 QStringLiteral("АО «Сибирский расчётный банк»"));

        BranchorgEditWidget edit(&page, id, BranchorgEditWidget::EditMode);
        QCOMPARE(edit.orgField()->currentData().toInt(), 6);
        edit.nameField()->setText(QStringLiteral("Омский филиал № 2"));
        edit.orgField()->setCurrentIndex(edit.orgField()->findData(5));
        edit.request();
        QTRY_COMPARE_WITH_TIMEOUT(edit.result(), int(QDialog::Accepted), 10000);
        // The edit moves the branch from organisation 6 to 5 as well as renaming it, so both
        // fields must come back from the server.
        QTRY_COMPARE_WITH_TIMEOUT(branches()->rowById(id)->orgId, 5, 10000);
        QCOMPARE(branches()->rowById(id)->name, QStringLiteral("Омский филиал № 2"));

        // The watcher has to exist before the action runs, because the confirmation box is
        // answered while runMenuAction() is still on the stack.
        ModalWatcher<QMessageBox> watcher([](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
        page.runMenuAction(BranchorgWidget::DeleteAction, id);
        QTRY_VERIFY_WITH_TIMEOUT(!branches()->rowById(id), 10000);
        QTRY_COMPARE(rowOfId(page.viewModel(), id), -1);
    }

    // A client that believes it has the right is still refused; a branch
    // of an organisation that does not exist is invalid.
    void serverRefuses_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("orgId");
        QTest::addColumn<QString>("tip");
        QTest::newRow("dispatcher") << QStringLiteral("asmirnova") << 2 << QStringLiteral("Ошибка 3");
        QTest::newRow("unknown organisation") << QStringLiteral("demo") << 404 << QStringLiteral("Ошибка 5");
    }

    void serverRefuses()
    {
        QFETCH(QString, user);
        QFETCH(int, orgId);
        QFETCH(QString, tip);
        login(user);
        // Set after the login, so that it replaces whatever rights the session has at that point.
        setRights(CfgEdit, 0);
        BranchorgEditWidget dialog(nullptr, 0, BranchorgEditWidget::AddMode);
        // Gives findData() an entry to find even for id 404, which no organisation has. Without it
        // the index would be -1 and the dialog would stop at its own required-field check.
        dialog.orgField()->addItem(QStringLiteral("?"), orgId);
        dialog.orgField()->setCurrentIndex(dialog.orgField()->findData(orgId));
        dialog.nameField()->setText(QStringLiteral("Филиал"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.request();
        QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), tip, 10000);
        QVERIFY(!dialog.waiter()->isWaiting());
        // Rejected is 0, the value a dialog starts with, so this shows that the refusal did not
        // accept it.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // The count is 13 already, so polling would pass at once; the pause gives an unwanted push
        // time to arrive first.
        QTest::qWait(50);
        QCOMPARE(branches()->size(), 13);
    }

    // Silence gives the time-out tip; the dialog may be sent again and the
    // second answer closes it.
    void silenceThenSuccess()
    {
        login(QStringLiteral("demo"));
        StandinDictionaryDevice::Script silent;
        silent.kind = StandinDictionaryDevice::Script::Silent;
        device()->setScript(silent);
        // Shortened before the dialog is built, since a ReplyWaiter left at its default source
        // takes the time-out when it is constructed.
        m_session.comm()->rxTimeout->setValue(300, nullptr);
        BranchorgEditWidget dialog(nullptr, 4, BranchorgEditWidget::EditMode);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.nameField()->setText(QStringLiteral("Филиал «Балтийский»"));
        dialog.request();
        // The time-out has its own wording, unlike the "Ошибка N" tips that show a code sent by
        // the server.
        QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), QStringLiteral("Error code: 2"), 10000);
        QVERIFY(!dialog.waiter()->isWaiting());
        QVERIFY(dialog.isVisible());

        // A default script ends the silence, and the longer time-out keeps the second request from
        // expiring early.
        device()->setScript(StandinDictionaryDevice::Script());
        m_session.comm()->rxTimeout->setValue(LoopbackSession::ReplyTimeout, nullptr);
        dialog.request();
        QTRY_COMPARE_WITH_TIMEOUT(dialog.result(), int(QDialog::Accepted), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(branches()->rowById(4)->name, QStringLiteral("Филиал «Балтийский»"), 10000);
    }

    // After the connection drops and the user logs in again, the page lists
    // the new session's branches and its dialog works.
    void afterReconnect()
    {
        login(QStringLiteral("demo"));
        // Built before the drop and kept through the second login, so the same view model has to
        // move over to the new session's tables.
        BranchorgWidget page(nullptr);
        StandinConnection* connection = m_session.openConnection();
        QVERIFY(connection);
        connection->close(QStringLiteral("test"));
        // The old success state must be gone before login() is called again, or its first wait
        // would be met by the session that has just been lost.
        QTRY_VERIFY_WITH_TIMEOUT(appState() != int(APPSTATE_LOGIN_SUCCESS), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_session.comm()->isEnable->value(), 10000);
        login(QStringLiteral("demo"));
        QTRY_COMPARE_WITH_TIMEOUT(page.viewModel()->rowCount(), 13, 10000);

        BranchorgEditWidget add(&page, 0, BranchorgEditWidget::AddMode);
        add.nameField()->setText(QStringLiteral("Дополнительный офис «Купчино»"));
        add.orgField()->setCurrentIndex(add.orgField()->findData(5));
        add.request();
        QTRY_COMPARE_WITH_TIMEOUT(add.result(), int(QDialog::Accepted), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(page.viewModel()->rowCount(), 14, 10000);
    }

private:
    LoopbackSession m_session;
};

QTEST_MAIN(TestBranchSession)
#include "tst_branchsession.moc"
