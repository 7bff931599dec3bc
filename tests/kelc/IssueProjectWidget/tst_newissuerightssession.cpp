// "Создать задачу" of the issues tab for users who are not administrators,
// in the main window against the stand-in: the project field offers
// exactly the projects on which the server lets the user create (the
// owner's among them), an issue saved in one of them is taken. A user who
// may create in no project finds the entry disabled with a tip naming the
// reason, and so "Сменить проект" on an issue he may move; a dialog opened
// elsewhere says the same and sends nothing. One user logs in after
// another's connection dropped: the field follows the new user's rights.

#include "AuthDialog.h"
#include "CompoBoxTreeModel.h"
#include "CurrentUser.h"
#include "IssueProjectTreeWidget.h"
#include "IssueTableViewModel.h"
#include "IssueTableWidget.h"
#include "IssueTableWindows.h"
#include "LoopbackSession.h"
#include "MainWindow.h"
#include "NewIssueWidget.h"
#include "Permission.h"
#include "ProjectTreeWindows.h"
#include "ScrollTableView.h"
#include "ShellRegistry.h"
#include "StandinIssueStore.h"
#include "StandinIssueDevices.h"
#include "StandinObjectTrees.h"
#include "StandinTreeDevices.h"
#include "TeamUserWindows.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolTip>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

using IdSet = QSet<int>;

// The ids in ascending order, so that a failed comparison shows them.
QList<int> sorted(const IdSet& ids)
{
    QList<int> list = ids.values();
    std::sort(list.begin(), list.end());
    return list;
}

QString idText(const IdSet& ids)
{
    QStringList texts;
    for (int id : sorted(ids))
        texts << QString::number(id);
    return texts.join(QLatin1Char(','));
}

// Ids of the "project" entries of a tree model, at any depth.
IdSet projectIds(const QAbstractItemModel* model)
{
    IdSet ids;
    if (!model)
        return ids;
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            if (index.data(TeamTableModel::TypeRole).toString() == QLatin1String("project"))
                ids.insert(index.data(TeamTableModel::IdRole).toInt());
            walk(index);
        }
    };
    walk(QModelIndex());
    return ids;
}

// Ids of the projects of the tab's filter tree whose word lets the user
// create, at any depth.
IdSet creatableInTree(const QAbstractItemModel* model)
{
    IdSet ids;
    if (!model)
        return ids;
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            const auto* teams = qobject_cast<const TeamTableModel*>(model);
            const TreeItem::ItemInfo info = teams->itemInfo(index);
            if (info.id != 0 && Permission(info.permission).has(Permission::Create))
                ids.insert(info.id);
            walk(index);
        }
    };
    walk(QModelIndex());
    return ids;
}

// Logs in through the login dialog whenever the main window brings it up:
// the dialog runs its own modal loop, so it is driven from a timer.
class LoginDialogDriver : public QObject
{
public:
    explicit LoginDialogDriver(const QString& login)
        : m_login(login)
    {
        m_timer.setInterval(50);
        connect(&m_timer, &QTimer::timeout, this, [this] { drive(); });
        m_timer.start();
    }

    int logins = 0;

private:
    void drive()
    {
        AuthDialog* dialog = AuthDialog::currentInstance();
        if (!dialog || !dialog->isVisible() || dialog == m_driven)
            return;
        dialog->loginEdit()->setText(m_login);
        dialog->passwordEdit()->setText(QStringLiteral("demo"));
        if (!dialog->loginButton()->isEnabled())
            return;
        m_driven = dialog;
        dialog->loginButton()->click();
        ++logins;
    }

    QString m_login;
    QTimer m_timer;
    QPointer<AuthDialog> m_driven;
};

} // namespace

class TestNewIssueRightsSession : public QObject
{
    Q_OBJECT

private:
    LoopbackSession m_session;
    std::unique_ptr<MainWindow> m_window;
    IssueTableWidget* m_tab = nullptr;
    int m_windowsBuilt = 0;

