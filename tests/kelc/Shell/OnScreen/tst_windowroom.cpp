// The program's windows on a real screen of the sizes users have, at their
// first start (no saved settings), logged in to the stand-in with its demo
// data: every label, field, button and column title shows whole, and a
// dock or pane too small for what it holds gets the room or a scroll bar.
// Runs on a virtual X server of each size (run-on-screen.sh).

#include "BranchorgBindWindows.h"
#include "CurrentUser.h"
#include "CutTexts.h"
#include "DictionaryWindows.h"
#include "EditIssueWidget.h"
#include "FileManagerWindows.h"
#include "IssueListWindows.h"
#include "IssuePropWidget.h"
#include "IssueStepWidget.h"
#include "IssueTableViewModel.h"
#include "IssueTableWidget.h"
#include "IssueTableWindows.h"
#include "IssueVocabulary.h"
#include "LoopbackSession.h"
#include "MainWindow.h"
#include "MoxValueModelModifyDialogs.h"
#include "OrgCardWindows.h"
#include "ProjectTreeWindows.h"
#include "ScrollTableView.h"
#include "ServerConfigWindows.h"
#include "SettlementsUserWidget.h"
#include "SettlementsWindows.h"
#include "ShellRegistry.h"
#include "TaskWidget.h"
#include "TaskWindows.h"
#include "TeamUserWindows.h"
#include "TrmCardWindows.h"
#include "TrmGridView.h"
#include "TrmGridViewModel.h"
#include "TrmGridWidget.h"
#include "TrmTableWidget.h"
#include "TrmTaskTableViewModel.h"
#include "TrmTaskTableWidget.h"
#include "UserWindows.h"
#include "ZipWindows.h"

#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The cut texts one a line, so that a failure names them.
QString cutIn(const QWidget* window)
{
    return CutTexts::inWindow(window).join(QLatin1Char('\n'));
}

} // namespace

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

    // Presses the button, which runs a modal dialog of its own, and reads
    // what the dialog cuts once it is ready; the dialog is closed then.
    // False when no such dialog came up ready in time.
    template<class Dialog>
    bool cutInModal(QPushButton* button, const std::function<bool(Dialog*)>& ready, QString& cut)
    {
        bool seen = false;
        QElapsedTimer clock;
        clock.start();
        QTimer poll;
        poll.setInterval(50);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                if (clock.elapsed() > 20000 && QApplication::activeModalWidget())
                    QApplication::activeModalWidget()->close();
                return;
            }
            if (!dialog->isVisible() || !QTest::qWaitForWindowExposed(dialog, 0)
                || (!ready(dialog) && clock.elapsed() < 20000))
                return;
            poll.stop();
            seen = ready(dialog);
            cut = cutIn(dialog);
            dialog->reject();
        });
        poll.start();
        button->click();
        poll.stop();
        return seen;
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

    void mainWindowOnTheScreen()
    {
        const QRect available = m_window->screen()->availableGeometry();
        QVERIFY2(available.contains(m_window->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(m_window->x())
                                .arg(m_window->y())
                                .arg(m_window->width())
                                .arg(m_window->height())));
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

    // The monitoring dock shows at least one whole tile beside its filter.
    void monitoringDock()
    {
        QDockWidget* dock = m_window->monitoringDock();
        QVERIFY(dock);
        QVERIFY(dock->isVisible());
        auto* grid = qobject_cast<TrmGridWidget*>(dock->widget());
        QVERIFY(grid);
        QTRY_VERIFY(grid->model()->rowCount() > 0);
        TrmGridView* view = grid->view();
        QVERIFY2(view->viewport()->width() >= view->cellSize().width(),
                 qPrintable(QStringLiteral("%1 px for a tile of %2").arg(view->viewport()->width()).arg(view->cellSize().width())));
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
};

QTEST_MAIN(TestWindowRoom)
#include "tst_windowroom.moc"
