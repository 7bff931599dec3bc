// A window closed while its request was out, then another window of the
// kind opened for the same record or user: the relay sends the closed
// window's refusal late (a code that names nothing), while the second
// window's own answer is still on its way. The refusal is said by no
// window: the closed window's request kept its place until its time-out.
// When the closed window had given up its request at its time-out, the
// refusal answers the second window's request by order and is said there;
// the second window's own answer, naming its record, then replaces it (the
// rights dialog's chain goes on with it). Each window is opened through
// the app's own door and closed by Escape: the issue card from the issues
// tab with the pane off, the request card through its opener, "Доступные
// объекты" from the users page's menu. The project and team trees of the
// main window's tabs load again from their menus' "Обновить"; the
// "Проекты" tab is closed and opened again from the "Окно" menu (nothing
// closes the teams tab).
// The JSON lists name nothing at all: a window that said such a refusal by
// order takes the list that answers its own request as its own, and the
// error goes with it. A branch's "Пользователи" is opened from the
// branches page of "Параметры системы" and closed by Escape; the lists of
// the main window's tabs are asked again from their menus.

#include "../../OrgWidget/DictionaryTestUtil.h"
#include "BranchorgBindWindows.h"
#include "BranchorgUserWidget.h"
#include "BranchorgWidget.h"
#include "CommClientModel.h"
#include "CommMsg.h"
#include "DictionaryPage.h"
#include "DictionaryWindows.h"
#include "DropTableView.h"
#include "EnableObjectModel.h"
#include "EnableObjectWidget.h"
#include "IssuePropWidget.h"
#include "IssueTableCvdh.h"
#include "IssueTableViewModel.h"
#include "IssueTableWidget.h"
#include "IssueTableWindows.h"
#include "JsonHandler.h"
#include "JsonListModel.h"
#include "ListLoad.h"
#include "LoopbackSession.h"
#include "MainWindow.h"
#include "OrgCardWindows.h"
#include "OrgPropWidget.h"
#include "OrgTableCvdh.h"
#include "OrgViewModel.h"
#include "OrgWidget.h"
#include "IssueProjectTreeModel.h"
#include "IssueProjectTreeWidget.h"
#include "PermTableModel.h"
#include "ProjectTreeWindows.h"
#include "ReplyCounter.h"
#include "ServerConfigWidget.h"
#include "ServerConfigWindows.h"
#include "SettlementsTableCvdh.h"
#include "SettlementsTableWidget.h"
#include "SettlementsUserWidget.h"
#include "SettlementsUserWidgetForm.h"
#include "SettlementsViewModel.h"
#include "SettlementsWindows.h"
#include "ShellRegistry.h"
#include "ShellResources.h"
#include "StandinConnection.h"
#include "StandinServer.h"
#include "StandinTaskDevice.h"
#include "StandinTreeDevices.h"
#include "StreamTestUtil.h"
#include "TaskTableCvdh.h"
#include "TaskWidget.h"
#include "TaskWindows.h"
#include "TeamTableModel.h"
#include "TeamUserWidget.h"
#include "TeamUserWindows.h"
#include "TipLabel.h"
#include "UserTableCvdh.h"
#include "UserTableWidget.h"
#include "UserViewModel.h"
#include "UserWindows.h"
#include "VirtualDevHandler.h"
#include "WindowOpeners.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

using namespace DictionaryTest;

namespace {

constexpr int RefusalCode = 5;
// A time-out a window gives its request up at while the test waits.
constexpr int ShortReplyTimeout = 1000 * KELC_TEST_TIMEOUT_FACTOR;
// Longer than any row: no request of the second window is given up.
constexpr int LongReplyTimeout = 60000 * KELC_TEST_TIMEOUT_FACTOR;

QByteArray codeRefusal()
{
    return wire::written([](MoxOStream& out) { out.writeInt32(RefusalCode); });
}

QByteArray jsonRefusal()
{
    return wire::written([](MoxOStream& out) { JsonHandler::writeStatus(out, RefusalCode, QStringLiteral("отказ")); });
}

// Escape as a person presses it: to the widget with the focus, or the window.
void pressEscape(QWidget* window)
{
    QWidget* focus = window->focusWidget();
    QTest::keyClick(focus && focus->isVisible() ? focus : window, Qt::Key_Escape);
}

enum class Card { Issue, Request };
enum class Tree { Projects, Teams };
// The windows of the JSON lists, as a row opens them.
enum class ListDoor { BranchUsers, OrgCardUsers, UsersPage, Organisations, SettlementLines };


// Every node of a tree, depth first, as type, id and title.
QStringList nodesOf(const QAbstractItemModel* model, const QModelIndex& parent = QModelIndex())
{
    QStringList nodes;
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        nodes.append(QStringLiteral("%1 %2 %3")
                         .arg(index.data(TeamTableModel::TypeRole).toString(),
                              index.data(TeamTableModel::IdRole).toString(), index.data().toString()));
        nodes.append(nodesOf(model, index));
    }
    return nodes;
}

// The action of a menu or of its submenus with that text, or null.
QAction* actionOf(const QList<QAction*>& actions, const QString& text)
{
    for (QAction* action : actions) {
        if (action->text() == text)
            return action;
        if (QAction* inner = action->menu() ? actionOf(action->menu()->actions(), text) : nullptr)
            return inner;
    }
    return nullptr;
}

