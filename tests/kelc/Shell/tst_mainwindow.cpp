/*
 * Drives MainWindow with stub pages, fake file transfers and an in-memory credential store, and
 * checks the pages, docks and menus it builds, the links between pages, and its reaction to
 * application states. Stubs reach the window through factories and openers in ShellRegistry, which
 * it calls when it builds a page or runs a tool entry. Its other inputs are global too: the root
 * model with its visibility flags, the user's group masks, debugMode and the application state. A
 * test therefore sets these before it constructs a window, then changes a flag or state and looks
 * at the result. init() and cleanup() put the shared state back around each test.
 */
#include "AuthDialog.h"
#include "CredentialStore.h"
#include "CurrentUser.h"
#include "MainWindow.h"
#include "MoxApplication.h"
#include "MoxLogWidget.h"
#include "MoxModelTreeWidget.h"
#include "MoxSettings.h"
#include "RootModel.h"
#include "ShellRegistry.h"
#include "TestApplication.h"
#include "TerminalProjects.h"
#include "TreeItem.h"

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QtTest>

#include <algorithm>

// Pages with the members through which the main window wires them.
class StubIssuePage : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    // The slots count calls, so one emit that raises a counter by two would reveal a page linked
    // twice.
    int teamLoads = 0;
    int userLoads = 0;
    int filters = 0;
    QList<int> intraTasks;

signals:
    // The stub never emits this itself. The spy in pagesAreWiredByName() sees it because the
    // window passes on the project page's signal of the same name.
    void signal_setTaskFilter(int filter);

public slots:
    void slot_startLoadTeam(NodeInfoList) { ++teamLoads; }
    void slot_startLoadUser(const QMap<int, QString>&) { ++userLoads; }
    // Keeps the arguments in call order, so a test can compare the whole sequence and not just the
    // number of calls.
    void updateIntraTask(int id) { intraTasks.append(id); }
};

class StubProjectPage : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    int userLists = 0;

signals:
    void signal_switchTab(int index);
    void signal_setTaskFilter(int filter);
    void signal_loadAll(NodeInfoList list);

public slots:
    void slot_saveUserList(const QMap<int, QString>&) { ++userLists; }
};

// A pure source of signals: one signal_loadUser has to reach both the issue page and the project
// page, while signal_loadAll is counted on the issue page.
class StubTeamPage : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

signals:
    void signal_loadUser(const QMap<int, QString>& users);
    void signal_loadAll(NodeInfoList list);
};

// Stands in for the upload service. saveEditedFiles() only counts and starts nothing, so a test
// plays the service itself: it sets uploads and emits the progress and finished signals when it
// wants them.
class FakeTransfers : public ShellFileTransfers
{
    Q_OBJECT
public:
    void saveEditedFiles() override { ++saves; }
    bool hasUploads() const override { return uploads; }

    int saves = 0;
    bool uploads = false;
};

namespace {

enum Masks : quint64 { General = 0, Trm = 2, Task = 3, Zip = 4, Issue = 5 };

// The position in the list is the mask index: {0, 0, 1, 1, 0, 1} sets bit 0 of masks 2, 3 and 5. A
// short list leaves the remaining masks as GroupTableRow initialises them, and values past
// MaskCount are dropped. Call it before constructing a window; for one already open, also emit the
// change of the group table model.
void setRights(const QList<quint64>& masks)
{
    GroupTableRow group;
    for (int i = 0; i < masks.size() && i < GroupTableRow::MaskCount; ++i)
        group.masks[i] = masks.at(i);
    setCurrentUserGroup(group);
}

// Texts come in tab order, so comparing the list checks positions as well as presence.
QStringList tabTexts(const MainWindow& window)
{
    QStringList texts;
    for (int i = 0; i < window.tabWidget()->count(); ++i)
        texts << window.tabWidget()->tabText(i);
    return texts;
}

// Index 0 is "Пользователь", 1 "Параметры", 2 "Окно" and 3 "Справка". actions() lists hidden
// actions too, so the numbers hold while "Параметры" is hidden. An index past the end gives null.
QMenu* menuAt(const MainWindow& window, int index)
{
    const QList<QAction*> menus = window.menuBar()->actions();
    return index < menus.size() ? menus.at(index)->menu() : nullptr;
}

// Object names of a menu's entries, or their texts where they have none;
// separators read "-".
QStringList entries(QMenu* menu)
{
    QStringList names;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            names << QStringLiteral("-");
        else
            names << (action->objectName().isEmpty() ? action->text() : action->objectName());
    }
    return names;
}

// Looks below the menu bar first and then in the whole window, so a menu entry wins over another
// action of the same name. Null when no action has the name.
QAction* actionNamed(const MainWindow& window, const QString& name)
{
    const QList<QAction*> actions = window.menuBar()->findChildren<QAction*>(name);
    if (!actions.isEmpty())
        return actions.first();
    return window.findChild<QAction*>(name);
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pagesFollowFlagsAndRights_data();
    void pagesFollowFlagsAndRights();
    void pageRebuiltAtItsPosition();
    void unregisteredPagesAreLeftOut();
    void pagesAreWiredByName();
    void menus_data();
    void menus();
    void toolActionsFollowZipRights();
    void toolEntriesOpenTheirWindows();
    void connectionLabel_data();
    void connectionLabel();
    void trafficLabels();
    void progress();
    void loginDialogWhenSessionDrops();
    void statesThatLeaveTheWindowAlone_data();
    void statesThatLeaveTheWindowAlone();
    void quitAndLogout();
    void geometryStateAndTabSaved();
    void closeWaitsForUploads();
    void closeWaitTimesOut();

private:
    // Both helpers go through m_root on each call, so they stay right after a test replaces the
    // root model.
    MainWindowModel* model() { return m_root->mainWindowModel.typed(); }
    CommClientModel* comm() { return m_root->commClientModel.typed(); }
    void registerPages();

    // Members are destroyed in reverse order, so the root model goes before the credential store,
    // and the application object goes last.
    QScopedPointer<MoxApplication> m_app;
    MemoryCredentialStore m_store;
    QScopedPointer<RootModel> m_root;
    // These become null when the window deletes a page, which is how the tests see that switching
    // a flag off destroys the page and does not merely hide it.
    QPointer<StubIssuePage> m_issues;
    QPointer<StubProjectPage> m_projects;
    QPointer<StubTeamPage> m_teams;
    int m_monitoringBuilt = 0;
};

