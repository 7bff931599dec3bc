// The issues tab in the main window against the stand-in over loopback:
// planning an issue by dropping it on an executor's row, taking it off the
// plan by dropping its box on the table, opening a box in the pane, the
// pane's window flag, and moving an issue to another project; the pane and
// the separate issue window while the tab is not the current one or the
// pane is off.

#include "CompoBoxTreeModel.h"
#include "CurrentUser.h"
#include "DragDropTextEdit.h"
#include "IssueCalendarView.h"
#include "IssueCalendarViewModel.h"
#include "IssueMimeData.h"
#include "IssuePropWidget.h"
#include "IssueTabTestUtil.h"
#include "IssueTableViewModel.h"
#include "IssueTableWidget.h"
#include "IssueTableWindows.h"
#include "IssueWire.h"
#include "LoopbackSession.h"
#include "MainWindow.h"
#include "Permission.h"
#include "ScrollTableView.h"
#include "ShellRegistry.h"
#include "StandinIssueDevices.h"
#include "StandinIssueStore.h"
#include "StandinObjectTrees.h"
#include "StandinTreeDevices.h"
#include "TerminalProjects.h"
#include "TipLabel.h"

#include <QAction>
#include <QDrag>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeView>
#include <QtTest>

#include <memory>

using namespace IssueTabTest;
using namespace IssueWire;

class TestIssueTabLoopback : public QObject
{
    Q_OBJECT

private:
    LoopbackSession m_session;
    std::unique_ptr<MainWindow> m_window;
    IssueTableWidget* m_tab = nullptr;

    QByteArray lastBody(int dev, int cmd) const
    {
        const QVector<StandinServer::Received>& all = m_session.server->received();
        for (int i = all.size() - 1; i >= 0; --i) {
            if (all.at(i).devId == dev && all.at(i).msgId == cmd)
                return all.at(i).body;
        }
        return QByteArray();
    }
    int received(int dev, int cmd) const { return m_session.server->receivedCount(quint8(dev), quint8(cmd)); }

    static bool plans(IssueCalendarViewModel* model, int row, int issueId)
    {
        for (const CalendarTableRow::Issue& issue : model->issuesAt(model->index(row, 1))) {
            if (issue.issueId == issueId)
                return true;
        }
        return false;
    }
    static bool plannedAnywhere(IssueCalendarViewModel* model, int issueId)
    {
        for (int row = 0; row < model->rowCount(); ++row) {
            if (plans(model, row, issueId))
                return true;
        }
        return false;
    }
    int tableRowOf(int issueId) const
    {
        for (int row = 0; row < m_tab->model()->rowCount(); ++row) {
            const IssueTableRow* issue = m_tab->model()->rowAt(row);
            if (issue && issue->id == issueId)
                return row;
        }
        return -1;
    }
    bool loaded() const
    {
        return QTest::qWaitFor(
            [this] {
                return m_tab->model()->loaded() > 0 && !m_tab->model()->isReloadPending()
                    && m_tab->calendarModel()->rowCount() > 0 && !m_tab->calendarModel()->isReloadPending();
            },
            10000);
    }

private slots:
    void initTestCase()
    {
        m_session.initApp();
        LOOPBACK_START(m_session);
        registerIssueTableWindows();
        // A second tab to leave the issues tab for.
        ShellRegistry::setPageFactory(ShellPage::IssueList, [](QWidget* parent) { return new QWidget(parent); });
        m_session.root->mainWindowModel->isVisibleIssueListWidget->setValue(true, nullptr);
        m_session.login();
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        m_session.root->mainWindowModel->isVisibleIssueDescWidget->setValue(true, nullptr);
        m_window.reset(new MainWindow);
        m_window->resize(1600, 1000);
        m_window->show();
        QTabWidget* tabs = m_window->tabWidget();
        for (int i = 0; i < tabs->count(); ++i) {
            if (auto* tab = qobject_cast<IssueTableWidget*>(tabs->widget(i)))
                m_tab = tab;
        }
        QVERIFY(m_tab);
        QCOMPARE(m_tab->objectName(), QStringLiteral("IssueTableWidget"));
        tabs->setCurrentWidget(m_tab);
        // Room for the calendar's rows below the table.
        m_tab->findChild<QSplitter*>(QStringLiteral("_splitter2"))->setSizes({400, 500});
        QVERIFY(loaded());
        QTRY_VERIFY(tabs->tabText(tabs->indexOf(m_tab)).startsWith(QStringLiteral("Задачи - ")));
        QVERIFY(tabs->tabText(tabs->indexOf(m_tab)) != QStringLiteral("Задачи - 0"));
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_session.stop();
        ShellRegistry::clear();
    }

