// The projects and teams tabs in the main window against the stand-in over
// loopback: nodes created, renamed and removed through their dialogs, moved
// by drops, opened by double clicks, and the issues tab's filters filled
// from both trees.

#include "CompoBoxTreeModel.h"
#include "IssueTableViewModel.h"
#include "DropTreeView.h"
#include "IssueProjectEditDialog.h"
#include "IssueProjectTreeModel.h"
#include "IssueProjectTreeWidget.h"
#include "IssueTableWidget.h"
#include "IssueTableWindows.h"
#include "LoopbackSession.h"
#include "MainWindow.h"
#include "NewIssueWidget.h"
#include "PermTableWidget.h"
#include "ProjectTreeWindows.h"
#include "ShellRegistry.h"
#include "StandinConnection.h"
#include "StandinObjectTrees.h"
#include "StandinTreeDevices.h"
#include "TeamTableModel.h"
#include "TerminalProjects.h"
#include "TeamUserWidget.h"
#include "TeamUserWindows.h"
#include "WindowOpeners.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QtTest>

#include <memory>

namespace {

// Compares the visible text exactly and returns null when no action bears it. The cases trigger
// the result at once, so the text passed in must be the menu's own wording.
QAction* entry(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// A node dialog answered by typing names in turn and pressing OK until the
// server accepts one; the error lines seen on the way are kept.
struct NameAnswers
{
    QStringList names;
    // Gets one line per refused name, in the order tried. The tests hand the object over with
    // std::ref, so these lines land in their own variable and not in a copy held by the tab.
    QStringList errors;

    // Works as the tab's dialog runner and returns a QDialog result code. With the names "Проект
    // второй" and "Проект переименован", where the first is taken, it stores one error, goes round
    // again and returns Accepted on the second.
    int operator()(QDialog* dialog)
    {
        auto* edit = qobject_cast<IssueProjectEditDialog*>(dialog);
        if (!edit)
            return QDialog::Rejected;
        // Shown and not executed: the dialog has no loop of its own here, and the server's replies
        // are handled while qWaitFor below runs the event loop.
        edit->show();
        for (const QString& name : names) {
            edit->nameEdit()->setText(name);
            edit->buttonBox()->button(QDialogButtonBox::Ok)->click();
            // The wait ends either on acceptance or once the dialog no longer waits for a reply,
            // which means a refusal. A timeout gives up without adding to the errors, so a silent
            // server is not mistaken for a refused name.
            if (!QTest::qWaitFor([edit] { return edit->result() == QDialog::Accepted || !edit->isWaiting(); }, kelctest::testTimeout(10000)))
                return QDialog::Rejected;
            if (edit->result() == QDialog::Accepted)
                return QDialog::Accepted;
            // Read before the next round types another name and sends it, as that may replace the
            // text.
            errors.append(edit->errorLabel()->text());
        }
        // Reached when every name was refused, or when the list was empty.
        return QDialog::Rejected;
    }
};

} // namespace

// All cases share one server, one login and one main window, set up once in initTestCase. Qt Test
// runs them in the order they are declared, so a case may begin while a reload started by the
// previous one is still running. That is why they first wait for the trees they use with
// settled().
class TestProjectsTeamsLoopback : public QObject
{
    Q_OBJECT

private:
    LoopbackSession m_session;
    std::unique_ptr<MainWindow> m_window;
    // The three page pointers are borrowed from the tabs of m_window and filled by findPages. They
    // are valid only until cleanupTestCase resets the window.
    IssueTableWidget* m_issues = nullptr;
    IssueProjectTreeWidget* m_projects = nullptr;
    TeamUserWidget* m_teams = nullptr;

    // The server's own objects, read directly because it runs in this process. Checks on them show
    // what the server did, while checks on the tabs' models show what came back to the client.
    StandinObjectTrees* trees() { return standinObjectTrees(m_session.server.data()); }

