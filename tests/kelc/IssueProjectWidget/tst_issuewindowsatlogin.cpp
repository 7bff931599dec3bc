// The issues tab and its windows right after login, in the main window
// against the stand-in (its status feed on), before any other tab was
// opened: the projects and users the projects and teams tabs load reach
// the new-issue dialog and the issue window from the start.

#include "CompoBoxTreeModel.h"
#include "CurrentUser.h"
#include "EditIssueWidget.h"
#include "IssueProjectTreeWidget.h"
#include "IssuePropWidget.h"
#include "IssueTableViewModel.h"
#include "IssueTableWidget.h"
#include "IssueTableWindows.h"
#include "IssueVocabulary.h"
#include "LoopbackSession.h"
#include "MainWindow.h"
#include "NewIssueWidget.h"
#include "Permission.h"
#include "ProjectTreeWindows.h"
#include "ScrollTableView.h"
#include "ShellRegistry.h"
#include "StandinIssueDevices.h"
#include "StandinIssueStore.h"
#include "StandinTrmStatusDevice.h"
#include "TeamUserWindows.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include <memory>

class TestIssueWindowsAtLogin : public QObject
{
    Q_OBJECT

private:
    LoopbackSession m_session;
    std::unique_ptr<MainWindow> m_window;
    IssueTableWidget* m_tab = nullptr;

    StandinIssueStore* store() { return standinIssueStore(m_session.server.data()); }

    // The first loaded issue demo may change whose project is in the tree;
    // with ownOnly one demo created (its window offers "Изменить").
    int writableRow(bool ownOnly = false) const
    {
        for (int row = 0; row < m_tab->model()->rowCount(); ++row) {
            const IssueTableRow* issue = m_tab->model()->rowAt(row);
            if (issue && Permission(issue->rights).has(Permission::Write) && issue->projectId > 0
                && (!ownOnly || issue->creatorId == currentUserId())
                && m_tab->projectModel()->findIndex(QStringLiteral("project"), issue->projectId).isValid())
                return row;
        }
        return -1;
    }

    // What the projects and teams tabs deliver has reached the issues tab.
    bool treesArrived() const
    {
        return QTest::qWaitFor(
            [this] {
                return m_tab->model()->rowCount() > 0 && m_tab->projectModel()
                       && m_tab->projectModel()->rowCount() > 1 && !m_tab->userList().isEmpty();
            },
            20000);
    }

private slots:
    void initTestCase()
    {
        m_session.initApp();
        LOOPBACK_START(m_session);
        StandinTrmStatusDevice::of(m_session.server.data())->setStatusRate(200);
        registerIssueTableWindows();
        registerProjectTreeWindows();
        registerTeamUserWindows();
        m_session.login();
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        m_window.reset(new MainWindow);
        m_window->resize(1400, 900);
        m_window->show();
        QTabWidget* tabs = m_window->tabWidget();
        m_tab = qobject_cast<IssueTableWidget*>(m_window->page(ShellPage::IssueTable));
        QVERIFY(m_tab);
        QVERIFY(qobject_cast<IssueProjectTreeWidget*>(m_window->page(ShellPage::IssueProjectTree)));
        QCOMPARE(tabs->currentWidget(), m_tab);
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_session.stop();
        ShellRegistry::clear();
    }