    // The plan lost for a while: the calendar says it is loading, then that
    // the server does not answer, and shows the plan by itself once the
    // server answers again.
    void calendarOutageIsSaidAndEndsOnceAnswered()
    {
        IssueCalendarViewModel* model = m_tab->calendarModel();
        StandinConnection* connection = m_session.openConnection();
        QVERIFY(connection);
        // The other cases share the session: theirs again, also after a failure.
        const auto restore = qScopeGuard([connection, model] {
            connection->setDropped(33, false);
            model->setReplyTimeout(PagedViewModel::ReplyTimeout);
        });
        connection->setDropped(33, true);
        model->setReplyTimeout(300 * KELC_TEST_TIMEOUT_FACTOR);
        model->setFilters(m_tab->calendarFilters());
        QTRY_COMPARE_WITH_TIMEOUT(m_tab->calendarLoadTipText(), QStringLiteral("Загрузка ..."), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_tab->calendarLoadTipText(), QStringLiteral("Не отвечает"), 10000);
        QCOMPARE(model->rowCount(), 0);

        connection->setDropped(33, false);
        QTRY_VERIFY_WITH_TIMEOUT(model->rowCount() > 0 && m_tab->calendarLoadTipText().isEmpty(), 10000);
    }

    // "Обновить" refused by the server: the rows and the tab's count stay,
    // as after any refused reload, and the table says the refusal over
    // itself; the next "Обновить" the server takes brings the rows again.
    void refusedReloadKeepsTheRows()
    {
        QVERIFY(loaded());
        QTabWidget* tabs = m_window->tabWidget();
        const int rows = m_tab->model()->rowCount();
        QVERIFY(rows > 0);
        const QString title = tabs->tabText(tabs->indexOf(m_tab));
        QVERIFY(title != QStringLiteral("Задачи - 0"));
        const auto tipText = [this] {
            for (QLabel* label : m_tab->tableView()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
                if (dynamic_cast<TipLabel*>(label))
                    return TipLabel::shownText(static_cast<TipLabel*>(label));
            }
            return QString();
        };
        auto* device = static_cast<StandinScriptedDevice*>(m_session.server->device(25));
        const auto restore = qScopeGuard([this, device] {
            device->clearScripts();
            m_tab->setMenuChooser({});
        });
        m_tab->setMenuChooser([](QMenu* menu, const QPoint&) -> QAction* {
            for (QAction* action : menu->actions()) {
                if (action->text() == QStringLiteral("Обновить"))
                    return action;
            }
            return nullptr;
        });
        const QPoint onRow = m_tab->tableView()->visualRect(m_tab->model()->index(0, 0)).center();

        StandinReplyScript refused;
        refused.overrideCode = true;
        refused.code = 5;
        device->setScript(9, refused);
        const int asked = received(25, 9);
        m_tab->taskListTableViewCustomContextMenuRequested(onRow);
        QTRY_VERIFY(received(25, 9) > asked);
        QTRY_COMPARE(tipText(), QStringLiteral("Ошибка 5"));
        QCOMPARE(m_tab->model()->rowCount(), rows);
        QCOMPARE(tabs->tabText(tabs->indexOf(m_tab)), title);

        device->clearScripts();
        m_tab->taskListTableViewCustomContextMenuRequested(onRow);
        QTRY_VERIFY(tipText().isEmpty());
        QCOMPARE(m_tab->model()->rowCount(), rows);
        QCOMPARE(tabs->tabText(tabs->indexOf(m_tab)), title);
    }