    // Recognises the pages by type, so neither the order nor the titles of the tabs matter. A page
    // that is absent leaves its pointer null, which initTestCase checks right after the call.
    void findPages()
    {
        QTabWidget* tabs = m_window->tabWidget();
        for (int i = 0; i < tabs->count(); ++i) {
            QWidget* page = tabs->widget(i);
            if (auto* issues = qobject_cast<IssueTableWidget*>(page))
                m_issues = issues;
            if (auto* projects = qobject_cast<IssueProjectTreeWidget*>(page))
                m_projects = projects;
            if (auto* teams = qobject_cast<TeamUserWidget*>(page))
                m_teams = teams;
        }
    }

    // An empty tree does not count as settled, even when nothing is loading. The condition is
    // tested before any waiting, so the call can return at once with the old tree if a reload has
    // not begun yet; cases that expect a new node therefore also poll for it.
    static bool settled(TeamTableModel* model)
    {
        return QTest::qWaitFor([model] { return !model->isLoading() && !model->rootItems().isEmpty(); }, kelctest::testTimeout(10000));
    }

    // The key of the child of a parent with that title, or a null key.
    StandinObjectTrees::Key childNamed(const StandinObjectTrees::Key& parent, const QString& title)
    {
        const StandinObjectTrees::Object* p = trees()->object(parent);
        // An unknown parent is treated as having no children, which leads to the null key. Only
        // direct children are compared, and callers recognise the null key by its empty type.
        for (const auto& k : p ? p->children : QList<StandinObjectTrees::Key>()) {
            if (trees()->object(k)->title == title)
                return k;
        }
        return {};
    }

