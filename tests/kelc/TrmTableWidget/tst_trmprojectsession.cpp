// The projects of the terminal list and its editor in the main window
// against the stand-in, with the projects tree the server really serves:
// organisations and teams at the top, the projects below them. The list's
// filter shows those projects, the editors offer those the user may put a
// terminal in, and a user who may put one in none is told so.
#include "../OrgWidget/DictionaryTestUtil.h"

#include "BranchorgBindWindows.h"
#include "BranchorgViewModel.h"
#include "BranchorgWidget.h"
#include "CompoBoxTreeModel.h"
#include "DictionaryPage.h"
#include "DictionaryWindows.h"
#include "DropTableView.h"
#include "DropTreeView.h"
#include "EditorAnswer.h"
#include "IssueProjectTreeWidget.h"
#include "IssueTableViewModel.h"
#include "IssueTableWidget.h"
#include "IssueTableWindows.h"
#include "LiabilityViewModel.h"
#include "LiabilityWidget.h"
#include "LoopbackSession.h"
#include "MainWindow.h"
#include "Permission.h"
#include "OrgWidget.h"
#include "SettlementsTableWidget.h"
#include "SettlementsUserWidget.h"
#include "SettlementsViewModel.h"
#include "TeamTableModel.h"
#include "TeamUserWidget.h"
#include "TerminalProjects.h"
#include "UserTableWidget.h"
#include "UserViewModel.h"
#include "UserWindows.h"
#include "ProjectTreeWindows.h"
#include "ShellRegistry.h"
#include "StandinTreeDevices.h"
#include "StandinConnection.h"
#include "StaticTableModel.h"
#include "TrmCardWindows.h"
#include "TrmEditWidget.h"
#include "TrmPropWidget.h"
#include "TrmTableViewModel.h"
#include "TrmTableWidget.h"
#include "WindowOpeners.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QJsonObject>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

using DictionaryTest::MenuChooser;
using DictionaryTest::ModalWatcher;