    void planByDraggingAndTakeOffAgain()
    {
        IssueCalendarView* calendar = m_tab->calendarView();
        IssueCalendarViewModel* plan = m_tab->calendarModel();
        ScrollTableView* table = m_tab->tableView();
        // An issue the user may change that is not planned yet.
        int issueId = 0;
        int row = -1;
        for (int r = 0; r < m_tab->model()->rowCount() && !issueId; ++r) {
            const IssueTableRow* issue = m_tab->model()->rowAt(r);
            if (issue && Permission(issue->rights).has(Permission::Write) && !plannedAnywhere(plan, issue->id)) {
                issueId = issue->id;
                row = r;
            }
        }
        QVERIFY(issueId);
        std::unique_ptr<QDrag> drag(table->makeDrag(m_tab->model()->index(row, 0)));
        QVERIFY(drag);

        const int executorRow = plan->rowCount() - 1;
        const int executorId = plan->executorIdAt(plan->index(executorRow, 0));
        calendar->scrollTo(plan->index(executorRow, 1));
        const QRect cell = calendar->visualRect(plan->index(executorRow, 1));
        const int x = IssueCalendarView::NameColumnWidth + qMax(0, calendar->xOf(calendar->now())) + 30;
        QVERIFY(x < calendar->viewport()->width());
        const QPoint drop(x, cell.center().y());
        m_session.server->clearReceived();
        QVERIFY(calendar->dropIssueAt(drag->mimeData(), drop));
        QTRY_COMPARE(received(33, 3), 1);
        QByteArray expected = wire::le32(issueId) + wire::le32(executorId);
        putDateTime(expected, calendar->timeAt(30 + qMax(0, calendar->xOf(calendar->now()))));
        QCOMPARE(lastBody(33, 3), expected);
        // The server's push brings the box into the executor's row.
        QTRY_VERIFY_WITH_TIMEOUT(plans(plan, executorRow, issueId), 10000);

        // Double-clicking the box shows the issue in the pane. The table
        // finds it among its rows: a double click while the stand-in's live
        // changes reload the table does nothing, and the user clicks again.
        // Painting records the boxes; the plan may still be reloading.
        QWidget* viewport = calendar->viewport();
        const auto openFromPlan = [&] {
            if (tableRowOf(issueId) < 0 || m_tab->model()->isReloadPending())
                return false;
            calendar->scrollTo(plan->index(executorRow, 1));
            calendar->viewport()->repaint();
            const IssueCalendarView::HitBox* box = nullptr;
            for (const IssueCalendarView::HitBox& hit : calendar->hitBoxes()) {
                if (hit.issue.issueId == issueId)
                    box = &hit;
            }
            if (!box)
                return false;
            const QPoint inside(box->rect.center().x(), box->rect.center().y() - calendar->rulerHeight());
            sendMouse(viewport, QEvent::MouseButtonPress, inside, Qt::LeftButton, Qt::LeftButton);
            sendMouse(viewport, QEvent::MouseButtonRelease, inside, Qt::LeftButton, Qt::NoButton);
            sendMouse(viewport, QEvent::MouseButtonDblClick, inside, Qt::LeftButton, Qt::LeftButton);
            sendMouse(viewport, QEvent::MouseButtonRelease, inside, Qt::LeftButton, Qt::NoButton);
            return m_tab->issuePane()->issueId() == issueId;
        };
        QTRY_VERIFY_WITH_TIMEOUT(openFromPlan(), 20000);
        QCOMPARE(m_tab->lastIssueId(), issueId);
        QTRY_VERIFY_WITH_TIMEOUT(m_tab->issuePane()->titleLabel()->text().contains(QString::number(issueId))
                                     || !m_tab->issuePane()->isLoading(),
                                 10000);

        // The box dropped on the table leaves the plan.
        IssueMimeData box2(issueId);
        box2.setData(IssueMimeData::mimeType(), QByteArray());
        m_session.server->clearReceived();
        QVERIFY(table->dropIssue(&box2, calendar));
        QTRY_COMPARE(received(33, 8), 1);
        QCOMPARE(lastBody(33, 8), wire::le32(issueId));
        QTRY_VERIFY_WITH_TIMEOUT(!plannedAnywhere(plan, issueId), 10000);
    }

    void paneFlagHidesAndShowsThePane()
    {
        QVERIFY(loaded());
        m_tab->taskListTableViewDoubleClicked(m_tab->model()->index(0, 0));
        const int shown = m_tab->lastIssueId();
        QVERIFY(shown > 0);
        QTRY_VERIFY(m_tab->issuePane()->isVisible());
        MainWindowModel* flags = m_session.root->mainWindowModel.typed();
        flags->isVisibleIssueDescWidget->setValue(false, nullptr);
        QVERIFY(!m_tab->issuePane()->isVisible());
        flags->isVisibleIssueDescWidget->setValue(true, nullptr);
        QVERIFY(m_tab->issuePane()->isVisible());
        QCOMPARE(m_tab->issuePane()->issueId(), shown);
    }