// A list's window as a row drives it.
struct ListWindow
{
    ListLoad* load = nullptr;
    std::function<QString()> tip;
    std::function<int()> rows;
};

// A card as a row drives it: what it says and whether it shows its record.
struct CardView
{
    QPointer<QWidget> window;
    std::function<QString()> tip;
    std::function<bool()> showsRecord;
};

} // namespace

Q_DECLARE_METATYPE(Card)
Q_DECLARE_METATYPE(Tree)
Q_DECLARE_METATYPE(ListDoor)

class TestLateReply : public QObject
{
    Q_OBJECT

private:
    LoopbackSession m_session;
    std::unique_ptr<MainWindow> m_window;
    IssueTableWidget* m_issues = nullptr;
    StandinConnection* m_connection = nullptr;
    QPointer<ServerConfigWidget> m_parameters;
    const QString m_refused = QStringLiteral("Ошибка %1").arg(RefusalCode);

    int received(int dev, int cmd) const { return m_session.server->receivedCount(quint8(dev), quint8(cmd)); }
    StandinTreeDevice* rightsDevice() const
    {
        return dynamic_cast<StandinTreeDevice*>(m_session.server->device(KelcDev::Rights));
    }

    static CardView viewOf(IssuePropWidget* card, int issue)
    {
        CardView view;
        view.window = card;
        view.tip = [card] { return TipLabel::shownText(card->loadTip()); };
        view.showsRecord = [card, issue] {
            return !card->isLoading() && card->issue().id == issue
                   && card->titleLabel()->text().startsWith(QStringLiteral("№ %1").arg(issue))
                   && TipLabel::shownText(card->loadTip()).isEmpty();
        };
        return view;
    }

    static CardView viewOf(TaskWidget* card, int request)
    {
        CardView view;
        view.window = card;
        view.tip = [card] { return TipLabel::shownText(card->statusLabel()); };
        view.showsRecord = [card, request] {
            return card->task().id == request && TipLabel::shownText(card->statusLabel()).isEmpty();
        };
        return view;
    }

