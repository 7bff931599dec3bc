#ifndef ISSUETABLEWIDGET_H
#define ISSUETABLEWIDGET_H

#include "CalendarTable.h"
#include "IssueFormDialog.h"
#include "IssueTable.h"
#include "MoxModel.h"
#include "PagedViewModel.h"
#include "TreeItem.h"

#include <QMap>
#include <QModelIndex>
#include <QPointer>
#include <QWidget>

#include <functional>

class CompoBoxTreeModel;
class FilterComboBox;
class FindComboBox;
class IssueCalendarView;
class IssueCalendarViewModel;
class IssuePropWidget;
class IssueTableViewModel;
class ProjectFilterTree;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDialog;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QMenu;
class QMouseEvent;
class QSplitter;
class QToolButton;
class QTreeView;
class QUrl;
class ScrollTableView;
class TeamCompoBoxTreeModel;
class TipLabel;

// The tab "Задачи": on the left the filters (project tree, executor and
// creator tree with two quick buttons, state filter with three, text search
// and a local search by field), in the middle the paged issue table above
// the executors' calendar, on the right the issue pane. Issues are planned
// by dragging them from the table onto an executor's row of the calendar
// and taken off the plan by dragging their box back. The layout, the
// state filter text, the search history and the table header are kept in
// the user settings under the tab's object name.
class IssueTableWidget : public QWidget, public MoxHandler
{
    Q_OBJECT

public:
    static constexpr const char* TitleText = "Задачи";
    static constexpr const char* PaneText = "Задача";
    static constexpr int RowHeight = 48;
    // A page of fewer rows would make a short tab fetch row by row.
    static constexpr int MinPageSize = 10;
    static constexpr int DialogReloadDelay = 500;
    static constexpr int ScrollDelay = 5;
    // The columns the table keeps whole beside the filters and the pane.
    static constexpr int WholeColumns = 3;

    IssueTableWidget(QWidget* parent, const QString& objectName);
    ~IssueTableWidget() override;

    // Rows per page for a tab of this height.
    static int pageSizeFor(int height);

    IssueTableViewModel* model() const { return m_model; }
    IssueCalendarViewModel* calendarModel() const { return m_calendarModel; }
    ScrollTableView* tableView() const { return m_table; }
    IssueCalendarView* calendarView() const { return m_calendar; }
    // What the calendar says of its load; empty while it says nothing.
    QString calendarLoadTipText() const;
    // What the table says of its load over itself; empty while it says nothing.
    QString loadTipText() const;
    // What the project and the object filter trees say of their loads.
    QString projectTreeTipText() const;
    QString teamTreeTipText() const;
    IssuePropWidget* issuePane() const { return m_pane; }
    QTreeView* projectTree() const { return m_projectTree; }
    QTreeView* teamTree() const { return m_teamTree; }
    // The project filter's tree; null while no tree of this login is known.
    CompoBoxTreeModel* projectModel() const;
    TeamCompoBoxTreeModel* teamModel() const { return m_teamModel; }
    QGroupBox* projectBox() const { return m_projectBox; }
    QLabel* executorLabel() const { return m_executorLabel; }
    QLabel* creatorLabel() const { return m_creatorLabel; }
    QToolButton* myIssuesButton() const { return m_myIssuesButton; }
    QToolButton* toMeButton() const { return m_toMeButton; }
    FilterComboBox* stateFilter() const { return m_stateFilter; }
    FindComboBox* findEdit() const { return m_findEdit; }
    QCheckBox* findFieldSwitch() const { return m_findFieldSwitch; }
    QComboBox* findFieldSelector() const { return m_findFieldSelector; }
    FindComboBox* idField() const { return m_idField; }
    QDateEdit* fromDate() const { return m_fromDate; }
    QDateEdit* toDate() const { return m_toDate; }

    const IssueTableVD::Filters& filters() const { return m_filters; }
    const CalendarTableVD::Filters& calendarFilters() const { return m_calendarFilters; }
    const ExecutorChoices& userList() const { return m_userList; }
    int selectedProjectId() const { return m_selectedProjectId; }
    int lastIssueId() const { return m_lastIssueId; }
    const QMap<int, QString>& commentDrafts() const { return m_commentDrafts; }
    int moveProjectId() const { return m_moveProjectId; }
    int moveIssueId() const { return m_moveIssueId; }
    int findFieldMode() const { return m_findFieldMode; }
    int idFilter() const { return m_idFilter; }
    QString titleText() const;

    // The people filter as a double click with these buttons sets it.
    void selectTeam(const QModelIndex& index, Qt::MouseButtons buttons);

    // Menus and modal windows run through these; tests put their own here.
    void setMenuChooser(std::function<QAction*(QMenu*, const QPoint&)> chooser) { m_menuChooser = std::move(chooser); }
    void setDialogRunner(std::function<int(QDialog*)> runner) { m_dialogRunner = std::move(runner); }
    void setIssueDeleter(std::function<bool(QWidget*, const IssueTableRow&)> deleter)
    {
        m_issueDeleter = std::move(deleter);
    }

signals:
    void signal_setTaskFilter(const IssueTableVD::Filters& filters);

public slots:
    // The main window invokes the first method of this name, with -1 when
    // the pane is switched on and 0 when it is switched off.
    void updateIntraTask(int id);
    void updateIntraTask();