void TestMainWindow::initTestCase()
{
    m_app.reset(newTestApplication());
    // The store is handed over by address, so it is a member that lives as long as the test
    // object.
    CredentialStore::setInstance(&m_store);
}

// The factories run when a window builds a page, not here. Each stub factory stores its latest
// page in a member, so after a page is switched off and on the pointer leads to the new one.
void TestMainWindow::registerPages()
{
    ShellRegistry::setPageFactory(ShellPage::IssueTable, [this](QWidget* parent) {
        m_issues = new StubIssuePage(parent);
        m_issues->setObjectName(QStringLiteral("IssueTableWidget"));
        return m_issues.data();
    });
    ShellRegistry::setPageFactory(ShellPage::IssueProjectTree, [this](QWidget* parent) {
        m_projects = new StubProjectPage(parent);
        return m_projects.data();
    });
    ShellRegistry::setPageFactory(ShellPage::TeamUser, [this](QWidget* parent) {
        m_teams = new StubTeamPage(parent);
        return m_teams.data();
    });
    // Plain widgets are enough here, as the tests look at these pages only for presence, position
    // and background.
    for (ShellPage page : {ShellPage::IssueList, ShellPage::TrmTable, ShellPage::TrmTaskTable, ShellPage::Settlements})
        ShellRegistry::setPageFactory(page, [](QWidget* parent) { return new QWidget(parent); });
    ShellRegistry::setMonitoringFactory([this](QWidget* parent) {
        ++m_monitoringBuilt;
        return new QWidget(parent);
    });
}

// Runs before each test and leaves a logged-in user without rights, the registered stubs and a new
// root model. Tests that need rights or other flags change them before they construct their
// window.
void TestMainWindow::init()
{
    ShellRegistry::clear();
    registerPages();
    m_monitoringBuilt = 0;
    debugMode = false;
    setRights({});
    m_root.reset(new RootModel);
    // The global pointer has to follow each replacement of m_root, or it would still point at the
    // destroyed model.
    rootModelPtr = m_root.data();
    // This name shows up in the window title, as in "Brevantor-1.4.2 - ivanov".
    comm()->login->setValue(QStringLiteral("ivanov"), nullptr);
    setAppState(APPSTATE_LOGIN_SUCCESS, nullptr);
}

void TestMainWindow::cleanup()
{
    AuthDialog::destroyInstance();
    // Override cursors form a stack, and progress() ends with its bar still showing, so the loop
    // pops until none is left for the next test.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    m_root.reset();
    ShellRegistry::clear();
    // Cleared after the model is gone, so nothing written up to then, such as geometry or page
    // flags, reaches the next test's model.
    MoxUserSettings().settings()->clear();
}

void TestMainWindow::pagesFollowFlagsAndRights_data()
{
    QTest::addColumn<QList<quint64>>("masks");
    QTest::addColumn<bool>("allFlags");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<bool>("monitoring");

    const QString issues = QStringLiteral("Задачи");
    const QString list = QStringLiteral("Задачи Список");
    const QString projects = QStringLiteral("Проекты");
    const QString teams = QStringLiteral("Пользователи/Группы");
    const QString terminals = QStringLiteral("Оборудование");
    const QString requests = QStringLiteral("Заявки");
    const QString settlements = QStringLiteral("Пользователи/Взаиморасчеты");
    const QList<quint64> all{~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull};

    // With the flags as they start, the issue list and the log are off. "Заявки" and the
    // monitoring dock start on and are missing here for want of rights alone, as the next row
    // shows.
    QTest::newRow("first start, no rights") << QList<quint64>() << false
                                            << QStringList{issues, projects, teams, terminals, settlements} << false;
    QTest::newRow("first start, all rights")
        << all << false << QStringList{issues, projects, teams, terminals, requests, settlements} << true;
    QTest::newRow("everything") << all << true
                                << QStringList{issues, list, projects, teams, terminals, requests, settlements} << true;
    // Masks 1 and 4 are full and the others empty: neither opens the issue list, "Заявки" or the
    // monitoring dock, though their flags are on.
    QTest::newRow("flags without rights")
        << QList<quint64>{0, ~0ull, 0, 0, ~0ull, 0} << true
        << QStringList{issues, projects, teams, terminals, settlements} << false;
    // Only bit 0 of each mask counts.
    QTest::newRow("bit 0 only") << QList<quint64>{0, 0, 1, 1, 0, 1} << true
                                << QStringList{issues, list, projects, teams, terminals, requests, settlements}
                                << true;
    // ~1ull sets each bit except bit 0, so this row is the reverse of the one above and must give
    // the tabs of a user without rights.
    QTest::newRow("other bits") << QList<quint64>{~1ull, ~1ull, ~1ull, ~1ull, ~1ull, ~1ull} << true
                                << QStringList{issues, projects, teams, terminals, settlements} << false;
}

