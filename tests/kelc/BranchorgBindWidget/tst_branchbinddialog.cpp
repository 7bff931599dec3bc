#include <QtTest>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QToolTip>

#include "BranchorgBindDialog.h"
#include "BranchorgBindWindows.h"
#include "BranchorgTableCvdh.h"
#include "BranchorgTrmWidget.h"
#include "CardGeometry.h"
#include "CommTcpSocket.h"
#include "ListLoad.h"
#include "MoxApplication.h"
#include "MoxSettings.h"
#include "ReceiveTestUtil.h"
#include "RootModel.h"
#include "SocketToStandin.h"
#include "StandinBranchDevice.h"
#include "StandinServer.h"
#include "TableView.h"
#include "TrmTableWidget.h"
#include "TestApplication.h"
#include "WindowOpeners.h"
#include "WireTestUtil.h"

using namespace wire;

namespace {

// The shared part of the binding dialogs over a bare check record, as the
// terminal dialog uses it (commands 7 to 10).
class TerminalsOfBranch : public BranchorgBindDialog
{
public:
    TerminalsOfBranch(QWidget* parent, const BranchorgTableRow& branch)
        : BranchorgBindDialog(parent, QStringLiteral("BranchorgTrmWidget"), branch,
                              {BranchorgTableCvdh::ResTrmsOfBranch, BranchorgTableCvdh::ResSetTrmsOfBranch})
    {
        askMembers();
    }

    CheckIdLists lists;
    int applied = 0;

protected:
    bool sendListRequest(int branchId) override { return BranchorgTableCvdh::sendReqTrmsOfBranch(branchId); }
    bool sendChanges(int branchId, const CheckIdLists& l) override
    {
        return BranchorgTableCvdh::sendReqSetTrmsOfBranch(branchId, l);
    }
    void applyCheckLists(const CheckIdLists& l) override
    {
        lists = l;
        ++applied;
    }
    CheckIdLists checkLists() const override { return lists; }
};

BranchorgTableRow branch4()
{
    BranchorgTableRow row;
    row.id = 4;
    row.name = QStringLiteral("Филиал «Северо-Западный»");
    row.orgId = 2;
    return row;
}

QByteArray ids(std::initializer_list<int> list)
{
    QByteArray out;
    for (int id : list)
        out += le32(id);
    return out;
}

} // namespace