    // What the login loop of the program does: a window built for the
    // session, and a fresh one when another user has logged in on it.
    void openWindow()
    {
        m_tab = nullptr;
        m_window.reset();
        m_window.reset(new MainWindow);
        ++m_windowsBuilt;
        connect(m_window.get(), &MainWindow::otherUserLoggedIn, this, [this] {
            if (appState() == APPSTATE_LOGIN_SUCCESS)
                openWindow();
        }, Qt::QueuedConnection);
        m_window->resize(1400, 900);
        m_window->show();
        m_tab = qobject_cast<IssueTableWidget*>(m_window->page(ShellPage::IssueTable));
    }

    StandinIssueStore* store() { return standinIssueStore(m_session.server.data()); }

    int userIdOf(const QString& login) const
    {
        const StandinData::Account* account = m_session.server->data().account(login);
        return account ? account->userId : 0;
    }

    // The projects on which the server lets the user create issues: the
    // create right on the project's own node, the owner's right counting.
    IdSet serverCreatable(int userId) const
    {
        IdSet ids;
        StandinObjectTrees* trees = standinObjectTrees(m_session.server.data());
        if (!trees->isBuilt())
            trees->build(m_session.server->data());
        const StandinObjectTrees::Key user(QStringLiteral("user"), userId);
        for (const StandinObjectTrees::Key& project : trees->keysOfType(QStringLiteral("project"))) {
            if (StandinObjectTrees::grants(trees->effectiveWord(user, project, 0), StandinObjectTrees::Create))
                ids.insert(project.second);
        }
        return ids;
    }

    void login(const QString& user)
    {
        m_session.login(user, QStringLiteral("demo"));
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(currentUserId(), userIdOf(user), 10000);
    }

    // The connection drops; the user logs in through the window's login
    // dialog and gets a window of their own.
    void dropAndLogin(const QString& user)
    {
        StandinConnection* connection = m_session.openConnection();
        QVERIFY(connection);
        const int built = m_windowsBuilt;
        LoginDialogDriver driver(user);
        connection->close(QStringLiteral("test drop"));
        QTRY_COMPARE_WITH_TIMEOUT(driver.logins, 1, 40000);
        QTRY_COMPARE_WITH_TIMEOUT(m_windowsBuilt, built + 1, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 15000);
        QCOMPARE(currentUserId(), userIdOf(user));
        QVERIFY(m_tab);
    }

    // The user's projects tree and users have reached the issues tab.
    void waitForTrees(const IdSet& creatable)
    {
        QTRY_VERIFY_WITH_TIMEOUT(m_tab->projectModel() && m_tab->projectModel()->rowCount() > 1
                                     && !m_tab->userList().isEmpty(),
                                 20000);
        QTRY_COMPARE_WITH_TIMEOUT(sorted(creatableInTree(m_tab->projectModel())), sorted(creatable), 20000);
    }