void TestMainWindow::pagesFollowFlagsAndRights()
{
    QFETCH(QList<quint64>, masks);
    QFETCH(bool, allFlags);
    QFETCH(QStringList, tabs);
    QFETCH(bool, monitoring);

    setRights(masks);
    if (allFlags) {
        // The flags are reached by their position among the model's children, 2 to 13. The cast
        // skips a child in that range that is not a bool model, and at() needs at least 14
        // children.
        for (int i = 2; i <= 13; ++i) {
            if (auto* f = dynamic_cast<MoxBoolModel*>(model()->children().at(i)))
                f->setValue(true, nullptr);
        }
    }
    MainWindow window;
    QCOMPARE(tabTexts(window), tabs);
    QCOMPARE(bool(window.monitoringDock()), monitoring);
    // The log dock depends on its flag alone: it is also expected in the row that has the flags
    // but not the rights.
    QCOMPARE(bool(window.findChild<MoxLogDockWidget*>()), allFlags);
    if (monitoring) {
        // QMainWindow matches docks by object name when it restores a saved state, so changing
        // this name would lose the place users gave the dock.
        QCOMPARE(window.monitoringDock()->objectName(), QStringLiteral("_trmGridDockWidget"));
        QCOMPARE(window.monitoringDock()->windowTitle(), QStringLiteral("Мониторинг"));
        // Movable and nothing else: the user can neither close nor float the dock, so its presence
        // stays in step with the flag.
        QCOMPARE(window.monitoringDock()->features(), QDockWidget::DockWidgetMovable);
        QCOMPARE(window.dockWidgetArea(window.monitoringDock()), Qt::RightDockWidgetArea);
    }
    if (allFlags) {
        auto* log = window.findChild<MoxLogDockWidget*>();
        QCOMPARE(log->windowTitle(), QStringLiteral("Журнал"));
        QCOMPARE(window.dockWidgetArea(log), Qt::BottomDockWidgetArea);
    }
    // Form-like pages take the window's background.
    QVERIFY(window.page(ShellPage::IssueTable)->autoFillBackground());
    QCOMPARE(window.page(ShellPage::IssueTable)->palette().color(QPalette::Window), MainWindow::backgroundColor());
    QVERIFY(!window.page(ShellPage::TrmTable)->autoFillBackground());
}

void TestMainWindow::pageRebuiltAtItsPosition()
{
    // Masks 2, 3 and 5 together with the issue list flag give the full set of seven tabs, with
    // "Оборудование" at index 4.
    setRights({0, 0, 1, 1, 0, 1});
    model()->isVisibleIssueListWidget->setValue(true, nullptr);
    MainWindow window;
    QCOMPARE(window.tabWidget()->indexOf(window.page(ShellPage::TrmTable)), 4);

    QPointer<QWidget> old = window.page(ShellPage::TrmTable);
    model()->isVisibleTrmTableWidget->setValue(false, nullptr);
    // The page is already gone when setValue() returns, so its deletion does not wait for the
    // event loop.
    QVERIFY(!old);
    QCOMPARE(window.tabWidget()->count(), 6);

    // Position 5 exists again once "Оборудование" is back among six others.
    model()->isVisibleTrmTableWidget->setValue(true, nullptr);
    QVERIFY(window.page(ShellPage::TrmTable));
    // The page comes back at the fixed index 5, not at 4 where it was first built. The six others
    // hold indexes 0 to 5, so it lands between "Заявки" and "Пользователи/Взаиморасчеты".
    QCOMPARE(window.tabWidget()->tabText(5), QStringLiteral("Оборудование"));

    // With fewer pages it goes to the end.
    model()->isVisibleTrmTableWidget->setValue(false, nullptr);
    model()->isVisibleIssueListWidget->setValue(false, nullptr);
    model()->isVisibleIssueTabUsers->setValue(false, nullptr);
    model()->isVisibleTrmTableWidget->setValue(true, nullptr);
    // Four tabs are left before the insertion: "Задачи", "Проекты", "Заявки" and
    // "Пользователи/Взаиморасчеты". Index 5 does not exist among them, and QTabWidget appends when
    // the index is out of range.
    QCOMPARE(tabTexts(window).last(), QStringLiteral("Оборудование"));

    // Monitoring dock off and on builds a new grid.
    QCOMPARE(m_monitoringBuilt, 1);
    model()->isVisibleTrmGridWidget->setValue(false, nullptr);
    QVERIFY(!window.monitoringDock());
    model()->isVisibleTrmGridWidget->setValue(true, nullptr);
    QVERIFY(window.monitoringDock());
    QCOMPARE(m_monitoringBuilt, 2);
}

void TestMainWindow::unregisteredPagesAreLeftOut()
{
    ShellRegistry::clear();
    // Full rights rule out a missing right as the reason for a missing page, so what is absent
    // below is absent for want of a factory or opener.
    setRights({~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull});
    model()->isVisibleLogWidget->setValue(true, nullptr);
    MainWindow window;
    QCOMPARE(window.tabWidget()->count(), 0);
    QVERIFY(!window.monitoringDock());
    // The window makes the log dock itself, so an empty registry does not affect it.
    QVERIFY(window.findChild<MoxLogDockWidget*>());
    QVERIFY(menuAt(window, 2)->actions().isEmpty());
    // Log-out and close need no tool opener; the profile and password entries do and are left out.
    QCOMPARE(entries(menuAt(window, 0)), (QStringList{"logoutAction", "-", "CloseAction"}));
    QVERIFY(menuAt(window, 1)->actions().isEmpty());
}