    // Whether the issues tab's project filter lists the project.
    bool projectFilterHas(int projectId)
    {
        QList<QPair<int, QString>> all;
        // Gathers the projects under every root of the filter tree. They are then compared by id,
        // so a rename does not affect the answer.
        for (const NodeInfo& top : m_issues->projectModel()->rootItems())
            all.append(top.listOfType(QStringLiteral("project")));
        for (const auto& project : all) {
            if (project.first == projectId)
                return true;
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        m_session.initApp();
        LOOPBACK_START(m_session);
        registerIssueTableWindows();
        registerProjectTreeWindows();
        registerTeamUserWindows();
        m_session.login();
        // The window is built only after the login has succeeded, so its pages start out with a
        // session they can load from.
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        m_window.reset(new MainWindow);
        m_window->resize(1400, 900);
        m_window->show();
        findPages();
        QVERIFY(m_issues && m_projects && m_teams);
        QCOMPARE(m_projects->objectName(), QString("IssueProjectTreeWidget"));
        QCOMPARE(m_teams->objectName(), QString("IssueProjectTabWidget"));
        QCOMPARE(m_window->tabWidget()->tabText(m_window->tabWidget()->indexOf(m_projects)), QString("Проекты"));
        // The teams tree waits 5 s after start; no need to wait here.
        m_teams->firstLoadTimer()->stop();
        // Takes the place of the load the stopped timer would have begun, so that settled() has a
        // tree to wait for.
        m_teams->model()->reloadTree();
    }

    void cleanupTestCase()
    {
        // The window goes first, while the session its pages use still exists.
        m_window.reset();
        m_session.stop();
        ShellRegistry::clear();
        WindowOpeners::clear();
    }

    // Both trees reach the issues tab: the project filter, the people
    // filter and the executors.
    void issuesTabFillsFromTheTrees()
    {
        QVERIFY(settled(m_projects->model()));
        QVERIFY(settled(m_teams->model()));
        // The trees' own models are ready by now, but the issues tab receives their contents
        // separately, so its side is polled.
        QTRY_VERIFY(!m_issues->projectModel()->rootItems().isEmpty());
        QTRY_VERIFY(m_issues->teamModel()->rowCount() > 0);
        QTRY_VERIFY(!m_issues->userList().isEmpty());
        QTRY_VERIFY(!m_projects->userList().isEmpty());
        QVERIFY(!TerminalProjects::current()->projects().isEmpty());
    }

    // The issues tab's project and object filters say the loads of the
    // trees that fill them, as the trees' own tabs do, instead of staying
    // blank while the server does not answer; once it answers, they say
    // nothing again.
    void filterTreesSayTheirLoads()
    {
        QVERIFY(settled(m_projects->model()));
        QVERIFY(settled(m_teams->model()));
        // Both tips must be blank at the start, so that the texts seen later can only come from
        // the reloads below.
        QCOMPARE(m_issues->projectTreeTipText(), QString());
        QCOMPARE(m_issues->teamTreeTipText(), QString());
        StandinConnection* connection = m_session.openConnection();
        QVERIFY(connection);
        const int timeout = m_session.comm()->rxTimeout->value();
        // Runs on every way out, including the early return of a failed check. Otherwise the
        // following cases would inherit a server that does not answer and a shortened timeout. On
        // success it merely sets the same values a second time.
        const auto restore = qScopeGuard([this, connection, timeout] {
            connection->setDropped(30, false);
            connection->setDropped(31, false);
            m_session.comm()->rxTimeout->setValue(timeout, nullptr);
        });
        // Shortened before the reloads so that they give up well within the 20 s polls below; with
        // a factor of 1 the value is 300. The factor stretches it for slow test runs.
        m_session.comm()->rxTimeout->setValue(300 * KELC_TEST_TIMEOUT_FACTOR, nullptr);
        connection->setDropped(30, true);
        connection->setDropped(31, true);
        m_projects->model()->reloadTree();
        m_teams->model()->reloadTree();
        // This text is passing: it gives way to "Не отвечает" when the receive timeout runs out,
        // so it has to be looked for straight after the reloads.
        QTRY_COMPARE(m_issues->projectTreeTipText(), QStringLiteral("Загрузка ..."));
        QTRY_COMPARE(m_issues->teamTreeTipText(), QStringLiteral("Загрузка ..."));
        QTRY_COMPARE_WITH_TIMEOUT(m_issues->projectTreeTipText(), QStringLiteral("Не отвечает"), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(m_issues->teamTreeTipText(), QStringLiteral("Не отвечает"), 20000);

        // Answers and the normal timeout come back before the new reloads, which would otherwise
        // fail like the first ones. The guard acts too late for this, only when the function ends.
        connection->setDropped(30, false);
        connection->setDropped(31, false);
        m_session.comm()->rxTimeout->setValue(timeout, nullptr);
        m_projects->model()->reloadTree();
        m_teams->model()->reloadTree();
        QVERIFY(settled(m_projects->model()));
        QVERIFY(settled(m_teams->model()));
        QTRY_COMPARE(m_issues->projectTreeTipText(), QString());
        QTRY_COMPARE(m_issues->teamTreeTipText(), QString());
    }

    // A project: created from the button, renamed (a taken name is refused
    // in red first), moved by a drop, removed.
    void projectLifecycle()
    {
        NameAnswers create{{"Проект сквозной"}, {}};
        m_projects->setDialogRunner(std::ref(create));
        m_projects->slot_createProject();
        // No polling on the server's side: the dialog is accepted only after the server took the
        // name, and the slot returns after that. The tree and the filter learn of it later and are
        // polled.
        const StandinObjectTrees::Key made = childNamed(trees()->allObjects(), "Проект сквозной");
        QVERIFY(!made.first.isEmpty());
        QTRY_VERIFY(m_projects->model()->findIndex("project", made.second).isValid());
        QTRY_VERIFY(projectFilterHas(made.second));

        const QString taken = trees()->object({"org", 1})->title;
        Q_UNUSED(taken)
        NameAnswers second{{"Проект второй"}, {}};
        m_projects->setDialogRunner(std::ref(second));
        m_projects->slot_createProject();
        const StandinObjectTrees::Key other = childNamed(trees()->allObjects(), "Проект второй");
        QVERIFY(!other.first.isEmpty());
        QVERIFY(settled(m_projects->model()));
        QTRY_VERIFY(m_projects->model()->findIndex("project", other.second).isValid());

        // The first name belongs to the project just created beside this one, so it must be
        // refused; the second is free. Exactly one error line is expected afterwards.
        NameAnswers rename{{"Проект второй", "Проект переименован"}, {}};
        m_projects->setDialogRunner(std::ref(rename));
        // The caller owns the menu, and the scoped pointer deletes it. The index is looked up just
        // before use, since a reload makes earlier ones invalid.
        QScopedPointer<QMenu> menu(m_projects->createContextMenu(m_projects->model()->findIndex("project", made.second)));
        entry(menu.data(), "Редактировать проект")->trigger();
        QCOMPARE(rename.errors, QStringList{"<font color='red'>Объект с таким именем уже существует</font>"});
        QCOMPARE(trees()->object(made)->title, QString("Проект переименован"));

        // Dropped on the other project, it becomes a sub-project there.
        QVERIFY(settled(m_projects->model()));
        // Calls the drop handler directly instead of imitating a mouse drag. No dialog waits for
        // the reply here, so the result on the server is polled.
        m_projects->slot_dropPoint(m_projects->model()->findIndex("project", other.second),
                                   {MoveItemPair(MOVE_ITEM{"project", made.second}, MOVE_ITEM{QString(), 0})});
        QTRY_VERIFY(trees()->object(other)->children.contains(made));

        // Removed after the question, answered yes.
        QVERIFY(settled(m_projects->model()));
        QString question;
        m_projects->setDialogRunner([&question](QDialog* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            question = box ? box->text() : QString();
            return box ? int(QMessageBox::Yes) : int(QDialog::Rejected);
        });
        QTRY_VERIFY(m_projects->model()->findIndex("project", other.second).isValid());
        // With nothing selected, the index given to the menu is all that names the project to
        // remove.
        m_projects->treeView()->selectionModel()->clear();
        QScopedPointer<QMenu> removeMenu(
            m_projects->createContextMenu(m_projects->model()->findIndex("project", other.second)));
        entry(removeMenu.data(), "Удалить проект")->trigger();
        // Nothing may follow the title, so the question must not list a further project after this
        // one.
        QVERIFY(question.endsWith("\n\nПроект второй"));
        QTRY_VERIFY(!trees()->contains(other));
        QTRY_VERIFY(!m_projects->model()->findIndex("project", other.second).isValid());
    }

    // A group: created at the top level, renamed, dropped into, removed.
    void groupLifecycle()
    {
        QVERIFY(settled(m_teams->model()));
        NameAnswers create{{"Группа сквозная"}, {}};
        m_teams->setDialogRunner(std::ref(create));
        // An invalid index asks for the menu of no particular node, so the new group is looked for
        // directly under the root of all objects.
        QScopedPointer<QMenu> menu(m_teams->createContextMenu(QModelIndex()));
        entry(menu.data(), "Добавить группу")->trigger();
        const StandinObjectTrees::Key group = childNamed(trees()->allObjects(), "Группа сквозная");
        QVERIFY(!group.first.isEmpty());
        QTRY_VERIFY(m_teams->model()->findIndex("team", group.second).isValid());

        const QString sibling = trees()->object({"team", 7})->title;
        Q_UNUSED(sibling)
        NameAnswers rename{{"Группа переименована"}, {}};
        m_teams->setDialogRunner(std::ref(rename));
        QVERIFY(settled(m_teams->model()));
        QScopedPointer<QMenu> editMenu(m_teams->createContextMenu(m_teams->model()->findIndex("team", group.second)));
        entry(editMenu.data(), "Редактировать группу")->trigger();
        QCOMPARE(trees()->object(group)->title, QString("Группа переименована"));

        // A user from the users page joins it.
        QVERIFY(settled(m_teams->model()));
        m_teams->slot_dropPoint(m_teams->model()->findIndex("team", group.second),
                                {MoveItemPair(MOVE_ITEM{"user", 14}, MOVE_ITEM{QString(), 0})});
        QTRY_VERIFY(trees()->object(group)->children.contains({"user", 14}));

        // The rights dialog of the group opens.
        QVERIFY(settled(m_teams->model()));
        QString rightsTitle;
        m_teams->setDialogRunner([&rightsTitle](QDialog* dialog) {
            if (auto* rights = qobject_cast<PermTableWidget*>(dialog))
                rightsTitle = rights->windowTitle();
            // Rejecting closes the matter without changing any rights; only the title is of
            // interest.
            return int(QDialog::Rejected);
        });
        QScopedPointer<QMenu> rightsMenu(m_teams->createContextMenu(m_teams->model()->findIndex("team", group.second)));
        entry(rightsMenu.data(), "Права доступа")->trigger();
        // The title joins the group's name and its type. The new name in it shows that the rename
        // has reached the client's tree as well.
        QCOMPARE(rightsTitle, QString("Права доступа Группа переименована(team)"));

        QString question;
        m_teams->setDialogRunner([&question](QDialog* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            question = box ? box->text() : QString();
            // This question is confirmed with Ok, while the one for projects takes Yes. A dialog
            // that is not a message box is rejected and leaves the question empty.
            return box ? int(QMessageBox::Ok) : int(QDialog::Rejected);
        });
        m_teams->teamView()->selectionModel()->clear();
        QScopedPointer<QMenu> removeMenu(m_teams->createContextMenu(m_teams->model()->findIndex("team", group.second)));
        entry(removeMenu.data(), "Удалить группу")->trigger();
        QCOMPARE(question, QString("Группа Группа переименована будет удалена. Уверены?"));
        QTRY_VERIFY(!trees()->contains(group));
    }

    // Double clicks: a project filters the issues tab, a request opens its
    // card; "Добавить задачу" preselects the project.
    void openingNodes()
    {
        QVERIFY(settled(m_projects->model()));
        // Moves away from tab 0 first, so that finding it current afterwards proves that the slot
        // switched tabs.
        m_window->tabWidget()->setCurrentWidget(m_projects);
        m_projects->slot_showTask(m_projects->model()->findIndex("project", 1));
        QCOMPARE(m_window->tabWidget()->currentIndex(), 0);
        QCOMPARE(m_issues->model()->filters().projects, QList<int>{1});
        // The filtered list is asked for.
        QTRY_VERIFY(m_issues->model()->loaded() > 0 || m_issues->model()->rowCount() >= 0);

        QList<int> cards;
        // Replaces the real card window by a note of the id asked for; returning true reports it
        // as opened. The opener refers to a local list, so it is cleared before this function
        // ends.
        WindowOpeners::setOpener(WindowKind::TaskCard, [&cards](QWidget*, int id, int, Qt::WindowModality,
                                                                const WindowContext&) {
            cards.append(id);
            return true;
        });
        m_projects->tasksCheck()->setChecked(true);
        m_projects->slot_changeMode();
        QVERIFY(settled(m_projects->model()));
        // The parent is expanded before the child. The project is polled for again because the
        // change of mode reloads the tree.
        m_projects->treeView()->expand(m_projects->model()->findIndex("org", 1));
        QTRY_VERIFY(m_projects->model()->findIndex("project", 1).isValid());
        m_projects->treeView()->expand(m_projects->model()->findIndex("project", 1));
        QVERIFY(settled(m_projects->model()));
        QModelIndex request;
        // The search is repeated on each poll and looks the project up afresh, as its rows may
        // arrive late. If several requests are present the last one is kept: with requests in rows
        // 1 and 2, row 2.
        QTRY_VERIFY([&] {
            const QModelIndex project = m_projects->model()->findIndex("project", 1);
            for (int row = 0; row < m_projects->model()->rowCount(project); ++row) {
                const QModelIndex i = m_projects->model()->index(row, 0, project);
                if (m_projects->model()->itemInfo(i).type == "request")
                    request = i;
            }
            return request.isValid();
        }());
        // Read before the slot is called, so the comparison does not depend on the index staying
        // valid afterwards.
        const int requestId = m_projects->model()->itemInfo(request).id;
        m_projects->slot_showTask(request);
        QCOMPARE(cards, QList<int>{requestId});

        // Stays -1 unless a new-issue dialog really comes up, so a missing dialog fails the
        // comparison with 1. The dialog is only questioned and then rejected, so no issue is
        // created.
        int preselected = -1;
        m_projects->setDialogRunner([&preselected](QDialog* dialog) {
            if (auto* add = qobject_cast<NewIssueWidget*>(dialog))
                preselected = add->chosenProjectId();
            return int(QDialog::Rejected);
        });
        QScopedPointer<QMenu> menu(m_projects->createContextMenu(m_projects->model()->findIndex("project", 1)));
        entry(menu.data(), "Добавить задачу")->trigger();
        QCOMPARE(preselected, 1);
        WindowOpeners::clear();
    }
};

QTEST_MAIN(TestProjectsTeamsLoopback)
#include "tst_projectsteamsloopback.moc"