namespace {

// The dialogs that embed the terminal list to choose terminals, by the page
// whose menu opens them.
enum class Picker { BranchTerminals, UserTerminals, TermTerminals };

// The terminal of watchdog 5001, the first demo terminal with a unit.
constexpr int Watchdog = 5001;
// Demo projects: one under the dispatchers' team, one under a bank, and a
// sub-project of the first project.
constexpr int TeamProject = 4;
constexpr int BankProject = 3;
constexpr int SubProject = 101;
// The role of a project's id in the filter's tree.
constexpr int ProjectIdRole = 257;
// The group right to edit terminals (trm mask).
constexpr quint64 TrmEditRight = 0x2;
// A user account of the demo data a narrow user is let write.
constexpr int Colleague = 31;
// The projects tree's request for a node's children.
constexpr int ChildrenRequest = 1;

QAction* entry(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// The projects every terminal editor offers now.
const TerminalProjects::List& offeredProjects()
{
    return TerminalProjects::current()->projects();
}

bool offers(const TerminalProjects::List& projects, int id)
{
    for (const auto& project : projects) {
        if (project.first == id)
            return true;
    }
    return false;
}

} // namespace

class TestTrmProjectSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_session.initApp();
        registerProjectTreeWindows();
        registerIssueTableWindows();
        registerTrmListWindows();
        registerTrmCardWindows();
        // The teams tab's users and organisations.
        registerUserWindows();
        registerDictionaryWindows();
        registerBranchorgBindWindows();
    }

    void init() { LOOPBACK_START(m_session); }

    void cleanup()
    {
        QToolTip::hideText();
        // A card goes with the main window's list that opened it.
        m_window.reset();
        m_session.stop();
    }

    void cleanupTestCase()
    {
        WindowOpeners::clear();
        ShellRegistry::clear();
    }

    // demo puts the terminal of watchdog 5001 in another project from the list's editor and
    // from the card's; the list and its filter show the project.
    void demoMovesATerminalBetweenProjects()
    {
        TrmTableWidget* list = openMainWindow(QStringLiteral("demo"));
        QVERIFY(list);
        // The filter holds the projects inside the organisations and teams,
        // nested ones too; the editors get every one of them.
        for (int id : {TeamProject, BankProject, SubProject}) {
            QVERIFY2(projectIndex(list, id).isValid(), qPrintable(QString::number(id)));
            QVERIFY(offers(offeredProjects(), id));
        }

        const int terminal = terminalOfWatchdog();
        QVERIFY(terminal > 0);
        list->blockedCombo()->setCurrentIndex(0);  // "Все"
        QTRY_VERIFY_WITH_TIMEOUT(list->viewModel()->indexOfId(terminal).isValid()
                                     && !list->viewModel()->isLoading(),
                                 30000);
        const int before = trmRow(terminal)->project_id;
        const int first = before == TeamProject ? 2 : TeamProject;

        // "Редактировать" in the list.
        {
            int offered = -1;
            int shown = -2;
            EditorAnswer answer([&](TrmEditWidget* editor) {
                offered = editor->projectCombo()->count();
                shown = editor->projectCombo()->currentIndex() < 0 ? 0 : editor->projectCombo()->currentData().toInt();
                editor->projectCombo()->setCurrentIndex(editor->projectCombo()->findData(first));
                editor->okButton()->click();
            });
            const QModelIndex row = list->viewModel()->indexOfId(terminal);
            list->view()->setCurrentIndex(row);
            std::unique_ptr<QMenu> menu(list->contextMenuAt(list->view()->visualRect(row).center()));
            QAction* edit = entry(menu.get(), QStringLiteral("Редактировать\tAlt+E"));
            QVERIFY(edit && edit->isEnabled());
            edit->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(answer.answered(), 30000);
            QCOMPARE(offered, offeredProjects().size());
            QCOMPARE(shown, offers(offeredProjects(), before) ? before : 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(trmRow(terminal)->project_id, first, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(projectShownInList(list, terminal), projectName(first), 30000);

        // The filter on that project shows the terminal with it.
        list->slot_selectProject(projectIndex(list, first));
        QCOMPARE(list->filter().projects, QList<int>{first});
        QTRY_VERIFY_WITH_TIMEOUT(!list->viewModel()->isLoading() && list->viewModel()->indexOfId(terminal).isValid(),
                                 30000);
        for (int row = 0; row < list->viewModel()->rowCount(); ++row)
            QCOMPARE(list->viewModel()->rowAt(row)->project_id, first);

        // "Действие" -> "Редактировать" in the card opened from the list.
        list->tableViewDoubleClicked(list->viewModel()->indexOfId(terminal));
        TrmPropWidget* card = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<TrmPropWidget*>(widget))
                card = found;
        }
        QVERIFY(card && card->editAction());
        {
            int offered = -1;
            EditorAnswer answer([&](TrmEditWidget* editor) {
                offered = editor->projectCombo()->count();
                QCOMPARE(editor->projectCombo()->currentData().toInt(), first);
                editor->projectCombo()->setCurrentIndex(editor->projectCombo()->findData(BankProject));
                editor->okButton()->click();
            });
            QTimer::singleShot(0, card->editAction(), &QAction::trigger);
            QTRY_VERIFY_WITH_TIMEOUT(answer.answered(), 30000);
            QCOMPARE(offered, offeredProjects().size());
        }
        QTRY_COMPARE_WITH_TIMEOUT(trmRow(terminal)->project_id, BankProject, 30000);
        // It leaves the list filtered by its old project, and shows under
        // its new one.
        QTRY_VERIFY_WITH_TIMEOUT(!list->viewModel()->isLoading() && !list->viewModel()->indexOfId(terminal).isValid(),
                                 30000);
        list->slot_selectProject(projectIndex(list, BankProject));
        QTRY_COMPARE_WITH_TIMEOUT(projectShownInList(list, terminal), projectName(BankProject), 30000);
    }

    // demo puts the terminal of watchdog 5001 in a top project and then in
    // each sub-project, by turns from the list's editor and from the
    // card's: the list names the project, also loaded afresh through the
    // project's filter, and so do the filter and the card's editor.
    void everyProjectIsNamed()
    {
        TrmTableWidget* list = openMainWindow(QStringLiteral("demo"));
        QVERIFY(list);
        const int terminal = terminalOfWatchdog();
        QVERIFY(terminal > 0);
        list->blockedCombo()->setCurrentIndex(0); // "Все"
        QTRY_VERIFY_WITH_TIMEOUT(list->viewModel()->indexOfId(terminal).isValid()
                                     && !list->viewModel()->isLoading(),
                                 30000);
        const int top = trmRow(terminal)->project_id == TeamProject ? 2 : TeamProject;
        bool fromCard = false;
        for (int project : {top, 101, 102, 103, 104, 105}) {
            const QModelIndex node = projectIndex(list, project);
            QVERIFY2(node.isValid(), qPrintable(QString::number(project)));
            const QString name = node.data().toString();
            QVERIFY(!name.isEmpty());
            // Back to every project, so that the terminal stays in the list.
            list->slot_selectProject(list->projectTree()->model()->index(0, 0)); // "Все проекты"
            QTRY_VERIFY_WITH_TIMEOUT(!list->viewModel()->isLoading()
                                         && list->viewModel()->indexOfId(terminal).isValid(),
                                     30000);
            if (fromCard)
                moveFromCard(list, terminal, project);
            else
                moveFromList(list, terminal, project);
            if (QTest::currentTestFailed())
                return;
            QTRY_COMPARE_WITH_TIMEOUT(trmRow(terminal)->project_id, project, 30000);
            QTRY_COMPARE_WITH_TIMEOUT(projectShownInList(list, terminal), name, 30000);

            list->slot_selectProject(node);
            QTRY_VERIFY_WITH_TIMEOUT(!list->viewModel()->isLoading()
                                         && list->viewModel()->indexOfId(terminal).isValid(),
                                     30000);
            QCOMPARE(projectShownInList(list, terminal), name);
            QCOMPARE(projectShownInCard(list, terminal), name);
            fromCard = !fromCard;
        }
    }

    // The tree menus by user kind: on the first node of a type, depth first,
    // whose menu greys the entry (or, when none does, the first that offers
    // it), the entry is shown, or greyed with a tip naming the node (or its
    // group) and what the user may not do there.
    void treeEntriesSayWhy_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("tree");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("reason");  // %1: the node's title, or its group's

        struct Entry
        {
            const char* tree;
            const char* type;
            const char* entry;
            const char* reason;
        };
        const QList<Entry> entries = {
            {"projects", "project", "Добавить проект", "Нет прав на добавление в «%1»"},
            {"projects", "project", "Редактировать проект", "Нет прав на изменение «%1»"},
            {"projects", "project", "Удалить проект", "Нет прав на удаление «%1»"},
            {"teams", "team", "Добавить группу", "Нет прав на добавление в «%1»"},
            {"teams", "team", "Редактировать группу", "Нет прав на изменение «%1»"},
            {"teams", "team", "Удалить группу", "Нет прав на удаление «%1»"},
            {"teams", "org", "Удалить организацию", "Нет прав на удаление «%1»"},
            {"teams", "user", "Удалить пользователя", "Нет прав на удаление из «%1»"},
        };
        // Per user, the entries (by their index above) that some node greys.
        const QList<QPair<const char*, QSet<int>>> users = {
            {"demo", {1, 2}},  // projects that another user owns
            {"asmirnova", {0, 1, 2, 3, 4, 5, 6, 7}},
            {"ikuznetsov", {0, 1, 2, 3, 4, 5, 6, 7}},
            {"plebedev", {0, 1, 2, 3, 4, 5, 6, 7}},
            {"tnovikova", {0, 1, 2, 3, 4, 5, 6, 7}},
        };
        for (const auto& user : users) {
            for (int i = 0; i < entries.size(); ++i) {
                const Entry& e = entries.at(i);
                const bool greyed = user.second.contains(i);
                QTest::addRow("%s %s %s", user.first, e.tree, e.entry)
                    << QString::fromLatin1(user.first) << QString::fromLatin1(e.tree) << QString::fromLatin1(e.type)
                    << QString::fromUtf8(e.entry) << QString::fromLatin1(greyed ? "greyed" : "shown")
                    << (greyed ? QString::fromUtf8(e.reason) : QString());
            }
        }
    }

    void treeEntriesSayWhy()
    {
        QFETCH(QString, user);
        QFETCH(QString, tree);
        QFETCH(QString, type);
        QFETCH(QString, entry);
        const QString offered = entry;
        QFETCH(QString, state);
        QFETCH(QString, reason);
        QVERIFY(openMainWindow(user));

        std::function<QMenu*(const QModelIndex&)> menuAt;
        const QAbstractItemModel* model = nullptr;
        std::unique_ptr<TeamUserWidget> ownTeams;
        if (tree == QLatin1String("projects")) {
            auto* projects = qobject_cast<IssueProjectTreeWidget*>(m_window->page(ShellPage::IssueProjectTree));
            QVERIFY(projects);
            model = projects->treeView()->model();
            menuAt = [projects](const QModelIndex& index) { return projects->createContextMenu(index); };
        } else {
            auto* teams = qobject_cast<TeamUserWidget*>(m_window->page(ShellPage::TeamUser));
            if (!teams) {
                // The main window builds the tab only once it is asked for.
                ownTeams.reset(new TeamUserWidget);
                teams = ownTeams.get();
                teams->firstLoadTimer()->stop();
                teams->model()->reloadTree();
            }
            model = teams->teamView()->model();
            menuAt = [teams](const QModelIndex& index) { return teams->createContextMenu(index); };
        }
        QTRY_VERIFY_WITH_TIMEOUT(model && model->rowCount() > 0, 30000);
        const auto* treeModel = qobject_cast<const TeamTableModel*>(model);
        QVERIFY(treeModel);

        // Depth first over the whole tree.
        QString shown = QStringLiteral("no entry");
        QString told;
        QList<QModelIndex> nodes;
        for (int row = model->rowCount() - 1; row >= 0; --row)
            nodes.append(model->index(row, 0));
        while (!nodes.isEmpty() && shown != QLatin1String("greyed")) {
            const QModelIndex node = nodes.takeLast();
            for (int row = model->rowCount(node) - 1; row >= 0; --row)
                nodes.append(model->index(row, 0, node));
            if (treeModel->itemInfo(node).type != type)
                continue;
            std::unique_ptr<QMenu> menu(menuAt(node));
            const QAction* action = ::entry(menu.get(), offered);
            if (!action)
                continue;
            if (action->isEnabled()) {
                shown = QStringLiteral("shown");
                continue;
            }
            shown = QStringLiteral("greyed");
            const QModelIndex named = type == QLatin1String("user") ? node.parent() : node;
            const QString title = treeModel->itemInfo(named).title;
            QVERIFY(menu->toolTipsVisible());
            told = action->toolTip();
            reason = reason.arg(title);
        }
        QCOMPARE(shown, state);
        QCOMPARE(told, reason);
    }

    // Once the projects tree is in, what the server would refuse whatever
    // the user chose is disabled with the reason as its tip: a new
    // terminal for users who may change none, a request for those who may
    // register none, a project or a group at the top for those who may not
    // create in "Все объекты", an organisation or a user account for those
    // without the rights to add them, a move of a node the user may not
    // write, a payment confirmed by anybody but an administrator.
    void narrowUsersAreNotOffered_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("newTerminal");
        QTest::addColumn<QString>("newRequest");
        QTest::addColumn<QString>("topProject");
        QTest::addColumn<QString>("newOrg");
        QTest::addColumn<QString>("newUser");
        QTest::addColumn<QString>("cut");
        QTest::addColumn<QString>("payment");
        const QString noTerminals = QStringLiteral("Нет прав на добавление оборудования");
        const QString noRequests = QStringLiteral("Нет прав на регистрацию заявок");
        const QString noTop = QStringLiteral("Нет прав на добавление в «Все объекты»");
        const QString noOrgs = QStringLiteral("Нет прав на добавление организаций");
        const QString noUsers = QStringLiteral("Нет прав на добавление пользователей");
        const QString noPayments = QStringLiteral("Нет прав на подтверждение оплаты");
        // asmirnova may create in the service company but not write it;
        // ikuznetsov and dvolkov may move the first node that offers a cut;
        // plebedev and tnovikova may create nowhere, so nothing offers one.
        const QString noMove = QStringLiteral("Нет прав на перемещение «ООО «Ульмар Сервис»»");
        const QString noCut = QStringLiteral("no entry");
        QTest::newRow("demo") << "demo" << QString() << QString() << QString() << QString() << QString()
                              << QString() << QString();
        QTest::newRow("asmirnova") << "asmirnova" << noTerminals << QString() << noTop << noOrgs << noUsers
                                   << noMove << noPayments;
        QTest::newRow("ikuznetsov") << "ikuznetsov" << noTerminals << noRequests << noTop << noOrgs << noUsers
                                    << QString() << noPayments;
        QTest::newRow("dvolkov") << "dvolkov" << noTerminals << noRequests << noTop << noOrgs << noUsers
                                 << QString() << noPayments;
        QTest::newRow("plebedev") << "plebedev" << noTerminals << QString() << noTop << noOrgs << noUsers
                                  << noCut << QStringLiteral("no line");
        QTest::newRow("tnovikova") << "tnovikova" << noTerminals << noRequests << noTop << noOrgs << noUsers
                                   << noCut << noPayments;
    }

    void narrowUsersAreNotOffered()
    {
        QFETCH(QString, user);
        QFETCH(QString, newTerminal);
        QFETCH(QString, newRequest);
        QFETCH(QString, topProject);
        QFETCH(QString, newOrg);
        QFETCH(QString, newUser);
        QFETCH(QString, cut);
        QFETCH(QString, payment);
        TrmTableWidget* list = openMainWindow(user);
        QVERIFY(list);
        list->blockedCombo()->setCurrentIndex(0); // "Все"
        QTRY_VERIFY_WITH_TIMEOUT(!list->viewModel()->isLoading() && list->viewModel()->rowCount() > 0, 30000);
        const QModelIndex row = list->viewModel()->index(0, 0);
        std::unique_ptr<QMenu> menu(list->contextMenuAt(list->view()->visualRect(row).center()));
        QVERIFY(menu->toolTipsVisible());
        const auto refusal = [](const QAction* action) {
            return !action ? QStringLiteral("no entry") : action->isEnabled() ? QString() : action->toolTip();
        };
        QCOMPARE(refusal(entry(menu.get(), QStringLiteral("Добавить"))), newTerminal);
        QCOMPARE(refusal(entry(menu.get(), QStringLiteral("Создать заявку"))), newRequest);

        auto* projects = qobject_cast<IssueProjectTreeWidget*>(m_window->page(ShellPage::IssueProjectTree));
        QVERIFY(projects);
        QCOMPARE(projects->createButton()->isEnabled(), topProject.isEmpty());
        QCOMPARE(projects->createButton()->toolTip(), topProject);
        std::unique_ptr<QMenu> treeMenu(projects->createContextMenu(QModelIndex()));
        QCOMPARE(refusal(entry(treeMenu.get(), QStringLiteral("Добавить проект"))), topProject);

        // The first node of the projects tree, depth first, that offers a
        // cut.
        QString cutShown = QStringLiteral("no entry");
        const QAbstractItemModel* tree = projects->treeView()->model();
        QList<QModelIndex> nodes;
        for (int row = tree->rowCount() - 1; row >= 0; --row)
            nodes.append(tree->index(row, 0));
        while (!nodes.isEmpty() && cutShown == QLatin1String("no entry")) {
            const QModelIndex node = nodes.takeLast();
            std::unique_ptr<QMenu> nodeMenu(projects->createContextMenu(node));
            if (const QAction* cutEntry = entry(nodeMenu.get(), QStringLiteral("Вырезать"))) {
                QVERIFY(cutEntry->isEnabled() || nodeMenu->toolTipsVisible());
                cutShown = refusal(cutEntry);
            }
            for (int row = tree->rowCount(node) - 1; row >= 0; --row)
                nodes.append(tree->index(row, 0, node));
        }
        QCOMPARE(cutShown, cut);

        // The teams tab, its users and organisations.
        TeamUserWidget team;
        team.firstLoadTimer()->stop();
        QSignalSpy teamTree(team.model(), &TeamTableModel::signal_loadAll);
        team.model()->reloadTree();
        QTRY_VERIFY_WITH_TIMEOUT(!teamTree.isEmpty(), 30000);
        std::unique_ptr<QMenu> teamMenu(team.createContextMenu(QModelIndex()));
        QCOMPARE(refusal(entry(teamMenu.get(), QStringLiteral("Добавить группу"))), topProject);
        QVERIFY(teamMenu->toolTipsVisible() || topProject.isEmpty());
        auto* users = qobject_cast<UserTableWidget*>(team.userPage());
        auto* orgs = qobject_cast<OrgWidget*>(team.orgPage());
        QVERIFY(users && orgs);
        const QPoint nowhere(-10, -10);
        std::unique_ptr<QMenu> userMenu(users->createContextMenu(nowhere));
        QCOMPARE(refusal(entry(userMenu.get(), QStringLiteral("Добавить"))), newUser);
        std::unique_ptr<QMenu> orgMenu(orgs->createContextMenu(nowhere));
        QCOMPARE(refusal(entry(orgMenu.get(), QStringLiteral("Добавить"))), newOrg);
        QVERIFY(orgMenu->toolTipsVisible() || newOrg.isEmpty());

        // The first unpaid line of the settlements page, once the list is in
        // (plebedev may read no line).
        SettlementsUserWidget settlements;
        settlements.resize(1200, 800);
        settlements.show();
        auto* lines = settlements.findChild<SettlementsTableWidget*>();
        auto* model = lines ? qobject_cast<SettlementsViewModel*>(lines->view()->model()) : nullptr;
        QVERIFY(model);
        // The page asked in its constructor; the answer comes through the
        // event loop.
        QSignalSpy listed(model, &QAbstractItemModel::modelReset);
        QTRY_VERIFY_WITH_TIMEOUT(!listed.isEmpty(), 30000);
        QString paymentShown = QStringLiteral("no line");
        for (int row = 0; row < model->rowCount(); ++row) {
            const SettlementsTableRow* line = model->rowAt(row);
            if (!line || line->paidUp || lines->view()->isRowHidden(row))
                continue;
            const QModelIndex unpaid = model->index(row, 0);
            lines->view()->scrollTo(unpaid);
            std::unique_ptr<QMenu> lineMenu(lines->createContextMenu(lines->view()->visualRect(unpaid).center()));
            paymentShown = refusal(entry(lineMenu.get(), QStringLiteral("Подтвердить оплату")));
            break;
        }
        QCOMPARE(paymentShown, payment);
    }

    // An observer may create in no project: the list still filters by all
    // projects, but an editor offers none, says so and sends nothing.
    void userWithoutProjectsIsTold()
    {
        TrmTableWidget* list = openMainWindow(QStringLiteral("tnovikova"));
        QVERIFY(list);
        QTRY_COMPARE_WITH_TIMEOUT(TerminalProjects::current()->state(), TerminalProjects::Loaded, 30000);
        QVERIFY(offeredProjects().isEmpty());

        const int added = m_session.server->receivedCount(7, 1);
        QString tip;
        bool waiting = true;
        {
            EditorAnswer answer([&](TrmEditWidget* editor) {
                QCOMPARE(editor->projectCombo()->count(), 0);
                QCOMPARE(editor->projectCombo()->placeholderText(), TrmEditWidget::noProjectText());
                editor->orgCombo()->setCurrentIndex(0);
                editor->okButton()->click();
                QTRY_VERIFY(QToolTip::isVisible());
                tip = QToolTip::text();
                waiting = editor->isWaiting() || !editor->isEnabled();
                editor->closeButton()->click();
            });
            // The list's "Добавить" is disabled for her; an editor opened
            // elsewhere says why it sends nothing.
            QTimer::singleShot(0, list, [list] {
                WindowOpeners::open(WindowKind::TrmEditor, list, 0, 0, Qt::ApplicationModal);
            });
            QTRY_VERIFY_WITH_TIMEOUT(answer.answered(), 30000);
        }
        QCOMPARE(tip, QStringLiteral("Нет проекта, в который вам разрешено поместить оборудование"));
        QVERIFY(!waiting);
        // Whatever was sent before the list's next request has arrived by
        // the time that one does.
        const int loads = m_session.server->receivedCount(7, 9);
        list->viewModel()->requestPage(true);
        QTRY_VERIFY_WITH_TIMEOUT(m_session.server->receivedCount(7, 9) > loads, 30000);
        QCOMPARE(m_session.server->receivedCount(7, 1), added);
    }

    // Each page's project filter (the terminal list's, the issues') shows
    // the user's projects whether or not the projects tab is there to load
    // them, and a project chosen in it filters the page's list.
    void pageShowsTheProjectsWithoutTheProjectsTab_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("projectsTab");
        for (const char* page : {"terminals", "issues"}) {
            for (const char* user : {"demo", "tnovikova"}) {
                QTest::addRow("%s, %s with the tab", page, user) << page << user << true;
                QTest::addRow("%s, %s without it", page, user) << page << user << false;
            }
        }
    }

    void pageShowsTheProjectsWithoutTheProjectsTab()
    {
        QFETCH(QString, page);
        QFETCH(QString, user);
        QFETCH(bool, projectsTab);
        m_session.root->mainWindowModel->isVisibleIssueProjectTree->setValue(projectsTab, nullptr);
        TrmTableWidget* list = openMainWindow(user);
        QVERIFY(list);
        QCOMPARE(bool(m_window->page(ShellPage::IssueProjectTree)), projectsTab);
        const QList<int> everyProject{3, 104, 105, 4, 5, 1, 101, 102, 2, 103};

        if (page == QLatin1String("terminals")) {
            m_window->tabWidget()->setCurrentWidget(list);
            QCOMPARE(projectsShown(list->projectTree()), everyProject);
            list->blockedCombo()->setCurrentIndex(0); // "Все"
            QTRY_VERIFY_WITH_TIMEOUT(!list->viewModel()->isLoading() && list->viewModel()->rowCount() > 0, 30000);
            int project = 0;
            for (int row = 0; row < list->viewModel()->rowCount() && !project; ++row) {
                if (everyProject.contains(list->viewModel()->rowAt(row)->project_id))
                    project = list->viewModel()->rowAt(row)->project_id;
            }
            QVERIFY(project);
            chooseProject(list->projectTree(), project);
            QCOMPARE(list->filter().projects, QList<int>{project});
            QTRY_VERIFY_WITH_TIMEOUT(!list->viewModel()->isLoading() && list->viewModel()->rowCount() > 0, 30000);
            for (int row = 0; row < list->viewModel()->rowCount(); ++row)
                QCOMPARE(list->viewModel()->rowAt(row)->project_id, project);
            return;
        }

        auto* issues = qobject_cast<IssueTableWidget*>(m_window->page(ShellPage::IssueTable));
        QVERIFY(issues);
        m_window->tabWidget()->setCurrentWidget(issues);
        QTRY_VERIFY_WITH_TIMEOUT(issues->projectModel(), 30000);
        QCOMPARE(projectsShown(issues->projectTree()), everyProject);
        IssueTableViewModel* model = issues->model();
        const auto settled = [model] {
            return !model->isReloadPending() && !model->isRequestPending() && model->rowCount() > 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 30000);
        int project = 0;
        for (int row = 0; row < model->rowCount() && !project; ++row) {
            if (everyProject.contains(model->rowAt(row)->projectId))
                project = model->rowAt(row)->projectId;
        }
        QVERIFY(project);
        chooseProject(issues->projectTree(), project);
        QCOMPARE(issues->filters().projects, QList<int>{project});
        QTRY_VERIFY_WITH_TIMEOUT(model->filters().projects == QList<int>{project} && settled(), 30000);
        for (int row = 0; row < model->rowCount(); ++row)
            QCOMPARE(model->rowAt(row)->projectId, project);
    }

    // Each dialog that chooses terminals in the terminal list, opened from
    // its page's menu, shows in its filter the projects the user sees, as
    // the page does, and a project chosen there filters the list; for a
    // narrow user too, who may put a terminal in none of them. No narrow
    // demo user may open these dialogs: the stand-in lets her edit
    // terminals and a colleague's account, which widens neither the
    // projects nor the terminals she reaches.
    void pickersFilterByTheUsersProjects_data()
    {
        QTest::addColumn<int>("picker");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("putsInSome");
        const QList<QPair<const char*, Picker>> pickers = {{"branch", Picker::BranchTerminals},
                                                           {"user", Picker::UserTerminals},
                                                           {"term", Picker::TermTerminals}};
        for (const auto& picker : pickers) {
            QTest::addRow("%s demo", picker.first) << int(picker.second) << "demo" << true;
            QTest::addRow("%s tnovikova", picker.first) << int(picker.second) << "tnovikova" << false;
        }
    }

    void pickersFilterByTheUsersProjects()
    {
        QFETCH(int, picker);
        QFETCH(QString, user);
        QFETCH(bool, putsInSome);
        if (user != QLatin1String("demo"))
            QVERIFY(mayChooseTerminals(user));
        m_session.login(user, QStringLiteral("demo"));
        QTRY_COMPARE_WITH_TIMEOUT(m_session.data()->appStateModel->value(), APPSTATE_LOGIN_SUCCESS, 30000);
        QVERIFY(canEditCfgOrTrm());

        bool checked = false;
        {
            ModalWatcher<QDialog> watcher([&](QDialog* dialog) {
                auto* list = dialog->findChild<TrmTableWidget*>();
                QVERIFY(list);
                QTRY_VERIFY_WITH_TIMEOUT(list->projectTree()->model() && !list->viewModel()->isLoading()
                                             && list->viewModel()->rowCount() > 0,
                                         30000);
                // Every demo user reads every project, depth first as the
                // stand-in's tree holds them.
                QCOMPARE(projectsShown(list->projectTree()), (QList<int>{3, 104, 105, 4, 5, 1, 101, 102, 2, 103}));
                QCOMPARE(!offeredProjects().isEmpty(), putsInSome);

                // The project of a terminal in the list that leaves out
                // some others.
                const QList<int> before = shownTerminals(list);
                QModelIndex node;
                int chosen = 0;
                QList<int> expected;
                for (int row = 0; row < list->viewModel()->rowCount() && !node.isValid(); ++row) {
                    chosen = list->viewModel()->rowAt(row)->project_id;
                    expected.clear();
                    for (int id : before) {
                        if (trmRow(id)->project_id == chosen)
                            expected.append(id);
                    }
                    if (expected.size() < before.size())
                        node = projectIndex(list, chosen);
                }
                QVERIFY(node.isValid());
                // Chosen with the keys: Enter chooses, and the dialog
                // stays.
                list->projectTree()->setFocus();
                list->projectTree()->setCurrentIndex(node);
                QTest::keyClick(list->projectTree(), Qt::Key_Return);
                QVERIFY(dialog->isVisible());
                QCOMPARE(list->filter().projects, QList<int>{chosen});
                QTRY_VERIFY_WITH_TIMEOUT(!list->viewModel()->isLoading() && shownTerminals(list) == expected, 30000);

                QPointer<QDialog> shown(dialog);
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog, Qt::Key_Escape);
                QTRY_VERIFY(!shown || !shown->isVisible());
                QVERIFY(!shown || shown->result() == QDialog::Rejected);
                checked = true;
            });
            QVERIFY(openPicker(Picker(picker)));
        }
        QVERIFY(checked);
    }

    // A login on the same models, here as another user, starts the
    // projects afresh: while the new user's tree is held back by the
    // server, neither the editors nor a terminal list's filter offer what
    // the last user's tree brought, nor say it is in; once it comes, they
    // show hers.
    void newLoginForgetsTheLastUsersProjects()
    {
        loginAs(QStringLiteral("demo"));
        TrmTableWidget list;
        QTRY_COMPARE_WITH_TIMEOUT(TerminalProjects::current()->state(), TerminalProjects::Loaded, 30000);
        QCOMPARE(offeredProjects().size(), 10);
        QVERIFY(list.projectTree()->model());

        StandinTreeDevice::Script held;
        held.kind = StandinTreeDevice::Script::Silence;
        treeDevice()->setScript(ChildrenRequest, held);
        dropSession();
        loginAs(QStringLiteral("tnovikova"));
        QVERIFY(TerminalProjects::current()->state() != TerminalProjects::Loaded);
        QVERIFY(offeredProjects().isEmpty());
        QVERIFY(TerminalProjects::current()->filterTree().isEmpty());
        QVERIFY(!list.projectTree()->model());

        // Her tree, asked again as a window would once the held one is
        // given up: she sees every project and may put a terminal in none.
        treeDevice()->clearScripts();
        TerminalProjects::current()->load();
        QTRY_VERIFY_WITH_TIMEOUT(!TerminalProjects::current()->filterTree().isEmpty()
                                     || TerminalProjects::current()->state() == TerminalProjects::NoAnswer,
                                 60000);
        TerminalProjects::current()->load();
        QTRY_COMPARE_WITH_TIMEOUT(TerminalProjects::current()->state(), TerminalProjects::Loaded, 30000);
        QVERIFY(offeredProjects().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(list.projectTree()->model(), 30000);
        QCOMPARE(projectsShown(list.projectTree()).size(), 10);
    }

    // A projects tree the server refuses leaves the projects known and
    // empty, at a first login and at one after a drop: the editors say
    // there is none to offer, the filter shows "Все проекты" alone, and
    // nobody waits for a tree that will not come.
    void refusedTreeEndsLoadedAndEmpty_data()
    {
        QTest::addColumn<bool>("afterDrop");
        QTest::newRow("first login") << false;
        QTest::newRow("after a drop") << true;
    }

    void refusedTreeEndsLoadedAndEmpty()
    {
        QFETCH(bool, afterDrop);
        StandinTreeDevice::Script refusal;
        refusal.kind = StandinTreeDevice::Script::Status;
        refusal.status = StandinTreeDevice::StatusRefused;
        refusal.text = QStringLiteral("Нет прав");
        if (afterDrop) {
            loginAs(QStringLiteral("demo"));
            TerminalProjects::current()->load();
            QTRY_COMPARE_WITH_TIMEOUT(TerminalProjects::current()->state(), TerminalProjects::Loaded, 30000);
            QVERIFY(!offeredProjects().isEmpty());
            treeDevice()->setScript(ChildrenRequest, refusal);
            dropSession();
        } else {
            treeDevice()->setScript(ChildrenRequest, refusal);
        }
        loginAs(QStringLiteral("demo"));
        TrmTableWidget list;
        QTRY_COMPARE_WITH_TIMEOUT(TerminalProjects::current()->state(), TerminalProjects::Loaded, 30000);
        QVERIFY(offeredProjects().isEmpty());
        QVERIFY(TerminalProjects::current()->filterTree().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(list.projectTree()->model(), 30000);
        QCOMPARE(list.projectTree()->model()->rowCount(), 1); // "Все проекты"
    }

private:
    StandinTreeDevice* treeDevice()
    {
        return dynamic_cast<StandinTreeDevice*>(m_session.server->device(quint8(KelcDev::ProjectTree)));
    }

    void loginAs(const QString& user)
    {
        m_session.login(user, QStringLiteral("demo"));
        QTRY_COMPARE_WITH_TIMEOUT(m_session.data()->appStateModel->value(), APPSTATE_LOGIN_SUCCESS, 30000);
    }

    // The stand-in closes the session; the client's models stay.
    void dropSession()
    {
        StandinConnection* connection = m_session.openConnection();
        QVERIFY(connection);
        connection->close(QStringLiteral("test"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_session.comm()->isEnable->value(), 30000);
    }

    // Lets the user open the dialogs that choose terminals, before she logs
    // in: her group on the stand-in may edit terminals (trm mask bit 1),
    // and she may write a colleague's account.
    bool mayChooseTerminals(const QString& login)
    {
        StandinData& data = m_session.server->data();
        const StandinData::Account* account = data.account(login);
        const GroupTableModel* groups = data.tableSet()->groupTableModel.typed();
        const GroupTableRow* group = account ? groups->table()->rowById(account->groupId) : nullptr;
        StandinObjectTrees* trees = standinBuiltObjectTrees(m_session.server.data());
        if (!group || !trees)
            return false;
        QJsonObject row;
        row.insert(QStringLiteral("id"), group->id);
        row.insert(QStringLiteral("name"), QString(group->name));
        for (int i = 0; i < 6; ++i) {
            const quint64 mask = group->masks[i] | (i == 2 ? TrmEditRight : 0);
            row.insert(QStringLiteral("mask%1").arg(i), QStringLiteral("0x%1").arg(mask, 0, 16));
        }
        QByteArray bytes;
        if (!data.encodeRow(QByteArrayLiteral("Group"), row, &bytes) || !data.putRow(QByteArrayLiteral("Group"), bytes))
            return false;
        trees->setDirectWord(StandinObjectTrees::Key(QStringLiteral("user"), account->userId),
                             StandinObjectTrees::Key(QStringLiteral("user"), Colleague),
                             StandinObjectTrees::Read | StandinObjectTrees::Write);
        return true;
    }

    // Opens the picker's page and, on its first row that offers the
    // picker, the picker from the page's menu. False when no row does.
    bool openPicker(Picker picker)
    {
        const auto rowPoint = [](QAbstractItemView* view, int row) {
            return view->visualRect(view->model()->index(row, 1)).center();
        };
        const auto shown = [](QWidget* page) {
            page->resize(1000, 600);
            page->show();
            return QTest::qWaitForWindowExposed(page);
        };
        switch (picker) {
        case Picker::BranchTerminals: {
            BranchorgWidget page;
            if (!shown(&page) || !QTest::qWaitFor([&page] { return page.viewModel()->rowCount() > 0; }, 30000))
                return false;
            MenuChooser chooser(BranchorgWidget::TerminalsAction);
            page.tableViewCustomContextMenuRequested(rowPoint(page.view(), 0));
            return true;
        }
        case Picker::UserTerminals: {
            UserTableWidget page;
            if (!shown(&page) || !QTest::qWaitFor([&page] { return page.viewModel()->rowCount() > 0; }, 30000))
                return false;
            // A user the current user may write: the menu offers his
            // terminals.
            for (int row = 0; row < page.viewModel()->rowCount(); ++row) {
                const QModelIndex index = page.viewModel()->index(row, 0);
                const Permission permission(index.data(UserViewModel::PermissionRole).toULongLong());
                if (index.data(UserViewModel::IdRole).toInt() < UserTableWidget::FirstListedId
                    || !permission.has(Permission::Write))
                    continue;
                page.view()->scrollTo(index);
                MenuChooser chooser(UserTableWidget::TerminalsAction);
                page.tableViewCustomContextMenuRequested(rowPoint(page.view(), row));
                return true;
            }
            return false;
        }
        case Picker::TermTerminals: {
            LiabilityWidget page(nullptr, 0);
            if (!shown(&page) || !QTest::qWaitFor([&page] { return page.viewModel()->rowCount() > 0; }, 30000))
                return false;
            MenuChooser chooser(DictionaryPage::TrmsAction);
            page.tableViewCustomContextMenuRequested(rowPoint(page.view(), 0));
            return true;
        }
        }
        return false;
    }

    // The projects of the list's filter tree, depth first, without "Все
    // проекты".
    static QList<int> projectsShown(const QTreeView* view)
    {
        QList<int> ids;
        const QAbstractItemModel* tree = view->model();
        if (!tree)
            return ids;
        QList<QModelIndex> nodes;
        for (int row = tree->rowCount() - 1; row >= 0; --row)
            nodes.append(tree->index(row, 0));
        while (!nodes.isEmpty()) {
            const QModelIndex node = nodes.takeLast();
            if (const int id = node.data(ProjectIdRole).toInt())
                ids.append(id);
            for (int row = tree->rowCount(node) - 1; row >= 0; --row)
                nodes.append(tree->index(row, 0, node));
        }
        return ids;
    }

    // Chooses the project in a filter tree as a person does: it made
    // current, Enter.
    static void chooseProject(QTreeView* tree, int id)
    {
        auto* model = qobject_cast<CompoBoxTreeModel*>(tree->model());
        const QModelIndex node = model ? model->findIndex(QStringLiteral("project"), id) : QModelIndex();
        QVERIFY(node.isValid());
        tree->setFocus();
        tree->setCurrentIndex(node);
        QTest::keyClick(tree, Qt::Key_Return);
    }

    static QList<int> shownTerminals(const TrmTableWidget* list)
    {
        QList<int> ids;
        for (int row = 0; row < list->viewModel()->rowCount(); ++row)
            ids.append(list->viewModel()->rowAt(row)->id);
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    TrmTableWidget* openMainWindow(const QString& user)
    {
        m_session.login(user, QStringLiteral("demo"));
        if (!QTest::qWaitFor([this] { return m_session.data()->appStateModel->value() == APPSTATE_LOGIN_SUCCESS; },
                             30000))
            return nullptr;
        m_window.reset(new MainWindow);
        m_window->resize(1400, 900);
        m_window->show();
        auto* list = qobject_cast<TrmTableWidget*>(m_window->page(ShellPage::TrmTable));
        if (!list)
            return nullptr;
        // The projects tab delivers its whole tree to the list at once.
        if (!QTest::qWaitFor([list] { return list->projectTree()->model() != nullptr; }, 30000))
            return nullptr;
        return list;
    }

    static QModelIndex projectIndex(const TrmTableWidget* list, int id)
    {
        auto* model = qobject_cast<CompoBoxTreeModel*>(list->projectTree()->model());
        return model ? model->findIndex(QStringLiteral("project"), id) : QModelIndex();
    }

    // Moves the terminal with "Редактировать" in the list's menu.
    void moveFromList(TrmTableWidget* list, int terminal, int project)
    {
        EditorAnswer answer([project](TrmEditWidget* editor) {
            editor->projectCombo()->setCurrentIndex(editor->projectCombo()->findData(project));
            editor->okButton()->click();
        });
        const QModelIndex row = list->viewModel()->indexOfId(terminal);
        list->view()->setCurrentIndex(row);
        std::unique_ptr<QMenu> menu(list->contextMenuAt(list->view()->visualRect(row).center()));
        QAction* edit = entry(menu.get(), QStringLiteral("Редактировать\tAlt+E"));
        QVERIFY(edit && edit->isEnabled());
        edit->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(answer.answered(), 30000);
    }

    // The card the list opens for the terminal; null when none opened.
    static TrmPropWidget* openCard(TrmTableWidget* list, int terminal)
    {
        list->tableViewDoubleClicked(list->viewModel()->indexOfId(terminal));
        TrmPropWidget* card = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<TrmPropWidget*>(widget))
                card = found;
        }
        return card;
    }

    // Moves the terminal with "Действие" -> "Редактировать" in its card.
    void moveFromCard(TrmTableWidget* list, int terminal, int project)
    {
        QPointer<TrmPropWidget> card = openCard(list, terminal);
        QVERIFY(card && card->editAction());
        EditorAnswer answer([project](TrmEditWidget* editor) {
            editor->projectCombo()->setCurrentIndex(editor->projectCombo()->findData(project));
            editor->okButton()->click();
        });
        QTimer::singleShot(0, card->editAction(), &QAction::trigger);
        QTRY_VERIFY_WITH_TIMEOUT(answer.answered(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 30000);
        delete card.data();
    }

    // The project the editor of the terminal's card shows; a null string
    // when no editor came.
    QString projectShownInCard(TrmTableWidget* list, int terminal)
    {
        QPointer<TrmPropWidget> card = openCard(list, terminal);
        if (!card || !card->editAction())
            return QString();
        QString shown;
        {
            EditorAnswer answer([&shown](TrmEditWidget* editor) {
                shown = editor->projectCombo()->currentText();
                editor->closeButton()->click();
            });
            QTimer::singleShot(0, card->editAction(), &QAction::trigger);
            if (!QTest::qWaitFor([&answer] { return answer.answered(); }, 30000))
                return QString();
        }
        const bool closed = QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 30000);
        delete card.data();
        return closed ? shown : QString();
    }

    // The project column of the terminal's row in the list; a null string
    // while the list does not hold it.
    static QString projectShownInList(const TrmTableWidget* list, int terminal)
    {
        const QModelIndex row = list->viewModel()->indexOfId(terminal);
        if (!row.isValid() || list->viewModel()->isLoading())
            return QString();
        return list->viewModel()
            ->index(row.row(), TrmTableViewModel::ProjectColumn)
            .data()
            .toString();
    }

    QString projectName(int id)
    {
        const IssueProjectTableRow* row =
            m_session.data()->staticTableModel->issueProjectTableModel->table()->rowById(id);
        return row ? QString(row->name) : QString();
    }

    int terminalOfWatchdog()
    {
        for (const TrmTableRow* row : m_session.data()->staticTableModel->trmTableModel->table()->rows()) {
            if (row->wdha == Watchdog)
                return row->id;
        }
        return 0;
    }

    const TrmTableRow* trmRow(int id)
    {
        static const TrmTableRow none;
        const TrmTableRow* row = m_session.data()->staticTableModel->trmTableModel->table()->rowById(id);
        return row ? row : &none;
    }

    LoopbackSession m_session;
    std::unique_ptr<MainWindow> m_window;
};

QTEST_MAIN(TestTrmProjectSession)
#include "tst_trmprojectsession.moc"