void TestMainWindow::pagesAreWiredByName()
{
    MainWindow window;
    QVERIFY(m_issues && m_projects && m_teams);

    // Without rights there are five tabs, so index 2 is "Пользователи/Группы".
    emit m_projects->signal_switchTab(2);
    QCOMPARE(window.tabWidget()->currentIndex(), 2);
    QSignalSpy filters(m_issues.data(), &StubIssuePage::signal_setTaskFilter);
    emit m_projects->signal_setTaskFilter(7);
    QCOMPARE(filters.count(), 1);
    // The project list: every project of every received subtree that the
    // user creates in (read 2 and create 8), pre-order; a project he only
    // reads is left out.
    NodeInfoList tree;
    // The sixth value of ItemInfo holds the rights, and 10 is read 2 plus create 8. Nodes 3, 5 and
    // 7 are projects with 10 and are listed; project 6 has 2 and is dropped, while 1 and 4 are not
    // projects at all.
    NodeInfo& org = tree.append(NodeInfo(TreeItem::ItemInfo{1, QStringLiteral("Банк"), {}, 0, {}, 2, 2, QStringLiteral("org"), {}}, nullptr));
    NodeInfo& project = org.children.append(
        NodeInfo(TreeItem::ItemInfo{3, QStringLiteral("Банкоматы"), {}, 0, {}, 10, 1, QStringLiteral("project"), {}}, &org));
    project.children.append(
        NodeInfo(TreeItem::ItemInfo{5, QStringLiteral("Москва"), {}, 0, {}, 10, 0, QStringLiteral("project"), {}}, &project));
    org.children.append(NodeInfo(TreeItem::ItemInfo{4, QStringLiteral("Выездная"), {}, 0, {}, 2, 0, QStringLiteral("team"), {}}, &org));
    org.children.append(NodeInfo(TreeItem::ItemInfo{6, QStringLiteral("Архив"), {}, 0, {}, 2, 0, QStringLiteral("project"), {}}, &org));
    tree.append(NodeInfo(TreeItem::ItemInfo{7, QStringLiteral("Ремонт"), {}, 0, {}, 10, 0, QStringLiteral("project"), {}}, nullptr));
    using Projects = QList<QPair<int, QString>>;
    // What the terminal editors offer, whichever window opens them.
    TerminalProjects::current()->takeTree(tree);
    QCOMPARE(TerminalProjects::current()->projects(),
             (Projects{{3, QStringLiteral("Банкоматы")}, {5, QStringLiteral("Москва")}, {7, QStringLiteral("Ремонт")}}));
    // A new tree replaces the old list and does not add to it, so an empty tree empties the list.
    TerminalProjects::current()->takeTree(NodeInfoList());
    QCOMPARE(TerminalProjects::current()->projects(), Projects());
    emit m_teams->signal_loadUser(QMap<int, QString>{{1, QStringLiteral("a")}});
    QCOMPARE(m_issues->userLoads, 1);
    QCOMPARE(m_projects->userLists, 1);
    emit m_teams->signal_loadAll(NodeInfoList());
    QCOMPARE(m_issues->teamLoads, 1);

    model()->isVisibleIssueDescWidget->setValue(false, nullptr);
    model()->isVisibleIssueDescWidget->setValue(true, nullptr);
    // One switch off and on makes exactly two calls, first with 0 and then with -1.
    QCOMPARE(m_issues->intraTasks, (QList<int>{0, -1}));

    // A page switched off and on again is linked like one built at start,
    // and the pages that stayed are not linked twice.
    model()->isVisibleIssueProjectTree->setValue(false, nullptr);
    QVERIFY(!m_projects);
    model()->isVisibleIssueProjectTree->setValue(true, nullptr);
    QVERIFY(m_projects);
    emit m_projects->signal_switchTab(0);
    QCOMPARE(window.tabWidget()->currentIndex(), 0);
    emit m_projects->signal_setTaskFilter(1);
    // One emit before the rebuild and one after it make 2. The issue page stayed throughout, so a
    // second link on it would show up here as a higher count.
    QCOMPARE(filters.count(), 2);
    model()->isVisibleIssueTabUsers->setValue(false, nullptr);
    QVERIFY(!m_teams);
    model()->isVisibleIssueTabUsers->setValue(true, nullptr);
    QVERIFY(m_teams);
    emit m_teams->signal_loadUser(QMap<int, QString>{{1, QStringLiteral("a")}});
    QCOMPARE(m_issues->userLoads, 2);
    // The issue page has lived through both emits and counts 2. The project page was rebuilt in
    // between, so its counter started again from 0 and stands at 1.
    QCOMPARE(m_projects->userLists, 1);
    emit m_teams->signal_loadAll(NodeInfoList());
    QCOMPARE(m_issues->teamLoads, 2);
}

// The expected lists hold entries whether visible or not, because entries() does not look at
// visibility. That is why the system parameters and the two spare part entries appear even in the
// row without rights.
void TestMainWindow::menus_data()
{
    QTest::addColumn<bool>("debug");
    QTest::addColumn<QList<quint64>>("masks");
    QTest::addColumn<QStringList>("user");
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QStringList>("windows");

    const QStringList plainUser{"logoutAction", "userChangePassword", "userProfile", "-", "CloseAction"};
    const QStringList debugUser{"logoutAction", "userChangePassword", "userProfile", "changeServerAction", "-",
                                "CloseAction"};
    const QString sys = QStringLiteral("Параметры системы");
    const QString zip = QStringLiteral("Типы запчастей");
    const QStringList baseWindows{QStringLiteral("Оборудование"), QStringLiteral("Задачи"), QStringLiteral("Задача"),
                                  QStringLiteral("Проекты")};
    const QStringList allWindows{QStringLiteral("Оборудование"), QStringLiteral("Мониторинг"),
                                 QStringLiteral("Заявки"), QStringLiteral("Задачи"), QStringLiteral("Задача"),
                                 QStringLiteral("Проекты")};

    QTest::newRow("no rights") << false << QList<quint64>() << plainUser << QStringList{sys, zip, zip}
                               << baseWindows;
    QTest::newRow("debug") << true << QList<quint64>() << debugUser
                           << QStringList{"showModelTreeWidget", sys, zip, zip} << baseWindows;
    // Bit 0 of mask 0 brings the file manager entry, and masks 2 and 3 bring "Мониторинг" and
    // "Заявки". Mask 4 is 0, so the spare part entries exist but stay hidden.
    QTest::newRow("all rights") << false << QList<quint64>{1, 0, 1, 1, 0, 0} << plainUser
                                << QStringList{"serverFileManager", sys, zip, zip} << allWindows;
    QTest::newRow("debug, all rights") << true << QList<quint64>{~0ull, 0, ~0ull, ~0ull, ~0ull, ~0ull} << debugUser
                                       << QStringList{"showModelTreeWidget", "serverFileManager", sys, zip, zip}
                                       << allWindows;
}

