// The issues tab over hand-built replies: layout and saved state, the
// project and people filters, quick buttons, search by field, page sizes,
// the menus, comment drafts, and the table's drags and scrolling.

#include "CompoBoxTreeModel.h"
#include "FilterAbstractItemModel.h"
#include "DragDropTextEdit.h"
#include "FilterComboBox.h"
#include "FindComboBox.h"
#include "IssueCalendarView.h"
#include "IssueCalendarViewModel.h"
#include "IssueMimeData.h"
#include "IssuePropWidget.h"
#include "IssueTabTestUtil.h"
#include "IssueTableViewModel.h"
#include "IssueTableWidget.h"
#include "NewIssueWidget.h"
#include "PagedTestFixture.h"
#include "PermTableWidget.h"
#include "ScrollTableView.h"
#include "TerminalProjects.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDrag>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>

using namespace IssueWire;
using namespace IssueTabTest;

namespace {

// Builds a fresh issues tab for each test, answers its list request with rows made here, then
// calls slots, clicks buttons or sends events and checks both what the tab shows and which bytes
// it sent. The fixture and its server live for the whole run, while the tab widget, the received
// requests and the settings start anew for each test. Most replies go through loadRows(), which
// has to catch the tab's own request first, because the reply repeats its cookie. Menus, dialogs
// and drags never block: a test installs a callback that stands for the user's choice.
const int Me = 7;

// Serialises the issue as usual and then overwrites the 8 bytes in front of the project name, so
// the row keeps its length. This holds only while the name is the last field of a row and the
// rights word comes directly before it; a field added between or after them would be overwritten
// or shift the offset.
QByteArray rowWithRights(const Issue& issue, quint64 rights)
{
    QByteArray row = issueRow(issue);
    // The rights word sits before the project name (its text at the end).
    QByteArray name;
    // The name is serialised a second time only to learn how many bytes it takes, length prefix
    // included, since that size depends on the text.
    putString(name, issue.projectName);
    QByteArray word;
    putInt64(word, qint64(rights));
    row.replace(row.size() - name.size() - 8, 8, word);
    return row;
}

// Keeps the menu's order and leaves out separators and hidden actions, so a comparison with a list
// fails on a wrong order as well as on a missing or extra entry. Disabled actions are still
// listed.
QStringList visibleTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions()) {
        if (action->isVisible() && !action->isSeparator())
            texts << action->text();
    }
    return texts;
}