    // Opens the card of the record through the app's door, runs step while
    // it is open, closes it by Escape; returns once it is gone.
    void openCard(Card kind, int record, const std::function<void(CardView&)>& step)
    {
        if (kind == Card::Issue) {
            int row = -1;
            for (int r = 0; r < m_issues->model()->rowCount() && row < 0; ++r) {
                if (m_issues->model()->rowAt(r)->id == record)
                    row = r;
            }
            QVERIFY(row >= 0);
            bool ran = false;
            bool closed = false;
            m_issues->setDialogRunner([&](QDialog* dialog) {
                auto* card = qobject_cast<IssuePropWidget*>(dialog);
                if (!card)
                    return int(QDialog::Rejected);
                ran = true;
                card->show();
                CardView view = viewOf(card, record);
                step(view);
                pressEscape(card);
                closed = QTest::qWaitFor([card] { return !card->isVisible(); }, 10000);
                return card->result();
            });
            m_issues->taskListTableViewDoubleClicked(m_issues->model()->index(row, 0));
            m_issues->setDialogRunner([](QDialog*) { return int(QDialog::Rejected); });
            QVERIFY(ran);
            QVERIFY2(closed, "Escape left the card open");
            return;
        }
        QVERIFY(WindowOpeners::open(WindowKind::TaskCard, nullptr, record));
        TaskWidget* card = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* candidate = qobject_cast<TaskWidget*>(top);
            if (candidate && candidate->isVisible())
                card = candidate;
        }
        QVERIFY(card);
        CardView view = viewOf(card, record);
        step(view);
        if (QTest::currentTestFailed())
            delete card;
        else
            pressEscape(card);
        // Closed, the card goes (it is deleted on close).
        QTRY_VERIFY_WITH_TIMEOUT(view.window.isNull(), 10000);
    }

    // The rights dialog of a user, opened from the users page's menu, step
    // run while it is open, closed by Escape.
    void openRights(UserTableWidget& page, int userId, const std::function<void(EnableObjectWidget*)>& step)
    {
        int row = -1;
        for (int r = 0; r < page.viewModel()->rowCount() && row < 0; ++r) {
            if (page.viewModel()->rowAt(r)->id == userId)
                row = r;
        }
        QVERIFY(row >= 0);
        bool ran = false;
        bool closed = false;
        page.setDialogRunner([&](QDialog* dialog) {
            auto* rights = qobject_cast<EnableObjectWidget*>(dialog);
            if (!rights)
                return int(QDialog::Rejected);
            ran = true;
            rights->show();
            step(rights);
            pressEscape(rights);
            closed = QTest::qWaitFor([rights] { return !rights->isVisible(); }, 10000);
            return rights->result();
        });
        {
            MenuChooser chooser(UserTableWidget::ObjectsAction);
            page.tableViewCustomContextMenuRequested(
                page.view()->visualRect(page.viewModel()->index(row, 1)).center());
        }
        page.setDialogRunner([](QDialog*) { return int(QDialog::Rejected); });
        QVERIFY(ran);
        QVERIFY2(closed, "Escape left the dialog open");
    }

    // The top rows' titles of each tab.
    static QList<QStringList> titles(EnableObjectWidget* dialog)
    {
        QList<QStringList> all;
        for (int tab = 0; tab < EnableObjectWidget::TabCount; ++tab) {
            QStringList tabTitles;
            EnableObjectModel* model = dialog->model(EnableObjectWidget::Tab(tab));
            for (int row = 0; row < model->rowCount(); ++row)
                tabTitles.append(model->index(row, 0).data().toString());
            all.append(tabTitles);
        }
        return all;
    }

    // A tree tab of the main window as a row drives it.
    struct TreeTab
    {
        QPointer<QWidget> page;
        TeamTableModel* model = nullptr;
        std::function<QString()> tip;
        std::function<QMenu*()> menu;
    };

    template<class Page>
    static TreeTab tabOf(Page* page)
    {
        TreeTab tab;
        if (!page)
            return tab;
        tab.page = page;
        tab.model = page->model();
        tab.tip = [page] { return page->loadTipText(); };
        tab.menu = [page] { return page->createContextMenu(QModelIndex()); };
        return tab;
    }

    TreeTab treeTab(Tree tree) const
    {
        if (tree == Tree::Projects)
            return tabOf(qobject_cast<IssueProjectTreeWidget*>(m_window->page(ShellPage::IssueProjectTree)));
        return tabOf(qobject_cast<TeamUserWidget*>(m_window->page(ShellPage::TeamUser)));
    }

    static bool loaded(const TreeTab& tab)
    {
        return tab.page && tab.model->loadState() == TeamTableModel::Loaded && !tab.model->isLoading()
               && tab.model->rowCount() > 0 && tab.tip().isEmpty();
    }

    // "Обновить" from the tree's menu.
    static void reload(const TreeTab& tab)
    {
        std::unique_ptr<QMenu> menu(tab.menu());
        QAction* refresh = actionOf(menu->actions(), QStringLiteral("Обновить"));
        QVERIFY(refresh);
        refresh->trigger();
    }

    // The stand-in leaves one children request of the tree device
    // unanswered, the one after those it answers first; false without the
    // device.
    bool silenceChildrenRequest(quint8 dev, int answeredFirst)
    {
        auto* device = dynamic_cast<StandinTreeDevice*>(m_session.server->device(dev));
        if (!device)
            return false;
        StandinTreeDevice::Script silence;
        silence.kind = StandinTreeDevice::Script::Silence;
        silence.after = answeredFirst;
        silence.times = 1;
        device->setScript(TeamTableModel::CmdChildren, silence);
        return true;
    }

    // "Окно" > "Проекты": the tab goes, or comes.
    void toggleProjectsTab()
    {
        QMenu* windows = nullptr;
        for (QAction* entry : m_window->menuBar()->actions()) {
            if (entry->text() == QStringLiteral("Окно"))
                windows = entry->menu();
        }
        QVERIFY(windows);
        QAction* projects = actionOf(windows->actions(), QStringLiteral("Проекты"));
        QVERIFY(projects);
        projects->trigger();
    }

    // The branches page of "Параметры системы" (Alt+S), opened the first
    // time from the main window's menu.
    BranchorgWidget* branchesPage()
    {
        if (!m_parameters) {
            QAction* open = actionOf(m_window->menuBar()->actions(), QStringLiteral("Параметры системы"));
            if (!open)
                return nullptr;
            open->trigger();
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* window = qobject_cast<ServerConfigWidget*>(top))
                    m_parameters = window;
            }
            if (!m_parameters)
                return nullptr;
        }
        m_parameters->sectionTree()->setCurrentItem(m_parameters->sectionItem(QStringLiteral("Подразделения")));
        return qobject_cast<BranchorgWidget*>(m_parameters->currentPage());
    }

    // "Пользователи" from the branches page's menu on the branch: the
    // dialog runs, step is run while it is open, Escape closes it.
    void openBranchUsers(int branchId, const std::function<void(ListWindow&)>& step)
    {
        BranchorgWidget* page = branchesPage();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->view()->model()->rowCount() > 0, 10000);
        QModelIndex branch;
        for (int row = 0; row < page->view()->model()->rowCount() && !branch.isValid(); ++row) {
            const QModelIndex index = page->view()->model()->index(row, 1);
            const auto shown = page->branchAt(index);
            if (shown && shown->id == branchId)
                branch = index;
        }
        QVERIFY(branch.isValid());
        bool ran = false;
        bool closed = false;
        // The dialog runs modal: the row goes on inside it.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<BranchorgUserWidget*>(QApplication::activeModalWidget());
            if (!dialog || ran)
                return;
            ran = true;
            poll.stop();
            ListWindow list = listOf(dialog->userTable());
            step(list);
            pressEscape(dialog);
            closed = QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, 10000);
        });
        poll.start(5);
        {
            MenuChooser chooser(BranchorgWidget::UsersAction);
            page->tableViewCustomContextMenuRequested(page->view()->visualRect(branch).center());
        }
        QVERIFY2(ran, "no dialog opened");
        QVERIFY2(closed, "Escape left the dialog open");
    }

    // The card of the n-th organisation of the organisations page, opened
    // through its opener; step is run on its users tab while it is open,
    // Escape closes it.
    void openOrgCardUsers(int n, const std::function<void(ListWindow&)>& step)
    {
        const TabList orgs = tabList(ListDoor::Organisations);
        QVERIFY(orgs.view);
        QTRY_VERIFY_WITH_TIMEOUT(orgs.list.rows() > n, 20000);
        const int orgId = orgs.view->model()->index(n, 0).data(OrgViewModel::IdRole).toInt();
        QVERIFY(orgId > 0);
        QVERIFY(WindowOpeners::open(WindowKind::OrgCard, nullptr, orgId));
        QPointer<OrgPropWidget> card;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* candidate = qobject_cast<OrgPropWidget*>(top);
            if (candidate && candidate->isVisible())
                card = candidate;
        }
        QVERIFY(card);
        ListWindow list = listOf(card->usersTab());
        step(list);
        if (QTest::currentTestFailed())
            delete card.data();
        else
            pressEscape(card);
        // Closed, the card goes (it is deleted on close).
        QTRY_VERIFY_WITH_TIMEOUT(card.isNull(), 10000);
    }

    // A list page of a main window's tab, and its menu's "Обновить".
    struct TabList
    {
        ListWindow list;
        QTableView* view = nullptr;
        std::function<void(const QPoint&)> menuAt;
        int refresh = 0;
    };

    // A list page (users, organisations, settlement lines) as a row drives it.
    template<class Page>
    static ListWindow listOf(Page* page)
    {
        ListWindow list;
        list.load = page->viewModel()->load();
        list.tip = [page] { return page->loadTipText(); };
        list.rows = [page] { return page->viewModel()->rowCount(); };
        return list;
    }

    template<class Page>
    static TabList tabListOf(Page* page, int refresh)
    {
        TabList tab;
        if (!page)
            return tab;
        tab.list = listOf(page);
        tab.view = page->view();
        tab.menuAt = [page](const QPoint& pos) { page->tableViewCustomContextMenuRequested(pos); };
        tab.refresh = refresh;
        return tab;
    }

    TabList tabList(ListDoor door) const
    {
        auto* teams = qobject_cast<TeamUserWidget*>(m_window->page(ShellPage::TeamUser));
        if (door == ListDoor::UsersPage)
            return tabListOf(teams ? qobject_cast<UserTableWidget*>(teams->userPage()) : nullptr,
                             UserTableWidget::RefreshAction);
        if (door == ListDoor::Organisations)
            return tabListOf(teams ? qobject_cast<OrgWidget*>(teams->orgPage()) : nullptr,
                             DictionaryPage::RefreshAction);
        auto* settlements = qobject_cast<SettlementsUserWidget*>(m_window->page(ShellPage::Settlements));
        return tabListOf(settlements ? settlements->ui()->widget_settlements : nullptr,
                         SettlementsTableWidget::RefreshAction);
    }

    // A list of a main window's tab, asked for again from its menu's
    // "Обновить"; before is run before it asks, step after.
    void askTabListAgain(ListDoor door, const std::function<void(ListWindow&)>& before,
                         const std::function<void(ListWindow&)>& step)
    {
        TabList tab = tabList(door);
        QVERIFY(tab.view);
        ListWindow& list = tab.list;
        QTRY_VERIFY2_WITH_TIMEOUT(list.rows() > 0 && list.tip().isEmpty(), qPrintable(list.tip()), 20000);
        before(list);
        {
            MenuChooser chooser(tab.refresh);
            tab.menuAt(tab.view->visualRect(tab.view->model()->index(0, 0)).center());
        }
        QCOMPARE(list.load->state(), ListLoad::Loading);
        step(list);
    }

    // The n-th window of the list through its door (see ListDoor); before
    // is given the list when it is there before it asks.
    void throughDoor(ListDoor door, int n, const std::function<void(ListWindow&)>& before,
                     const std::function<void(ListWindow&)>& step)
    {
        if (door != ListDoor::BranchUsers && door != ListDoor::OrgCardUsers) {
            askTabListAgain(door, before, step);
            return;
        }
        // The window asks as it opens, before there is a list to give.
        ListWindow none;
        before(none);
        if (door == ListDoor::BranchUsers)
            openBranchUsers(n == 0 ? 1 : 3, step);
        else
            openOrgCardUsers(n, step);
    }

    // No JSON list of the app has a push's reload to send or out. Such a
    // reload is nobody's request (it waits for no window), yet a reply of
    // its kind answers it by order like any other: one still to come at a
    // row's start (the pushes of the login come in bursts, and the reload
    // of the last waits out its gap) would take the reply the row means
    // for a window.
    bool pushReloadsSettled() const
    {
        auto* teams = qobject_cast<TeamUserWidget*>(m_window->page(ShellPage::TeamUser));
        auto* settlements = qobject_cast<SettlementsUserWidget*>(m_window->page(ShellPage::Settlements));
        auto* users = teams ? qobject_cast<UserTableWidget*>(teams->userPage()) : nullptr;
        auto* orgs = teams ? qobject_cast<OrgWidget*>(teams->orgPage()) : nullptr;
        const QList<const JsonListModel*> lists{
            users ? users->viewModel() : nullptr,
            orgs ? orgs->viewModel() : nullptr,
            settlements ? settlements->ui()->widgetUser->viewModel() : nullptr,
            settlements ? settlements->ui()->widget_settlements->viewModel() : nullptr,
        };
        return std::none_of(lists.cbegin(), lists.cend(),
                            [](const JsonListModel* list) { return !list || list->isPushReloadPending(); });
    }

    // The stand-in answers a request of its rights device that is no slice:
    // the slice it holds back (a Late script) follows that answer.
    void answerAnotherRightsRequest()
    {
        const int asked = received(KelcDev::Rights, 1);
        PermTableModel other(nullptr, 1, QStringLiteral("project"), false);
        QTRY_VERIFY_WITH_TIMEOUT(received(KelcDev::Rights, 1) > asked, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!other.isLoading(), 10000);
    }