void TestMainWindow::menus()
{
    QFETCH(bool, debug);
    QFETCH(QList<quint64>, masks);
    QFETCH(QStringList, user);
    QFETCH(QStringList, params);
    QFETCH(QStringList, windows);

    // An entry whose tool has no opener is left out of the menu, so each tool gets one here. They
    // do nothing, because this test checks the entries and not what they open.
    for (ShellTool tool : {ShellTool::UserProfile, ShellTool::UserChangePassword, ShellTool::FileManager,
                           ShellTool::SystemParameters, ShellTool::ZipTypeTable, ShellTool::ZipTypeTree})
        ShellRegistry::setToolOpener(tool, [](MainWindow*) {});
    debugMode = debug;
    setRights(masks);
    MainWindow window;

    QCOMPARE(window.menuBar()->objectName(), QStringLiteral("mainMenuBar"));
    QStringList titles;
    for (QAction* menu : window.menuBar()->actions())
        titles << menu->text();
    QCOMPARE(titles, (QStringList{"Пользователь", "Параметры", "Окно", "Справка"}));

    QCOMPARE(entries(menuAt(window, 0)), user);
    QCOMPARE(entries(menuAt(window, 1)), params);
    // "Параметры" is shown only with an entry the user may use.
    const QList<QAction*> paramEntries = menuAt(window, 1)->actions();
    const bool usable = std::any_of(paramEntries.begin(), paramEntries.end(),
                                    [](const QAction* entry) { return entry->isVisible(); });
    QCOMPARE(menuAt(window, 1)->menuAction()->isVisible(), usable);
    // Either debug mode or some rights must give one visible entry: the model tree in debug mode,
    // the file manager in the row where only masks 0, 2 and 3 are set.
    QCOMPARE(usable, debug || !masks.isEmpty());
    QCOMPARE(entries(menuAt(window, 2)), windows);
    QCOMPARE(entries(menuAt(window, 3)), (QStringList{"About", "History"}));

    QCOMPARE(actionNamed(window, "logoutAction")->shortcut(), QKeySequence(QStringLiteral("Alt+F3")));
    QCOMPARE(actionNamed(window, "CloseAction")->shortcut(), QKeySequence(QStringLiteral("Alt+F4")));
    if (debug) {
        QCOMPARE(actionNamed(window, "changeServerAction")->shortcut(), QKeySequence(QStringLiteral("Alt+F2")));
        QCOMPARE(actionNamed(window, "showModelTreeWidget")->shortcut(), QKeySequence(QStringLiteral("Ctrl+M")));
        actionNamed(window, "showModelTreeWidget")->trigger();
        QVERIFY(window.findChild<MoxModelTreeWidget*>());
    }
    // "Окно" entries show their flag.
    for (QAction* action : menuAt(window, 2)->actions())
        QVERIFY(action->isCheckable());
    QAction* trmEntry = menuAt(window, 2)->actions().first();
    QVERIFY(trmEntry->isChecked());
    // The entry changes the flag in the model, and the window removes the page in answer to the
    // flag. Both ends of that path are checked.
    trmEntry->trigger();
    QVERIFY(!model()->isVisibleTrmTableWidget->value());
    QVERIFY(!window.page(ShellPage::TrmTable));
}

void TestMainWindow::toolActionsFollowZipRights()
{
    for (ShellTool tool : {ShellTool::SystemParameters, ShellTool::ZipTypeTable, ShellTool::ZipTypeTree})
        ShellRegistry::setToolOpener(tool, [](MainWindow*) {});
    // Mask 4 has bit 0, the right to view. Mask 0 is 4, without bit 0, so there is no file manager
    // entry and the menu holds exactly three.
    setRights({0x4, 0, 0, 0, 0x1, 0});
    MainWindow window;
    // The list is taken once and used to the end, so the test also requires the window to show and
    // hide these same actions and not to build new ones.
    QList<QAction*> actions = menuAt(window, 1)->actions();
    QCOMPARE(actions.size(), 3);
    QVERIFY(actions.at(0)->isVisible());
    QCOMPARE(actions.at(0)->shortcut(), QKeySequence(QStringLiteral("Alt+S")));
    QVERIFY(actions.at(1)->isVisible());
    QCOMPARE(actions.at(1)->shortcut(), QKeySequence(QStringLiteral("Alt+D")));
    QVERIFY(actions.at(2)->isVisible());
    QCOMPARE(actions.at(2)->shortcut(), QKeySequence(QStringLiteral("Alt+Z")));

    // After the group table changes, zipView (bit 0) still decides: a user
    // who may only view keeps the entries, one with zipEdit alone loses them.
    setRights({0x2, 0, 0, 0, 0x1, 0});
    // Changing the rights alone tells an open window nothing; this notification makes it look at
    // them again.
    m_root->dataModel->staticTableModel->groupTableModel->emitChanged(nullptr);
    QVERIFY(actions.at(0)->isVisible());
    QVERIFY(actions.at(1)->isVisible());
    QVERIFY(actions.at(2)->isVisible());

    setRights({0, 0, 0, 0, 0x2, 0});
    m_root->dataModel->staticTableModel->groupTableModel->emitChanged(nullptr);
    QVERIFY(!actions.at(0)->isVisible());
    QVERIFY(!actions.at(1)->isVisible());
    QVERIFY(!actions.at(2)->isVisible());
    // With no entry left the menu goes from the bar, and comes back with one.
    QVERIFY(menuAt(window, 1)->menuAction()->isVisible() == false);
    setRights({0, 0, 0, 0, 0x1, 0});
    m_root->dataModel->staticTableModel->groupTableModel->emitChanged(nullptr);
    QVERIFY(menuAt(window, 1)->menuAction()->isVisible());
}

