// "Создать задачу" of the issues tab for users who are not administrators,
// in the main window against the stand-in: the project field offers
// exactly the projects on which the server lets the user create (the
// owner's among them), an issue saved in one of them is taken, and without
// any such project nothing is sent. One user logs in after another's
// connection dropped: the field follows the new user's rights.

#include "AuthDialog.h"
#include "CompoBoxTreeModel.h"
#include "CurrentUser.h"
#include "IssueProjectTreeWidget.h"
#include "IssueTableWidget.h"
#include "IssueTableWindows.h"
#include "LoopbackSession.h"
#include "MainWindow.h"
#include "NewIssueWidget.h"
#include "Permission.h"
#include "ProjectTreeWindows.h"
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
        IdSet offered;
        bool refused = false;
        int result = -1;
        m_tab->setMenuChooser([](QMenu* menu, const QPoint&) -> QAction* {
            for (QAction* action : menu->actions()) {
                if (action->text() == QStringLiteral("Создать задачу"))
                    return action;
            }
            return nullptr;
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
            if (saveIn == 0) {
                // The focus goes to the field only in the active window.
                if (!QTest::qWaitForWindowActive(add))
                    return int(QDialog::Rejected);
                add->okButton()->click();
                refused = add->projectCombo()->hasFocus()
                          && QToolTip::text() == QStringLiteral("Заполните обязательное поле") && !add->isSending();
                return int(QDialog::Rejected);
            }
            chooseProject(add, saveIn);
            add->okButton()->click();
            const bool accepted = QTest::qWaitFor([add] { return add->result() == QDialog::Accepted; }, kelctest::testTimeout(10000));
            result = accepted ? int(QDialog::Accepted) : int(QDialog::Rejected);
            if (!accepted)
                qWarning("not accepted: %s", qPrintable(QToolTip::text()));
            return result;
        });
        const int before25 = m_session.server->receivedCount(25, 1);
        // Below the rows: not on an issue.
        m_tab->taskListTableViewCustomContextMenuRequested(QPoint(-5, -5));
        m_tab->setMenuChooser([](QMenu*, const QPoint&) { return nullptr; });
        m_tab->setDialogRunner([](QDialog*) { return int(QDialog::Rejected); });

        QCOMPARE(sorted(offered), sorted(creatable));
        if (saveIn == 0) {
            QVERIFY(refused);
            // A request the refused dialog had sent would reach the server
            // ahead of the next dialog's question on the same connection.
            const int asked = m_session.server->receivedCount(26, 14);
            NewIssueWidget next(nullptr, NodeInfoList(), 0, ExecutorChoices(), 0);
            QTRY_VERIFY_WITH_TIMEOUT(m_session.server->receivedCount(26, 14) > asked, 10000);
            QCOMPARE(m_session.server->receivedCount(25, 1), before25);
            return;
        }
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