// Matches the whole text, and finds hidden and disabled actions too. The result is nullptr when
// the menu has no such action, which a chooser may hand back as "nothing chosen".
QAction* actionNamed(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace

// A test function gets its own tab from makeTab() between init() and cleanup(), and a test with
// data rows gets one per row. What a test changes in the shared fixture root stays changed unless
// init() sets it again.
class TestIssueTableWidget : public QObject
{
    Q_OBJECT

private:
    // Shared by all tests, so changes to its models outlive the test that made them.
    PagedTestFixture f;
    // Owns the tab through Qt's parent link, so resetting it also destroys a tab the test left
    // alive.
    std::unique_ptr<QTabWidget> m_tabs;

    // The projects tree as every project filter takes it.
    static void giveProjects(const NodeInfoList& nodes) { TerminalProjects::current()->takeTree(nodes); }

    // The tab has to be the current page, otherwise the tab widget keeps it hidden and the checks
    // on visibility, widths and scrolling have nothing to measure. The name given here is also the
    // group its settings are saved under, as in "IssueTableWidget/_splitter1".
    IssueTableWidget* makeTab()
    {
        auto* tab = new IssueTableWidget(m_tabs.get(), QStringLiteral("IssueTableWidget"));
        m_tabs->insertTab(0, tab, QStringLiteral("Задачи"));
        m_tabs->setCurrentWidget(tab);
        return tab;
    }

    // The filters of the newest list request: four lists each ended by 0,
    // the flag, the text.
    QByteArray lastFilters() const { return f.lastBody(25, 9).mid(20); }

    // Gives the cookie of the tab's list request, or 0 when none came; callers treat 0 as a
    // failure.
    qint32 waitForRequest(IssueTableWidget* tab) { return f.waitForRequest(tab->model()); }

    // Loads these rows as the first page of the table.
    bool loadRows(IssueTableWidget* tab, const QList<QByteArray>& rows)
    {
        // The reply must carry the cookie of the request it answers, so the tab has to have asked
        // before anything is delivered.
        const qint32 cookie = waitForRequest(tab);
        if (!cookie)
            return false;
        QByteArray bytes;
        for (const QByteArray& row : rows)
            bytes += row;
        // The last three numbers feed the quick buttons: 4 is the count of my issues, 1 the count
        // in brackets and 3 the count of issues for me, which reads as "3(1)".
        f.deliver(issueListReply(0, rows.size(), cookie, 0, rows.size(), bytes, 40, 4, 1, 3));
        // Delivery alone is not enough: the rows count as loaded only once the model has taken
        // them, and a timeout makes the caller's QVERIFY fail.
        return QTest::qWaitFor([&] { return tab->model()->loaded() == rows.size(); }, kelctest::testTimeout(5000));
    }

    // The default date is taken anew at each call. Updated equals created, so a row's age is the
    // same whichever of the two dates a filter looks at.
    static Issue issue(int id, const QString& subject, const QDateTime& created = QDateTime::currentDateTime())
    {
        Issue result;
        result.id = id;
        result.subject = subject;
        result.created = created;
        result.updated = created;
        result.projectName = QStringLiteral("Банкоматы");
        return result;
    }

    // One case of each kind the people filter tells apart: the root that means everybody, a team
    // with users 7 and 12, a team with nobody in it, and user 15 directly below the root. User 7
    // is also the signed-in user.
    static NodeInfoList teamTree()
    {
        NodeInfo all = node(QStringLiteral("all_objects"), 1, QStringLiteral("Все"));
        // The reference is used only until the next child is added to the root, so a child list
        // that grows cannot leave it dangling.
        NodeInfo& team = addChild(all, node(QStringLiteral("team"), 5, QStringLiteral("Отдел")));
        addChild(team, node(QStringLiteral("user"), 7, QStringLiteral("Иванов И.")));
        addChild(team, node(QStringLiteral("user"), 12, QStringLiteral("Петров П.")));
        addChild(all, node(QStringLiteral("team"), 6, QStringLiteral("Пустой отдел")));
        addChild(all, node(QStringLiteral("user"), 15, QStringLiteral("Сидоров С.")));
        NodeInfoList list;
        list.append(all);
        // Runs last, when the nodes stand in the list that is returned, so that the parent links
        // refer to those nodes.
        NodeInfo::rebuildParents(list);
        return list;
    }

    // An organisation holding project 3, project 40 holding an issue, and project 41. The last
    // argument of node() is the rights word: with 8 the project offers the menu for inserting an
    // issue, with 2 it does not.
    static NodeInfoList projectTree()
    {
        NodeInfoList list;
        NodeInfo org = node(QStringLiteral("org"), 2, QStringLiteral("Банк"));
        addChild(org, node(QStringLiteral("project"), 3, QStringLiteral("Внутри организации")));
        list.append(org);
        NodeInfo writable = node(QStringLiteral("project"), 40, QStringLiteral("Банкоматы"), 8);
        addChild(writable, node(QStringLiteral("task"), 900, QStringLiteral("Задача в дереве")));
        list.append(writable);
        list.append(node(QStringLiteral("project"), 41, QStringLiteral("Только чтение"), 2));
        NodeInfo::rebuildParents(list);
        return list;
    }

    // Searches depth first, a node before its children, and compares the text of column 0. With
    // equal titles the first one in that order wins; an unknown title gives an invalid index,
    // which callers that need the node should verify.
    static QModelIndex findNode(QAbstractItemModel* model, const QString& title, const QModelIndex& parent = {})
    {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            if (index.data().toString() == title)
                return index;
            const QModelIndex below = findNode(model, title, index);
            if (below.isValid())
                return below;
        }
        return QModelIndex();
    }

private slots:
    // The state names must be in the table before a tab is built, since the state filter turns the
    // text "Новая" into id 101 for its request.
    void initTestCase()
    {
        f.start();
        f.setUser(Me);
        StaticTableModel* tables = f.root->dataModel->staticTableModel.typed();
        for (const auto& state : {qMakePair(101, QStringLiteral("Новая")), qMakePair(401, QStringLiteral("В работе"))}) {
            TaskStateTableRow row;
            row.id = state.first;
            row.name = state.second;
            tables->taskStateTableModel->table()->append(row);
            tables->taskStateTableModel->table()->releaseIdIndex();
        }
    }
    void cleanupTestCase() { f.stop(); }

    // The pane switch belongs to the shared root and separateWindowWithThePaneOff() turns it off,
    // so it is turned on again here for whichever test comes next.
    void init()
    {
        f.root->mainWindowModel->isVisibleIssueDescWidget->setValue(true, nullptr);
        m_tabs.reset(new QTabWidget);
        // The layout tests count on this size: it decides how many columns fit beside the pane,
        // and 25 rows have to be higher than the table's view.
        m_tabs->resize(1400, 900);
        m_tabs->show();
        // Tests compare absolute request counts, so nothing received by an earlier test may
        // remain.
        f.server->clearReceived();
    }
    // The order matters: a tab writes its settings while it is destroyed, so clearing them first
    // would leave this test's layout and filters for the next one.
    void cleanup()
    {
        m_tabs.reset();
        MoxUserSettings().settings()->clear();
    }

    void layoutAndFirstStart()
    {
        IssueTableWidget* tab = makeTab();
        // The splitters alternate: 1 and 3 are horizontal, 2 and 4 vertical, and each divides
        // exactly two parts.
        for (int i = 1; i <= 4; ++i) {
            auto* splitter = tab->findChild<QSplitter*>(QStringLiteral("_splitter%1").arg(i));
            QVERIFY(splitter);
            QCOMPARE(splitter->count(), 2);
            QCOMPARE(splitter->orientation(), i % 2 ? Qt::Horizontal : Qt::Vertical);
        }
        QCOMPARE(tab->tableView()->objectName(), QStringLiteral("TaskTableView"));
        QCOMPARE(tab->calendarView()->objectName(), QStringLiteral("IssueShedulerWidget"));
        QCOMPARE(tab->issuePane()->objectName(), QStringLiteral("IssuePropWidget"));
        QCOMPARE(tab->projectTree()->objectName(), QStringLiteral("_issueProjetcWidget"));
        QCOMPARE(tab->stateFilter()->objectName(), QStringLiteral("_issueStateWidget"));
        QCOMPARE(tab->findEdit()->objectName(), QStringLiteral("_findLineEdit"));
        QCOMPARE(tab->projectBox()->title(), QStringLiteral("Проект: Все"));
        QCOMPARE(tab->executorLabel()->text(), QStringLiteral("Любой"));

        // First start: nothing saved, empty filters.
        QCOMPARE(tab->stateFilter()->text(), QString());
        QCOMPARE(tab->findEdit()->historyText(), QString());
        // lastFilters() reads the newest request, so one has to have arrived before the bytes are
        // compared.
        QVERIFY(waitForRequest(tab));
        QCOMPARE(lastFilters(), filterBytes({}, {}, {}, {}));
        // Sorted by "Обновлено" descending, the default column before it.
        QCOMPARE(f.lastBody(25, 9).mid(16, 2), QByteArray::fromHex("8340"));

        ScrollTableView* table = tab->tableView();
        QVERIFY(table->isColumnHidden(1));
        QVERIFY(table->isColumnHidden(5));
        QVERIFY(table->isColumnHidden(7));
        QVERIFY(table->fixedHiddenColumns().contains(1));
        QVERIFY(table->fixedHiddenColumns().contains(5));
        // Column 7 starts hidden like 1 and 5 but is not in the fixed set, so the two lists have
        // to be checked apart.
        QVERIFY(!table->fixedHiddenColumns().contains(7));
        QCOMPARE(table->columnWidth(14), 256);
        QCOMPARE(table->verticalHeader()->defaultSectionSize(), 48);
        // The arrow in the header has to agree with the order the request asked for, or the user
        // would see a sorting that the rows do not have.
        QCOMPARE(table->horizontalHeader()->sortIndicatorSection(), 3);
        QCOMPARE(table->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    }

    // Without saved splitters the table beside the issue pane gets room for
    // its columns instead of two of them.
    void firstStartLeavesTheTableRoom()
    {
        IssueTableWidget* tab = makeTab();
        ScrollTableView* table = tab->tableView();
        // Until the first layout pass the viewport has no width and no column could fit, so the
        // count waits for it.
        QTRY_VERIFY(table->isVisible() && tab->issuePane()->isVisible() && table->viewport()->width() > 0);
        QHeaderView* header = table->horizontalHeader();
        int shown = 0;
        // Walks the columns as they stand on screen. Widths and hidden flags are kept by logical
        // index, which differs from the visual one once columns are moved.
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            // Counts only columns whose right edge lies inside the viewport: one starting at 500
            // and 100 wide counts in a viewport of 600 px but not in one of 599.
            if (!header->isSectionHidden(logical)
                && header->sectionViewportPosition(logical) + header->sectionSize(logical) <= table->viewport()->width())
                ++shown;
        }
        QVERIFY2(shown >= 6, qPrintable(QStringLiteral("%1 columns in %2 px beside a pane of %3 px")
                                            .arg(shown).arg(table->width()).arg(tab->issuePane()->width())));
    }

    // The quick buttons take the width of their counts once a page brings
    // them: "Задачи мне - 23(5)" is not cut to "адачи мне - 23(".
    void firstStartShowsTheQuickButtonsWhole()
    {
        IssueTableWidget* tab = makeTab();
        const qint32 cookie = waitForRequest(tab);
        QVERIFY(cookie);
        // A page without rows still brings the counts, so the button texts can be checked without
        // loading issues. The large numbers make the texts wide enough to be cut if the buttons
        // kept their first width.
        f.deliver(issueListReply(0, 0, cookie, 0, 0, QByteArray(), 40, 12345, 678, 23456));
        QTRY_COMPARE(tab->toMeButton()->text(), QStringLiteral("Задачи мне - 23456(678)"));
        QCOMPARE(tab->myIssuesButton()->text(), QStringLiteral("Мои задачи - 12345"));
        QTRY_VERIFY(tab->toMeButton()->isVisible() && tab->tableView()->viewport()->width() > 0);
        // The new text changes the size hint at once but the width only at the next layout pass,
        // hence the retrying check.
        for (QToolButton* button : {tab->toMeButton(), tab->myIssuesButton()}) {
            QTRY_VERIFY2(button->width() >= button->sizeHint().width(),
                         qPrintable(QStringLiteral("\"%1\" is %2 px of %3")
                                        .arg(button->text()).arg(button->width()).arg(button->sizeHint().width())));
        }
    }

    void savedStateIsRestoredAndSaved()
    {
        {
            // The inner block ends the settings object before the tab is built, so the tab reads
            // values that are already written.
            MoxUserSettings settings;
            settings.setValue(QStringLiteral("IssueTableWidget/_issueStateWidget"), QStringLiteral("Новая"));
            settings.setValue(QStringLiteral("IssueTableWidget/_findLineEdit"),
                              QStringLiteral("банкомат<sep> касса <sep>"));
        }
        IssueTableWidget* tab = makeTab();
        QCOMPARE(tab->stateFilter()->text(), QStringLiteral("Новая"));
        // The blanks around "касса" are trimmed on loading. Only the history comes back, not a
        // current search text, so the request below carries the state 101 and an empty text.
        QCOMPARE(tab->findEdit()->historyText(), QStringLiteral("банкомат<sep>касса<sep>"));
        QCOMPARE(tab->findEdit()->currentText(), QString());
        QVERIFY(waitForRequest(tab));
        QCOMPARE(lastFilters(), filterBytes({}, {101}, {}, {}));

        tab->stateFilter()->setText(QStringLiteral("В работе"));
        // Destroying the tab is what saves its state. It is deleted directly, not through the tab
        // widget in cleanup(), because the settings are cleared there before anything could be
        // read.
        delete tab;
        MoxUserSettings settings;
        QCOMPARE(settings.value(QStringLiteral("IssueTableWidget/_issueStateWidget")).toString(),
                 QStringLiteral("В работе"));
        // Splitter and header states are opaque byte arrays, so it is enough that each was written
        // at all.
        for (int i = 1; i <= 4; ++i)
            QVERIFY(!settings.value(QStringLiteral("IssueTableWidget/_splitter%1").arg(i)).toByteArray().isEmpty());
        QVERIFY(!settings.value(QStringLiteral("IssueTableWidget/headerState2")).toByteArray().isEmpty());
    }

    // Each row names a node, the buttons pressed, and the filter, labels and calendar reload
    // expected. The left button sets executors and the right one creators.
    void peopleFilter_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("button");
        QTest::addColumn<QList<int>>("executors");
        QTest::addColumn<QList<int>>("creators");
        QTest::addColumn<QString>("executorText");
        QTest::addColumn<QString>("creatorText");
        QTest::addColumn<bool>("calendarReloads");
        QTest::newRow("team, left") << "Отдел" << int(Qt::LeftButton) << QList<int>{7, 12} << QList<int>{}
                                    << "Отдел" << "Любой" << true;
        // An empty list means no restriction, as the "everybody" row shows, so a team without
        // users cannot give one: it would list every issue. It gives {-1} instead.
        QTest::newRow("team without users, left") << "Пустой отдел" << int(Qt::LeftButton) << QList<int>{-1}
                                                  << QList<int>{} << "Пустой отдел" << "Любой" << true;
        QTest::newRow("everybody, left") << "Все" << int(Qt::LeftButton) << QList<int>{} << QList<int>{} << "Любой"
                                         << "Любой" << true;
        QTest::newRow("user, left") << "Сидоров С." << int(Qt::LeftButton) << QList<int>{15} << QList<int>{}
                                    << "Сидоров С." << "Любой" << true;
        // The calendar filters by executor but not by creator, so the right button leaves it
        // without a reload.
        QTest::newRow("user, right") << "Сидоров С." << int(Qt::RightButton) << QList<int>{} << QList<int>{15}
                                     << "Любой" << "Сидоров С." << false;
        QTest::newRow("team without users, right") << "Пустой отдел" << int(Qt::RightButton) << QList<int>{}
                                                   << QList<int>{-1} << "Любой" << "Пустой отдел" << false;
        // Both buttons together choose neither role, so filters, labels and calendar stay as they
        // were.
        QTest::newRow("both buttons") << "Отдел" << int(Qt::LeftButton | Qt::RightButton) << QList<int>{}
                                      << QList<int>{} << "Любой" << "Любой" << false;
    }

    void peopleFilter()
    {
        QFETCH(QString, title);
        QFETCH(int, button);
        QFETCH(QList<int>, executors);
        QFETCH(QList<int>, creators);
        QFETCH(QString, executorText);
        QFETCH(QString, creatorText);
        QFETCH(bool, calendarReloads);

        IssueTableWidget* tab = makeTab();
        tab->slot_startLoadTeam(teamTree());
        QVERIFY(tab->teamTree()->isExpanded(tab->teamModel()->index(0, 0)));
        // The reload the calendar starts with has to be over; otherwise the check after the click
        // would find it pending in the rows that expect none.
        QTRY_VERIFY(!tab->calendarModel()->isReloadPending());
        const QModelIndex index = findNode(tab->teamModel(), title);
        QVERIFY(index.isValid());
        tab->selectTeam(index, Qt::MouseButtons(button));

        // The same choice has to reach the tab's own filters, the table model and the calendar; a
        // copy left behind would show other people's issues in one of the views.
        QCOMPARE(tab->filters().executors, executors);
        QCOMPARE(tab->filters().creators, creators);
        QCOMPARE(tab->model()->filters().executors, executors);
        QCOMPARE(tab->model()->filters().creators, creators);
        QCOMPARE(tab->calendarFilters().executors, executors);
        QCOMPARE(tab->calendarModel()->filters().executors, executors);
        // Checked before the event loop runs again, while a reload that was asked for is still
        // waiting.
        QCOMPARE(tab->calendarModel()->isReloadPending(), calendarReloads);
        QCOMPARE(tab->executorLabel()->text(), executorText);
        QCOMPARE(tab->creatorLabel()->text(), creatorText);
    }

    void projectFilterKeepsProjects()
    {
        IssueTableWidget* tab = makeTab();
        const NodeInfoList tree = projectTree();
        giveProjects(tree);
        // This pointer is good only until the next delivery of projects, which builds a new model.
        CompoBoxTreeModel* first = tab->projectModel();
        QCOMPARE(first->index(0, 0).data().toString(), QStringLiteral("Все проекты"));
        QCOMPARE(tab->projectTree()->currentIndex().row(), 0);
        // The organisation and the issue are gone, the projects stay: the
        // one inside the organisation takes its place.
        QVERIFY(!findNode(first, QStringLiteral("Банк")).isValid());
        QVERIFY(!findNode(first, QStringLiteral("Задача в дереве")).isValid());
        QVERIFY(findNode(first, QStringLiteral("Банкоматы")).isValid());
        QCOMPARE(first->index(1, 0).data().toString(), QStringLiteral("Внутри организации"));
        // The pane gets the three projects without the "Все проекты" entry, so its index 1 is
        // "Банкоматы", while in the filter's model row 1 is "Внутри организации". Its issue has
        // been dropped, which leaves no children.
        QCOMPARE(tab->issuePane()->projectNodes.size(), 3);
        QCOMPARE(tab->issuePane()->projectNodes.at(1).children.size(), 0);

        tab->slot_selectProject(findNode(first, QStringLiteral("Банкоматы")));
        QCOMPARE(tab->filters().projects, QList<int>{40});
        QCOMPARE(tab->calendarModel()->filters().projects, QList<int>{40});
        QCOMPARE(tab->projectBox()->title(), QStringLiteral("Проект: Банкоматы"));
        tab->slot_selectProject(first->index(0, 0));
        // "Все проекты" empties the filter, but the tab still remembers 40 as the last project
        // really selected.
        QCOMPARE(tab->filters().projects, QList<int>{});
        QCOMPARE(tab->selectedProjectId(), 40);

        // A second delivery replaces the model; the first one is gone.
        QPointer<CompoBoxTreeModel> old(first);
        // The selection model is watched as well, because a view given a new model does not delete
        // its old selection model; whoever replaces the model has to do so.
        QPointer<QItemSelectionModel> oldSelection(tab->projectTree()->selectionModel());
        giveProjects(tree);
        // Both are checked right after the delivery, so they have to be gone by the time it
        // returns.
        QVERIFY(!old);
        QVERIFY(!oldSelection);
        QVERIFY(tab->projectModel());
    }

    void usersAreSortedByName()
    {
        IssueTableWidget* tab = makeTab();
        // Users come as id and name and are kept as name and id. Equal names are ordered by id, so
        // "Петров" 9 stands before "Петров" 12 although 12 was delivered first.
        tab->slot_startLoadUser({{12, QStringLiteral("Петров")}, {3, QStringLiteral("Иванов")}, {9, QStringLiteral("Петров")}});
        const ExecutorChoices expected = {{QStringLiteral("Иванов"), 3}, {QStringLiteral("Петров"), 9},
                                          {QStringLiteral("Петров"), 12}};
        QCOMPARE(tab->userList(), expected);
        QCOMPARE(tab->issuePane()->executorCandidates, expected);
        // A second delivery replaces the list: one user remains, not four.
        tab->slot_startLoadUser({{4, QStringLiteral("Андреев")}});
        QCOMPARE(tab->userList().size(), 1);
    }

    void myIssuesResetsProjectAndPeople()
    {
        IssueTableWidget* tab = makeTab();
        giveProjects(projectTree());
        tab->slot_startLoadTeam(teamTree());
        // State, project and executor are all set beforehand, so that each reset below has
        // something to clear and the state has something to keep.
        tab->stateFilter()->setText(QStringLiteral("Новая"));
        tab->slot_selectProject(findNode(tab->projectModel(), QStringLiteral("Банкоматы")));
        tab->selectTeam(findNode(tab->teamModel(), QStringLiteral("Сидоров С.")), Qt::LeftButton);
        QCOMPARE(tab->filters().executors, QList<int>{15});

        // The table narrows to issues created by user 7. The calendar has no creator filter, so
        // for it this button only clears project and executors; the chosen state survives.
        tab->myIssuesButton()->click();
        QCOMPARE(tab->filters().projects, QList<int>{});
        QCOMPARE(tab->filters().executors, QList<int>{});
        QCOMPARE(tab->filters().creators, QList<int>{Me});
        QCOMPARE(tab->filters().states, QList<int>{101});
        QCOMPARE(tab->calendarFilters().projects, QList<int>{});
        QCOMPARE(tab->calendarFilters().executors, QList<int>{});
        QCOMPARE(tab->executorLabel()->text(), QStringLiteral("Любой"));
        QCOMPARE(tab->creatorLabel()->text(), QStringLiteral("Я"));
        QCOMPARE(tab->projectBox()->title(), QStringLiteral("Проект: Все"));
        QCOMPARE(tab->projectTree()->currentIndex().row(), 0);
        QCOMPARE(tab->stateFilter()->text(), QStringLiteral("Новая"));

        // Executor and creator change places: the creator set by the previous click has to go, or
        // only issues that are both by me and for me would remain.
        tab->toMeButton()->click();
        QCOMPARE(tab->filters().executors, QList<int>{Me});
        QCOMPARE(tab->calendarFilters().executors, QList<int>{Me});
        QCOMPARE(tab->filters().creators, QList<int>{});
        QCOMPARE(tab->executorLabel()->text(), QStringLiteral("Я"));
    }

    void stateButtonHandsTheStateOnce()
    {
        IssueTableWidget* tab = makeTab();
        QToolButton* open = nullptr;
        // The button is found by its caption, as it is not reached by an accessor here.
        for (QToolButton* b : tab->findChildren<QToolButton*>()) {
            if (b->text() == QStringLiteral("Открытые"))
                open = b;
        }
        QVERIFY(open);
        QCOMPARE(open->property("taskState").toString(), QStringLiteral("Открытые"));
        // Counting starts after the tab is built. The click changes the filter's text and hands
        // over the state, and if each of the two set the model's filter, there would be two resets
        // and two requests.
        QSignalSpy resets(tab->model(), &QAbstractItemModel::modelReset);
        open->click();
        QCOMPARE(tab->stateFilter()->text(), QStringLiteral("Открытые"));
        // "Открытые" is not a name in the state table filled by initTestCase(); the model gets -1
        // for it instead of a state id.
        QCOMPARE(tab->model()->filters().states, QList<int>{-1});
        QCOMPARE(resets.count(), 1);
    }

    void taskFilterSignalReachesTheModel()
    {
        IssueTableWidget* tab = makeTab();
        IssueTableVD::Filters filters;
        filters.projects = {3};
        emit tab->signal_setTaskFilter(filters);
        QCOMPARE(tab->model()->filters().projects, QList<int>{3});
    }

    // The larger heights give three rows per 100 px: 800 gives 24 and 2000 gives 60. A height of
    // 40 would give a single row and gets 10, the least page.
    void pageSizes_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("pageSize");
        QTest::newRow("40") << 40 << 10;
        QTest::newRow("800") << 800 << 24;
        QTest::newRow("2000") << 2000 << 60;
    }
    void pageSizes()
    {
        QFETCH(int, height);
        QFETCH(int, pageSize);
        IssueTableWidget* tab = makeTab();
        // The event is sent without resizing the tab, so the page size has to come from the size
        // in the event; the tab's real height is the same in every data row.
        QResizeEvent event(QSize(900, height), tab->size());
        QApplication::sendEvent(tab, &event);
        QCOMPARE(tab->model()->pageSize(), pageSize);
    }

    void searchByField()
    {
        IssueTableWidget* tab = makeTab();
        const QDateTime now = QDateTime::currentDateTime();
        // Rows 0, 1 and 2 are 0, 1 and 400 days old, which puts only the last outside the default
        // dates.
        QVERIFY(loadRows(tab, {issueRow(issue(11, QStringLiteral("Сегодня"), now)),
                               issueRow(issue(12, QStringLiteral("Вчера"), now.addDays(-1))),
                               issueRow(issue(13, QStringLiteral("Давно"), now.addDays(-400)))}));
        ScrollTableView* table = tab->tableView();
        const auto hidden = [table] {
            return QList<bool>{table->isRowHidden(0), table->isRowHidden(1), table->isRowHidden(2)};
        };
        QCOMPARE(hidden(), (QList<bool>{false, false, false}));

        // On with the default dates: today's issue stays.
        tab->findFieldSwitch()->click();
        QCOMPARE(tab->findFieldMode(), 0);
        QCOMPARE(hidden(), (QList<bool>{false, false, true}));

        // An id that is not loaded filters nothing by id; a loaded one does.
        tab->idField()->comboBox()->setEditText(QStringLiteral("999"));
        tab->idField()->find();
        QCOMPARE(tab->idFilter(), 0);
        QCOMPARE(hidden(), (QList<bool>{false, false, true}));
        tab->idField()->comboBox()->setEditText(QStringLiteral("12"));
        tab->idField()->find();
        QCOMPARE(tab->idFilter(), 12);
        // The id works together with the dates: 12 is in range and matches, 11 is in range but has
        // another id, and 13 fails both.
        QCOMPARE(hidden(), (QList<bool>{true, false, true}));

        // By creation date: the range is what counts.
        tab->findFieldSelector()->setCurrentIndex(1);
        // The handler is called directly with the field's name, so the date widgets are switched
        // whatever signal the tab listens to.
        tab->findfieldWidgetChanged(tab->findFieldSelector()->currentText());
        QVERIFY(tab->fromDate()->isVisibleTo(tab));
        tab->fromDate()->setDate(now.date().addDays(-500));

        // Off: every loaded row again.
        tab->findFieldSwitch()->click();
        QCOMPARE(tab->findFieldMode(), -1);
        // Off means that leftovers no longer count: the id entered above and the dates stay in
        // their fields, yet no row is hidden.
        QCOMPARE(hidden(), (QList<bool>{false, false, false}));
        QCOMPARE(tab->findFieldSwitch()->text(), QStringLiteral("Включить"));
    }

    void menuBelowTheLastRow()
    {
        IssueTableWidget* tab = makeTab();
        QVERIFY(loadRows(tab, {rowWithRights(issue(11, QStringLiteral("Одна")), 30)}));
        QStringList texts;
        // Stands in for showing the menu: it gets the finished menu and returns the action to
        // treat as clicked.
        tab->setMenuChooser([&texts](QMenu* menu, const QPoint&) {
            texts = visibleTexts(menu);
            return actionNamed(menu, QStringLiteral("Создать задачу"));
        });
        // Starts at -1 so that the expected 0 proves the dialog was opened and asked, and was not
        // simply left at its initial value.
        int project = -1;
        int executor = -1;
        tab->setDialogRunner([&](QDialog* dialog) {
            auto* create = qobject_cast<NewIssueWidget*>(dialog);
            if (create) {
                project = create->chosenProjectId();
                executor = create->executorCombo()->currentData().toInt();
            }
            // 0 is the value of QDialog::Rejected; the table reloads afterwards all the same.
            return 0;
        });
        QTableView* table = tab->tableView();
        // A reload the tab set going by itself (what it asked for at its
        // start coming late on a loaded machine) is over: the next one is
        // the dialog's.
        QTRY_VERIFY(!tab->model()->isReloadPending());
        QSignalSpy reloads(tab->model(), &QAbstractItemModel::modelReset);
        // Two pixels above the lower edge of the viewport is far below the single row of 48 px, so
        // the position belongs to no issue. The menu then offers only what needs none, and the new
        // issue starts with project and executor 0.
        tab->taskListTableViewCustomContextMenuRequested(QPoint(10, table->viewport()->height() - 2));
        QCOMPARE(texts, (QStringList{QStringLiteral("Обновить"), QStringLiteral("Создать задачу")}));
        QCOMPARE(project, 0);
        QCOMPARE(executor, 0);
        // The table reloads half a second after the dialog, not at once.
        QVERIFY(!tab->model()->isReloadPending());
        QVERIFY(reloads.isEmpty());
        QTRY_VERIFY(!reloads.isEmpty());
    }

    void menuOnAReadOnlyIssue()
    {
        IssueTableWidget* tab = makeTab();
        QVERIFY(loadRows(tab, {rowWithRights(issue(11, QStringLiteral("Чужая")), 2)}));
        QStringList texts;
        // Rights 2 leave just four entries, while the same issue with 30 could also change its
        // project.
        tab->setMenuChooser([&texts](QMenu* menu, const QPoint&) {
            texts = visibleTexts(menu);
            return actionNamed(menu, QStringLiteral("Права доступа"));
        });
        // Starts as false, so the test fails too if the rights dialog never appears.
        bool readOnly = false;
        tab->setDialogRunner([&](QDialog* dialog) {
            if (auto* rights = qobject_cast<PermTableWidget*>(dialog))
                readOnly = !rights->resetButton()->isEnabled();
            return 0;
        });
        const QRect row = tab->tableView()->visualRect(tab->model()->index(0, 0));
        tab->taskListTableViewCustomContextMenuRequested(row.center());
        QCOMPARE(texts, (QStringList{QStringLiteral("Обновить"), QStringLiteral("Добавить"),
                                     QStringLiteral("Права доступа"),
                                     QStringLiteral("Копировать в буфер обмена\t Ctrl+C")}));
        QVERIFY(readOnly);
    }

    void insertIssueIsGatedAndUsedOnce()
    {
        IssueTableWidget* tab = makeTab();
        Issue own = issue(11, QStringLiteral("Своя"));
        QVERIFY(loadRows(tab, {rowWithRights(own, 30)}));
        giveProjects(projectTree());
        QTreeView* tree = tab->projectTree();
        // A node below a collapsed parent has no visual rectangle, and its centre would point at
        // some other place.
        tree->expandAll();
        // Looks the node up anew at each call, so it works on whatever model the tab has at that
        // moment.
        const auto pointOf = [&](const QString& title) {
            return tree->visualRect(findNode(tab->projectModel(), title)).center();
        };

        int menus = 0;
        bool enabled = false;
        bool choose = false;
        // One chooser serves two menus: the project tree's is known by its "Вставить задачу"
        // entry, any other is taken for the table's and answered with "Сменить проект". It notes
        // whether inserting was enabled and chooses it only when told to.
        tab->setMenuChooser([&](QMenu* menu, const QPoint&) -> QAction* {
            ++menus;
            QAction* insert = actionNamed(menu, QStringLiteral("Вставить задачу"));
            if (insert) {
                enabled = insert->isEnabled();
                return choose ? insert : nullptr;
            }
            return actionNamed(menu, QStringLiteral("Сменить проект"));
        });
        // Neither "Все проекты" nor a project without the create right.
        tab->slot_projectFilterContextMenu(pointOf(QStringLiteral("Все проекты")));
        tab->slot_projectFilterContextMenu(pointOf(QStringLiteral("Только чтение")));
        // No menu at all was built for these two, whereas "Банкоматы" gets one with the entry
        // greyed out, since no issue has been picked yet.
        QCOMPARE(menus, 0);
        tab->slot_projectFilterContextMenu(pointOf(QStringLiteral("Банкоматы")));
        QCOMPARE(menus, 1);
        QVERIFY(!enabled);

        // "Сменить проект" picks the issue; nothing is sent yet.
        tab->taskListTableViewCustomContextMenuRequested(
            tab->tableView()->visualRect(tab->model()->index(0, 0)).center());
        QCOMPARE(tab->moveIssueId(), 11);
        QCOMPARE(tab->moveProjectId(), 1);
        QCOMPARE(f.received(30, 11), 0);

        // From here on the chooser returns the insert action even when it is disabled.
        choose = true;
        tab->slot_projectFilterContextMenu(pointOf(QStringLiteral("Банкоматы")));
        QVERIFY(enabled);
        // Reloaded at once.
        QVERIFY(tab->model()->isReloadPending());
        // Both ids are cleared by the insertion, which is what makes a picked issue usable only
        // once.
        QCOMPARE(tab->moveIssueId(), 0);
        QCOMPARE(tab->moveProjectId(), 0);
        QTRY_COMPARE(f.received(30, 11), 1);
        QVERIFY(f.lastBody(30, 11).contains("\"task\""));

        // The chooser still returns the action, now disabled, so the tab itself has to hold back a
        // second move when no issue is picked.
        tab->slot_projectFilterContextMenu(pointOf(QStringLiteral("Банкоматы")));
        QVERIFY(!enabled);
        // Gives a second request, if one were sent, time to reach the server before the count is
        // compared.
        QTest::qWait(50);
        QCOMPARE(f.received(30, 11), 1);
    }

    void commentDraftsFollowTheIssue()
    {
        IssueTableWidget* tab = makeTab();
        QVERIFY(loadRows(tab, {issueRow(issue(11, QStringLiteral("A"))), issueRow(issue(12, QStringLiteral("B")))}));
        const QModelIndex a = tab->model()->index(0, 0);
        const QModelIndex b = tab->model()->index(1, 0);
        IssuePropWidget* pane = tab->issuePane();
        // The order A, B, A shows both halves: leaving A stores its text and B starts empty, then
        // coming back to A restores it.
        tab->taskListTableViewDoubleClicked(a);
        QCOMPARE(pane->issueId(), 11);
        pane->commentEditor()->setPlainText(QStringLiteral("Черновик A"));
        tab->taskListTableViewDoubleClicked(b);
        QCOMPARE(pane->issueId(), 12);
        QVERIFY(pane->commentEditor()->toPlainText().trimmed().isEmpty());
        tab->taskListTableViewDoubleClicked(a);
        QCOMPARE(pane->issueId(), 11);
        QCOMPARE(pane->commentEditor()->toPlainText().trimmed(), QStringLiteral("Черновик A"));
        // The last issue is the one opened last, not the highest id seen.
        QCOMPARE(tab->lastIssueId(), 11);
    }

    // The area that holds the issue pane is shown and hidden with it: with
    // no issue the table takes the pane's room, not an empty frame.
    void paneAreaFollowsThePane()
    {
        IssueTableWidget* tab = makeTab();
        QVERIFY(loadRows(tab, {issueRow(issue(11, QStringLiteral("A")))}));
        auto* area = tab->findChild<QScrollArea*>(QStringLiteral("IssuePaneArea"));
        QVERIFY(area);
        // The cast is needed because QCOMPARE wants both sides to have the same type.
        QCOMPARE(area->widget(), static_cast<QWidget*>(tab->issuePane()));
        tab->taskListTableViewDoubleClicked(tab->model()->index(0, 0));
        QVERIFY(tab->issuePane()->isVisible());
        QVERIFY(area->isVisible());
        // Issue id 0 stands for no issue and closes the pane.
        tab->updateIntraTask(0);
        QVERIFY(tab->issuePane()->isHidden());
        // isHidden() asks about the area itself, so the check cannot pass merely because some
        // parent is not shown.
        QVERIFY(area->isHidden());
        tab->taskListTableViewDoubleClicked(tab->model()->index(0, 0));
        QVERIFY(area->isVisible());
    }

    void separateWindowWithThePaneOff()
    {
        IssueTableWidget* tab = makeTab();
        QVERIFY(loadRows(tab, {issueRow(issue(11, QStringLiteral("A")))}));
        f.root->mainWindowModel->isVisibleIssueDescWidget->setValue(false, nullptr);
        // Closes the pane the tab may already show; the switch above decides where the next issue
        // opens.
        tab->updateIntraTask(0);
        QVERIFY(!tab->issuePane()->isVisible());
        int shown = 0;
        // Runs while the tab waits for the window, so text typed here is in the editor before the
        // tab collects the draft. The tab's own pane has the same class, hence the comparison with
        // it.
        tab->setDialogRunner([&](QDialog* dialog) {
            auto* window = qobject_cast<IssuePropWidget*>(dialog);
            if (window && window != tab->issuePane()) {
                ++shown;
                if (window->issueId() == 11)
                    window->commentEditor()->setPlainText(QStringLiteral("В окне"));
            }
            return 0;
        });
        tab->taskListTableViewDoubleClicked(tab->model()->index(0, 0));
        QCOMPARE(shown, 1);
        QVERIFY(!tab->issuePane()->isVisible());
        // The draft is kept under the issue's id even though the window ended with 0, so closing
        // it does not lose the text.
        QVERIFY(tab->commentDrafts().value(11).contains(QStringLiteral("В окне")));
    }

    void tableDrags()
    {
        IssueTableWidget* tab = makeTab();
        // The subject really contains two single backslashes; the drag label below shows it
        // without them.
        QVERIFY(loadRows(tab, {rowWithRights(issue(11, QStringLiteral("Ре\\монт \\банкомата")), 30),
                               rowWithRights(issue(12, QStringLiteral("Только смотреть")), 2)}));
        ScrollTableView* table = tab->tableView();
        QWidget* viewport = table->viewport();
        QList<QDrag*> drags;
        QStringList images;
        // Takes the place of the blocking drag loop. The label's text is copied at that moment,
        // since a later drag may write another one.
        table->setDragRunner([&](QDrag* drag) {
            drags << drag;
            images << table->dragLabel()->text();
        });
        const int distance = QApplication::startDragDistance();
        // A move reports no button as its cause but the left one as held, the way Qt delivers real
        // moves; without the held button no drag would begin.
        const auto dragFrom = [&](const QPoint& press, const QPoint& move) {
            sendMouse(viewport, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
            sendMouse(viewport, QEvent::MouseMove, move, Qt::NoButton, Qt::LeftButton);
            sendMouse(viewport, QEvent::MouseButtonRelease, move, Qt::LeftButton, Qt::NoButton);
        };
        // A press at (0, 0) counts as none.
        dragFrom(QPoint(0, 0), QPoint(distance * 2, distance * 2));
        QCOMPARE(drags.size(), 0);

        const QPoint first = table->visualRect(tab->model()->index(0, 2)).center();
        // Less than the distance, measured as |dx| + |dy|.
        dragFrom(first, first + QPoint(distance / 2, distance - distance / 2 - 1));
        QCOMPARE(drags.size(), 0);
        // Now 5 and 5 make exactly 10, which is enough. The second term takes the remainder of the
        // division, so an odd distance such as 11 works too, as 5 and 6.
        dragFrom(first, first + QPoint(distance / 2, distance - distance / 2));
        QCOMPARE(drags.size(), 1);
        qint32 id = 0;
        QVERIFY(IssueMimeData::readIssueId(drags.at(0)->mimeData(), id));
        QCOMPARE(id, 11);
        QVERIFY(drags.at(0)->mimeData()->hasFormat(IssueMimeData::mimeType()));
        QVERIFY(!drags.at(0)->pixmap().isNull());
        QCOMPARE(images.at(0), QStringLiteral("Задача #11\nРемонт банкомата"));

        // Without the write right nothing starts and the press is forgotten.
        const QPoint second = table->visualRect(tab->model()->index(1, 2)).center();
        dragFrom(second, second + QPoint(distance * 2, 0));
        QCOMPARE(drags.size(), 1);
        // The start is back at the null point, so moving on with the button held cannot begin a
        // drag from the refused press.
        QCOMPARE(table->dragStartPos(), QPoint());
    }

    void tableDrops()
    {
        IssueTableWidget* tab = makeTab();
        ScrollTableView* table = tab->tableView();
        QMimeData text;
        text.setText(QStringLiteral("12"));
        // Plain text is refused even though it reads as a number; only the issue format counts.
        QVERIFY(!ScrollTableView::acceptsDrop(&text, nullptr, table));
        // Sent to the viewport, because that is where a scroll area receives its drag events.
        QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &enter);
        QVERIFY(!enter.isAccepted());

        IssueMimeData issue(12);
        // The format is present with no bytes, yet the request below still asks for issue 12, the
        // id the object was built with.
        issue.setData(IssueMimeData::mimeType(), QByteArray());
        // Back onto its own table: stays planned.
        QVERIFY(!table->dropIssue(&issue, table));
        // From the calendar: one unschedule request.
        QVERIFY(table->dropIssue(&issue, tab->calendarView()));
        // The count covers both drops, so it also shows that the first one sent nothing.
        QTRY_COMPARE(f.received(33, 8), 1);
        // The body is just the id in four little-endian bytes, 0c 00 00 00.
        QCOMPARE(f.lastBody(33, 8), wire::le32(12));
        QTest::qWait(50);
        QCOMPARE(f.received(33, 8), 1);
    }

    void scrollOnlyByKeysOrPositioning()
    {
        IssueTableWidget* tab = makeTab();
        QList<QByteArray> rows;
        // No more than a page of the tab's height.
        for (int i = 1; i <= 25; ++i)
            rows << issueRow(issue(100 + i, QStringLiteral("Задача %1").arg(i)));
        QVERIFY(loadRows(tab, rows));
        ScrollTableView* table = tab->tableView();
        QScrollBar* bar = table->verticalScrollBar();
        // 25 rows of 48 px make 1200 px, more than the 900 px window, so there is something to
        // scroll once the rows are laid out.
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(0);
        const QModelIndex last = tab->model()->index(24, 0);
        // A plain request to make a row visible is ignored without a key press, so a reload or a
        // new selection does not move the list under the user.
        table->scrollTo(last, QAbstractItemView::EnsureVisible);
        QCOMPARE(bar->value(), 0);
        // Asking for a position is explicit and goes through without permission.
        table->scrollTo(last, QAbstractItemView::PositionAtBottom);
        QVERIFY(bar->value() > 0);
        // Down that moves the current row spends the permission on the
        // view's own request.
        table->setCurrentIndex(tab->model()->index(0, 0));
        // Making a row current may scroll by itself, so the bar is put back before the key is
        // pressed.
        bar->setValue(0);
        // The current row goes from 0 to 1, and the view's own request for row 1 uses up the
        // permission without moving the bar, as that row is already visible.
        QTest::keyClick(table, Qt::Key_Down);
        QVERIFY(!table->keyScrollArmed());
        table->scrollTo(last, QAbstractItemView::EnsureVisible);
        QCOMPARE(bar->value(), 0);
        // Down on the last row moves nothing: the next request goes through.
        table->setCurrentIndex(last);
        bar->setValue(0);
        QTest::keyClick(table, Qt::Key_Down);
        // No row change means no request from the view, so the permission is still there for the
        // next one, which then spends it.
        QVERIFY(table->keyScrollArmed());
        table->scrollTo(last, QAbstractItemView::EnsureVisible);
        QVERIFY(bar->value() > 0);
        QVERIFY(!table->keyScrollArmed());
    }
};

// Creates the application object and runs the private slots, with init() and cleanup() around each
// data row. The class is declared in a source file, so the moc output has to be included after it
// for the meta-object code to be built.
QTEST_MAIN(TestIssueTableWidget)
#include "tst_issuetablewidget.moc"