void TestMainWindow::toolEntriesOpenTheirWindows()
{
    QList<ShellTool> opened;
    for (ShellTool tool : {ShellTool::UserProfile, ShellTool::UserChangePassword, ShellTool::FileManager,
                           ShellTool::SystemParameters, ShellTool::ZipTypeTable, ShellTool::ZipTypeTree,
                           ShellTool::NewTerminal}) {
        // The opener keeps a reference to the local list, so it must not run after this test
        // returns; cleanup() clears the registry. The tool is captured by value because the loop
        // variable changes.
        ShellRegistry::setToolOpener(tool, [&opened, tool](MainWindow* window) {
            QVERIFY(window);
            opened << tool;
        });
    }
    setRights({~0ull, 0, 0, 0, ~0ull, 0});
    MainWindow window;
    actionNamed(window, "userProfile")->trigger();
    actionNamed(window, "userChangePassword")->trigger();
    actionNamed(window, "serverFileManager")->trigger();
    // Mask 0 puts the file manager first, so the system parameters are at index 1 and the two
    // spare part entries at 2 and 3.
    const QList<QAction*> params = menuAt(window, 1)->actions();
    params.at(1)->trigger();
    params.at(2)->trigger();
    params.at(3)->trigger();
    QCOMPARE(opened, (QList<ShellTool>{ShellTool::UserProfile, ShellTool::UserChangePassword, ShellTool::FileManager,
                                       ShellTool::SystemParameters, ShellTool::ZipTypeTable, ShellTool::ZipTypeTree}));

    // Dispatch is by object name: an action named so opens the terminal editor.
    QAction extra(&window);
    extra.setObjectName(QStringLiteral("appendTrmAction"));
    connect(&extra, &QAction::triggered, &window, &MainWindow::mainMenuTriggeredSlot);
    extra.trigger();
    QCOMPARE(opened.last(), ShellTool::NewTerminal);
    // Opening tools leaves the session alone: none of the entries above has changed the
    // application state.
    QCOMPARE(appState(), int(APPSTATE_LOGIN_SUCCESS));
}

void TestMainWindow::connectionLabel_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("text");
    QTest::newRow("connecting") << 1 << QStringLiteral("Connecting: kels.example:4243");
    QTest::newRow("connected") << 2 << QStringLiteral("Connected: kels.example:4243");
    QTest::newRow("disconnected") << 3 << QStringLiteral("Disconnected: kels.example:4243");
    QTest::newRow("unknown") << 9 << QStringLiteral("-");
}

void TestMainWindow::connectionLabel()
{
    QFETCH(int, state);
    QFETCH(QString, text);
    comm()->hostAddressPort->setValue(MoxHostAddressPort(QStringLiteral("kels.example"), 4243), nullptr);
    // Starts from 0, which reads "-", so the text checked below can only come from the change to
    // the row's state.
    comm()->state->setValue(0, nullptr);
    MainWindow window;
    QCOMPARE(window.connectionLabel()->text(), QStringLiteral("-"));
    comm()->state->setValue(state, nullptr);
    QCOMPARE(window.connectionLabel()->text(), text);
    QCOMPARE(window.windowTitle(), QStringLiteral("Brevantor-1.4.2 - ivanov"));

    // With "--host=" the session talks to that address, and so says the label.
    MoxApplication::variables.insert("clHost", QStringLiteral("10.1.2.3:5000"));
    // Going back through 0 makes the label take its text anew, this time with the override in
    // place.
    comm()->state->setValue(0, nullptr);
    comm()->state->setValue(state, nullptr);
    // The variables belong to the application and outlast the test, and a failed QCOMPARE returns
    // at once, so the override is removed before the check.
    MoxApplication::variables.remove("clHost");
    QCOMPARE(window.connectionLabel()->text(), QString(text).replace(QStringLiteral("kels.example:4243"),
                                                                     QStringLiteral("10.1.2.3:5000")));
}

void TestMainWindow::trafficLabels()
{
    MainWindow window;
    QVERIFY(window.txLabel()->text().isEmpty());
    QVERIFY(window.rxLabel()->text().isEmpty());
    // The total is set before the current count, so both numbers are in place when the label is
    // read: 5 is the count and 1200 in brackets the total.
    comm()->txFullCount->setValue(1200, nullptr);
    comm()->txCount->setValue(5, nullptr);
    QCOMPARE(window.txLabel()->text(), QStringLiteral("Tx: 5 (1200)"));
    // The largest 32-bit unsigned value; formatted through a signed int it would come out as -1.
    comm()->rxFullCount->setValue(4294967295u, nullptr);
    comm()->rxCount->setValue(7, nullptr);
    QCOMPARE(window.rxLabel()->text(), QStringLiteral("Rx: 7 (4294967295)"));
    QVERIFY(window.statusBar()->isAncestorOf(window.txLabel()));
}

void TestMainWindow::progress()
{
    MainWindow window;
    QProgressBar* bar = window.progressBar();
    // isHidden() and not isVisible(): the window is never shown here, so isVisible() would be
    // false even for a bar that has been switched on.
    QVERIFY(bar->isHidden());
    QCOMPARE(bar->maximumWidth(), 100);
    QCOMPARE(bar->maximumHeight(), 15);

    // A total of zero means there is nothing to show, so neither the bar nor the wait cursor
    // appears.
    window.slot_updateProgress(0, 0);
    QVERIFY(bar->isHidden());
    QVERIFY(!QApplication::overrideCursor());

    window.slot_updateProgress(30, 120);
    QVERIFY(!bar->isHidden());
    QCOMPARE(bar->maximum(), 120);
    QCOMPARE(bar->value(), 30);
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    window.slot_updateProgress(60, 120);
    QCOMPARE(bar->value(), 60);

    window.slot_updateProgress(5, 5);
    QVERIFY(bar->isHidden());
    // Two updates ran with the bar showing. Override cursors stack, so none being left proves that
    // the cursor was set once and restored once.
    QVERIFY(!QApplication::overrideCursor());

    // Sums beyond the bar's int range still show progress.
    window.slot_updateProgress(1u << 31, 0xFFFFFFFFu);
    QVERIFY(!bar->isHidden());
    QVERIFY(bar->value() <= bar->maximum());
}