// The wait and the reading of the binding dialogs: which answers with the
// bound ids are taken, what "&ОК" sends, and what a refusal, silence or a
// late answer leave behind.
class TestBranchBindDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_app.reset(newTestApplication()); }

    void init()
    {
        m_root.reset(new RootModel);
        rootModelPtr = m_root.data();
        QVERIFY(m_link.connect());
    }

    void cleanup()
    {
        QToolTip::hideText();
        m_link.close();
        m_root.reset();
        MoxUserSettings().settings()->clear();
    }

    CommClientModel* comm() { return m_root->commClientModel.typed(); }

    void asksAtOnce()
    {
        TerminalsOfBranch dialog(nullptr, branch4());
        QVERIFY(dialog.isReading());
        QVERIFY(!dialog.isWaiting());
        QTRY_COMPARE(m_link.server->receivedCount(10, 7), 1);
        QCOMPARE(m_link.server->lastReceived(10, 7).body.toHex(' '), QByteArray("04 00 00 00"));
        QVERIFY(dialog.windowTitle().isEmpty());
        QCOMPARE(dialog.okButton()->text(), QStringLiteral("&ОК"));
        QVERIFY(dialog.okButton()->isDefault());
        QCOMPARE(dialog.closeButton()->text(), QStringLiteral("&Закрыть"));
    }

    // Only code 0, this branch and whole ids; only the first such answer.
    // A refusal is said; what is passed over leaves the load waiting.
    void membersReply_data()
    {
        QTest::addColumn<QList<QByteArray>>("replies");   // dev, cmd, body
        QTest::addColumn<QList<int>>("checked");           // empty: nothing applied
        QTest::addColumn<bool>("applied");
        // What the list's place says of the load after the replies.
        QTest::addColumn<QString>("tip");
        const QString loading = QStringLiteral("Загрузка ...");

        const auto r = [](int dev, int cmd, const QByteArray& body) {
            return QByteArray(1, char(dev)) + QByteArray(1, char(cmd)) + body;
        };
        QTest::newRow("ids 7 and 9") << QList<QByteArray>{r(10, 8, le32(0) + le32(4) + ids({7, 9}))}
                                     << QList<int>{7, 9} << true << QString();
        QTest::newRow("none bound") << QList<QByteArray>{r(10, 8, le32(0) + le32(4))} << QList<int>{} << true
                                    << QString();
        QTest::newRow("branch 5's answer") << QList<QByteArray>{r(10, 8, le32(0) + le32(5) + ids({7, 9}))}
                                           << QList<int>{} << false << loading;
        QTest::newRow("code 3") << QList<QByteArray>{r(10, 8, le32(3) + le32(4) + ids({7}))} << QList<int>{}
                                << false << QStringLiteral("Ошибка 3");
        QTest::newRow("third id torn") << QList<QByteArray>{r(10, 8, le32(0) + le32(4) + ids({7, 9}) + hex("0b 00"))}
                                       << QList<int>{} << false << loading;
        QTest::newRow("users' answer") << QList<QByteArray>{r(10, 12, le32(0) + le32(4) + ids({7}))} << QList<int>{}
                                       << false << loading;
        QTest::newRow("another device") << QList<QByteArray>{r(20, 8, le32(0) + le32(4) + ids({7}))} << QList<int>{}
                                        << false << loading;
        QTest::newRow("a second answer is not taken")
            << QList<QByteArray>{r(10, 8, le32(0) + le32(4) + ids({7})), r(10, 8, le32(0) + le32(4) + ids({8}))}
            << QList<int>{7} << true << QString();
    }

    void membersReply()
    {
        QFETCH(QList<QByteArray>, replies);
        QFETCH(QList<int>, checked);
        QFETCH(bool, applied);
        QFETCH(QString, tip);
        TerminalsOfBranch dialog(nullptr, branch4());
        QCOMPARE(dialog.loadTipText(), QStringLiteral("Загрузка ..."));
        for (const QByteArray& reply : replies)
            announceReply(comm(), quint8(reply.at(0)), quint8(reply.at(1)), reply.mid(2));
        QCOMPARE(dialog.applied, applied ? 1 : 0);
        QCOMPARE(dialog.hasMembers(), applied);
        QCOMPARE(dialog.loadTipText(), tip);
        if (applied) {
            QVERIFY(!dialog.lists.off);
            QCOMPARE(dialog.lists.ids, checked);
            QVERIFY(dialog.lists.added.isEmpty());
            QVERIFY(dialog.lists.removed.isEmpty());
        }
    }

    // A reply passed over (another branch's) is no answer: the load waits
    // on and at last says "Не отвечает".
    void passedOverIsNoAnswer()
    {
        StandinReplyScript silent;
        silent.silent = true;
        StandinBranchDevice::of(m_link.server.data())->setBindingScript(7, silent);
        TerminalsOfBranch dialog(nullptr, branch4());
        dialog.membersLoad()->setReplyTimeout(200);
        announceReply(comm(), 10, 8, le32(0) + le32(5) + ids({7}));
        QTRY_COMPARE(dialog.loadTipText(), QStringLiteral("Не отвечает"));
        QVERIFY(!dialog.hasMembers());
    }

    // Nothing changed: "&ОК" closes at once and sends nothing.
    void nothingChanged()
    {
        TerminalsOfBranch dialog(nullptr, branch4());
        announceReply(comm(), 10, 8, le32(0) + le32(4) + ids({7}));
        dialog.lists.check(8);
        dialog.lists.uncheck(8);
        dialog.request();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QTest::qWait(20);
        QCOMPARE(m_link.server->receivedCount(10, 9), 0);
    }

    void changeReplies_data()
    {
        QTest::addColumn<int>("code");      // -1: no answer, -2: a 2-byte answer
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("tip");

        QTest::newRow("code 0") << 0 << true << QString();
        QTest::newRow("code 5") << 5 << false << QStringLiteral("Ошибка 5");
        QTest::newRow("no answer") << -1 << false << QStringLiteral("Error code: 2");
        QTest::newRow("answer without a code") << -2 << false << QString();
    }

    // Unticking 7 and ticking 8 sends 4, 7, 0, 8 and disables the dialog
    // until the answer; after a refusal or the time-out it is enabled with
    // the ticks kept and reads nothing more, a late list included.
    void changeReplies()
    {
        QFETCH(int, code);
        QFETCH(bool, accepted);
        QFETCH(QString, tip);
        comm()->rxTimeout->setValue(code == -1 ? 50 : 100000, nullptr);
        TerminalsOfBranch dialog(nullptr, branch4());
        dialog.move(80, 60);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        announceReply(comm(), 10, 8, le32(0) + le32(4) + ids({7}));
        dialog.lists.uncheck(7);
        dialog.lists.check(8);
        // No event loop runs until the answer: the short time-out of the
        // silent case cannot end the wait early.
        dialog.request();
        QVERIFY(dialog.isWaiting());
        QVERIFY(!dialog.isEnabled());
        // A second press while waiting sends nothing.
        dialog.request();

        // Answers of other commands do not end the wait.
        announceReply(comm(), 10, 14, le32(0));
        announceReply(comm(), 10, 6, le32(0));
        QVERIFY(dialog.isWaiting());

        if (code >= 0)
            announceReply(comm(), 10, 10, le32(code));
        else if (code == -2)
            announceReply(comm(), 10, 10, hex("00 00"));
        QTRY_VERIFY(!dialog.isWaiting());
        QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
        QVERIFY(dialog.isEnabled());
        QTRY_COMPARE(m_link.server->receivedCount(10, 9), 1);
        QCOMPARE(m_link.server->lastReceived(10, 9).body.toHex(' '),
                 QByteArray("04 00 00 00 07 00 00 00 00 00 00 00 08 00 00 00"));
        if (tip.isEmpty()) {
            QVERIFY(!QToolTip::isVisible());
        } else {
            QTRY_VERIFY(QToolTip::isVisible());
            QCOMPARE(QToolTip::text(), tip);
        }
        if (accepted)
            return;
        QVERIFY(!dialog.isReading());
        QCOMPARE(dialog.lists.removed, QList<int>{7});
        QCOMPARE(dialog.lists.added, QList<int>{8});
        announceReply(comm(), 10, 10, le32(0));
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    // A late list after a failed change is not read: the ticks stay.
    void noListReadAfterAStop()
    {
        comm()->rxTimeout->setValue(100000, nullptr);
        TerminalsOfBranch dialog(nullptr, branch4());
        dialog.lists.off = false;
        dialog.lists.check(8);
        dialog.request();
        announceReply(comm(), 10, 10, le32(3));
        QVERIFY(!dialog.isWaiting());
        announceReply(comm(), 10, 8, le32(0) + le32(4) + ids({7, 9}));
        QCOMPARE(dialog.applied, 0);
        QCOMPARE(dialog.lists.added, QList<int>{8});
    }

    // Without a socket nothing leaves: the time-out tip at once.
    void unsentChangeTimesOutAtOnce()
    {
        comm()->rxTimeout->setValue(100000, nullptr);
        TerminalsOfBranch dialog(nullptr, branch4());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        setCommSocket(nullptr);
        dialog.lists.off = false;
        dialog.lists.check(8);
        dialog.request();
        QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), QStringLiteral("Error code: 2"), 2000);
        QVERIFY(dialog.isEnabled());
        QVERIFY(dialog.isVisible());
    }

    // Both dialogs are registered for the branch page; a branch the table
    // lacks opens nothing.
    void registration()
    {
        WindowOpeners::clear();
        registerBranchorgBindWindows();
        for (WindowKind kind : {WindowKind::BranchTerminals, WindowKind::BranchUsers}) {
            QVERIFY(WindowOpeners::isRegistered(kind));
            QVERIFY(!WindowOpeners::open(kind, nullptr, 999, 0, Qt::ApplicationModal));
        }
        WindowOpeners::clear();
    }

    // The terminal dialog: the list without "Проект", "УВР", "Создатель"
    // and "Город", asking for branch 4's terminals at once.
    void terminalDialogBuild()
    {
        BranchorgTrmWidget dialog(nullptr, branch4());
        QCOMPARE(dialog.objectName(), QStringLiteral("BranchorgTrmWidget"));
        QVERIFY(dialog.windowTitle().isEmpty());
        QCOMPARE(dialog.terminalTable()->parentWidget(), dialog.listPlace());
        QCOMPARE(dialog.listPlace()->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(dialog.listPlace()->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        for (int column : {3, 4, 5, 10})
            QVERIFY(dialog.terminalTable()->view()->isColumnHidden(column));
        for (int column : {0, 2, 7, 11})
            QVERIFY(!dialog.terminalTable()->view()->isColumnHidden(column));
        QVERIFY(!dialog.terminalTable()->viewModel()->isCheckMode());
        QTRY_COMPARE(m_link.server->receivedCount(10, 7), 1);
        QCOMPARE(m_link.server->lastReceived(10, 7).body.toHex(' '), QByteArray("04 00 00 00"));
        QCOMPARE(m_link.server->receivedCount(10, 11), 0);
    }

    // The answers reach the terminal list: branch 4's ticks 7 and 9, while
    // branch 5's answer or a torn one leave the list without check boxes.
    void terminalDialogAnswers_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("checkMode");
        QTest::addColumn<QList<int>>("checked");

        QTest::newRow("ids 7 and 9") << le32(0) + le32(4) + ids({7, 9}) << true << QList<int>{7, 9};
        QTest::newRow("none bound") << le32(0) + le32(4) << true << QList<int>{};
        QTest::newRow("branch 5") << le32(0) + le32(5) + ids({7, 9}) << false << QList<int>{};
        QTest::newRow("torn third id") << le32(0) + le32(4) + ids({7, 9}) + hex("0b 00") << false << QList<int>{};
        QTest::newRow("code 2") << le32(2) + le32(4) + ids({7}) << false << QList<int>{};
    }

    void terminalDialogAnswers()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, checkMode);
        QFETCH(QList<int>, checked);
        BranchorgTrmWidget dialog(nullptr, branch4());
        announceReply(comm(), 10, 8, body);
        // The users' answer of the same branch is not for this dialog.
        announceReply(comm(), 10, 12, le32(0) + le32(4) + ids({31}));
        const CheckIdLists lists = dialog.terminalTable()->checkLists();
        QCOMPARE(dialog.terminalTable()->viewModel()->isCheckMode(), checkMode);
        QCOMPARE(lists.ids, checked);
        QVERIFY(lists.added.isEmpty());
        QVERIFY(lists.removed.isEmpty());
    }

    // Unticking 7 and ticking 8 in the terminal list sends 4, 7, 0, 8 on
    // command 9; code 5 re-enables the dialog with its ticks, code 0 then
    // accepts it.
    void terminalDialogChange()
    {
        comm()->rxTimeout->setValue(100000, nullptr);
        BranchorgTrmWidget dialog(nullptr, branch4());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        announceReply(comm(), 10, 8, le32(0) + le32(4) + ids({7}));
        CheckIdLists lists = dialog.terminalTable()->checkLists();
        lists.uncheck(7);
        lists.check(8);
        dialog.terminalTable()->setCheckLists(lists);
        dialog.request();
        QVERIFY(!dialog.isEnabled());
        QTRY_COMPARE(m_link.server->receivedCount(10, 9), 1);
        QCOMPARE(m_link.server->lastReceived(10, 9).body.toHex(' '),
                 QByteArray("04 00 00 00 07 00 00 00 00 00 00 00 08 00 00 00"));
        announceReply(comm(), 10, 10, le32(5));
        QVERIFY(dialog.isEnabled());
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Ошибка 5"));
        QCOMPARE(dialog.terminalTable()->checkLists().added, QList<int>{8});
        QCOMPARE(dialog.terminalTable()->checkLists().removed, QList<int>{7});
        dialog.request();
        QTRY_COMPARE(m_link.server->receivedCount(10, 9), 2);
        announceReply(comm(), 10, 10, le32(0));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // Asked anew, the dialog forgets its ticks and the change it awaited,
    // asks again and takes the next list of bound terminals.
    void terminalDialogAskedAnew()
    {
        comm()->rxTimeout->setValue(100000, nullptr);
        BranchorgTrmWidget dialog(nullptr, branch4());
        announceReply(comm(), 10, 8, le32(0) + le32(4) + ids({7}));
        QVERIFY(dialog.hasMembers());
        CheckIdLists lists = dialog.terminalTable()->checkLists();
        lists.check(8);
        dialog.terminalTable()->setCheckLists(lists);
        dialog.request();
        QVERIFY(dialog.isWaiting());
        QTRY_COMPARE(m_link.server->receivedCount(10, 7), 1);
        dialog.askAnew();
        QVERIFY(!dialog.isWaiting());
        QVERIFY(dialog.isEnabled());
        QVERIFY(!dialog.hasMembers());
        QVERIFY(!dialog.terminalTable()->checkLists().hasChanges());
        QVERIFY(dialog.terminalTable()->checkLists().ids.isEmpty());
        QCOMPARE(dialog.membersLoad()->state(), ListLoad::Loading);
        QTRY_COMPARE(m_link.server->receivedCount(10, 7), 2);
        announceReply(comm(), 10, 8, le32(0) + le32(4) + ids({9}));
        QVERIFY(dialog.hasMembers());
        QCOMPARE(dialog.terminalTable()->checkLists().ids, QList<int>{9});
    }

    // The card's rectangle at first; the stored one afterwards.
    void geometry()
    {
        const QRect card = cardGeometry(QGuiApplication::primaryScreen()->geometry());
        QRect moved;
        {
            TerminalsOfBranch dialog(nullptr, branch4());
            QCOMPARE(dialog.geometry(), card);
            dialog.setGeometry(card.adjusted(10, 20, -30, -40));
            moved = dialog.geometry();
        }
        TerminalsOfBranch again(nullptr, branch4());
        QCOMPARE(again.geometry(), moved);
    }

private:
    QScopedPointer<MoxApplication> m_app;
    QScopedPointer<RootModel> m_root;
    SocketToStandin m_link;
};

QTEST_MAIN(TestBranchBindDialog)
#include "tst_branchbinddialog.moc"
