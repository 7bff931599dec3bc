// The program's windows on a real screen of the sizes users have, at their
// first start (no saved settings), logged in to the stand-in with its demo
// data: every label, field, button and column title shows whole, and a
// dock or pane too small for what it holds gets the room or a scroll bar.
// Runs on a virtual X server of each size (run-on-screen.sh).

#include "BranchorgBindWindows.h"
#include "CurrentUser.h"
#include "CutTexts.h"
#include "DictionaryEditDialog.h"
#include "DictionaryWindows.h"
#include "DropTableView.h"
#include "DropTreeView.h"
#include "EditIssueWidget.h"
#include "FileManagerWindows.h"
#include "IssueListWindows.h"
#include "IssuePropWidget.h"
#include "IssueStepWidget.h"
#include "IssueTableViewModel.h"
#include "IssueTableWidget.h"
#include "IssueTableWindows.h"
#include "IssueProjectTreeWidget.h"
#include "IssueVocabulary.h"
#include "ListLoad.h"
#include "LoopbackSession.h"
#include "UserOfTrmTableModel.h"
#include "MainWindow.h"
#include "MoxSettings.h"
#include "MoxValueModelModifyDialogs.h"
#include "NewIssueWidget.h"
#include "RootModel.h"
#include "OrgCardWindows.h"
#include "ProjectTreeWindows.h"
#include "RussianDates.h"
#include "ScrollTableView.h"
#include "ServerConfigWindows.h"
#include "SettlementsTableWidget.h"
#include "SettlementsUserWidget.h"
#include "SettlementsWindows.h"
#include "ShownDates.h"
#include "ShellRegistry.h"
#include "StandinServer.h"
#include "StandinTaskDevice.h"
#include "StaticTableModel.h"
#include "TableWatch.h"
#include "TaskWidget.h"
#include "TaskWindows.h"
#include "TeamUserWindows.h"
#include "TrmCardWindows.h"
#include "TrmDescripWidget.h"
#include "TrmStateWidget.h"
#include "TrmTable.h"
#include "TrmGridView.h"
#include "TrmGridViewModel.h"
#include "TrmEventEditWidget.h"
#include "TrmEventTable.h"
#include "TrmGridWidget.h"
#include "TrmLogViewModel.h"
#include "TrmLogWidget.h"
#include "TrmPropWidget.h"
#include "TrmTableViewModel.h"
#include "TrmTableWidget.h"
#include "UserTableWidget.h"
#include "UserOfTrmTableWidget.h"
#include "TrmTaskTableViewModel.h"
#include "TrmTaskTableWidget.h"
#include "UserWindows.h"
#include "ServerConfigWidget.h"
#include "OrgWidget.h"
#include "UserSelfEditWidget.h"
#include "UserTable.h"
#include "ZipCategoryEditWidget.h"
#include "ZipCategoryTableWidget.h"
#include "ZipTypeEditWidget.h"
#include "ZipTypeTableWidget.h"
#include "ZipTypeTreeWidget.h"
#include "TreeView.h"
#include "TableView.h"
#include "WindowOpeners.h"
#include "ZipWindows.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDockWidget>
#include <QFileDialog>
#include <QGroupBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeView>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QScopeGuard>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QElapsedTimer>
#include <QTimer>
#include <QSplitter>
#include <QHeaderView>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The cut texts one a line, so that a failure names them.
QString cutIn(const QWidget* window)
{
    return CutTexts::inWindow(window).join(QLatin1Char('\n'));
}

// The window system has given the window the size its layout asks for. A
// dialog whose layout needs more than its first size is laid out at that
// size until the window system's answer to the larger one comes, late on a
// loaded machine: looked at before, it cuts what it then shows whole.
bool atItsSize(const QWidget* window)
{
    return window->width() >= window->minimumWidth() && window->height() >= window->minimumHeight();
}

// What an editor cuts, its titles among them unless it takes its screen's
// whole width already, one a line; then it is closed by Escape, as the user
// closes it. Empty when nothing is cut and Escape closed it.
QString cutThenEscape(QDialog* dialog)
{
    QStringList cut = CutTexts::inWindow(dialog);
    const QRect screen = dialog->screen()->availableGeometry();
    if (dialog->frameGeometry().width() < screen.width())
        cut << CutTexts::titlesOutOfView(dialog);
    if (!cut.isEmpty())
        cut << QStringLiteral("editor %1 px wide on a screen of %2").arg(dialog->frameGeometry().width()).arg(screen.width());
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus && dialog->isAncestorOf(focus) ? focus : dialog, Qt::Key_Escape);
    if (dialog->isVisible())
        cut << QStringLiteral("Escape left the editor open");
    return cut.join(QLatin1Char('\n'));
}

// How a row of the editors' table opens its editor: a row's context menu,
// the Return key on a row, or the main window's "Пользователь" menu.
enum class Door { RowMenu, ReturnOnRow, UserMenu };

} // namespace

Q_DECLARE_METATYPE(Door)

class TestWindowRoom : public QObject
{
    Q_OBJECT

private:
    LoopbackSession m_session;
    std::unique_ptr<MainWindow> m_window;

    template<class Page>
    Page* showPage(ShellPage which)
    {
        auto* page = qobject_cast<Page*>(m_window->page(which));
        if (page)
            m_window->tabWidget()->setCurrentWidget(page);
        return page;
    }

    IssueTableWidget* issuesTab() { return showPage<IssueTableWidget>(ShellPage::IssueTable); }

    // Shows in the issue pane the first issue whose pane offers the step
    // (0: any issue); false when none does.
    bool showIssueOffering(int code)
    {
        IssueTableWidget* tab = issuesTab();
        if (!tab || !QTest::qWaitFor([tab] { return tab->model()->rowCount() > 0; }, 20000))
            return false;
        for (int row = 0; row < tab->model()->rowCount(); ++row) {
            const IssueTableRow* issue = tab->model()->rowAt(row);
            // Editing is the creator's; an issue done is not reassigned.
            if (!issue || (code == TaskState::EditIssueAction && issue->creatorId != currentUserId())
                || (code == TaskState::Assigned && issue->state > 599))
                continue;
            // As a double click on the row does.
            tab->taskListTableViewDoubleClicked(tab->model()->index(row, 0));
            IssuePropWidget* pane = tab->issuePane();
            const int id = issue->id;
            const bool loaded = QTest::qWaitFor(
                [pane, id] {
                    return pane->issueId() == id && !pane->isLoading() && !pane->stateLabel()->text().isEmpty();
                },
                10000);
            if (loaded && (code == 0 || QTest::qWaitFor([this, code] { return paneButton(code) != nullptr; }, 5000)))
                return true;
        }
        return false;
    }

    QPushButton* paneButton(int code)
    {
        IssueTableWidget* tab = issuesTab();
        for (QPushButton* button : tab->issuePane()->buttonPanel()->findChildren<QPushButton*>()) {
            if (button->property("toTaskState").toInt() == code && button->isVisible())
                return button;
        }
        return nullptr;
    }