void TestMainWindow::loginDialogWhenSessionDrops()
{
    MainWindow window;
    window.show();
    QVERIFY(!window.page(ShellPage::TrmTaskTable));

    int nestedDialogs = -1;
    QPointer<AuthDialog> seen;
    setAppState(APPSTATE_DISCONNECTED_FROM_SRV, nullptr);
    // The dialog opens from the event loop, never inside the notification
    // (which comes from the socket and the session controller).
    QVERIFY(!AuthDialog::currentInstance());
    bool done = false;
    // Started after the state change, so the window's own delayed opening comes first and the
    // dialog is there when this runs.
    QTimer::singleShot(0, this, [&] {
        seen = AuthDialog::currentInstance();
        QVERIFY(seen);
        QCOMPARE(seen->parentWidget(), &window);
        QVERIFY(seen->isModal());
        QCOMPARE(window.windowTitle(), QStringLiteral("Brevantor-1.4.2"));
        // Further states while the dialog is open open nothing new.
        setAppState(APPSTATE_CONNECTING_TO_SRV, nullptr);
        nestedDialogs = window.findChildren<AuthDialog*>().size();
        // Pages stay as they are while the dialog is up.
        QCOMPARE(window.tabWidget()->count(), 5);
        // The session comes back for the same user and rights.
        setAppState(APPSTATE_LOGIN_SUCCESS, nullptr);
        done = true;
    });
    // Attached before the event loop runs, so the spy misses nothing that the timer above sets
    // off.
    QSignalSpy replaced(&window, &MainWindow::otherUserLoggedIn);
    QTRY_VERIFY(done);

    QCOMPARE(nestedDialogs, 1);
    QVERIFY(!seen);
    QVERIFY(!AuthDialog::currentInstance());
    QVERIFY(window.isVisible());
    QCOMPARE(window.tabWidget()->count(), 5);
    // The title names the user again, as after the first login.
    QCOMPARE(window.windowTitle(), QStringLiteral("Brevantor-1.4.2 - ivanov"));
    // Gives a delayed signal time to arrive before the test claims there was none.
    QTest::qWait(20);
    QCOMPARE(replaced.count(), 0);

    // "Сменить сервер" (debug) asks for a login again without closing.
    setAppState(APPSTATE_SELF_CHANGESERVER, nullptr);
    bool rejected = false;
    QTimer::singleShot(0, this, [&] {
        QVERIFY(AuthDialog::currentInstance());
        // Turning the dialog down ends just the dialog; the window stays open, unlike after a
        // quit.
        AuthDialog::currentInstance()->reject();
        rejected = true;
    });
    QTRY_VERIFY(rejected);
    QVERIFY(window.isVisible());
    QTRY_VERIFY(!AuthDialog::currentInstance());

    // Back with other rights: the menus and pages were built for the old
    // ones, so the window asks its owner for a fresh one, from the event
    // loop, and leaves the session alone meanwhile.
    setAppState(APPSTATE_DISCONNECTED_FROM_SRV, nullptr);
    bool dialogSeen = false;
    QTimer::singleShot(0, this, [&dialogSeen] {
        dialogSeen = AuthDialog::currentInstance();
        // The new rights have to be in place before the login state is set, because the window
        // compares them when the session returns.
        setRights({0, 0, 0, 1, 0, 0});
        setAppState(APPSTATE_LOGIN_SUCCESS, nullptr);
    });
    QTRY_COMPARE(replaced.count(), 1);
    QVERIFY(dialogSeen);
    QVERIFY(!AuthDialog::currentInstance());
    // The old window is not rebuilt for the new rights: mask 3 would allow "Заявки", yet the page
    // is still missing.
    QVERIFY(!window.page(ShellPage::TrmTaskTable));
    // Once it has asked to be replaced, the window ignores further states: a lost session opens no
    // dialog, and the next login sends no second request.
    setAppState(APPSTATE_DISCONNECTED_FROM_SRV, nullptr);
    QTest::qWait(20);
    QVERIFY(!AuthDialog::currentInstance());
    setAppState(APPSTATE_LOGIN_SUCCESS, nullptr);
    QTest::qWait(20);
    QCOMPARE(replaced.count(), 1);
    MainWindow fresh;
    QVERIFY(fresh.page(ShellPage::TrmTaskTable));
}

void TestMainWindow::statesThatLeaveTheWindowAlone_data()
{
    QTest::addColumn<int>("state");
    QTest::newRow("update") << 7;
    // The state alone does not close the window. The log-out entry does that itself, as
    // quitAndLogout() shows.
    QTest::newRow("self log-out") << 14;
    QTest::newRow("not authorised") << 16;
    QTest::newRow("idle") << 18;
}

void TestMainWindow::statesThatLeaveTheWindowAlone()
{
    QFETCH(int, state);
    MainWindow window;
    window.show();
    const QStringList tabs = tabTexts(window);
    setAppState(state, nullptr);
    QVERIFY(window.isVisible());
    QVERIFY(!AuthDialog::currentInstance());
    QCOMPARE(tabTexts(window), tabs);
    QCOMPARE(window.windowTitle(), QStringLiteral("Brevantor-1.4.2 - ivanov"));
}