    // The pane's own state counts, not whether the tab is on screen: the
    // flag switched off from another tab hides the pane, and a change of
    // issue there keeps the draft of the issue it leaves.
    void paneFollowsTheFlagFromAnotherTab()
    {
        QVERIFY(loaded());
        QVERIFY(m_tab->model()->rowCount() >= 2);
        QTabWidget* tabs = m_window->tabWidget();
        QWidget* other = m_window->page(ShellPage::IssueList);
        QVERIFY(other);
        MainWindowModel* flags = m_session.root->mainWindowModel.typed();
        flags->isVisibleIssueDescWidget->setValue(true, nullptr);
        tabs->setCurrentWidget(m_tab);
        const int first = m_tab->model()->rowAt(0)->id;
        const int second = m_tab->model()->rowAt(1)->id;
        m_tab->updateIntraTask(first);
        IssuePropWidget* pane = m_tab->issuePane();
        QTRY_COMPARE(pane->issueId(), first);
        pane->commentEditor()->setCommentHtml(QStringLiteral("Черновик к задаче"));

        tabs->setCurrentWidget(other);
        QVERIFY(!pane->isVisible());
        m_tab->updateIntraTask(second);
        QTRY_COMPARE(pane->issueId(), second);
        QCOMPARE(m_tab->commentDrafts().value(first), QStringLiteral("Черновик к задаче"));

        flags->isVisibleIssueDescWidget->setValue(false, nullptr);
        QVERIFY(pane->isHidden());
        tabs->setCurrentWidget(m_tab);
        QVERIFY(!pane->isVisible());

        tabs->setCurrentWidget(other);
        flags->isVisibleIssueDescWidget->setValue(true, nullptr);
        tabs->setCurrentWidget(m_tab);
        QVERIFY(pane->isVisible());
        m_tab->updateIntraTask(first);
        QTRY_COMPARE(pane->issueId(), first);
        QCOMPARE(pane->commentEditor()->commentText(), QStringLiteral("Черновик к задаче"));
        pane->commentEditor()->clear();
    }

    // With the pane off an issue opens in a window of its own while the
    // hidden pane still holds another issue: both reload on the server's
    // push after the window's comment, and the window takes its own issue.
    void ownCommentReloadsTheWindowWithThePaneOff()
    {
        QVERIFY(loaded());
        QVERIFY(m_tab->model()->rowCount() >= 2);
        MainWindowModel* flags = m_session.root->mainWindowModel.typed();
        flags->isVisibleIssueDescWidget->setValue(true, nullptr);
        m_window->tabWidget()->setCurrentWidget(m_tab);
        // The pane shows the first issue, then goes off keeping it.
        const QModelIndex paneRow = m_tab->model()->index(0, 0);
        const int paneIssue = m_tab->model()->rowAt(0)->id;
        m_tab->taskListTableViewDoubleClicked(paneRow);
        QTRY_COMPARE(m_tab->issuePane()->issueId(), paneIssue);
        QTRY_VERIFY(!m_tab->issuePane()->isLoading());
        flags->isVisibleIssueDescWidget->setValue(false, nullptr);

        // An issue demo may comment on, other than the pane's.
        int row = -1;
        for (int r = 0; r < m_tab->model()->rowCount() && row < 0; ++r) {
            const IssueTableRow* issue = m_tab->model()->rowAt(r);
            if (issue && issue->id != paneIssue && Permission(issue->rights).has(Permission::Write))
                row = r;
        }
        QVERIFY(row >= 0);
        const int windowIssue = m_tab->model()->rowAt(row)->id;
        const QString comment = QStringLiteral("Свой комментарий %1").arg(windowIssue);
        bool shown = false;
        bool reloaded = false;
        m_tab->setDialogRunner([&](QDialog* dialog) {
            auto* window = qobject_cast<IssuePropWidget*>(dialog);
            if (!window)
                return int(QDialog::Rejected);
            window->show();
            shown = QTest::qWaitFor([window] { return !window->isLoading() && !window->commentViews().isEmpty(); },
                                    10000);
            if (!shown)
                return int(QDialog::Rejected);
            const int views = window->commentViews().size();
            window->commentEditor()->setCommentHtml(comment);
            window->sendStep(2);
            // The push after the comment reloads the history with it.
            reloaded = QTest::qWaitFor(
                [&] {
                    return window->commentViews().size() == views + 1 && !window->isLoading()
                           && window->loadTip()->isHidden()
                           && window->commentViews().last()->toPlainText().contains(comment);
                },
                15000);
            window->close();
            return int(QDialog::Accepted);
        });
        m_tab->taskListTableViewDoubleClicked(m_tab->model()->index(row, 0));
        m_tab->setDialogRunner([](QDialog*) { return int(QDialog::Rejected); });
        QVERIFY(shown);
        QVERIFY(reloaded);
        // The hidden pane kept its own issue and took its own reload.
        QCOMPARE(m_tab->issuePane()->issueId(), paneIssue);
        QTRY_VERIFY(!m_tab->issuePane()->isLoading());
        QCOMPARE(m_tab->issuePane()->issue().id, paneIssue);
        flags->isVisibleIssueDescWidget->setValue(true, nullptr);
    }