    void slot_startLoadTeam(const NodeInfoList& nodes);
    // The load states of the project and the object trees, said over the
    // filter trees that show them.
    void slot_projectsLoadState(int state, int refusal);
    void slot_teamsLoadState(int state, int refusal);
    void slot_startLoadUser(const QMap<int, QString>& users);
    void slot_selectProject(const QModelIndex& index);
    void slot_selectTeam(const QModelIndex& index);
    void quickFilterChanged();
    void filterEditTextChanged(const QString& text);
    void filterEditTextChanged();
    void filterPopup();
    void filterFieldEnabled();
    void findfieldWidgetChanged(const QString& text);
    void filterDateTimeChanged();
    void slot_reload();
    void viewModelReset();
    void slot_scroll();
    void modelStateChaged(PagedViewModel::State state);

    void taskListTableViewCustomContextMenuRequested(const QPoint& position);
    void slot_projectFilterContextMenu(const QPoint& position);
    void taskListTableViewDoubleClicked(const QModelIndex& index);
    void taskListTableViewKeyPress(QKeyEvent* event);
    void issueCalendarViewDoubleClicked(int issueId);
    void slot_updateDescWidget(const QModelIndex& index, bool doubleClick);
    void slot_updateDescWidget(const QModelIndex& index);
    // The row-reorder gesture is off (reorderMode stays 0).
    void tableViewMousePress(QMouseEvent* event);
    void tableViewMouseMove(QMouseEvent* event);
    void tableViewMouseRelease(QMouseEvent* event);
    void slot_anchorClicked(const QUrl& url);
    void filterIdChanged();
    void createNewIssue();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    void buildPanelA(QWidget* panel);
    void buildPanelB(QWidget* panel);
    void buildTable();
    QToolButton* addQuickButton(QWidget* parent, const QString& text, int height, int width = 0);
    QString settingsKey(const QWidget* child) const;
    void restoreSettings();
    void setFirstStartSizes();
    void keepFirstColumnsWhole();
    void saveSettings() const;
    void applyFilters();
    void collectTeamUsers(const QModelIndex& index, QList<int>& ids) const;
    void resetPeopleAndProject();
    bool paneFlag() const;
    NodeInfoList projectRootNodes() const;
    // A new projects tree is in the filter.
    void showProjects();
    // The chosen project is gone from the tree: every project is shown.
    void forgetChosenProject();
    QAction* chooseMenu(QMenu* menu, const QPoint& globalPos);
    int runDialog(QDialog* dialog);
    void reloadLater();
    void showAllRows();

    IssueTableVD::Filters m_filters;
    CalendarTableVD::Filters m_calendarFilters;
    bool m_updatingFilters = false;
    int m_selectedProjectId = 0;
    int m_findFieldMode = -1;
    int m_idFilter = 0;
    int m_scrollRow = 0;
    QPointer<TipLabel> m_tipLabel;
    QPointer<TipLabel> m_calendarTip;
    QPointer<TipLabel> m_projectTip;
    QPointer<TipLabel> m_teamTip;
    ExecutorChoices m_userList;

    int m_lastIssueId = 0;
    QMap<int, QString> m_commentDrafts;
    int m_moveProjectId = 0;
    int m_moveIssueId = 0;
    int m_reorderMode = 0;
    QModelIndex m_pressedIndex;

    QSplitter* m_splitters[4] = {};
    bool m_firstStartSizesPending = false;
    QGroupBox* m_projectBox = nullptr;
    QTreeView* m_projectTree = nullptr;
    QTreeView* m_teamTree = nullptr;
    QLabel* m_executorLabel = nullptr;
    QLabel* m_creatorLabel = nullptr;
    QToolButton* m_toMeButton = nullptr;
    QToolButton* m_myIssuesButton = nullptr;
    FilterComboBox* m_stateFilter = nullptr;
    FindComboBox* m_findEdit = nullptr;
    QCheckBox* m_findInComments = nullptr;
    QCheckBox* m_findFieldSwitch = nullptr;
    QComboBox* m_findFieldSelector = nullptr;
    FindComboBox* m_idField = nullptr;
    QLabel* m_fromLabel = nullptr;
    QLabel* m_toLabel = nullptr;
    QDateEdit* m_fromDate = nullptr;
    QDateEdit* m_toDate = nullptr;
    QCheckBox* m_autoScheduling = nullptr;
    ScrollTableView* m_table = nullptr;
    IssueTableViewModel* m_model = nullptr;
    IssueCalendarView* m_calendar = nullptr;
    IssueCalendarViewModel* m_calendarModel = nullptr;
    IssuePropWidget* m_pane = nullptr;
    ProjectFilterTree* m_projects = nullptr;
    TeamCompoBoxTreeModel* m_teamModel = nullptr;

    std::function<QAction*(QMenu*, const QPoint&)> m_menuChooser;
    std::function<int(QDialog*)> m_dialogRunner;
    std::function<bool(QWidget*, const IssueTableRow&)> m_issueDeleter;
};

#endif // ISSUETABLEWIDGET_H
