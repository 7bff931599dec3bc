// Every door to the terminal card, as a user goes through it in the main
// window against the stand-in: a tile of the monitoring grid, the terminal
// list (double click and its menu), the projects tree and the request card.
// Whichever door opened the card, its "Редактировать" shows the terminal's
// project among those the user may put it in, and saves.
#include "CurrentUser.h"
#include "DictionaryWindows.h"
#include "DropTreeView.h"
#include "EditorAnswer.h"
#include "IssueProjectTreeModel.h"
#include "IssueProjectTreeWidget.h"
#include "IssueTableWindows.h"
#include "LoopbackSession.h"
#include "MainWindow.h"
#include "MoxValueModelModifyDialogs.h"
#include "ProjectTreeWindows.h"
#include "ShellRegistry.h"
#include "StandinServer.h"
#include "StandinTaskDevice.h"
#include "StaticTableModel.h"
#include "TaskWidget.h"
#include "TaskWindows.h"
#include "TeamUserWindows.h"
#include "TerminalTile.h"
#include "TrmCardWindows.h"
#include "TrmEditWidget.h"
#include "TrmGridView.h"
#include "TrmGridViewModel.h"
#include "TrmGridWidget.h"
#include "TrmPropWidget.h"
#include "TrmTableCvdh.h"
#include "TrmTableViewModel.h"
#include "TrmTableWidget.h"
#include "UserWindows.h"
#include "WindowOpeners.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolTip>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The demo terminal of watchdog 5001, in "Внедрение системы мониторинга".
constexpr int Terminal = 1001;

// Each value needs both a row in the _data function and a case in openCard(). A value without a
// case falls through to the null return there, and the test stops with "no card opened".
enum class Door { Tile, ListDoubleClick, ListMenu, ProjectTree, RequestCard };

// The match is on the exact text, so a mnemonic ampersand or a reworded label gives null. Only the
// menu's own actions are searched, not those of its submenus.
QAction* entry(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace

// QTest::addColumn and QFETCH carry the value in a QVariant, which needs the metatype. The macro
// specialises a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Door)

class TestTrmCardDoors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_session.initApp();
        initSharedTypes();
        moxInstallModelEditors();
        registerTrmGridWindows();
        registerTrmListWindows();
        registerTrmCardWindows();
        registerProjectTreeWindows();
        registerTaskWindows();
        registerIssueTableWindows();
        registerTeamUserWindows();
        registerUserWindows();
        registerDictionaryWindows();
    }

    void init() { LOOPBACK_START(m_session); }

    // Runs after a failed row too. A tip left over from one row would count against the next,
    // which ends by requiring an empty tip text. The window is destroyed while the session it
    // shows is still running.
    void cleanup()
    {
        QToolTip::hideText();
        m_window.reset();
        m_session.stop();
    }

    void cleanupTestCase()
    {
        WindowOpeners::clear();
        ShellRegistry::clear();
    }

    void editorShowsTheTerminalsProject_data()
    {
        QTest::addColumn<Door>("door");
        QTest::newRow("tile") << Door::Tile;
        QTest::newRow("terminal list, double click") << Door::ListDoubleClick;
        QTest::newRow("terminal list, menu") << Door::ListMenu;
        QTest::newRow("projects tree") << Door::ProjectTree;
        QTest::newRow("request card") << Door::RequestCard;
    }

    void editorShowsTheTerminalsProject()
    {
        QFETCH(Door, door);
        QVERIFY(openMainWindow(QStringLiteral("demo")));
        const TrmTableRow* row = tables()->trmTableModel->table()->rowById(Terminal);
        QVERIFY(row);
        // Copied out at once: the waits below run the event loop, so the row pointer is not relied
        // on after them.
        const int project = row->project_id;
        // Zero is kept to mean "no project selected" when the editor is read below, so a terminal
        // without a project could not be told from an empty choice.
        QVERIFY(project != 0);
        // openMainWindow() waits only for the terminal's row; the projects table may still be on
        // its way.
        QTRY_VERIFY2_WITH_TIMEOUT(tables()->issueProjectTableModel->table()->rowById(project),
                                  qPrintable(QStringLiteral("project %1").arg(project)), 30000);
        const QString projectName = tables()->issueProjectTableModel->table()->rowById(project)->name;

        // The QPointer turns null when the card is destroyed, which is what the last check of this
        // test waits for. Hiding the card would not be enough.
        QPointer<TrmPropWidget> card = openCard(door);
        QVERIFY2(card, "no card opened");
        QVERIFY(QTest::qWaitForWindowExposed(card));
        QCOMPARE(card->trmId(), Terminal);
        QVERIFY(card->editAction());

        // Taken before the editor opens, so that the later check counts just this edit: with 2
        // received so far it waits for 3.
        const int edits = m_session.server->receivedCount(7, TrmTableCvdh::ReqEdit);
        // -1 means the editor was never read, 0 that it had no current project, and anything above
        // is the project's id.
        int shownId = -1;
        QString shownText;
        int offered = -1;
        QString placeholder;
        {
            // The lambda writes to the locals above by reference, so the answer lives in an inner
            // block and is gone before they are. It copies what the editor shows, because the
            // editor is expected to close after the click on OK; hence the click comes last.
            EditorAnswer answer([&](TrmEditWidget* editor) {
                shownId = editor->projectCombo()->currentIndex() < 0 ? 0 : editor->projectCombo()->currentData().toInt();
                shownText = editor->projectCombo()->currentText();
                offered = editor->projectCombo()->count();
                placeholder = editor->projectCombo()->placeholderText();
                editor->okButton()->click();
            }, EditorAnswer::When::OnceItMaySend);
            // "Действие" -> "Редактировать", as the menu triggers it.
            QTimer::singleShot(0, card->editAction(), &QAction::trigger);
            // The trigger was only posted, and fires inside this wait. Called directly, it could
            // hold the test in the editor's modal loop before the wait had begun.
            QTRY_VERIFY_WITH_TIMEOUT(answer.answered(), 30000);
        }
        // Checked ahead of the id and the name, so that an empty list of projects is reported with
        // the combo's placeholder text and not as a mere mismatch.
        QVERIFY2(offered > 0, qPrintable(placeholder));
        QCOMPARE(shownId, project);
        QCOMPARE(shownText, projectName);
        // The stand-in took the edit: the editor closed, accepted.
        QTRY_COMPARE_WITH_TIMEOUT(m_session.server->receivedCount(7, TrmTableCvdh::ReqEdit), edits + 1, 30000);
        // The server counting the request does not yet mean that the editor has heard the reply,
        // so its closing is waited for separately.
        QTRY_VERIFY_WITH_TIMEOUT(!qobject_cast<TrmEditWidget*>(QApplication::activeModalWidget()), 30000);
        QVERIFY2(QToolTip::text().isEmpty(), qPrintable(QToolTip::text()));

        // Escape closes the card.
        QTest::keyClick(card, Qt::Key_Escape);
        QTRY_VERIFY(!card);
    }