    // A fresh start as the user: settings emptied, a new session and
    // window, shown.
    void freshStart(const QString& user)
    {
        m_window.reset();
        m_session.stopClient();
        LoopbackSession::clearSettings();
        m_session.createModels();
        m_session.createHandler();
        m_session.login(user);
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 30000);
        m_window.reset(new MainWindow);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // The issue table's first three shown columns, where they are not whole
    // in its viewport or narrower than their titles.
    QString firstColumnsCut()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        ScrollTableView* table = issuesTab()->tableView();
        const QHeaderView* header = table->horizontalHeader();
        QString cut;
        int kept = 0;
        for (int visual = 0; visual < header->count() && kept < 3; ++visual) {
            const int logical = header->logicalIndex(visual);
            if (header->isSectionHidden(logical))
                continue;
            ++kept;
            const int right = header->sectionViewportPosition(logical) + header->sectionSize(logical);
            if (right > table->viewport()->width() || header->sectionSize(logical) < header->sectionSizeHint(logical))
                cut += QStringLiteral("column \"%1\" %2 px of %3 ends at %4 of %5; ")
                           .arg(table->model()->headerData(logical, Qt::Horizontal).toString())
                           .arg(header->sectionSize(logical))
                           .arg(header->sectionSizeHint(logical))
                           .arg(right)
                           .arg(table->viewport()->width());
        }
        return cut;
    }

    // The monitoring dock's first tile, where the user does not see it
    // whole: its right edge, as the view paints it, beyond what of the
    // view's viewport the dock and the screen show.
    QString tileCut()
    {
        QDockWidget* dock = m_window->monitoringDock();
        auto* grid = dock ? qobject_cast<TrmGridWidget*>(dock->widget()) : nullptr;
        if (!grid || !grid->view())
            return QString();
        const TrmGridView* view = grid->view();
        const QWidget* viewport = view->viewport();
        // The first tile starts at the viewport's left edge, less the
        // sideways scroll.
        const int tileRight = view->cellSize().width() - view->horizontalScrollBar()->value();
        const QRect screen = m_window->screen()->availableGeometry();
        const int dockRight = viewport->mapFrom(dock, QPoint(dock->width(), 0)).x();
        const int screenRight = viewport->mapFromGlobal(QPoint(screen.right() + 1, 0)).x();
        const int shown = qMin(viewport->width(), qMin(dockRight, screenRight));
        if (viewport->isVisible() && tileRight <= shown)
            return QString();
        return QStringLiteral("the first tile ends at %1 px in the viewport, which shows %2 px "
                              "(%3 px wide, the dock ends at %4, the screen at %5)")
            .arg(tileRight)
            .arg(shown)
            .arg(viewport->width())
            .arg(dockRight)
            .arg(screenRight);
    }

    // Presses the button, which runs a modal dialog of its own, and reads
    // what the dialog cuts once it is ready; the dialog is closed then.
    // False when no such dialog came up ready in time.
    template<class Dialog>
    bool cutInModal(QPushButton* button, const std::function<bool(Dialog*)>& ready, QString& cut)
    {
        return lookAtModal<Dialog>([button] { button->click(); }, ready, [&cut](Dialog* dialog) { cut = cutIn(dialog); });
    }

    // Runs open, which brings up a modal dialog of its own at once or from
    // a queued call, and lets look at the dialog once it is on the screen
    // and ready; the dialog is closed then. False when no such dialog came
    // up ready in time.
    template<class Dialog>
    bool lookAtModal(const std::function<void()>& open, const std::function<bool(Dialog*)>& ready,
                     const std::function<void(Dialog*)>& look)
    {
        bool seen = false;
        bool done = false;
        const int giveUpAfter = kelctest::stretched(20000);
        QElapsedTimer clock;
        clock.start();
        QTimer poll;
        poll.setInterval(50);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                if (clock.elapsed() > giveUpAfter && QApplication::activeModalWidget())
                    QApplication::activeModalWidget()->close();
                return;
            }
            if (!dialog->isVisible() || !QTest::qWaitForWindowExposed(dialog, 0)
                || ((!ready(dialog) || !atItsSize(dialog)) && clock.elapsed() < giveUpAfter))
                return;
            poll.stop();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            seen = ready(dialog);
            look(dialog);
            done = true;
            // Unless look closed it as the user does.
            if (dialog->isVisible())
                dialog->reject();
        });
        poll.start();
        open();
        if (!QTest::qWaitFor([&done] { return done; }, kelctest::testTimeout(25000)))
            return false;
        return seen;
    }

    // The window a menu entry of the main window opens, once on the
    // screen; null when it did not come.
    template<class Window>
    Window* openToolWindow(ShellTool tool)
    {
        ShellRegistry::ToolOpener open = ShellRegistry::toolOpener(tool);
        if (!open)
            return nullptr;
        open(m_window.get());
        Window* window = nullptr;
        if (!QTest::qWaitFor([&] { return (window = m_window->findChild<Window*>()) != nullptr; },
                             kelctest::testTimeout(5000))
            || !QTest::qWaitForWindowExposed(window))
            return nullptr;
        return window;
    }

    ZipTypeTreeWidget* openSparePartTree() { return openToolWindow<ZipTypeTreeWidget>(ShellTool::ZipTypeTree); }

    // Brings every tab and stacked page that holds the widget forward.
    static void bringForward(QWidget* widget)
    {
        for (QWidget* child = widget; child && child->parentWidget(); child = child->parentWidget()) {
            if (auto* stack = qobject_cast<QStackedWidget*>(child->parentWidget()))
                stack->setCurrentWidget(child);
        }
    }

    // The editor has what it shows: the tables its fields come from, or
    // the record and lists it asked the server for.
    static bool editorReady(QDialog* dialog)
    {
        if (auto* editor = qobject_cast<DictionaryEditDialog*>(dialog))
            return editor->shownTip().isEmpty()
                   && (!editor->tables() || editor->tables()->state() == TableWatch::Loaded);
        if (auto* type = qobject_cast<ZipTypeEditWidget*>(dialog))
            return !type->isListening() && (!type->rowLoad() || type->rowLoad()->state() == ListLoad::Loaded);
        if (auto* category = qobject_cast<ZipCategoryEditWidget*>(dialog))
            return !category->rowLoad() || category->rowLoad()->state() == ListLoad::Loaded;
        return true;
    }

    // A list of the program, shown as the user reaches it and once its
    // rows are in; what the row opened for it is kept in opened, to be
    // closed afterwards. Null when the list did not come.
    QAbstractItemView* listAt(const QString& place, QPointer<QWidget>& opened)
    {
        const QString system = QStringLiteral("Параметры системы/");
        QAbstractItemView* list = nullptr;
        if (place.startsWith(system)) {
            auto* parameters = openToolWindow<ServerConfigWidget>(ShellTool::SystemParameters);
            if (!parameters)
                return nullptr;
            opened = parameters;
            QTreeWidgetItem* item = parameters->sectionItem(place.mid(system.size()));
            if (!item)
                return nullptr;
            parameters->sectionTree()->setCurrentItem(item);
            if (!QTest::qWaitFor([parameters] { return parameters->currentPage() != nullptr; }))
                return nullptr;
            list = parameters->currentPage()->findChild<QTableView*>();
        } else if (place.startsWith(QStringLiteral("Пользователи/Группы/"))) {
            auto* page = showPage<QWidget>(ShellPage::TeamUser);
            if (!page)
                return nullptr;
            if (place.endsWith(QStringLiteral("Организации"))) {
                auto* orgs = page->findChild<OrgWidget*>();
                list = orgs ? orgs->view() : nullptr;
            } else {
                auto* users = page->findChild<UserTableWidget*>();
                list = users ? users->view() : nullptr;
            }
            if (list)
                bringForward(list);
        } else if (place.startsWith(QStringLiteral("Типы запчастей"))) {
            auto* types = openToolWindow<ZipTypeTableWidget>(ShellTool::ZipTypeTable);
            if (!types)
                return nullptr;
            opened = types;
            if (place.endsWith(QStringLiteral("Категории"))) {
                auto* categories = types->findChild<ZipCategoryTableWidget*>();
                list = categories ? categories->view() : nullptr;
            } else {
                list = types->view();
            }
        }
        if (!list || !QTest::qWaitFor([list] { return list->isVisible() && list->model()->rowCount(list->rootIndex()) > 0; },
                                      kelctest::testTimeout(20000)))
            return nullptr;
        return list;
    }

    // Right-clicks the list's rows from the top, as the user's mouse does,
    // until a row's menu offers the entry, and chooses it there; the entry
    // runs what it opens before this returns. False when no row offered it.
    bool chooseFromRowMenu(QAbstractItemView* list, const QString& entry)
    {
        const QAbstractItemModel* model = list->model();
        for (int row = 0; row < qMin(model->rowCount(list->rootIndex()), 40); ++row) {
            const QModelIndex index = model->index(row, 0, list->rootIndex());
            list->scrollTo(index);
            const QPoint at = list->visualRect(index).center();
            bool offered = false;
            QTimer chooser;
            chooser.setInterval(20);
            connect(&chooser, &QTimer::timeout, this, [&] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (!menu)
                    return;
                chooser.stop();
                for (QAction* action : menu->actions()) {
                    if (action->isVisible() && action->isEnabled()
                        && action->text().section(QLatin1Char('\t'), 0, 0).trimmed() == entry) {
                        offered = true;
                        menu->setActiveAction(action);
                        QTest::keyClick(menu, Qt::Key_Return);
                        return;
                    }
                }
                menu->close();
            });
            chooser.start();
            // The right button's press makes the row current, then the
            // window system asks for the menu.
            QTest::mousePress(list->viewport(), Qt::RightButton, Qt::NoModifier, at);
            QTest::mouseRelease(list->viewport(), Qt::RightButton, Qt::NoModifier, at);
            QContextMenuEvent click(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
            QApplication::sendEvent(list->viewport(), &click);
            if (offered)
                return true;
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a real screen: run through run-on-screen.sh");
        m_session.initApp();
        LOOPBACK_START(m_session);
        // The windows the program registers at its start.
        initSharedTypes();
        moxInstallModelEditors();
        registerTrmGridWindows();
        registerDictionaryWindows();
        registerBranchorgBindWindows();
        registerUserWindows();
        registerSettlementsWindows();
        registerIssueListWindows();
        registerTaskWindows();
        registerTrmCardWindows();
        registerOrgCardWindows();
        registerTrmListWindows();
        registerIssueTableWindows();
        registerZipWindows();
        registerProjectTreeWindows();
        registerTeamUserWindows();
        registerServerConfigWindows();
        registerFileManagerWindows();
        m_session.login();
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        // Windows decide what they show from the tables as they are when
        // they open (the card its state tiles by the terminal's row, the
        // password dialog its fields by the user's): every case starts once
        // the login's tables are in, as a user's first click comes after.
        StaticTableModel* tables = m_session.data()->staticTableModel.typed();
        QTRY_VERIFY_WITH_TIMEOUT(tables->userTableModel->table()->rowById(currentUserId()), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(tables->trmTableModel->table()->size() > 0, 30000);
        m_window.reset(new MainWindow);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_session.stop();
        ShellRegistry::clear();
    }

    // Once its pending layouts have run: the window on the screen, and the
    // monitoring tiles whole or reachable by scrolling sideways.
    QString outsideScreen()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        const QRect available = m_window->screen()->availableGeometry();
        QString wrong;
        if (!available.contains(m_window->frameGeometry()))
            wrong = QStringLiteral("window %1,%2 %3x%4, minimum %5")
                        .arg(m_window->x())
                        .arg(m_window->y())
                        .arg(m_window->width())
                        .arg(m_window->height())
                        .arg(m_window->minimumSizeHint().width());
        QDockWidget* dock = m_window->monitoringDock();
        auto* grid = dock ? qobject_cast<TrmGridWidget*>(dock->widget()) : nullptr;
        if (grid && grid->isVisible()) {
            TrmGridView* view = grid->view();
            const int reach = view->viewport()->width() + view->horizontalScrollBar()->maximum();
            if (reach < view->cellSize().width())
                wrong += QStringLiteral(" tile of %1 px, %2 within reach").arg(view->cellSize().width()).arg(reach);
        }
        return wrong;
    }

    static bool tilesArrived(TrmGridWidget* grid)
    {
        const QAbstractItemModel* tiles = grid->model();
        return tiles->rowCount() > 0 && tiles->index(0, TrmGridView::StateColumn).data().isValid();
    }

    // At the first start and once the tiles and their states are in, after
    // the tiles grow and with the monitoring dock off and on again.
    void mainWindowOnTheScreen()
    {
        QVERIFY2(outsideScreen().isEmpty(), qPrintable(outsideScreen()));
        QDockWidget* dock = m_window->monitoringDock();
        QVERIFY(dock);
        auto* grid = qobject_cast<TrmGridWidget*>(dock->widget());
        QVERIFY(grid);
        QTRY_VERIFY_WITH_TIMEOUT(tilesArrived(grid), 30000);
        QVERIFY2(outsideScreen().isEmpty(), qPrintable(outsideScreen()));

        TrmGridView* view = grid->view();
        const QSize first = view->cellSize();
        view->setCellSize(QSize(2 * TrmGridView::DefaultCellWidth, TrmGridView::DefaultCellHeight));
        QVERIFY2(outsideScreen().isEmpty(), qPrintable(outsideScreen()));
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Plus);
        QVERIFY2(outsideScreen().isEmpty(), qPrintable(outsideScreen()));
        view->setCellSize(first);

        MoxBoolModel* shown = rootModelPtr.typed()->mainWindowModel->isVisibleTrmGridWidget.typed();
        QVERIFY(shown);
        shown->setValue(false, nullptr);
        QTRY_VERIFY(!m_window->monitoringDock());
        QVERIFY2(outsideScreen().isEmpty(), qPrintable(outsideScreen()));
        shown->setValue(true, nullptr);
        QTRY_VERIFY(m_window->monitoringDock());
        grid = qobject_cast<TrmGridWidget*>(m_window->monitoringDock()->widget());
        QVERIFY(grid);
        QTRY_VERIFY_WITH_TIMEOUT(tilesArrived(grid), 30000);
        QVERIFY2(outsideScreen().isEmpty(), qPrintable(outsideScreen()));
    }

    // "Добавить": the project chosen and every project offered show whole.
    void newIssueDialog()
    {
        QVERIFY(showIssueOffering(0));
        IssueTableWidget* tab = issuesTab();
        // The dialog offers the projects of the tree the tab was given.
        QTRY_VERIFY_WITH_TIMEOUT(!tab->issuePane()->projectNodes.isEmpty(), 20000);
        QString cut = QStringLiteral("no dialog");
        tab->setMenuChooser([](QMenu* menu, const QPoint&) -> QAction* {
            for (QAction* action : menu->actions()) {
                if (action->text() == QStringLiteral("Добавить"))
                    return action;
            }
            return nullptr;
        });
        tab->setDialogRunner([&cut](QDialog* dialog) {
            if (auto* add = qobject_cast<NewIssueWidget*>(dialog)) {
                add->show();
                if (QTest::qWaitForWindowExposed(add)) {
                    (void)QTest::qWaitFor([add] { return atItsSize(add); }, 10000);
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                    cut = cutIn(add);
                    // Every project offered fits the box, not only the one chosen.
                    QComboBox* projects = add->projectCombo();
                    QStringList texts;
                    QList<QModelIndex> pending{QModelIndex()};
                    while (projects && !pending.isEmpty()) {
                        const QModelIndex parent = pending.takeFirst();
                        for (int row = 0; row < projects->model()->rowCount(parent); ++row) {
                            const QModelIndex index = projects->model()->index(row, 0, parent);
                            texts << index.data().toString();
                            pending << index;
                        }
                    }
                    QStyleOptionComboBox option;
                    if (projects) {
                        option.initFrom(projects);
                        option.rect = projects->rect();
                        const int room = projects->style()
                                             ->subControlRect(QStyle::CC_ComboBox, &option,
                                                              QStyle::SC_ComboBoxEditField, projects)
                                             .width();
                        for (const QString& text : texts) {
                            if (projects->fontMetrics().horizontalAdvance(text) > room)
                                cut += QStringLiteral("\nproject \"%1\" in %2 px").arg(text).arg(room);
                        }
                    }
                }
            }
            return int(QDialog::Rejected);
        });
        ScrollTableView* table = tab->tableView();
        tab->taskListTableViewCustomContextMenuRequested(table->visualRect(tab->model()->index(0, 0)).center());
        tab->setMenuChooser([](QMenu*, const QPoint&) { return nullptr; });
        tab->setDialogRunner([](QDialog* dialog) { return dialog->exec(); });
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
    }

    // The pane shows its captions and the issue's values whole, the table
    // its column titles.
    void issuePaneAndTable()
    {
        QVERIFY(showIssueOffering(0));
        IssueTableWidget* tab = issuesTab();
        QTRY_VERIFY2(cutIn(tab->issuePane()).isEmpty(), qPrintable(cutIn(tab->issuePane())));
        QTRY_VERIFY2(cutIn(tab->tableView()).isEmpty(), qPrintable(cutIn(tab->tableView())));
    }

    // The monitoring dock shows at least one whole tile beside its filter,
    // or scrolls sideways to it where the screen has too little room.
    void monitoringDock()
    {
        QDockWidget* dock = m_window->monitoringDock();
        QVERIFY(dock);
        QVERIFY(dock->isVisible());
        auto* grid = qobject_cast<TrmGridWidget*>(dock->widget());
        QVERIFY(grid);
        QTRY_VERIFY(grid->model()->rowCount() > 0);
        TrmGridView* view = grid->view();
        QTRY_VERIFY2(view->viewport()->width() + view->horizontalScrollBar()->maximum() >= view->cellSize().width(),
                     qPrintable(QStringLiteral("%1 px and %2 to scroll for a tile of %3")
                                    .arg(view->viewport()->width())
                                    .arg(view->horizontalScrollBar()->maximum())
                                    .arg(view->cellSize().width())));
        QTRY_VERIFY2(cutIn(dock).isEmpty(), qPrintable(cutIn(dock)));
    }

    // The request card's header: type, state, creator and executor whole.
    void requestCard()
    {
        auto* tab = showPage<TrmTaskTableWidget>(ShellPage::TrmTaskTable);
        QVERIFY(tab);
        QTRY_VERIFY_WITH_TIMEOUT(tab->model()->rowCount() > 0, 20000);
        tab->openTask(tab->model()->index(0, 0));
        TaskWidget* card = nullptr;
        QTRY_VERIFY((card = m_window->findChild<TaskWidget*>()) != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(card));
        QTRY_VERIFY_WITH_TIMEOUT(!card->findChildren<QLabel*>().isEmpty()
                                     && !card->typeLabel()->text().isEmpty()
                                     && !card->executorLabel()->text().isEmpty(),
                                 20000);
        QTRY_VERIFY2(cutIn(card).isEmpty(), qPrintable(cutIn(card)));
        card->close();
    }

    // "Изменить": the project and the time to do it in show whole.
    void issueEditDialog()
    {
        QVERIFY(showIssueOffering(TaskState::EditIssueAction));
        QPushButton* edit = paneButton(TaskState::EditIssueAction);
        QVERIFY(edit);
        QString cut;
        QVERIFY(cutInModal<EditIssueWidget>(edit, [](EditIssueWidget* dialog) { return dialog->isLoaded(); }, cut));
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
    }

    // "Переназначить": the candidates' names whole, the list using the
    // dialog's width.
    void reassignDialog()
    {
        QVERIFY(showIssueOffering(TaskState::Assigned));
        QPushButton* reassign = paneButton(TaskState::Assigned);
        QVERIFY(reassign);
        QString cut;
        QRect list;
        int longest = 0;
        int viewport = 0;
        QVERIFY(cutInModal<IssueStepWidget>(
            reassign,
            [&](IssueStepWidget* dialog) {
                auto* names = dialog->findChild<QListWidget*>();
                if (!names || names->count() == 0)
                    return false;
                list = QRect(names->mapTo(dialog, QPoint(0, 0)), names->size());
                longest = names->sizeHintForColumn(0);
                viewport = names->viewport()->width();
                return true;
            },
            cut));
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
        // Every name without scrolling, and no empty column beside the list.
        QVERIFY2(viewport >= longest, qPrintable(QStringLiteral("%1 px for %2").arg(viewport).arg(longest)));
        QVERIFY2(list.left() <= 2 * 3, qPrintable(QStringLiteral("the list starts at %1").arg(list.left())));
    }

    // The settlements tab: the users' check box and both totals whole.
    void settlements()
    {
        auto* page = showPage<SettlementsUserWidget>(ShellPage::Settlements);
        QVERIFY(page);
        QLabel* paid = page->findChild<QLabel*>(QStringLiteral("label_paidsum"));
        QVERIFY(paid);
        QTRY_VERIFY(!paid->text().isEmpty());
        QTRY_VERIFY2(cutIn(page).isEmpty(), qPrintable(cutIn(page)));
    }

    // The terminal list: numbers and organisations whole once they are in.
    void terminalList()
    {
        auto* page = showPage<TrmTableWidget>(ShellPage::TrmTable);
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->view()->model()->rowCount() > 0, 30000);
        const QList<int> columns{TrmTableViewModel::IdColumn, TrmTableViewModel::OrgColumn};
        QTRY_VERIFY2(CutTexts::inCells(page->view(), columns).isEmpty(),
                     qPrintable(CutTexts::inCells(page->view(), columns).join(QLatin1Char('\n'))));
        QTRY_VERIFY2(cutIn(page->view()).isEmpty(), qPrintable(cutIn(page->view())));
    }

    // The terminal card at its first opening: as wide as its description
    // and state tiles need, within its screen, so that nothing of them
    // waits behind a sideways scroll bar.
    void terminalCardFitsItsContent()
    {
        LoopbackSession::clearSettings();
        QVERIFY(WindowOpeners::open(WindowKind::TrmCard, m_window.get(), 1001));
        QPointer<TrmPropWidget> card;
        QTRY_VERIFY((card = m_window->findChild<TrmPropWidget*>()) != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(card));
        auto* scroll = card->findChild<QScrollArea*>(QStringLiteral("cardScrollArea"));
        QVERIFY(scroll);
        // The state tiles come with the terminal's state.
        QTRY_VERIFY(card->stateWidget());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const auto overflow = [scroll] {
            return QStringLiteral("%1 px to scroll sideways in a card of %2")
                .arg(scroll->horizontalScrollBar()->maximum())
                .arg(scroll->window()->width());
        };
        QTRY_VERIFY2(scroll->horizontalScrollBar()->maximum() == 0, qPrintable(overflow()));
        QVERIFY(card->screen()->availableGeometry().contains(card->frameGeometry()));
        QTRY_VERIFY2(cutIn(card->descripWidget()).isEmpty(), qPrintable(cutIn(card->descripWidget())));
        card->close();
        QTRY_VERIFY(!card);
        // The cases after this one open the card as a first start too.
        LoopbackSession::clearSettings();
    }

    // The terminal card at its first opening, for the terminal with the
    // most requests: once the first page is in, every shown column of the
    // requests whole within the table, its title and its values, unless
    // the card already takes its screen's whole width.
    void terminalCardRequestColumns()
    {
        LoopbackSession::clearSettings();
        auto* device = static_cast<StandinTaskDevice*>(m_session.server->device(11));
        QVERIFY(device);
        device->ensureGenerated();
        QHash<int, int> perTerminal;
        for (const StandinTaskDevice::Request& request : device->requests())
            ++perTerminal[request.trmId];
        int trmId = 0;
        for (auto it = perTerminal.cbegin(); it != perTerminal.cend(); ++it) {
            if (!trmId || it.value() > perTerminal.value(trmId))
                trmId = it.key();
        }
        QVERIFY(trmId > 0);
        QVERIFY(WindowOpeners::open(WindowKind::TrmCard, m_window.get(), trmId));
        QPointer<TrmPropWidget> card;
        QTRY_VERIFY((card = m_window->findChild<TrmPropWidget*>()) != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(card));
        const auto closeCard = qScopeGuard([&card] {
            if (card)
                card->close();
            LoopbackSession::clearSettings();
        });
        TableView* requests = card->taskTab()->tableView();
        QTRY_VERIFY_WITH_TIMEOUT(requests->model()->rowCount() > 0, 20000);
        const QRect screen = card->screen()->availableGeometry();
        const auto cut = [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QStringList cut;
            const QHeaderView* header = requests->horizontalHeader();
            for (int logical = 0; logical < header->count(); ++logical) {
                if (header->isSectionHidden(logical))
                    continue;
                const int right = header->sectionViewportPosition(logical) + header->sectionSize(logical);
                if (right > requests->viewport()->width())
                    cut << QStringLiteral("column \"%1\" ends at %2 of %3")
                               .arg(requests->model()->headerData(logical, Qt::Horizontal).toString())
                               .arg(right)
                               .arg(requests->viewport()->width());
            }
            cut << CutTexts::inCells(requests) << CutTexts::inWindow(requests);
            if (cut.isEmpty() || card->frameGeometry().width() >= screen.width())
                return QString();
            cut << QStringLiteral("card %1 px wide on a screen of %2").arg(card->frameGeometry().width()).arg(screen.width());
            return cut.join(QLatin1Char('\n'));
        };
        QTRY_VERIFY2(cut().isEmpty(), qPrintable(cut()));
        QVERIFY(screen.contains(card->frameGeometry()));
    }

    // The terminal card's users: names whole beside the numbers once the
    // users of the terminal are in.
    void terminalCardUsers()
    {
        QVERIFY(WindowOpeners::open(WindowKind::TrmCard, m_window.get(), 1001));
        TrmPropWidget* card = nullptr;
        QTRY_VERIFY((card = m_window->findChild<TrmPropWidget*>()) != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(card->window()));
        card->tabWidget()->setCurrentWidget(card->usersTab());
        TableView* users = card->usersTab()->view();
        QTRY_VERIFY_WITH_TIMEOUT(users->model()->rowCount() > 0, 20000);
        // The people's own columns whole; the lists of events they are
        // told of run longer than any card is wide, and tell their whole
        // list in their tips.
        const QList<int> own{UserOfTrmTableModel::IdColumn,    UserOfTrmTableModel::NameColumn,
                             UserOfTrmTableModel::OrgColumn,   UserOfTrmTableModel::JobColumn,
                             UserOfTrmTableModel::CityColumn,  UserOfTrmTableModel::PhoneColumn,
                             UserOfTrmTableModel::EmailColumn};
        QTRY_VERIFY2(CutTexts::inCells(users, own).isEmpty(),
                     qPrintable(CutTexts::inCells(users, own).join(QLatin1Char('\n'))));
        for (int row = 0; row < users->model()->rowCount(); ++row) {
            for (int column : {UserOfTrmTableModel::SmsColumn, UserOfTrmTableModel::EmailMaskColumn}) {
                const QModelIndex cell = users->model()->index(row, column);
                const QString list = cell.data().toString();
                QVERIFY2(list.isEmpty() || cell.data(Qt::ToolTipRole).toString().contains(list.toHtmlEscaped()),
                         qPrintable(list));
            }
        }
        card->window()->close();
    }

    // The projects tab: the names whole beside their descriptions.
    void projectTree()
    {
        auto* page = showPage<IssueProjectTreeWidget>(ShellPage::IssueProjectTree);
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->treeView()->model()->rowCount() > 0, 30000);
        page->treeView()->expandAll();
        QTRY_VERIFY2(CutTexts::inCells(page->treeView(), {0, 1}).isEmpty(),
                     qPrintable(CutTexts::inCells(page->treeView(), {0, 1}).join(QLatin1Char('\n'))));
    }

    // The terminal list's project filter: organisations, teams and their
    // projects whole once the tree is in and its branches are open, the
    // table beside it keeping most of the page.
    void terminalProjectFilter()
    {
        auto* page = showPage<TrmTableWidget>(ShellPage::TrmTable);
        QVERIFY(page);
        QTreeView* tree = page->projectTree();
        QTRY_VERIFY_WITH_TIMEOUT(tree->model() && tree->model()->rowCount() > 1, 30000);
        QList<QModelIndex> pending{QModelIndex()};
        while (!pending.isEmpty()) {
            const QModelIndex parent = pending.takeFirst();
            for (int row = 0; row < tree->model()->rowCount(parent); ++row) {
                const QModelIndex index = tree->model()->index(row, 0, parent);
                if (tree->model()->rowCount(index) > 0) {
                    tree->expand(index);
                    pending << index;
                }
            }
        }
        QVERIFY(tree->isVisible());
        // Each name in one line, as wide as its font draws it, within its
        // cell beside its branch.
        const auto cutNames = [tree] {
            QStringList cut;
            const int margins = 2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1);
            QList<QModelIndex> pending{QModelIndex()};
            while (!pending.isEmpty()) {
                const QModelIndex parent = pending.takeFirst();
                for (int row = 0; row < tree->model()->rowCount(parent); ++row) {
                    const QModelIndex index = tree->model()->index(row, 0, parent);
                    const QString text = index.data().toString();
                    const int needed = tree->fontMetrics().horizontalAdvance(text) + margins;
                    const int room = tree->visualRect(index).width();
                    if (needed > room)
                        cut << QStringLiteral("\"%1\" needs %2 px, has %3").arg(text).arg(needed).arg(room);
                    if (tree->isExpanded(index))
                        pending << index;
                }
            }
            return cut;
        };
        QTRY_VERIFY2(cutNames().isEmpty(), qPrintable(cutNames().join(QLatin1Char('\n'))));
        QVERIFY2(page->view()->width() > page->width() / 2,
                 qPrintable(QStringLiteral("table %1 of %2 px").arg(page->view()->width()).arg(page->width())));
    }

    // "Менеджер файлов": a window over the main window, not in the
    // screen's corner over its menus, and the save dialog it opens at once
    // over it, its list's columns whole.
    void fileManager()
    {
        ShellRegistry::ToolOpener open = ShellRegistry::toolOpener(ShellTool::FileManager);
        QVERIFY(open);
        const QRect main = m_window->frameGeometry();
        const QRect available = m_window->screen()->availableGeometry();
        QRect files;
        QRect dialogRect;
        QStringList cut;
        QVERIFY(lookAtModal<QFileDialog>([&] { open(m_window.get()); }, [](QFileDialog*) { return true; },
                                         [&](QFileDialog* dialog) {
                                             files = dialog->parentWidget()->window()->frameGeometry();
                                             dialogRect = dialog->frameGeometry();
                                             cut = CutTexts::inWindow(dialog);
                                         }));
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->windowTitle() == QStringLiteral("Менеджер файлов"))
                widget->close();
        }
        const auto text = [](const QRect& r) {
            return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        };
        const QString where = QStringLiteral("main %1, files %2, dialog %3, screen %4")
                                  .arg(text(main), text(files), text(dialogRect), text(available));
        QVERIFY2(files.width() >= 400 && files.height() >= 300, qPrintable(where));
        QVERIFY2(main.contains(files.center()) && (files.center() - main.center()).manhattanLength() <= 4,
                 qPrintable(where));
        QVERIFY2(m_window->menuBar()->geometry().bottom() + m_window->geometry().top() < files.top(), qPrintable(where));
        QVERIFY2(available.contains(dialogRect) && (dialogRect.center() - files.center()).manhattanLength() <= 4,
                 qPrintable(where));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    // The dictionaries of "Параметры системы": contracts' organisations and
    // cities' regions whole beside the room of the page.
    void systemParameterColumns_data()
    {
        QTest::addColumn<QString>("section");
        QTest::newRow("cities") << QStringLiteral("Населенные пункты");
        QTest::newRow("contracts") << QStringLiteral("Договоры");
    }

    void systemParameterColumns()
    {
        QFETCH(QString, section);
        ServerConfigWidget* parameters = openToolWindow<ServerConfigWidget>(ShellTool::SystemParameters);
        QVERIFY(parameters);
        QTreeWidgetItem* item = parameters->sectionItem(section);
        QVERIFY(item);
        parameters->sectionTree()->setCurrentItem(item);
        QTRY_VERIFY(parameters->currentPage() != nullptr);
        auto* view = parameters->currentPage()->findChild<TableView*>();
        QVERIFY(view);
        QTRY_VERIFY_WITH_TIMEOUT(view->model()->rowCount() > 0, 20000);
        QTRY_VERIFY2(CutTexts::inCells(view).isEmpty(), qPrintable(CutTexts::inCells(view).join(QLatin1Char('\n'))));
        QTRY_VERIFY2(cutIn(view).isEmpty(), qPrintable(cutIn(view)));
        parameters->close();
        QTRY_VERIFY(!m_window->findChild<ServerConfigWidget*>());
    }

    // Every dictionary and parameter editor, opened as the user opens it
    // (a right click on a row of its list and the menu's entry, or the main
    // window's menu) once its list and then its own data are in: each tab
    // and each column title whole, not elided, behind scroll arrows or
    // beyond the side of its table, unless the editor already takes its
    // screen's whole width; every other text whole too. Closed by Escape.
    void editorsShowTheirTitles_data()
    {
        QTest::addColumn<QString>("user");    // who logs in anew first; empty for the suite's demo
        QTest::addColumn<QString>("place");   // the list, or the "Пользователь" menu's entry
        QTest::addColumn<Door>("door");
        QTest::addColumn<QString>("entry");   // of the row's menu
        QTest::addColumn<QString>("editor");
        QTest::addColumn<int>("savedWidth");  // of the editor's saved geometry; 0 for none
        const QString system = QStringLiteral("Параметры системы/");
        const struct {
            const char* tag;
            QString place;
            const char* editor;
        } lists[] = {
            {"jobs", system + QStringLiteral("Должности"), "JobEditWidget"},
            {"cities", system + QStringLiteral("Населенные пункты"), "CityEditWidget"},
            {"contracts", system + QStringLiteral("Договоры"), "ContractEditWidget"},
            {"service-level terms", system + QStringLiteral("Условия выполнения работ"), "LiabilityEditWidget"},
            {"event types", system + QStringLiteral("АТМ События"), "TrmEventEditWidget"},
            {"branches", system + QStringLiteral("Подразделения"), "BranchorgEditWidget"},
            {"groups", system + QStringLiteral("Группы"), "GroupEditWidget"},
            {"organisations", QStringLiteral("Пользователи/Группы/Организации"), "OrgEditWidget"},
            {"users", QStringLiteral("Пользователи/Группы/Пользователи"), "UserEditWidget"},
            {"spare-part types", QStringLiteral("Типы запчастей"), "ZipTypeEditWidget"},
            {"spare-part categories", QStringLiteral("Типы запчастей/Категории"), "ZipCategoryEditWidget"},
        };
        const QString add = QStringLiteral("Добавить");
        const QString edit = QStringLiteral("Редактировать");
        for (const auto& list : lists) {
            const QString editor = QString::fromLatin1(list.editor);
            QTest::addRow("%s, add", list.tag) << QString() << list.place << Door::RowMenu << add << editor << 0;
            QTest::addRow("%s, edit", list.tag) << QString() << list.place << Door::RowMenu << edit << editor << 0;
        }
        // The editors that keep their geometry, saved narrower before they
        // showed their titles whole.
        QTest::newRow("event types, edit, saved 400 px wide")
            << QString() << system + QStringLiteral("АТМ События") << Door::RowMenu << edit
            << QStringLiteral("TrmEventEditWidget") << 400;
        QTest::newRow("groups, edit, saved 400 px wide")
            << QString() << system + QStringLiteral("Группы") << Door::RowMenu << edit << QStringLiteral("GroupEditWidget")
            << 400;
        // The main window's "Пользователь" menu.
        QTest::newRow("own profile") << QString() << QStringLiteral("Профиль") << Door::UserMenu << QString()
                                     << QStringLiteral("UserSelfEditWidget") << 0;
        QTest::newRow("own password") << QString() << QStringLiteral("Сменить пароль") << Door::UserMenu << QString()
                                      << QStringLiteral("UserSelfEditWidget") << 0;
        // A dispatcher may not change them: no menu, Return shows the
        // record only, the group's rights as marks. Each logs in anew, last.
        const QString dispatcher = QStringLiteral("asmirnova");
        QTest::newRow("event types, viewed by a dispatcher")
            << dispatcher << system + QStringLiteral("АТМ События") << Door::ReturnOnRow << QString()
            << QStringLiteral("TrmEventEditWidget") << 0;
        QTest::newRow("groups, viewed by a dispatcher")
            << dispatcher << system + QStringLiteral("Группы") << Door::ReturnOnRow << QString()
            << QStringLiteral("GroupEditWidget") << 0;
    }

    void editorsShowTheirTitles()
    {
        QFETCH(QString, user);
        QFETCH(QString, place);
        QFETCH(Door, door);
        QFETCH(QString, entry);
        QFETCH(QString, editor);
        QFETCH(int, savedWidth);
        if (!user.isEmpty()) {
            freshStart(user);
            if (QTest::currentTestFailed())
                return;
        }
        QPointer<QWidget> opened;
        LoopbackSession::clearSettings();
        if (savedWidth > 0)
            MoxUserSettings().setValue(editor + QStringLiteral("/WidgetGeometry"), QRect(100, 100, savedWidth, 400));
        // The list's own window goes as it came, before the next row opens it anew.
        const auto closeOpened = qScopeGuard([&opened] {
            if (opened)
                opened->close();
            (void)QTest::qWaitFor([&opened] { return !opened; }, kelctest::testTimeout(5000));
        });
        std::function<void()> open;
        bool offered = true;
        if (door == Door::UserMenu) {
            const ShellTool tool = place == QStringLiteral("Профиль") ? ShellTool::UserProfile : ShellTool::UserChangePassword;
            ShellRegistry::ToolOpener opener = ShellRegistry::toolOpener(tool);
            QVERIFY(opener);
            open = [this, opener] { opener(m_window.get()); };
        } else {
            QAbstractItemView* list = listAt(place, opened);
            QVERIFY2(list, "no list with rows");
            if (door == Door::RowMenu) {
                open = [this, list, entry, &offered] { offered = chooseFromRowMenu(list, entry); };
            } else {
                open = [list] {
                    const QModelIndex first = list->model()->index(0, 0, list->rootIndex());
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(first).center());
                    QTest::keyClick(list, Qt::Key_Return);
                };
            }
        }
        // A list in a modal window of its own is a modal dialog too: the
        // editor is the one of the row's class.
        const auto ready = [&editor](QDialog* dialog) {
            return QLatin1String(dialog->metaObject()->className()) == editor && editorReady(dialog);
        };
        QString cut = QStringLiteral("not looked at");
        const bool seen = lookAtModal<QDialog>(open, ready, [&cut](QDialog* dialog) { cut = cutThenEscape(dialog); });
        QVERIFY2(offered, "no row's menu offers the entry");
        QVERIFY2(seen, "the editor did not come with its data");
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
    }

    // The event type of a terminal log's row, as a double click on the row
    // opens it: viewed, with its one tab; "&Править" brings the others in
    // while it is shown, each whole as at an opening for editing.
    void eventTypeFromTheTerminalLog()
    {
        QVERIFY(WindowOpeners::open(WindowKind::TrmCard, m_window.get(), 1001));
        QPointer<TrmPropWidget> card;
        QTRY_VERIFY((card = m_window->findChild<TrmPropWidget*>()) != nullptr);
        const auto closeCard = qScopeGuard([&card] {
            if (card)
                card->close();
        });
        QVERIFY(QTest::qWaitForWindowExposed(card));
        card->tabWidget()->setCurrentWidget(card->logTab());
        TrmLogWidget* log = card->logTab();
        const TrmEventTable* events = m_session.data()->staticTableModel.typed()->trmEventTableModel->table();
        int row = -1;
        const auto eventRow = [&] {
            for (row = 0; row < log->model()->rowCount(); ++row) {
                if (events->rowById(log->model()->eventTypeIdAt(row)))
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(eventRow(), 20000);
        const QModelIndex index = log->view()->model()->index(row, 0);
        log->view()->scrollTo(index);
        const QPoint at = log->view()->visualRect(index).center();
        QString cut = QStringLiteral("not looked at");
        bool editable = false;
        QVERIFY(lookAtModal<TrmEventEditWidget>(
            [&] {
                // A person's double click: press and release, then the
                // second press the window system reports as a double click.
                QWidget* viewport = log->view()->viewport();
                QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
                QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
                QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at);
            },
            [](TrmEventEditWidget* dialog) { return dialog->isLocked(); },
            [&](TrmEventEditWidget* dialog) {
                editable = dialog->editButton()->isVisible();
                if (!editable)
                    return;
                dialog->editButton()->click();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                cut = cutThenEscape(dialog);
            }));
        QVERIFY2(editable, "no \"&Править\" for the demo user");
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
    }

    // The organisations of "Пользователи/Группы": the creator whole.
    void organisationColumns()
    {
        auto* page = showPage<QWidget>(ShellPage::TeamUser);
        QVERIFY(page);
        OrgWidget* orgs = nullptr;
        QTRY_VERIFY((orgs = page->findChild<OrgWidget*>()) != nullptr);
        bringForward(orgs);
        QTRY_VERIFY_WITH_TIMEOUT(orgs->view()->model()->rowCount() > 0, 20000);
        QTRY_VERIFY(orgs->view()->isVisible());
        QTRY_VERIFY2(CutTexts::inCells(orgs->view()).isEmpty(),
                     qPrintable(CutTexts::inCells(orgs->view()).join(QLatin1Char('\n'))));
        QTRY_VERIFY2(cutIn(orgs->view()).isEmpty(), qPrintable(cutIn(orgs->view())));
    }

    // "Сменить пароль": the user's name whole.
    void changePasswordDialog()
    {
        ShellRegistry::ToolOpener open = ShellRegistry::toolOpener(ShellTool::UserChangePassword);
        QVERIFY(open);
        QString cut = QStringLiteral("no dialog");
        QVERIFY(lookAtModal<UserSelfEditWidget>([&] { open(m_window.get()); },
                                                [](UserSelfEditWidget* dialog) { return !dialog->nameField()->text().isEmpty(); },
                                                [&](UserSelfEditWidget* dialog) { cut = cutIn(dialog); }));
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
    }

    // The spare-part types: names and their titles whole beside the
    // numbers, once the first rows are in; in the tree also once a branch
    // is open.
    void sparePartTypes()
    {
        ZipTypeTableWidget* types = openToolWindow<ZipTypeTableWidget>(ShellTool::ZipTypeTable);
        QVERIFY(types);
        QTRY_VERIFY_WITH_TIMEOUT(types->view()->model()->rowCount() > 0, 20000);
        QTRY_VERIFY2(CutTexts::inCells(types->view()).isEmpty(),
                     qPrintable(CutTexts::inCells(types->view()).join(QLatin1Char('\n'))));
        QTRY_VERIFY2(cutIn(types->view()).isEmpty(), qPrintable(cutIn(types->view())));
        types->close();
        QTRY_VERIFY(!m_window->findChild<ZipTypeTableWidget*>());
    }

    void sparePartTree()
    {
        ZipTypeTreeWidget* tree = openSparePartTree();
        QVERIFY(tree);
        TreeView* view = tree->view();
        QTRY_VERIFY_WITH_TIMEOUT(view->model()->rowCount() > 0, 20000);
        view->expand(view->model()->index(0, 0));
        QTRY_VERIFY_WITH_TIMEOUT(view->model()->rowCount(view->model()->index(0, 0)) > 0, 20000);
        QTRY_VERIFY2(CutTexts::inCells(view).isEmpty(), qPrintable(CutTexts::inCells(view).join(QLatin1Char('\n'))));
        QTRY_VERIFY2(cutIn(view).isEmpty(), qPrintable(cutIn(view)));
        tree->close();
        QTRY_VERIFY(!m_window->findChild<ZipTypeTreeWidget*>());
    }

    // The tree window is application-modal: its own control, in its menu
    // bar, closes it, and the main window takes clicks again.
    void sparePartTreeCloses()
    {
        ZipTypeTreeWidget* tree = openSparePartTree();
        QVERIFY(tree);
        const auto closeAnyway = qScopeGuard([this] {
            if (auto* left = m_window->findChild<ZipTypeTreeWidget*>())
                left->close();
        });
        QAction* close = nullptr;
        for (QAction* menu : tree->menuBar()->actions()) {
            for (QAction* action : menu->menu() ? menu->menu()->actions() : QList<QAction*>()) {
                if (action->text() == QStringLiteral("Закрыть"))
                    close = action;
            }
        }
        QVERIFY(close);
        QVERIFY(tree->menuBar()->isVisible());
        QVERIFY(close->shortcuts().contains(QKeySequence(Qt::Key_Escape)));
        close->trigger();
        QTRY_VERIFY(!m_window->findChild<ZipTypeTreeWidget*>());
        QVERIFY(!QApplication::activeModalWidget());
    }

    // The settlements tab: the users' names and the settlements' columns
    // whole once both lists are in.
    void settlementColumns()
    {
        auto* page = showPage<SettlementsUserWidget>(ShellPage::Settlements);
        QVERIFY(page);
        auto* users = page->findChild<UserTableWidget*>();
        auto* settlements = page->findChild<SettlementsTableWidget*>();
        QVERIFY(users);
        QVERIFY(settlements);
        QTRY_VERIFY_WITH_TIMEOUT(users->view()->model()->rowCount() > 0, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(settlements->view()->model()->rowCount() > 0, 30000);
        QTRY_VERIFY2(CutTexts::inCells(users->view()).isEmpty(),
                     qPrintable(CutTexts::inCells(users->view()).join(QLatin1Char('\n'))));
        QTRY_VERIFY2(CutTexts::inCells(settlements->view()).isEmpty(),
                     qPrintable(CutTexts::inCells(settlements->view()).join(QLatin1Char('\n'))));
        QTRY_VERIFY2(cutIn(page).isEmpty(), qPrintable(cutIn(page)));
    }

    // Qt's file dialog as the program sets it up: a file's size and date
    // in Russian and whole in their columns.
    void fileDialog()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString name = QStringLiteral("отчёт.txt");
        {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write("шесть"), qint64(10));
            file.flush();
            QVERIFY(file.setFileTime(QDateTime(QDate(2026, 12, 15), QTime(11, 28, 41)), QFileDevice::FileModificationTime));
        }
        QFileDialog dialog(nullptr, QString(), folder.path());
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        useRussianDates(&dialog);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTRY_VERIFY(atItsSize(&dialog));
        QCOMPARE(ShownDates::modified(&dialog, folder.path(), name), QStringLiteral("15.12.2026 11:28"));
        auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        QVERIFY(list);
        const QModelIndex root = list->rootIndex();
        int row = 0;
        while (row < list->model()->rowCount(root) && list->model()->index(row, 0, root).data().toString() != name)
            ++row;
        QVERIFY(row < list->model()->rowCount(root));
        const QString size = list->model()->index(row, 1, root).data().toString();
        QVERIFY2(!size.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(size));
        QVERIFY2(size.startsWith(QStringLiteral("10 ")), qPrintable(size));
        QStringList cut;
        for (int column : {1, 3}) {
            const QModelIndex cell = list->model()->index(row, column, root);
            const QString text = cell.data().toString();
            const int needed = list->fontMetrics().horizontalAdvance(text);
            const int room = list->visualRect(cell).width()
                             - 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
            if (needed > room)
                cut << QStringLiteral("\"%1\" needs %2 px, has %3").arg(text).arg(needed).arg(room);
        }
        cut << CutTexts::inWindow(&dialog);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    // Sizes that the user set are kept: the window's and the dock's.
    void savedSizesKept()
    {
        QDockWidget* dock = m_window->monitoringDock();
        QVERIFY(dock);
        const QRect available = m_window->screen()->availableGeometry();
        const QRect wanted(available.left() + 40, available.top() + 30, available.width() - 80, available.height() - 60);
        m_window->setGeometry(wanted);
        QTRY_VERIFY(m_window->geometry() == wanted);
        const int before = dock->width();
        m_window->resizeDocks({dock}, {before - 40}, Qt::Horizontal);
        QTRY_VERIFY(dock->width() < before);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        const int dockWidth = dock->width();
        m_window.reset();
        m_window.reset(new MainWindow);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTRY_COMPARE(m_window->geometry(), wanted);
        QVERIFY(m_window->monitoringDock());
        QTRY_COMPARE(m_window->monitoringDock()->width(), dockWidth);
    }

    // A fresh start: the window takes the screen's free area, the
    // monitoring dock shows a whole tile and the issue table its first
    // columns once their data are in, and the table keeps them once the
    // pane shows an issue with all its step buttons and once a project
    // filters the table. Each row logs in anew.
    void firstScreen_data()
    {
        QTest::addColumn<QString>("user");
        QTest::newRow("demo") << QStringLiteral("demo");
        QTest::newRow("plebedev") << QStringLiteral("plebedev");
        QTest::newRow("ikuznetsov") << QStringLiteral("ikuznetsov");
    }

    void firstScreen()
    {
        QFETCH(QString, user);
        freshStart(user);
        if (QTest::currentTestFailed())
            return;
        // Each part measured once its data are in; all of them told at once.
        QString wrong;
        if (m_window->frameGeometry() != m_window->screen()->availableGeometry())
            wrong += QStringLiteral("window %1,%2 %3x%4; ")
                         .arg(m_window->x())
                         .arg(m_window->y())
                         .arg(m_window->width())
                         .arg(m_window->height());
        if (QDockWidget* dock = m_window->monitoringDock()) {
            auto* grid = qobject_cast<TrmGridWidget*>(dock->widget());
            QVERIFY(grid);
            QTRY_VERIFY_WITH_TIMEOUT(tilesArrived(grid), 30000);
            if (!QTest::qWaitFor([this] { return tileCut().isEmpty(); }, kelctest::testTimeout(5000)))
                wrong += tileCut() + QStringLiteral("; ");
        }
        IssueTableWidget* tab = issuesTab();
        QVERIFY(tab);
        QTRY_VERIFY_WITH_TIMEOUT(tab->model()->rowCount() > 0, 30000);
        if (!QTest::qWaitFor([this] { return firstColumnsCut().isEmpty(); }, kelctest::testTimeout(5000)))
            wrong += firstColumnsCut();
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));

        // The issue whose pane has the most step buttons among the first.
        // The stand-in's live changes reload the list meanwhile: an issue
        // is looked up where it stands when it is opened.
        const auto rowOfIssue = [tab](int id) {
            for (int row = 0; row < tab->model()->rowCount(); ++row) {
                if (const IssueTableRow* issue = tab->model()->rowAt(row); issue && issue->id == id)
                    return row;
            }
            return -1;
        };
        QList<int> firstIds;
        for (int row = 0; row < qMin(8, tab->model()->rowCount()); ++row) {
            if (const IssueTableRow* issue = tab->model()->rowAt(row))
                firstIds << issue->id;
        }
        int mostButtons = 0;
        int chosenId = -1;
        for (int id : firstIds) {
            const int row = rowOfIssue(id);
            if (row < 0)
                continue;
            tab->taskListTableViewDoubleClicked(tab->model()->index(row, 0));
            IssuePropWidget* pane = tab->issuePane();
            QTRY_VERIFY_WITH_TIMEOUT(pane->issueId() == id && !pane->isLoading() && !pane->stateLabel()->text().isEmpty(),
                                     20000);
            const int buttons = pane->buttonPanel()->findChildren<QPushButton*>().size();
            if (buttons > mostButtons) {
                mostButtons = buttons;
                chosenId = id;
            }
        }
        const int chosen = rowOfIssue(chosenId);
        if (chosen >= 0) {
            const int id = chosenId;
            tab->taskListTableViewDoubleClicked(tab->model()->index(chosen, 0));
            QTRY_VERIFY_WITH_TIMEOUT(tab->issuePane()->issueId() == id && !tab->issuePane()->isLoading(), 20000);
            QTRY_VERIFY_WITH_TIMEOUT(tab->issuePane()->buttonPanel()->isVisible(), 20000);
            QTest::qWait(1200); // the panel lays its buttons out anew after a second
            QTRY_VERIFY2(firstColumnsCut().isEmpty(), qPrintable(QString::number(id) + ": " + firstColumnsCut()));
        }

        // A project with a long name as the filter.
        // The filter's tree gets its model once the projects tree is in,
        // which a loaded machine may bring after the issues.
        QTRY_VERIFY_WITH_TIMEOUT(tab->projectTree()->model() && tab->projectTree()->model()->rowCount() > 0, 30000);
        const QAbstractItemModel* projects = tab->projectTree()->model();
        QModelIndex longest;
        QList<QModelIndex> pending{QModelIndex()};
        while (!pending.isEmpty()) {
            const QModelIndex parent = pending.takeFirst();
            for (int row = 0; row < projects->rowCount(parent); ++row) {
                const QModelIndex index = projects->index(row, 0, parent);
                if (index.data(257).toInt() != 0
                    && (!longest.isValid() || index.data().toString().size() > longest.data().toString().size()))
                    longest = index;
                pending << index;
            }
        }
        if (longest.isValid()) {
            tab->slot_selectProject(longest);
            QTRY_VERIFY(tab->projectBox()->title().contains(longest.data().toString()));
            QTest::qWait(1200);
            QTRY_VERIFY2(firstColumnsCut().isEmpty(),
                         qPrintable(longest.data().toString() + ": " + firstColumnsCut()));
        }
        QVERIFY2(outsideScreen().isEmpty(), qPrintable(outsideScreen()));
    }

    // A fresh start: the monitoring dock shows its first tile whole, without
    // scrolling, once the tiles are in. Each row logs in anew. The pages
    // beside the dock need more of the screen with some fonts and data than
    // with the suite's: the last rows leave the dock what it got on a 1280
    // screen so (308 px), and a little less.
    void monitoringTileAtFirstStart_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("dockRoom");
        QTest::newRow("demo") << QStringLiteral("demo") << 0;
        QTest::newRow("plebedev") << QStringLiteral("plebedev") << 0;
        QTest::newRow("ikuznetsov") << QStringLiteral("ikuznetsov") << 0;
        QTest::newRow("tnovikova") << QStringLiteral("tnovikova") << 0;
        QTest::newRow("demo, a dock of 308 px") << QStringLiteral("demo") << 308;
        QTest::newRow("tnovikova, a dock of 290 px") << QStringLiteral("tnovikova") << 290;
    }

    void monitoringTileAtFirstStart()
    {
        QFETCH(QString, user);
        QFETCH(int, dockRoom);
        freshStart(user);
        if (QTest::currentTestFailed())
            return;
        QDockWidget* dock = m_window->monitoringDock();
        QVERIFY(dock);
        auto* grid = qobject_cast<TrmGridWidget*>(dock->widget());
        QVERIFY(grid);
        if (dockRoom > 0) {
            m_window->centralWidget()->setMinimumWidth(m_window->width() - dockRoom);
            QTRY_VERIFY2(dock->width() <= dockRoom, qPrintable(QString::number(dock->width())));
        }
        QTRY_VERIFY_WITH_TIMEOUT(tilesArrived(grid), 30000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        QTRY_VERIFY2(tileCut().isEmpty(), qPrintable(tileCut()));
        QCOMPARE(grid->view()->horizontalScrollBar()->value(), 0);
        // The filter stays whole too, beside the tiles or above them.
        const QWidget* filter = grid->splitter()->widget(0);
        QVERIFY2(filter->width() >= filter->minimumSizeHint().width(),
                 qPrintable(QStringLiteral("%1 px of %2").arg(filter->width()).arg(filter->minimumSizeHint().width())));
        QVERIFY(grid->statusCombo()->isVisible());
    }

    // The terminal list once its rows are in: what its filters and its
    // columns cut.
    QString terminalListCut()
    {
        auto* page = showPage<TrmTableWidget>(ShellPage::TrmTable);
        if (!page || !QTest::qWaitFor([page] { return page->view()->model()->rowCount() > 0; }, kelctest::testTimeout(30000)))
            return QStringLiteral("no terminal list");
        const QList<int> columns{TrmTableViewModel::IdColumn, TrmTableViewModel::OrgColumn};
        (void)QTest::qWaitFor([page, &columns] { return CutTexts::inCells(page->view(), columns).isEmpty(); },
                        kelctest::testTimeout(5000));
        auto* filters = page->findChild<QGroupBox*>();
        QStringList cut = CutTexts::inCells(page->view(), columns);
        if (filters)
            cut << CutTexts::inWindow(filters);
        return cut.join(QLatin1Char('\n'));
    }

    // "Сменить пользователя" from demo, who never looked at the terminal
    // list, to asmirnova: the list as at asmirnova's own first start.
    void otherUserAsAtAFreshStart()
    {
        freshStart(QStringLiteral("asmirnova"));
        if (QTest::currentTestFailed())
            return;
        QString cut = terminalListCut();
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
        freshStart(QStringLiteral("demo"));
        if (QTest::currentTestFailed())
            return;
        issuesTab();
        // The window goes with its settings saved; the next user logs in
        // on the same settings.
        m_window.reset();
        m_session.stopClient();
        m_session.createModels();
        m_session.createHandler();
        m_session.login(QStringLiteral("asmirnova"));
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 30000);
        m_window.reset(new MainWindow);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        cut = terminalListCut();
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
    }

    // Users whose issue pane shows step buttons: the table beside the pane
    // keeps its column titles whole once the buttons are there. Runs last,
    // as each row logs in anew.
    void issueTableBesidePaneButtons_data()
    {
        QTest::addColumn<QString>("user");
        QTest::newRow("plebedev") << QStringLiteral("plebedev");
        QTest::newRow("ikuznetsov") << QStringLiteral("ikuznetsov");
    }

    void issueTableBesidePaneButtons()
    {
        QFETCH(QString, user);
        freshStart(user);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(showIssueOffering(TaskState::Comment));
        IssueTableWidget* tab = issuesTab();
        QTRY_VERIFY_WITH_TIMEOUT(tab->issuePane()->buttonPanel()->isVisible(), 30000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QTRY_VERIFY2(cutIn(tab->tableView()).isEmpty(), qPrintable(cutIn(tab->tableView())));
        QTRY_VERIFY2(cutIn(tab->issuePane()).isEmpty(), qPrintable(cutIn(tab->issuePane())));
        QVERIFY2(outsideScreen().isEmpty(), qPrintable(outsideScreen()));
    }
};

QTEST_MAIN(TestWindowRoom)
#include "tst_windowroom.moc"