    // "Добавить" on a row: the dialog offers the projects nested in the
    // organisations, preselects the row's and sends an issue the server takes.
    void newIssueFromTheIssuesTab()
    {
        QVERIFY(treesArrived());
        // Projects inside organisations and teams are offered too.
        QVERIFY(!m_tab->issuePane()->projectNodes.isEmpty());
        const int row = writableRow();
        QVERIFY(row >= 0);
        const IssueTableRow record = *m_tab->model()->rowAt(row);
        const QString subject = QStringLiteral("Задача со вкладки задач");
        int chosenProject = -1;
        int executors = 0;
        int result = -1;
        m_tab->setMenuChooser([](QMenu* menu, const QPoint&) -> QAction* {
            for (QAction* action : menu->actions()) {
                if (action->text() == QStringLiteral("Добавить"))
                    return action;
            }
            return nullptr;
        });
        m_tab->setDialogRunner([&](QDialog* dialog) {
            auto* add = qobject_cast<NewIssueWidget*>(dialog);
            if (!add)
                return int(QDialog::Rejected);
            add->show();
            chosenProject = add->chosenProjectId();
            executors = add->executorCombo()->count();
            add->subjectEdit()->setText(subject);
            add->okButton()->click();
            const bool accepted = QTest::qWaitFor([add] { return add->result() == QDialog::Accepted; }, kelctest::testTimeout(10000));
            result = accepted ? add->result() : int(QDialog::Rejected);
            return result;
        });
        const int before = store()->size();
        ScrollTableView* table = m_tab->tableView();
        m_tab->taskListTableViewCustomContextMenuRequested(
            table->visualRect(m_tab->model()->index(row, 0)).center());
        m_tab->setMenuChooser([](QMenu*, const QPoint&) { return nullptr; });
        QCOMPARE(chosenProject, record.projectId);
        QVERIFY(executors > 0);
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(store()->size(), before + 1);
        bool found = false;
        for (int id : store()->issueIds()) {
            const StandinIssueStore::Issue* issue = store()->issue(id);
            if (issue->subject == subject) {
                QCOMPARE(issue->projectId, record.projectId);
                found = true;
            }
        }
        QVERIFY(found);
    }

    // With the pane off an issue opens in its own window: it names its
    // project, and its "Изменить" offers the users and saves.
    void issueWindowShowsItsProjectAndSavesAnEdit()
    {
        QVERIFY(treesArrived());
        m_session.root->mainWindowModel->isVisibleIssueDescWidget->setValue(false, nullptr);
        // The issue made by the previous case is among them once the
        // server's push has reloaded the table.
        QTRY_VERIFY_WITH_TIMEOUT(!m_tab->model()->isReloadPending() && writableRow(true) >= 0, 10000);
        const int row = writableRow(true);
        QVERIFY(row >= 0);
        const IssueTableRow record = *m_tab->model()->rowAt(row);
        QVERIFY(!record.projectName.isEmpty());
        const QString subject = QStringLiteral("Изменено из окна задачи");

        QString projectShown;
        QString editProject;
        int editExecutors = -1;
        bool editAccepted = false;
        // The edit dialog runs its own loop: it is answered from a timer.
        QTimer editDriver;
        editDriver.setInterval(50);
        int ticks = 0;
        bool editClicked = false;
        connect(&editDriver, &QTimer::timeout, this, [&] {
            auto* edit = qobject_cast<EditIssueWidget*>(QApplication::activeModalWidget());
            if (!edit)
                return;
            // A form the server never takes is given up, not waited on for ever.
            if (++ticks > 400) {
                edit->reject();
                return;
            }
            if (!edit->isLoaded() || !edit->isEnabled() || edit->isSending() || editClicked)
                return;
            editClicked = true;
            editProject = edit->projectField()->text();
            editExecutors = edit->executorCombo()->count();
            edit->subjectEdit()->setText(subject);
            edit->okButton()->click();
        });
        m_tab->setDialogRunner([&](QDialog* dialog) {
            auto* window = qobject_cast<IssuePropWidget*>(dialog);
            if (!window)
                return int(QDialog::Rejected);
            window->show();
            QPushButton* editButton = nullptr;
            const bool loaded = QTest::qWaitFor(
                [&] {
                    for (QPushButton* b : window->buttonPanel()->findChildren<QPushButton*>()) {
                        if (b->property("toTaskState").toInt() == TaskState::EditIssueAction && b->isVisible())
                            editButton = b;
                    }
                    return !window->isLoading() && editButton;
                },
                10000);
            projectShown = window->projectLabel()->text();
            if (!loaded)
                return int(QDialog::Rejected);
            editDriver.start();
            editButton->click();
            editDriver.stop();
            editAccepted = store()->issue(record.id)->subject == subject;
            window->close();
            return int(QDialog::Accepted);
        });
        m_tab->taskListTableViewDoubleClicked(m_tab->model()->index(row, 0));
        m_tab->setDialogRunner([](QDialog*) { return int(QDialog::Rejected); });
        m_session.root->mainWindowModel->isVisibleIssueDescWidget->setValue(true, nullptr);

        QCOMPARE(projectShown, record.projectName);
        QCOMPARE(editProject, record.projectName);
        QVERIFY(editExecutors > 0);
        QVERIFY(editAccepted);
    }
};

QTEST_MAIN(TestIssueWindowsAtLogin)
#include "tst_issuewindowsatlogin.moc"