    static QAction* actionNamed(QMenu* menu, const QString& text)
    {
        for (QAction* action : menu->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }

    struct MenuEntry
    {
        bool found = false;
        bool enabled = false;
        QString tip;
        bool tipsShown = false;
    };

    // Opens the table's menu at the point and takes the entry as the user
    // would: a disabled entry cannot be taken, its tip is what is shown.
    MenuEntry takeEntry(const QPoint& at, const QString& text, int* dialogs)
    {
        MenuEntry entry;
        m_tab->setMenuChooser([&](QMenu* menu, const QPoint&) -> QAction* {
            QAction* action = actionNamed(menu, text);
            entry.found = action && action->isVisible();
            entry.enabled = action && action->isEnabled();
            entry.tip = action ? action->toolTip() : QString();
            entry.tipsShown = menu->toolTipsVisible();
            return action;
        });
        m_tab->setDialogRunner([dialogs](QDialog*) {
            ++*dialogs;
            return int(QDialog::Rejected);
        });
        m_tab->taskListTableViewCustomContextMenuRequested(at);
        m_tab->setMenuChooser([](QMenu*, const QPoint&) { return nullptr; });
        m_tab->setDialogRunner([](QDialog*) { return int(QDialog::Rejected); });
        return entry;
    }

    // A user who may create in no project: "Создать задачу" below the rows
    // and "Добавить" on an issue are disabled with the reason, as is "Сменить
    // проект" on an issue the record lets him move; nothing opens, nothing
    // is sent, and no move is picked. A dialog opened elsewhere with the
    // same projects says so too and sends nothing.
    void nothingToCreateIn(const QString& noProject)
    {
        const int before25 = m_session.server->receivedCount(25, 1);
        int dialogs = 0;
        const MenuEntry below = takeEntry(QPoint(-5, -5), QStringLiteral("Создать задачу"), &dialogs);
        QVERIFY(below.found);
        QVERIFY(!below.enabled);
        QCOMPARE(below.tip, noProject);
        QVERIFY(below.tipsShown);

        // An issue whose record grants create, as the server lists it.
        int movable = -1;
        QTRY_VERIFY_WITH_TIMEOUT(m_tab->model()->rowCount() > 0, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (int row = 0; row < m_tab->model()->rowCount() && movable < 0; ++row) {
                    const IssueTableRow* issue = m_tab->model()->rowAt(row);
                    if (issue && issue->id > 0 && Permission(issue->rights).has(Permission::Create))
                        movable = row;
                }
                return movable >= 0;
            }(),
            30000);
        m_tab->tableView()->scrollTo(m_tab->model()->index(movable, 0));
        const QPoint onRow = m_tab->tableView()->visualRect(m_tab->model()->index(movable, 0)).center();
        const MenuEntry add = takeEntry(onRow, QStringLiteral("Добавить"), &dialogs);
        QVERIFY(add.found);
        QVERIFY(!add.enabled);
        QCOMPARE(add.tip, noProject);
        const MenuEntry move = takeEntry(onRow, QStringLiteral("Сменить проект"), &dialogs);
        QVERIFY(move.found);
        QVERIFY(!move.enabled);
        QCOMPARE(move.tip, QStringLiteral("Нет другого проекта, в который вы можете перенести задачу"));
        QCOMPARE(dialogs, 0);

        NewIssueWidget dialog(nullptr, m_tab->projectModel()->rootItems(), 0, ExecutorChoices(), 0);
        dialog.show();
        QCOMPARE(dialog.projectModel()->rowCount(), 0);
        QVERIFY(!dialog.okButton()->isEnabled());
        QCOMPARE(dialog.okButton()->toolTip(), noProject);
        QCOMPARE(dialog.projectCombo()->toolTip(), noProject);
        dialog.subjectEdit()->setText(QStringLiteral("Задача без проекта"));
        dialog.appendIssue();
        QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), noProject, 10000);
        QVERIFY(!dialog.isSending());

        // A request the refused dialogs had sent would reach the server
        // ahead of the next dialog's question on the same connection.
        const int asked = m_session.server->receivedCount(26, 14);
        NewIssueWidget next(nullptr, NodeInfoList(), 0, ExecutorChoices(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(m_session.server->receivedCount(26, 14) > asked, 10000);
        QCOMPARE(m_session.server->receivedCount(25, 1), before25);
    }

    static void chooseProject(NewIssueWidget* dialog, int projectId)
    {
        const QModelIndex found = dialog->projectModel()->findIndex(QStringLiteral("project"), projectId);
        QComboBox* combo = dialog->projectCombo();
        combo->setRootModelIndex(found.parent());
        combo->setCurrentIndex(found.row());
        combo->setRootModelIndex(QModelIndex());
    }

private slots:
    void initTestCase()
    {
        m_session.initApp();
        registerIssueTableWindows();
        registerProjectTreeWindows();
        registerTeamUserWindows();
    }

    void cleanup()
    {
        m_tab = nullptr;
        m_window.reset();
        AuthDialog::destroyInstance();
        QToolTip::hideText();
        m_session.stop();
    }

    void cleanupTestCase() { ShellRegistry::clear(); }

    void projectsOfferedAreThoseTheServerTakes_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("saveIn");
        QTest::addColumn<IdSet>("among");
        // No create right anywhere: nothing to offer, nothing sent.
        QTest::newRow("bank specialist") << QString() << "plebedev" << 0 << IdSet();
        QTest::newRow("observer") << QString() << "tnovikova" << 0 << IdSet();
        // Create (and write) on one sub-project only, through the team.
        QTest::newRow("engineer") << QString() << "ikuznetsov" << 101 << IdSet{101};
        // Create through the team on the company's projects, and the
        // owner's projects; after the administrator's session dropped.
        QTest::newRow("dispatcher after a drop") << "demo" << "asmirnova" << 2 << IdSet{1, 2, 4, 101};
    }

    void projectsOfferedAreThoseTheServerTakes()
    {
        QFETCH(QString, before);
        QFETCH(QString, user);
        QFETCH(int, saveIn);
        QFETCH(IdSet, among);

        LOOPBACK_START(m_session);
        login(before.isEmpty() ? user : before);
        if (QTest::currentTestFailed())
            return;
        m_windowsBuilt = 0;
        openWindow();
        QVERIFY(m_tab);
        if (!before.isEmpty()) {
            waitForTrees(serverCreatable(currentUserId()));
            if (QTest::currentTestFailed())
                return;
            dropAndLogin(user);
            if (QTest::currentTestFailed())
                return;
        }
        const IdSet creatable = serverCreatable(currentUserId());
        QVERIFY2(creatable.contains(among), qPrintable(user + QStringLiteral(" creates in ") + idText(creatable)));
        QVERIFY(saveIn == 0 || creatable.contains(saveIn));
        QCOMPARE(creatable.isEmpty(), among.isEmpty());
        waitForTrees(creatable);
        if (QTest::currentTestFailed())
            return;

        const QString subject = QStringLiteral("Задача пользователя %1").arg(user);
        const QString noProject = QStringLiteral("Нет проекта, в котором вы можете создавать задачи");
        if (saveIn == 0) {
            nothingToCreateIn(noProject);
            return;
        }
        IdSet offered;
        int result = -1;
        m_tab->setMenuChooser([](QMenu* menu, const QPoint&) -> QAction* {
            return actionNamed(menu, QStringLiteral("Создать задачу"));
        });
        m_tab->setDialogRunner([&](QDialog* dialog) {
            auto* add = qobject_cast<NewIssueWidget*>(dialog);
            if (!add)
                return int(QDialog::Rejected);
            add->show();
            offered = projectIds(add->projectModel());
            add->subjectEdit()->setText(subject);
            for (int i = 0; i < add->executorCombo()->count(); ++i) {
                if (add->executorCombo()->itemData(i).toInt() == currentUserId())
                    add->executorCombo()->setCurrentIndex(i);
            }
            chooseProject(add, saveIn);
            add->okButton()->click();
            const bool accepted = QTest::qWaitFor([add] { return add->result() == QDialog::Accepted; }, kelctest::testTimeout(10000));
            result = accepted ? int(QDialog::Accepted) : int(QDialog::Rejected);
            if (!accepted)
                qWarning("not accepted: %s", qPrintable(QToolTip::text()));
            return result;
        });
        // Below the rows: not on an issue.
        m_tab->taskListTableViewCustomContextMenuRequested(QPoint(-5, -5));
        m_tab->setMenuChooser([](QMenu*, const QPoint&) { return nullptr; });
        m_tab->setDialogRunner([](QDialog*) { return int(QDialog::Rejected); });

        QCOMPARE(sorted(offered), sorted(creatable));
        QCOMPARE(result, int(QDialog::Accepted));
        bool found = false;
        for (int id : store()->issueIds()) {
            const StandinIssueStore::Issue* issue = store()->issue(id);
            if (issue->subject == subject) {
                QCOMPARE(issue->projectId, saveIn);
                QCOMPARE(issue->creatorId, currentUserId());
                found = true;
            }
        }
        QVERIFY(found);
    }
};

QTEST_MAIN(TestNewIssueRightsSession)
#include "tst_newissuerightssession.moc"