private slots:
    void initTestCase()
    {
        m_session.initApp();
        initShellResources();
        LOOPBACK_START(m_session);
        registerIssueTableWindows();
        registerTaskWindows();
        registerUserWindows();
        registerProjectTreeWindows();
        registerTeamUserWindows();
        registerDictionaryWindows();
        registerBranchorgBindWindows();
        registerOrgCardWindows();
        registerServerConfigWindows();
        registerSettlementsWindows();
        m_session.login();
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        // The issue opens in a window of its own, as with the pane off.
        m_session.root->mainWindowModel->isVisibleIssueDescWidget->setValue(false, nullptr);
        m_window.reset(new MainWindow);
        m_window->resize(1400, 900);
        m_window->show();
        QTabWidget* tabs = m_window->tabWidget();
        for (int i = 0; i < tabs->count(); ++i) {
            if (auto* tab = qobject_cast<IssueTableWidget*>(tabs->widget(i)))
                m_issues = tab;
        }
        QVERIFY(m_issues);
        tabs->setCurrentWidget(m_issues);
        // The trees in, the teams tab's first load not waited for.
        QVERIFY(treeTab(Tree::Projects).page);
        if (auto* teams = qobject_cast<TeamUserWidget*>(m_window->page(ShellPage::TeamUser))) {
            teams->firstLoadTimer()->stop();
            teams->model()->reloadTree();
        }
        QVERIFY(treeTab(Tree::Teams).page);
        QTRY_VERIFY_WITH_TIMEOUT(loaded(treeTab(Tree::Projects)) && loaded(treeTab(Tree::Teams)), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(m_issues->model()->rowCount() > 0 && !m_issues->model()->isReloadPending(), 20000);
        m_connection = m_session.openConnection();
        QVERIFY(m_connection);
    }

    void cleanupTestCase()
    {
        delete m_parameters.data();
        m_window.reset();
        m_session.stop();
        WindowOpeners::clear();
        ShellRegistry::clear();
    }

    void cleanup()
    {
        m_session.comm()->rxTimeout->setValue(LoopbackSession::ReplyTimeout, nullptr);
        m_connection->holdReplies(25, IssueTableCvdh::ResGet, 0);
        m_connection->holdReplies(KelcDev::TaskTable, TaskTableCvdh::ResLog, 0);
        for (quint8 dev : {quint8(30), quint8(31)}) {
            m_connection->holdReplies(dev, TeamTableModel::CmdChildrenReply, 0);
            if (auto* device = dynamic_cast<StandinTreeDevice*>(m_session.server->device(dev)))
                device->clearScripts();
        }
        m_connection->releaseHeld();
        if (StandinTreeDevice* rights = rightsDevice())
            rights->clearScripts();
        const std::pair<quint8, quint8> lists[] = {{KelcDev::UserTable, UserTableCvdh::ResList},
                                                   {KelcDev::OrgTable, OrgTableCvdh::ResList},
                                                   {KelcDev::SettlementsTable, SettlementsTableCvdh::ResList}};
        for (const auto& list : lists) {
            m_connection->setDropped(list.first, false);
            m_connection->holdReplies(list.first, list.second, 0);
        }
    }

    // Card A asks for the record and is closed (or gives its request up at
    // its time-out first); card B asks for the same record; the relay holds
    // both answers and sends A's refusal, then the answers.
    void cardsLateRefusal_data()
    {
        QTest::addColumn<Card>("kind");
        QTest::addColumn<bool>("givenUp");
        QTest::newRow("issue card, closed before its refusal") << Card::Issue << false;
        QTest::newRow("issue card, given up at its time-out") << Card::Issue << true;
        QTest::newRow("request card, closed before its refusal") << Card::Request << false;
        QTest::newRow("request card, given up at its time-out") << Card::Request << true;
    }

    void cardsLateRefusal()
    {
        QFETCH(Card, kind);
        QFETCH(bool, givenUp);
        const quint8 dev = kind == Card::Issue ? quint8(25) : quint8(KelcDev::TaskTable);
        const quint8 reply = kind == Card::Issue ? quint8(IssueTableCvdh::ResGet) : quint8(TaskTableCvdh::ResLog);
        int record = 0;
        if (kind == Card::Issue) {
            record = m_issues->model()->rowAt(0)->id;
        } else {
            auto* device = static_cast<StandinTaskDevice*>(m_session.server->device(KelcDev::TaskTable));
            device->ensureGenerated();
            record = device->requests().value(0).id;
        }
        QVERIFY(record > 0);
        m_session.comm()->rxTimeout->setValue(givenUp ? ShortReplyTimeout : LongReplyTimeout, nullptr);

        // A's answer held: it never comes before the test is over.
        m_connection->holdReplies(dev, reply, 1);
        openCard(kind, record, [&](CardView& a) {
            QTRY_COMPARE_WITH_TIMEOUT(m_connection->heldReplies(), 1, 10000);
            if (givenUp)
                QTRY_COMPARE_WITH_TIMEOUT(a.tip(), QStringLiteral("Не отвечает"), 20000);
        });
        if (QTest::currentTestFailed())
            return;
        m_session.comm()->rxTimeout->setValue(LongReplyTimeout, nullptr);

        ReplyCounter read(m_session.comm()->rxBuf, dev, reply);
        m_connection->holdReplies(dev, reply, 1);
        openCard(kind, record, [&](CardView& b) {
            QTRY_COMPARE_WITH_TIMEOUT(m_connection->heldReplies(), 2, 10000);
            // A's refusal, sent by the relay after A closed.
            QVERIFY(m_connection->send(dev, reply, codeRefusal()));
            QTRY_COMPARE_WITH_TIMEOUT(read.count, 1, 10000);
            if (givenUp) {
                // A's request was given up: nothing tells the refusal from
                // an answer to B's, the oldest request of the kind.
                QCOMPARE(b.tip(), m_refused);
            } else {
                QVERIFY2(b.tip() != m_refused, qPrintable(b.tip()));
            }
            // The answers, each naming the record: B shows it.
            m_connection->releaseHeld();
            QTRY_VERIFY_WITH_TIMEOUT(read.count == 3, 10000);
            QTRY_VERIFY2_WITH_TIMEOUT(b.showsRecord(), qPrintable(b.tip()), 10000);
        });
    }

    // "Доступные объекты" for user A stops at a slice the server never
    // answers and is closed (or gives the request up at its time-out, asks
    // again and loads first); then for user B, whose answer to the same
    // slice the stand-in holds back until A's refusal came.
    void rightsDialogLateRefusal_data()
    {
        QTest::addColumn<int>("slice");
        QTest::addColumn<bool>("givenUp");
        QTest::newRow("first slice, closed before its refusal") << 0 << false;
        QTest::newRow("last slice, closed before its refusal") << EnableObjectWidget::TabCount - 1 << false;
        QTest::newRow("first slice, given up at its time-out") << 0 << true;
        QTest::newRow("last slice, given up at its time-out") << EnableObjectWidget::TabCount - 1 << true;
    }

    void rightsDialogLateRefusal()
    {
        QFETCH(int, slice);
        QFETCH(bool, givenUp);
        const int userA = 11;
        const int userB = 15;
        UserTableWidget page;
        page.resize(900, 600);
        page.show();
        QTRY_VERIFY_WITH_TIMEOUT(page.viewModel()->rowCount() > 10 && page.loadTipText().isEmpty(), 20000);

        // What B's dialog shows when nothing comes in between.
        QList<QStringList> shownB;
        {
            EnableObjectWidget undisturbed(QString(), userB);
            QTRY_COMPARE_WITH_TIMEOUT(undisturbed.load()->state(), ListLoad::Loaded, 20000);
            shownB = titles(&undisturbed);
        }
        StandinTreeDevice* device = rightsDevice();
        QVERIFY(device);

        StandinTreeDevice::Script silence;
        silence.kind = StandinTreeDevice::Script::Silence;
        silence.after = slice;
        silence.times = 1;
        device->setScript(EnableObjectWidget::CmdSlice, silence);
        const int beforeA = received(KelcDev::Rights, EnableObjectWidget::CmdSlice);
        openRights(page, userA, [&](EnableObjectWidget* a) {
            if (givenUp)
                a->load()->setReplyTimeout(ShortReplyTimeout);
            QTRY_COMPARE_WITH_TIMEOUT(received(KelcDev::Rights, EnableObjectWidget::CmdSlice), beforeA + slice + 1,
                                      10000);
            // Given up, the slice is asked again and answered, and the chain
            // ends: A has nothing out when it closes.
            if (givenUp)
                QTRY_COMPARE_WITH_TIMEOUT(a->load()->state(), ListLoad::Loaded, 20000);
        });
        if (QTest::currentTestFailed())
            return;

        StandinTreeDevice::Script late;
        late.kind = StandinTreeDevice::Script::Late;
        late.after = slice;
        late.times = 1;
        device->setScript(EnableObjectWidget::CmdSlice, late);
        const int beforeB = received(KelcDev::Rights, EnableObjectWidget::CmdSlice);
        ReplyCounter read(m_session.comm()->rxBuf, KelcDev::Rights, EnableObjectWidget::CmdSliceReply);
        openRights(page, userB, [&](EnableObjectWidget* b) {
            b->load()->setReplyTimeout(LongReplyTimeout);
            QTRY_COMPARE_WITH_TIMEOUT(received(KelcDev::Rights, EnableObjectWidget::CmdSlice), beforeB + slice + 1,
                                      10000);
            QTRY_COMPARE_WITH_TIMEOUT(read.count, slice, 10000);
            // A's refusal, sent by the relay after A closed.
            QVERIFY(m_connection->send(KelcDev::Rights, EnableObjectWidget::CmdSliceReply, jsonRefusal()));
            QTRY_COMPARE_WITH_TIMEOUT(read.count, slice + 1, 10000);
            if (givenUp) {
                // By order, B's request's.
                QCOMPARE(b->load()->state(), ListLoad::Refused);
            } else {
                QCOMPARE(b->load()->state(), ListLoad::Loading);
                QVERIFY2(b->loadTipText() != m_refused, qPrintable(b->loadTipText()));
            }
            // B's own slice, and the chain goes on to its end.
            answerAnotherRightsRequest();
            QTRY_COMPARE_WITH_TIMEOUT(b->load()->state(), ListLoad::Loaded, 20000);
            QCOMPARE(received(KelcDev::Rights, EnableObjectWidget::CmdSlice), beforeB + EnableObjectWidget::TabCount);
            QCOMPARE(titles(b), shownB);
            QCOMPARE(b->loadTipText(), QString());
        });
    }

    // A tree's children request, of the root or of its first node, is not
    // answered within the tree's reply time-out: the tree gives it up and
    // asks again. The given-up request's refusal (naming no node) comes
    // late, before the answer to the request asked again: by order it
    // answers that request and the tree says it. Its own answer, naming the
    // node it asked for (the root's naming the root), then takes the load
    // up again: the load ends as any load does, the tree whole, nothing said.
    void treesLateRefusal_data()
    {
        QTest::addColumn<Tree>("tree");
        QTest::addColumn<int>("asked");
        QTest::newRow("projects tree, the root given up at its time-out") << Tree::Projects << 0;
        QTest::newRow("projects tree, a node given up at its time-out") << Tree::Projects << 1;
        QTest::newRow("teams tree, the root given up at its time-out") << Tree::Teams << 0;
        QTest::newRow("teams tree, a node given up at its time-out") << Tree::Teams << 1;
    }

    void treesLateRefusal()
    {
        QFETCH(Tree, tree);
        QFETCH(int, asked);
        const quint8 dev = tree == Tree::Projects ? quint8(30) : quint8(31);
        const quint8 reply = TeamTableModel::CmdChildrenReply;
        const TreeTab tab = treeTab(tree);
        QVERIFY(loaded(tab));
        const QStringList shown = nodesOf(tab.model);
        // The request asked-th of the load goes unanswered: its answer is
        // the refusal the test sends late.
        QVERIFY(silenceChildrenRequest(dev, asked));
        m_session.comm()->rxTimeout->setValue(ShortReplyTimeout, nullptr);
        const int before = received(dev, TeamTableModel::CmdChildren);
        QSignalSpy ends(tab.model, &TeamTableModel::signal_loadAll);
        reload(tab);
        QTRY_COMPARE_WITH_TIMEOUT(received(dev, TeamTableModel::CmdChildren), before + asked + 1, 10000);
        // The answer to the request asked again, held back by the relay;
        // that request waits long.
        m_connection->holdReplies(dev, reply, 1);
        m_session.comm()->rxTimeout->setValue(LongReplyTimeout, nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(m_connection->heldReplies(), 1, 20000);
        QCOMPARE(received(dev, TeamTableModel::CmdChildren), before + asked + 2);
        QCOMPARE(tab.model->loadState(), TeamTableModel::Loading);

        ReplyCounter read(m_session.comm()->rxBuf, dev, reply);
        QVERIFY(m_connection->send(dev, reply, jsonRefusal()));
        QTRY_COMPARE_WITH_TIMEOUT(read.count, 1, 10000);
        // The given-up request is gone: nothing tells the refusal from an
        // answer to the tree's request asked again, the oldest of the kind.
        QCOMPARE(tab.model->loadState(), TeamTableModel::Refused);
        QCOMPARE(tab.tip(), m_refused);

        // The tree's own answer, and the load goes on to its end.
        m_connection->releaseHeld();
        QTRY_VERIFY2_WITH_TIMEOUT(loaded(tab), qPrintable(tab.tip()), 20000);
        QCOMPARE(ends.count(), 1);
        // Past the node answered, the load asked for the next ones.
        QVERIFY(received(dev, TeamTableModel::CmdChildren) > before + asked + 2);
        QCOMPARE(nodesOf(tab.model), shown);
    }

    // The "Проекты" tab closed from the "Окно" menu while its tree's root
    // request is out, and opened again: the closed tree's request keeps its
    // place, so its late refusal is said by no tree, and the new tab's tree
    // loads from its own answer.
    void closedTreeLateRefusal()
    {
        const quint8 dev = 30;
        const quint8 reply = TeamTableModel::CmdChildrenReply;
        m_session.comm()->rxTimeout->setValue(LongReplyTimeout, nullptr);
        TreeTab first = treeTab(Tree::Projects);
        QVERIFY(loaded(first));
        const QStringList shown = nodesOf(first.model);
        QVERIFY(silenceChildrenRequest(dev, 0));
        const int before = received(dev, TeamTableModel::CmdChildren);
        reload(first);
        QTRY_COMPARE_WITH_TIMEOUT(received(dev, TeamTableModel::CmdChildren), before + 1, 10000);
        toggleProjectsTab();
        QTRY_VERIFY_WITH_TIMEOUT(first.page.isNull(), 10000);

        m_connection->holdReplies(dev, reply, 1);
        toggleProjectsTab();
        const TreeTab second = treeTab(Tree::Projects);
        QVERIFY(second.page);
        QTRY_COMPARE_WITH_TIMEOUT(m_connection->heldReplies(), 1, 10000);
        QCOMPARE(received(dev, TeamTableModel::CmdChildren), before + 2);

        ReplyCounter read(m_session.comm()->rxBuf, dev, reply);
        QVERIFY(m_connection->send(dev, reply, jsonRefusal()));
        QTRY_COMPARE_WITH_TIMEOUT(read.count, 1, 10000);
        QCOMPARE(second.model->loadState(), TeamTableModel::Loading);
        QVERIFY2(second.tip() != m_refused, qPrintable(second.tip()));

        m_connection->releaseHeld();
        QTRY_VERIFY2_WITH_TIMEOUT(loaded(second), qPrintable(second.tip()), 20000);
        QCOMPARE(nodesOf(second.model), shown);
    }

    // Window A of a JSON list asks; its answer is lost on the way (a relay
    // that refuses for the server sends it late, below), A gives it up at
    // its time-out, asks again and loads. A is closed, or its list is asked
    // for again; B asks. A's late refusal comes while B's own list is on its
    // way: by order it answers B's request, and B says it. B's own list then
    // ends the error as it shows the rows, before any further request.
    void listsLateRefusal_data()
    {
        QTest::addColumn<ListDoor>("door");
        QTest::addColumn<int>("dev");
        QTest::addColumn<int>("reply");
        QTest::newRow("users of a branch, the dialog closed and another opened")
            << ListDoor::BranchUsers << int(KelcDev::UserTable) << int(UserTableCvdh::ResList);
        QTest::newRow("users of an organisation card, the card closed and another opened")
            << ListDoor::OrgCardUsers << int(KelcDev::UserTable) << int(UserTableCvdh::ResList);
        QTest::newRow("users page, asked again")
            << ListDoor::UsersPage << int(KelcDev::UserTable) << int(UserTableCvdh::ResList);
        QTest::newRow("organisations, asked again")
            << ListDoor::Organisations << int(KelcDev::OrgTable) << int(OrgTableCvdh::ResList);
        QTest::newRow("settlement lines, asked again")
            << ListDoor::SettlementLines << int(KelcDev::SettlementsTable) << int(SettlementsTableCvdh::ResList);
    }

    void listsLateRefusal()
    {
        QFETCH(ListDoor, door);
        QFETCH(int, dev);
        QFETCH(int, reply);
        const int request = reply - 1;

        QTRY_VERIFY_WITH_TIMEOUT(pushReloadsSettled(), 20000);
        const int askedBefore = received(dev, request);
        throughDoor(
            door, 0, [&](ListWindow&) { m_connection->setDropped(quint8(dev), true); },
            [&](ListWindow& a) {
                a.load->setReplyTimeout(ShortReplyTimeout);
                QTRY_VERIFY_WITH_TIMEOUT(received(dev, request) > askedBefore, 10000);
                m_connection->setDropped(quint8(dev), false);
                QTRY_VERIFY2_WITH_TIMEOUT(a.load->state() == ListLoad::Loaded && a.rows() > 0 && a.tip().isEmpty(),
                                          qPrintable(a.tip()), 20000);
                QVERIFY(received(dev, request) >= askedBefore + 2);
            });
        if (QTest::currentTestFailed())
            return;

        // B's lists stay in the relay (a window may ask more than once as
        // it opens) until A's refusal came.
        QTRY_VERIFY_WITH_TIMEOUT(pushReloadsSettled(), 20000);
        const int askedByA = received(dev, request);
        ReplyCounter read(m_session.comm()->rxBuf, dev, reply);
        throughDoor(
            door, 1,
            [&](ListWindow& b) {
                if (b.load)
                    b.load->setReplyTimeout(LongReplyTimeout);
                m_connection->holdReplies(quint8(dev), quint8(reply), 100);
            },
            [&](ListWindow& b) {
                b.load->setReplyTimeout(LongReplyTimeout);
                QTRY_VERIFY_WITH_TIMEOUT(m_connection->heldReplies() > 0
                                             && m_connection->heldReplies() == received(dev, request) - askedByA,
                                         10000);
                m_connection->holdReplies(quint8(dev), quint8(reply), 0);
                // A's refusal, late: by order it answers B's request.
                QVERIFY(m_connection->send(quint8(dev), quint8(reply), jsonRefusal()));
                QTRY_COMPARE_WITH_TIMEOUT(b.tip(), m_refused, 10000);
                // B's own lists.
                const int asked = received(dev, request);
                m_connection->releaseHeld();
                QTRY_COMPARE_WITH_TIMEOUT(read.count, asked - askedByA + 1, 10000);
                QVERIFY(b.rows() > 0);
                QCOMPARE(b.tip(), QString());
                QCOMPARE(b.load->state(), ListLoad::Loaded);
                QCOMPARE(received(dev, request), asked);
            });
    }
};

QTEST_MAIN(TestLateReply)
#include "tst_latereply.moc"
