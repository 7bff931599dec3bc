#include <QtTest>
#include <QToolTip>

#include "BranchorgBindDialog.h"
#include "BranchorgTableCvdh.h"
#include "BranchorgTrmWidget.h"
#include "BranchorgUserWidget.h"
#include "ReplyCounter.h"
#include "TrmTableViewModel.h"
#include "TrmTableWidget.h"
#include "UserTableWidget.h"
#include "UserViewModel.h"
#include "CommTcpSocket.h"
#include "LoopbackSession.h"
#include "StandinBranchDevice.h"
#include "StandinConnection.h"
#include "StandinServer.h"

namespace {

// The shared binding dialog over a bare check record, for either kind of
// member: the lists it sends are set by the test as ticks would set them.
class MembersOfBranch : public BranchorgBindDialog
{
public:
    // The kind of member picks the object name and the pair of commands, the list command first
    // and the set command second. The same flag selects the requests in sendListRequest and
    // sendChanges, so all three choices have to stay in step.
    MembersOfBranch(const BranchorgTableRow& branch, bool users)
        : BranchorgBindDialog(nullptr, users ? QStringLiteral("BranchorgUserWidget") : QStringLiteral("BranchorgTrmWidget"),
                              branch,
                              users ? Commands{BranchorgTableCvdh::ResUsersOfBranch, BranchorgTableCvdh::ResSetUsersOfBranch}
                                    : Commands{BranchorgTableCvdh::ResTrmsOfBranch, BranchorgTableCvdh::ResSetTrmsOfBranch})
        , m_users(users)
    {
        // Asked here because virtual calls made while the base is being constructed do not reach
        // this class's overrides, and m_users is not yet set then.
        askMembers();
    }

    // Public so that a test can call check and uncheck on it between the arrival of the members
    // and request().
    CheckIdLists lists;

protected:
    bool sendListRequest(int branchId) override
    {
        return m_users ? BranchorgTableCvdh::sendReqUsersOfBranch(branchId)
                       : BranchorgTableCvdh::sendReqTrmsOfBranch(branchId);
    }
    bool sendChanges(int branchId, const CheckIdLists& l) override
    {
        return m_users ? BranchorgTableCvdh::sendReqSetUsersOfBranch(branchId, l)
                       : BranchorgTableCvdh::sendReqSetTrmsOfBranch(branchId, l);
    }
    // Replaces the lists as a whole, so a change the test makes before the members have arrived
    // would be lost.
    void applyCheckLists(const CheckIdLists& l) override { lists = l; }
    CheckIdLists checkLists() const override { return lists; }

private:
    bool m_users;
};

// QCOMPARE wants both sides of one type, and the ids in CheckIdLists are compared as QList<int>.
// The order is kept, so those comparisons cover the order of the ids too.
QList<int> listOf(const QVector<int>& ids)
{
    return QList<int>(ids.begin(), ids.end());
}

} // namespace