    void insertIssueMovesItToAnotherProject()
    {
        QVERIFY(loaded());
        StandinIssueStore* store = standinIssueStore(m_session.server.data());
        StandinObjectTrees* trees = standinObjectTrees(m_session.server.data());
        QVERIFY(store && trees);
        if (!trees->isBuilt())
            trees->build(m_session.server->data());
        const IssueTableRow* issue = nullptr;
        for (int r = 0; r < m_tab->model()->rowCount() && !issue; ++r) {
            const IssueTableRow* candidate = m_tab->model()->rowAt(r);
            if (candidate && Permission(candidate->rights).has(Permission::Write))
                issue = candidate;
        }
        QVERIFY(issue);
        const int issueId = issue->id;
        const int from = issue->projectId;
        const StandinObjectTrees::Key me(QStringLiteral("user"), currentUserId());
        int to = 0;
        for (int project : store->projectIds()) {
            const StandinObjectTrees::Key key(QStringLiteral("project"), project);
            if (project != from && trees->contains(key) && (trees->effectiveWord(me, key, 0) & (8 | 32)))
                to = project;
        }
        QVERIFY(to);

        NodeInfoList nodes;
        nodes.append(node(QStringLiteral("project"), to, store->projectName(to), 8 | 16 | 2));
        // In place of the user's tree, once that is in.
        QTRY_COMPARE_WITH_TIMEOUT(TerminalProjects::current()->state(), TerminalProjects::Loaded, 30000);
        TerminalProjects::current()->takeTree(nodes);
        m_tab->setMenuChooser([](QMenu* menu, const QPoint&) -> QAction* {
            for (QAction* action : menu->actions()) {
                if (action->text() == QStringLiteral("Сменить проект")
                    || action->text() == QStringLiteral("Вставить задачу"))
                    return action;
            }
            return nullptr;
        });
        const int row = tableRowOf(issueId);
        m_tab->taskListTableViewCustomContextMenuRequested(
            m_tab->tableView()->visualRect(m_tab->model()->index(row, 0)).center());
        QCOMPARE(m_tab->moveIssueId(), issueId);
        QTreeView* tree = m_tab->projectTree();
        const QModelIndex target = m_tab->projectModel()->index(1, 0);
        QCOMPARE(target.data().toString(), store->projectName(to));
        m_session.server->clearReceived();
        m_tab->slot_projectFilterContextMenu(tree->visualRect(target).center());
        QTRY_COMPARE(received(30, 11), 1);
        QTRY_COMPARE_WITH_TIMEOUT(store->issue(issueId)->projectId, to, 10000);
        // The push reloads the table with the issue in its new project.
        QTRY_VERIFY_WITH_TIMEOUT(tableRowOf(issueId) >= 0 && !m_tab->model()->isReloadPending()
                                     && m_tab->model()->rowAt(tableRowOf(issueId))->projectId == to,
                                 10000);
        m_tab->setMenuChooser([](QMenu*, const QPoint&) { return nullptr; });
    }
};

QTEST_MAIN(TestIssueTabLoopback)
#include "tst_issuetabloopback.moc"