private:
    StaticTableModel* tables() { return m_session.data()->staticTableModel.typed(); }

    // Reports failure by its result, since the QVERIFY and QTRY macros return without a value and
    // cannot be used in a function returning bool. The window is built last, after the login state
    // and the terminal's row have both arrived.
    bool openMainWindow(const QString& user)
    {
        m_session.login(user, QStringLiteral("demo"));
        if (!QTest::qWaitFor([this] { return m_session.data()->appStateModel->value() == APPSTATE_LOGIN_SUCCESS; },
                             30000))
            return false;
        // As a user's first click comes: once the login's tables are in.
        if (!QTest::qWaitFor([this] { return tables()->trmTableModel->table()->rowById(Terminal) != nullptr; }, 30000))
            return false;
        m_window.reset(new MainWindow);
        m_window->resize(1400, 900);
        m_window->show();
        return QTest::qWaitForWindowExposed(m_window.get());
    }

    // The main window's tab of a page made current, as a click on it does.
    static void showTab(QWidget* page)
    {
        // Stops at the nearest tab widget above. The page must itself be one of its tabs, because
        // setCurrentWidget() does not look for a widget nested inside a tab.
        for (QWidget* up = page->parentWidget(); up; up = up->parentWidget()) {
            if (auto* tabs = qobject_cast<QTabWidget*>(up)) {
                tabs->setCurrentWidget(page);
                return;
            }
        }
    }

    // findChildren() searches the whole object tree under the main window, so a card is found only
    // if it has the window among its ancestors. Hidden cards are passed over.
    TrmPropWidget* shownCard() const
    {
        for (TrmPropWidget* card : m_window->findChildren<TrmPropWidget*>()) {
            if (card->isVisible())
                return card;
        }
        return nullptr;
    }

    TrmPropWidget* waitForCard() const
    {
        return QTest::qWaitFor([this] { return shownCard() != nullptr; }, 30000) ? shownCard() : nullptr;
    }

    // A double click on the item once the view shows it, as the view
    // reports it to the window; the card it opened.
    TrmPropWidget* doubleClick(QAbstractItemView* view, const QModelIndex& item)
    {
        // The wait below lets the model change. A persistent index follows its item when rows are
        // inserted above it; if the item is removed it becomes invalid, its rectangle stays empty
        // and the wait ends in null.
        const QPersistentModelIndex kept(item);
        view->scrollTo(kept);
        if (!QTest::qWaitFor([view, &kept] { return !view->visualRect(kept).isEmpty(); }, 30000))
            return nullptr;
        emit view->doubleClicked(kept);
        return waitForCard();
    }

    TrmPropWidget* openCard(Door door)
    {
        switch (door) {
        case Door::Tile:
            return fromTile();
        case Door::ListDoubleClick:
        case Door::ListMenu:
            return fromList(door == Door::ListMenu);
        case Door::ProjectTree:
            return fromProjectTree();
        case Door::RequestCard:
            return fromRequestCard();
        }
        // Reached only by a value that has no case above.
        return nullptr;
    }

    TrmPropWidget* fromTile()
    {
        if (!doubleClickTileOf(m_window.get(), Terminal))
            return nullptr;
        return waitForCard();
    }

    TrmPropWidget* fromList(bool byMenu)
    {
        auto* list = qobject_cast<TrmTableWidget*>(m_window->page(ShellPage::TrmTable));
        if (!list)
            return nullptr;
        showTab(list);
        list->blockedCombo()->setCurrentIndex(0); // "Все"
        // Both conditions matter: the row may already be there while a load is still running and
        // could yet replace it. The index is then taken afresh after the wait.
        if (!QTest::qWaitFor(
                [list] { return list->viewModel()->indexOfId(Terminal).isValid() && !list->viewModel()->isLoading(); },
                30000))
            return nullptr;
        const QModelIndex row = list->viewModel()->indexOfId(Terminal);
        if (!byMenu)
            return doubleClick(list->view(), row);
        list->view()->setCurrentIndex(row);
        // The menu is owned here and never shown, so no popup loop has to be answered; its action
        // is triggered directly.
        std::unique_ptr<QMenu> menu(list->contextMenuAt(list->view()->visualRect(row).center()));
        QAction* open = entry(menu.get(), QStringLiteral("Карточка оборудования"));
        // Triggering a disabled action does nothing, so without this check the failure would show
        // only after the full wait for a card.
        if (!open || !open->isEnabled())
            return nullptr;
        open->trigger();
        return waitForCard();
    }

    TrmPropWidget* fromProjectTree()
    {
        auto* page = qobject_cast<IssueProjectTreeWidget*>(m_window->page(ShellPage::IssueProjectTree));
        if (!page)
            return nullptr;
        showTab(page);
        // "Показать оборудование" puts the terminals under their projects.
        if (!page->devicesCheck()->isChecked())
            QTest::mouseClick(page->devicesCheck(), Qt::LeftButton);
        IssueProjectTreeModel* model = page->model();
        // The lookup gives the kind of node along with the id, as the tree holds projects as well
        // as terminals. It is repeated after the wait, so no index is kept across model changes.
        if (!QTest::qWaitFor(
                [model] { return !model->isLoading() && model->findIndex(QStringLiteral("device"), Terminal).isValid(); },
                30000))
            return nullptr;
        return doubleClick(page->treeView(), model->findIndex(QStringLiteral("device"), Terminal));
    }

    TrmPropWidget* fromRequestCard()
    {
        // The cast is unchecked: device 11 has to be the task device. Its requests are read only
        // after ensureGenerated().
        auto* requests = static_cast<StandinTaskDevice*>(m_session.server->device(11));
        requests->ensureGenerated();
        int request = 0;
        // There is no break, so the last match wins: if requests 3 and 8 both belong to the
        // terminal, 8 is opened.
        for (const StandinTaskDevice::Request& one : requests->requests()) {
            if (one.trmId == Terminal)
                request = one.id;
        }
        if (request == 0)
            return nullptr;
        // The request card runs modally; its "Карточка оборудования" closes
        // it and opens the terminal's card.
        bool clicked = false;
        QTimer poll;
        // The timer keeps firing inside the modal card's own event loop, where the code after this
        // function's wait cannot run. The lambda refers to locals, which is sound because the
        // timer is a local too and its connection ends with it.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* task = qobject_cast<TaskWidget*>(QApplication::activeModalWidget());
            // Until the card shows the right terminal and its button is enabled without a tooltip,
            // the tick does nothing and the next one, 10 ms later, looks again.
            if (!task || clicked || !task->trmButton()->isEnabled() || !task->trmButton()->toolTip().isEmpty()
                || task->task().trmId != Terminal)
                return;
            // Set before the click, since the click may run an event loop in which the timer fires
            // again and would click a second time.
            clicked = true;
            QTest::mouseClick(task->trmButton(), Qt::LeftButton);
        });
        poll.start(10);
        // Posted, so that the wait below is entered even if opening the modal card blocks. With
        // the window as context, the call is dropped if the window is destroyed first.
        QTimer::singleShot(0, m_window.get(), [this, request] {
            WindowOpeners::open(WindowKind::TaskCard, m_window.get(), request, 0, Qt::ApplicationModal);
        });
        if (!QTest::qWaitFor([&clicked] { return clicked; }, 30000))
            return nullptr;
        return waitForCard();
    }

    LoopbackSession m_session;
    // Declared after the session, so it is destroyed before it, the same order as in cleanup().
    std::unique_ptr<MainWindow> m_window;
};

QTEST_MAIN(TestTrmCardDoors)
#include "tst_trmcarddoors.moc"