// Each case has its own block, so its window is destroyed before the next one is built. The login
// state is set again first, because the case before has left another state behind.
void TestMainWindow::quitAndLogout()
{
    {
        MainWindow window;
        window.show();
        setAppState(APPSTATE_QUIT, nullptr);
        QVERIFY(!window.isVisible());
    }
    {
        setAppState(APPSTATE_LOGIN_SUCCESS, nullptr);
        MainWindow window;
        window.show();
        actionNamed(window, "logoutAction")->trigger();
        QVERIFY(!window.isVisible());
        // The login loop starts a new pass on 14; no dialog over this window.
        QCOMPARE(appState(), int(APPSTATE_SELF_LOGOUT));
        QVERIFY(!AuthDialog::currentInstance());
    }
    {
        setAppState(APPSTATE_LOGIN_SUCCESS, nullptr);
        MainWindow window;
        window.show();
        actionNamed(window, "CloseAction")->trigger();
        QVERIFY(!window.isVisible());
        QCOMPARE(appState(), int(APPSTATE_QUIT));
    }
    {
        // Closed while logged in: the program ends; while not: state kept.
        setAppState(APPSTATE_LOGIN_SUCCESS, nullptr);
        MainWindow window;
        window.show();
        window.close();
        QCOMPARE(appState(), int(APPSTATE_QUIT));
    }
}

void TestMainWindow::geometryStateAndTabSaved()
{
    // Mask 2 alone is enough for the monitoring dock, and the log is switched on so that the saved
    // state covers two docks.
    setRights({0, 0, 1, 0, 0, 0});
    model()->isVisibleLogWidget->setValue(true, nullptr);
    QRect geometry;
    QByteArray state;
    {
        MainWindow window;
        window.show();
        // Waits until the window is really on the screen, so that showing it does not override the
        // geometry set next.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.setGeometry(40, 60, 700, 500);
        window.tabWidget()->setCurrentIndex(2);
        // Move the monitoring dock to the left; the state must carry that.
        window.addDockWidget(Qt::LeftDockWidgetArea, window.monitoringDock());
        // Read while the window still exists; the model receives the same values by the end of the
        // block, when the window goes away.
        geometry = window.geometry();
        state = window.saveState(0);
    }
    QVERIFY(!model()->geometry->value().isEmpty());
    QCOMPARE(model()->state2->value(), state);
    QCOMPARE(MoxUserSettings().value(QStringLiteral("MainWindow/_tabWidget")).toInt(), 2);

    // Through the settings, as at the next start.
    m_root.reset();
    m_root.reset(new RootModel);
    rootModelPtr = m_root.data();
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.geometry(), geometry);
        QCOMPARE(window.tabWidget()->currentIndex(), 2);
        QCOMPARE(window.dockWidgetArea(window.monitoringDock()), Qt::LeftDockWidgetArea);

        // Hiding the log keeps the place of the monitoring dock for later.
        model()->isVisibleLogWidget->setValue(false, nullptr);
        QVERIFY(!window.findChild<MoxLogDockWidget*>());
        // The dock is destroyed and built again, so it can return to the left only if the window
        // remembers the place apart from the dock itself.
        model()->isVisibleTrmGridWidget->setValue(false, nullptr);
        model()->isVisibleTrmGridWidget->setValue(true, nullptr);
        QCOMPARE(window.dockWidgetArea(window.monitoringDock()), Qt::LeftDockWidgetArea);
    }
    // A window built without the log still finds the dock where it was.
    MainWindow window;
    QVERIFY(!window.findChild<MoxLogDockWidget*>());
    QCOMPARE(window.dockWidgetArea(window.monitoringDock()), Qt::LeftDockWidgetArea);
}

void TestMainWindow::closeWaitsForUploads()
{
    // Declared before the window, so it is destroyed after it and the window never holds a
    // transfer object that is gone.
    FakeTransfers transfers;
    transfers.uploads = true;
    ShellRegistry::setFileTransfers(&transfers);
    MainWindow window;
    window.show();

    window.close();
    // The close request is refused while uploads run: the edited files are saved once, the session
    // state stays as it was and the menu bar is disabled until the wait ends.
    QVERIFY(window.isVisible());
    QCOMPARE(transfers.saves, 1);
    QCOMPARE(appState(), int(APPSTATE_LOGIN_SUCCESS));
    QVERIFY(!window.menuBar()->isEnabled());

    // A second request while waiting changes nothing.
    window.close();
    QVERIFY(window.isVisible());
    QCOMPARE(transfers.saves, 1);

    emit transfers.signal_updateProgress(10, 40);
    QVERIFY(!window.progressBar()->isHidden());
    // Zero of zero takes the bar away again, as in progress().
    emit transfers.signal_updateProgress(0, 0);

    // Cleared before the signal, so the window finds no uploads if it asks again while closing.
    transfers.uploads = false;
    emit transfers.uploadsFinished();
    QVERIFY(!window.isVisible());
    QCOMPARE(appState(), int(APPSTATE_QUIT));
}

// The same wait as in closeWaitsForUploads(), but the uploads never finish: hasUploads() stays
// true to the end, and the window closes all the same once the timer fires.
void TestMainWindow::closeWaitTimesOut()
{
    FakeTransfers transfers;
    transfers.uploads = true;
    ShellRegistry::setFileTransfers(&transfers);
    MainWindow window;
    window.show();
    window.close();
    QVERIFY(window.isVisible());

    auto* timer = window.findChild<QTimer*>(QStringLiteral("_closeWaitTimer"));
    QVERIFY(timer && timer->isActive());
    // In milliseconds, so 1000 seconds or nearly 17 minutes.
    QCOMPARE(timer->interval(), 1000 * 1000);
    // Fires the timer at once instead of waiting. The signal is private to QTimer and cannot be
    // emitted from here, so it is invoked by name, and the direct connection makes its slots run
    // before the next line.
    QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
    QVERIFY(!window.isVisible());
    QCOMPARE(appState(), int(APPSTATE_QUIT));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
