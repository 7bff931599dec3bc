/*
 * Drives the system settings window through its section tree and checks the page that each choice
 * puts on screen. init() installs a fresh global root model and a user group before every test,
 * and cleanup() wipes the stored user settings, so geometry and header state saved by one test
 * cannot reach the next. The window deletes replaced pages and, on closing, itself; QPointers
 * watch for the moment this happens. Tests that keep a window on the stack switch off its deletion
 * on close.
 */
#include <QtTest>
#include <QDockWidget>
#include <QHeaderView>
#include <QMenuBar>
#include <QScrollArea>
#include <QTreeWidget>

#include "CityTableWidget.h"
#include "CurrentUser.h"
#include "GroupWidget.h"
#include "JobWidget.h"
#include "MainWindow.h"
#include "MoxApplication.h"
#include "MoxSettings.h"
#include "RootModel.h"
#include "ServerConfigWidget.h"
#include "ServerConfigWindows.h"
#include "ShellHelpers.h"
#include "ShellRegistry.h"
#include "TableView.h"
#include "TestApplication.h"
#include "TrmEventWidget.h"

namespace {

// A title that is not found fails the test but leaves only this helper, not the calling test, so
// callers still check the page themselves.
void choose(ServerConfigWidget& window, const QString& title)
{
    QTreeWidgetItem* item = title == QLatin1String("/") ? window.rootItem() : window.sectionItem(title);
    QVERIFY2(item, qPrintable(title));
    // No click is simulated; making the item current is what the window has to react to.
    window.sectionTree()->setCurrentItem(item);
}

} // namespace

class TestServerConfigWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_app.reset(newTestApplication()); }

    void init()
    {
        m_root.reset(new RootModel);
        // m_root owns the model and the global pointer only borrows it, so it has to be set again
        // each time the model is replaced.
        rootModelPtr = m_root.data();
        GroupTableRow group;
        group.id = 1;
        group.masks[0] = 0x2;
        setCurrentUserGroup(group);
    }

    void cleanup()
    {
        ShellRegistry::clear();
        m_root.reset();
        setCurrentUserGroup(GroupTableRow());
        // Left in place, a geometry saved by one test would be restored in the next, and the
        // default size that layout() expects would not appear.
        MoxUserSettings().settings()->clear();
    }

    void layout()
    {
        ServerConfigWidget window;
        QCOMPARE(window.objectName(), QStringLiteral("ServerConfigWidget"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Параметры системы"));
        QVERIFY(window.testAttribute(Qt::WA_DeleteOnClose));
        // This window lives on the stack, so deleting it on close would free memory that was never
        // allocated with new.
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        const QRect screen = desktopRect();
        // Without a saved geometry the window takes the middle of the desktop at half its size:
        // 1920 x 1080 gives a window of 960 x 540 at (480, 270).
        QCOMPARE(window.geometry(),
                 QRect(screen.width() / 4, screen.height() / 4, screen.width() / 2, screen.height() / 2));

        QCOMPARE(window.menuBar()->objectName(), QStringLiteral("mainMenuBar"));
        const QList<QAction*> menus = window.menuBar()->actions();
        QCOMPARE(menus.size(), 1);
        QCOMPARE(menus.first()->text(), QStringLiteral("&Файл"));
        const QList<QAction*> file = menus.first()->menu()->actions();
        QCOMPARE(file.size(), 2);
        QVERIFY(file.at(0)->isSeparator());
        QCOMPARE(file.at(1), window.exitAction());
        QCOMPARE(window.exitAction()->text(), QStringLiteral("В&ыход"));
        QCOMPARE(window.exitAction()->shortcut(), QKeySequence(QStringLiteral("Alt+F4")));

        QCOMPARE(window.dockWidgetArea(window.sectionDock()), Qt::LeftDockWidgetArea);
        QCOMPARE(window.sectionDock()->features(), QDockWidget::NoDockWidgetFeatures);
        // titleBarWidget() is null as long as a dock uses its built-in title bar, so this shows
        // that another widget has taken its place.
        QVERIFY(window.sectionDock()->titleBarWidget());
        QVERIFY(window.sectionTree()->header()->isHidden());
        QCOMPARE(window.pageArea()->frameShape(), QFrame::Box);
        QVERIFY(window.pageArea()->widgetResizable());
        QCOMPARE(window.centralWidget(), window.pageArea());

        QCOMPARE(window.sectionTree()->topLevelItemCount(), 1);
        QCOMPARE(window.rootItem()->text(0), QStringLiteral("/"));
        QVERIFY(window.rootItem()->isExpanded());
        QStringList titles;
        for (int i = 0; i < window.rootItem()->childCount(); ++i)
            titles.append(window.rootItem()->child(i)->text(0));
        QCOMPARE(titles, (QStringList{QStringLiteral("Должности"), QStringLiteral("Населенные пункты"),
                                      QStringLiteral("Договоры"), QStringLiteral("Условия выполнения работ"),
                                      QStringLiteral("АТМ События"), QStringLiteral("Подразделения"),
                                      QStringLiteral("Группы")}));
        // The window opens empty; a page is built only when a section is chosen.
        QVERIFY(!window.currentPage());
    }

    // The title serves twice, as the key of the tree item and as the expected title of the page.
    // Pages are compared by class name, so those that are not used otherwise need no header here.
    void sectionsBuildTheirPages_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("className");
        QTest::newRow("job titles") << "Должности" << "JobWidget";
        QTest::newRow("cities") << "Населенные пункты" << "CityTableWidget";
        QTest::newRow("contracts") << "Договоры" << "ContractWidget";
        QTest::newRow("terms") << "Условия выполнения работ" << "LiabilityWidget";
        QTest::newRow("events") << "АТМ События" << "TrmEventWidget";
        QTest::newRow("branches") << "Подразделения" << "BranchorgWidget";
        QTest::newRow("groups") << "Группы" << "GroupWidget";
    }

    void sectionsBuildTheirPages()
    {
        QFETCH(QString, title);
        QFETCH(QString, className);
        ServerConfigWidget window;
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        // The window must be on screen, because a page inside a hidden window would not count as
        // visible below.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        choose(window, title);
        QWidget* page = window.currentPage();
        QVERIFY(page);
        QCOMPARE(page->metaObject()->className(), qPrintable(className));
        QCOMPARE(page->windowTitle(), title);
        QVERIFY(!page->isWindow());
        QVERIFY(page->isVisible());
        // A page shows no menu bar of its own.
        if (auto* groups = qobject_cast<GroupWidget*>(page))
            QVERIFY(groups->menuBar()->isHidden());
        if (auto* jobs = qobject_cast<JobWidget*>(page))
            QVERIFY(jobs->menuBar()->isHidden());
    }

    // Each choice builds a fresh page; the page it replaces is deleted and
    // saves its header state, which the next page of its kind restores.
    void cityJobCity()
    {
        ServerConfigWidget window;
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        // Only a page that was on the screen keeps its widths.
        window.show();
        choose(window, QStringLiteral("Населенные пункты"));
        // The QPointer turns null when the page is destroyed, which makes the deletion visible
        // without touching freed memory.
        QPointer<CityTableWidget> first = qobject_cast<CityTableWidget*>(window.currentPage());
        QVERIFY(first);
        // An unusual width that travels through the settings: it is written when this page is
        // deleted and read when the second city page is built.
        first->view()->setColumnWidth(1, 140);

        choose(window, QStringLiteral("Должности"));
        // Checked with no event loop in between, so the old page has to be gone by the time the
        // choice returns; a deferred deletion would fail here.
        QVERIFY(!first);
        QPointer<JobWidget> jobs = qobject_cast<JobWidget*>(window.currentPage());
        QVERIFY(jobs);
        QVERIFY(MoxUserSettings().contains(QStringLiteral("CityTableView/headerState")));

        choose(window, QStringLiteral("Населенные пункты"));
        QVERIFY(!jobs);
        auto* second = qobject_cast<CityTableWidget*>(window.currentPage());
        QVERIFY(second);
        QCOMPARE(second->view()->columnWidth(1), 140);
    }

    void rootKeepsThePage()
    {
        ServerConfigWidget window;
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        choose(window, QStringLiteral("/"));
        QVERIFY(!window.currentPage());
        choose(window, QStringLiteral("АТМ События"));
        QPointer<QWidget> page = window.currentPage();
        QVERIFY(page);
        choose(window, QStringLiteral("/"));
        QVERIFY(page);
        // The root item stands for no page: chosen first it leaves the window empty, and chosen
        // later it keeps the page that is already there.
        QCOMPARE(window.currentPage(), page.data());
        // The same through the activation slot; a null item changes nothing.
        window.sectionTreeWidgetItemActivated(window.rootItem(), 0);
        window.sectionTreeWidgetItemActivated(nullptr, 0);
        QCOMPARE(window.currentPage(), page.data());
        // Activation alone switches the page, although the tree's current item is still the root.
        window.sectionTreeWidgetItemActivated(window.sectionItem(QStringLiteral("Группы")), 0);
        QVERIFY(!page);
        QVERIFY(qobject_cast<GroupWidget*>(window.currentPage()));
    }

    // Closing saves the geometry and the dock state; the next window takes
    // them. The exit action closes and deletes the window.
    void geometryAndDocksRestored()
    {
        // Allocated with new because the exit action makes the window delete itself.
        QPointer<ServerConfigWidget> window = new ServerConfigWidget;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.data()));
        window->setGeometry(50, 60, 700, 500);
        window->resizeDocks({window->sectionDock()}, {260}, Qt::Horizontal);
        QTRY_COMPARE(window->sectionDock()->width(), 260);
        // Read back instead of reusing the numbers above, since the platform may adjust a
        // requested geometry.
        const QRect geometry = window->geometry();
        window->exitAction()->trigger();
        // Deletion on close is deferred, so the event loop has to run before the pointer turns
        // null. The settings are looked at only after that.
        QTRY_VERIFY(!window);
        QVERIFY(MoxUserSettings().contains(QStringLiteral("ServerConfigWidget/WidgetGeometry")));
        QVERIFY(MoxUserSettings().contains(QStringLiteral("ServerConfigWidget/WidgetState")));

        ServerConfigWidget again;
        again.setAttribute(Qt::WA_DeleteOnClose, false);
        // The geometry is already restored by the constructor, before the window is shown.
        QCOMPARE(again.geometry(), geometry);
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        // The dock's width follows from the layout, which settles only once the window is on
        // screen, hence the wait.
        QTRY_COMPARE(again.sectionDock()->width(), 260);
    }

    // The main window's tool: a new window, a child of the main window, at
    // every call.
    void toolOpensANewWindowEachTime()
    {
        // Fills the registry that the opener is looked up in; cleanup() empties it again.
        registerServerConfigWindows();
        const ShellRegistry::ToolOpener opener = ShellRegistry::toolOpener(ShellTool::SystemParameters);
        QVERIFY(opener);
        opener(nullptr);
        opener(nullptr);
        QList<ServerConfigWidget*> windows;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* config = qobject_cast<ServerConfigWidget*>(w))
                windows.append(config);
        }
        // Windows of earlier tests died with their scope or were deleted on closing, so the list
        // holds just the two opened here.
        QCOMPARE(windows.size(), 2);
        for (ServerConfigWidget* w : windows) {
            QVERIFY(w->isVisible());
            QVERIFY(!w->isModal());
            // These windows keep their deletion on close, and waiting for each one leaves none
            // behind for later counts.
            QPointer<ServerConfigWidget> guard(w);
            w->close();
            QTRY_VERIFY(!guard);
        }
    }

private:
    // Declared before the root model so that it is destroyed after it: members go in reverse
    // order.
    QScopedPointer<MoxApplication> m_app;
    QScopedPointer<RootModel> m_root;
};

QTEST_MAIN(TestServerConfigWidget)
#include "tst_serverconfigwidget.moc"