// The binding dialogs' wait against the stand-in over loopback: the seeded
// members arrive ticked, a change is sent and kept by the server, a refusal
// leaves the dialog to be sent again, and a dropped session is opened again.
class TestBranchBindSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_session.initApp(); }

    // QtTest calls this before every data row as well as before every plain test, so the second
    // row of bind does not build on the bindings changed by the first.
    void init() { LOOPBACK_START(m_session); }

    void cleanup()
    {
        // Two tests wait for the same refusal text; a tip left over from the first would satisfy
        // the wait of the second before its own answer came.
        QToolTip::hideText();
        m_session.stopClient();
        m_session.server.reset();
        m_session.clearSettings();
    }

    // Helpers may stand among the private slots: QtTest runs only slots that return void and take
    // no parameters, which leaves out this one, branches() and login().
    StandinBranchDevice* device() { return StandinBranchDevice::of(m_session.server.data()); }
    BranchorgTable* branches()
    {
        return m_session.data()->staticTableModel.typed()->branchorgTableModel->table();
    }

    // Returns once the state is logged in and the branch table is filled. The second wait matters
    // because the tests dereference branches()->rowById() straight away, and the rows can come
    // later than the login itself.
    void login(const QString& user)
    {
        m_session.login(user);
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(branches()->size(), 13, 30000);
    }

    void bind_data()
    {
        QTest::addColumn<bool>("users");
        QTest::newRow("terminals") << false;
        QTest::newRow("users") << true;
    }

    void bind()
    {
        QFETCH(bool, users);
        login(QStringLiteral("demo"));
        const QList<int> seeded = listOf(users ? device()->usersOf(3) : device()->terminalsOf(3));
        QVERIFY(!seeded.isEmpty());
        // A terminal is borrowed from branch 12 instead of being named by a fixed id. value(0)
        // gives 0 when that branch has no terminals.
        const int joining = users ? 31 : device()->terminalsOf(12).value(0);

        MembersOfBranch dialog(*branches()->rowById(3), users);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.hasMembers(), 10000);
        QCOMPARE(dialog.lists.ids, seeded);
        dialog.lists.uncheck(seeded.first());
        dialog.lists.check(joining);
        dialog.request();
        // request() has to disable the dialog before it returns, so this is checked once and not
        // waited for; the answer can only be handled when the event loop runs again.
        QVERIFY(!dialog.isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(dialog.result(), int(QDialog::Accepted), 10000);

        // Read from the device and not from the dialog, so that it proves the change reached the
        // server. The same list is then the expected content of the second dialog, order included.
        const QList<int> now = listOf(users ? device()->usersOf(3) : device()->terminalsOf(3));
        QVERIFY(!now.contains(seeded.first()));
        QVERIFY(now.contains(joining));

        // A dialog opened afterwards ticks what the server now keeps.
        MembersOfBranch again(*branches()->rowById(3), users);
        QTRY_VERIFY_WITH_TIMEOUT(again.hasMembers(), 10000);
        QCOMPARE(again.lists.ids, now);
    }

    // The users dialog itself: the users page ticks the bound users, and
    // ticking one more binds it on the server.
    void userDialog()
    {
        login(QStringLiteral("demo"));
        const QList<int> seeded = listOf(device()->usersOf(3));
        BranchorgUserWidget dialog(nullptr, *branches()->rowById(3));
        QCOMPARE(dialog.objectName(), QStringLiteral("BranchorgUserWidget"));
        UserViewModel* model = dialog.userTable()->viewModel();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.hasMembers(), 10000);
        QCOMPARE(model->checkLists().ids, seeded);
        // The rows of the user table come separately from the bound ids, so hasMembers() says
        // nothing about them. Without this wait the loop below could run over an empty table and
        // find no user 31.
        QTRY_VERIFY_WITH_TIMEOUT(model->rowCount() > 20, 10000);
        // The server knows "Система" and the other system accounts; the
        // picker does not offer them.
        QVERIFY(m_session.data()->staticTableModel.typed()->userTableModel->table()->rowById(1));
        int row = -1;
        for (int r = 0; r < model->rowCount(); ++r) {
            QVERIFY2(model->rowAt(r)->id >= 10, qPrintable(QString::number(model->rowAt(r)->id)));
            if (model->rowAt(r)->id == 31)
                row = r;
        }
        QVERIFY(row >= 0);
        // User 31 must start unticked; otherwise ticking it would be no change and added would not
        // be expected to hold it.
        QCOMPARE(model->index(row, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        model->setRowsChecked({row}, true);
        QCOMPARE(model->checkLists().added, QList<int>{31});
        dialog.request();
        QVERIFY(!dialog.isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(dialog.result(), int(QDialog::Accepted), 10000);
        QVERIFY(device()->usersOf(3).contains(31));
    }

    // The terminal dialog itself: the terminal list ticks the bound
    // terminals, a tick in the list binds one more and an untick frees one;
    // after a dropped connection and a new login the same holds.
    void terminalDialog_data()
    {
        QTest::addColumn<bool>("afterDrop");
        QTest::newRow("first session") << false;
        QTest::newRow("after a drop") << true;
    }

    void terminalDialog()
    {
        QFETCH(bool, afterDrop);
        login(QStringLiteral("demo"));
        if (afterDrop) {
            // The connection is closed from the server's side, so the client has to notice the
            // loss by itself.
            StandinConnection* connection = m_session.openConnection();
            QVERIFY(connection);
            connection->close(QStringLiteral("test"));
            // Both waits must come before the new login: login() waits for the logged-in state,
            // and the old state would satisfy it at once.
            QTRY_VERIFY_WITH_TIMEOUT(appState() != int(APPSTATE_LOGIN_SUCCESS), 30000);
            QTRY_VERIFY_WITH_TIMEOUT(!m_session.comm()->isEnable->value(), 10000);
            login(QStringLiteral("demo"));
        }
        const QList<int> seeded = listOf(device()->terminalsOf(3));
        QVERIFY(!seeded.isEmpty());
        const int joining = device()->terminalsOf(12).value(0);
        // Rules out the 0 that value(0) gives for an empty list, and a terminal that is bound
        // already, for which a tick would add nothing.
        QVERIFY(joining > 0 && !seeded.contains(joining));

        BranchorgTrmWidget dialog(nullptr, *branches()->rowById(3));
        TrmTableViewModel* model = dialog.terminalTable()->viewModel();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.hasMembers(), 10000);
        QCOMPARE(model->checkLists().ids, seeded);
        // Ticks and rows arrive independently. The indexes taken next are plain QModelIndex
        // values, which a later reload could invalidate, so loading must have ended first.
        QTRY_VERIFY_WITH_TIMEOUT(model->indexOfId(joining).isValid() && model->indexOfId(seeded.first()).isValid()
                                     && !model->isLoading(),
                                 10000);
        const QModelIndex joiningIndex = model->indexOfId(joining);
        const QModelIndex leavingIndex = model->indexOfId(seeded.first());
        QCOMPARE(leavingIndex.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(joiningIndex.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        // Goes through setData with the check state role, the path a tick in a view takes, so that
        // the model's own bookkeeping of added and removed is tested as well.
        QVERIFY(model->setData(joiningIndex, Qt::Checked, Qt::CheckStateRole));
        QVERIFY(model->setData(leavingIndex, Qt::Unchecked, Qt::CheckStateRole));
        QCOMPARE(model->checkLists().added, QList<int>{joining});
        QCOMPARE(model->checkLists().removed, QList<int>{seeded.first()});
        dialog.request();
        QVERIFY(!dialog.isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(dialog.result(), int(QDialog::Accepted), 10000);
        QVERIFY(device()->terminalsOf(3).contains(joining));
        QVERIFY(!device()->terminalsOf(3).contains(seeded.first()));
    }

    // The terminal dialog refused: the tip, the ticks kept, nothing bound.
    void terminalDialogRefused()
    {
        login(QStringLiteral("asmirnova"));
        const QVector<int> before = device()->terminalsOf(4);
        const int joining = device()->terminalsOf(12).value(0);
        BranchorgTrmWidget dialog(nullptr, *branches()->rowById(4));
        dialog.show();
        // The tests that read a tip show their dialog first; the others leave it hidden.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTRY_VERIFY_WITH_TIMEOUT(dialog.hasMembers(), 10000);
        // This is a copy, so the tick takes effect only when the lists are handed back with
        // setCheckLists.
        CheckIdLists lists = dialog.terminalTable()->checkLists();
        lists.check(joining);
        dialog.terminalTable()->setCheckLists(lists);
        dialog.request();
        QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), QStringLiteral("Ошибка 3"), 10000);
        QVERIFY(dialog.isEnabled());
        QCOMPARE(dialog.terminalTable()->checkLists().added, QList<int>{joining});
        // Rejected is 0, which is also the result of a dialog that has not been closed yet. Here
        // it means that the refusal did not accept the dialog.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(device()->terminalsOf(4), before);
    }

    // Without the right the server refuses: "Ошибка 3", the ticks kept and
    // the dialog enabled; nothing changes on the server.
    void refused()
    {
        login(QStringLiteral("asmirnova"));
        const QVector<int> before = device()->usersOf(4);
        MembersOfBranch dialog(*branches()->rowById(4), true);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTRY_VERIFY_WITH_TIMEOUT(dialog.hasMembers(), 10000);
        dialog.lists.check(31);
        dialog.request();
        QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), QStringLiteral("Ошибка 3"), 10000);
        QVERIFY(!dialog.isWaiting());
        QVERIFY(dialog.isEnabled());
        QCOMPARE(dialog.lists.added, QList<int>{31});
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(device()->usersOf(4), before);
    }

    // Scripted answers: another branch's list and one with stray bytes are
    // passed over; silence after "&ОК" gives the time-out tip, and the
    // second "&ОК" goes through.
    void scripted()
    {
        login(QStringLiteral("demo"));
        // Counts list answers as they arrive. Waiting for the count proves that an answer came and
        // was passed over; hasMembers() is false before any answer too, so checking it alone would
        // prove nothing.
        ReplyCounter lists(m_session.comm()->rxBuf, 10, 8);
        StandinBranchDevice::ListScript other;
        other.branchId = 5;
        device()->setListScript(other);
        {
            // The dialog asks for branch 4 and is answered for branch 5. The block destroys it
            // before the next dialog asks, so the two do not share an answer.
            MembersOfBranch foreign(*branches()->rowById(4), false);
            QTRY_COMPARE_WITH_TIMEOUT(lists.count, 1, 10000);
            QVERIFY(!foreign.hasMembers());
        }
        StandinBranchDevice::ListScript stray;
        stray.strayBytes = 2;
        device()->setListScript(stray);
        {
            MembersOfBranch torn(*branches()->rowById(4), false);
            // The counter runs on from the first block, hence 2.
            QTRY_COMPARE_WITH_TIMEOUT(lists.count, 2, 10000);
            QVERIFY(!torn.hasMembers());
        }

        device()->clearBindingScripts();
        MembersOfBranch whole(*branches()->rowById(4), false);
        QTRY_VERIFY_WITH_TIMEOUT(whole.hasMembers(), 10000);

        StandinReplyScript silent;
        silent.silent = true;
        // Set only after the members have loaded, so the silence meets the change request and not
        // the list request.
        device()->setBindingScript(9, silent);
        m_session.comm()->rxTimeout->setValue(300, nullptr);
        whole.show();
        QVERIFY(QTest::qWaitForWindowExposed(&whole));
        whole.lists.uncheck(whole.lists.ids.first());
        whole.request();
        QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), QStringLiteral("Error code: 2"), 10000);
        QVERIFY(whole.isEnabled());

        device()->clearBindingScripts();
        // The normal time-out comes back before the second attempt, which must not fail merely
        // because its answer is slow.
        m_session.comm()->rxTimeout->setValue(LoopbackSession::ReplyTimeout, nullptr);
        whole.request();
        QTRY_COMPARE_WITH_TIMEOUT(whole.result(), int(QDialog::Accepted), 10000);
        // Relies on uncheck leaving the id in ids: the id read here has to be the one unticked
        // before the first request.
        QVERIFY(!device()->terminalsOf(4).contains(whole.lists.ids.first()));
    }

    // After the connection drops and the user logs in again, a new dialog
    // reads and changes the bindings on the new session.
    void afterReconnect()
    {
        login(QStringLiteral("demo"));
        StandinConnection* connection = m_session.openConnection();
        QVERIFY(connection);
        connection->close(QStringLiteral("test"));
        QTRY_VERIFY_WITH_TIMEOUT(appState() != int(APPSTATE_LOGIN_SUCCESS), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_session.comm()->isEnable->value(), 10000);
        login(QStringLiteral("demo"));

        // Built after the second login, so both its list request and its change travel over the
        // new connection.
        MembersOfBranch dialog(*branches()->rowById(6), true);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.hasMembers(), 10000);
        dialog.lists.check(12);
        dialog.request();
        QTRY_COMPARE_WITH_TIMEOUT(dialog.result(), int(QDialog::Accepted), 10000);
        QVERIFY(device()->usersOf(6).contains(12));
    }

private:
    // Keeps the client and the server between init and cleanup; the application side is set up
    // once, in initTestCase.
    LoopbackSession m_session;
};

QTEST_MAIN(TestBranchBindSession)
#include "tst_branchbindsession.moc"
