#ifndef TRMTABLEWIDGET_H
#define TRMTABLEWIDGET_H

#include "CheckIdLists.h"
#include "MoxModel.h"
#include "MoxModelPtr.h"
#include "TableView.h"
#include "TrmTableViewModel.h"
#include "TrmFilterCombos.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class FilterComboBox;
class FindLineEdit;
class ProjectFilterTree;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QMenu;
class QSplitter;
class QTreeView;
class ReplyWaiter;
class TipLabel;

// "Оборудование": the terminal list with its filter panel (project tree,
// status, organisation, region, city, model, liability type and serial
// number). A row opens the terminal card, its log, the editor, the rights
// dialog and the new-request dialog, and can be deleted. Organisation,
// settlement and branch dialogs embed the same window as a picker: they fix
// the organisation and put the model into check mode.
class TrmTableWidget : public QWidget, public MoxHandler
{
    Q_OBJECT
public:
    explicit TrmTableWidget(QWidget* parent = nullptr);
    ~TrmTableWidget() override;

    // For the hosts that embed the list: the view (to hide columns) and its
    // model (check lists, marks, added and removed ids).
    TableView* view() const { return m_view; }
    TrmTableViewModel* viewModel() const { return m_model; }

    // Picker: the list shows one organisation's terminals only and the
    // organisation field cannot be changed; the other filter fields empty.
    void setOrgFilter(int orgId);
    // Picker: check mode with these ids initially checked.
    void setCheckLists(const CheckIdLists& lists);
    CheckIdLists checkLists() const;

    const TrmTableFilter& filter() const { return m_filter; }
    int currentId() const { return m_currentId; }
    QString titleText() const;
    // What the list says of its load in the corner of the window: empty
    // when it says nothing.
    QString loadTipText() const;

    QTreeView* projectTree() const { return m_projectTree; }
    QComboBox* blockedCombo() const { return m_blockedCombo; }
    QList<FilterComboBox*> filterCombos() const;
    FilterComboBox* orgCombo() const { return m_trmCombos.org; }
    FindLineEdit* serialField() const { return m_serialField; }
    ReplyWaiter* deleteWaiter() const { return m_deleteWaiter; }

    // Terminal id in the row of an index (column 0); -1 without a row.
    int idAt(const QModelIndex& index) const;

    // The context menu at a point of the view's viewport, not yet shown;
    // its entries act once the menu has closed. The caller owns it.
    QMenu* contextMenuAt(const QPoint& pos);

    // Asks before a delete; a test puts its own answer here.
    void setQuestionAsker(std::function<bool(const QString& text)> asker) { m_asker = std::move(asker); }

public slots:
    void viewModelReset();
    void tableViewCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    void tableViewDoubleClicked(const QModelIndex& index);
    void tableViewKeyPress(QKeyEvent* event);
    void tableViewCustomContextMenuRequested(const QPoint& pos);
    void filterPopup();
    void filterEditTextChanged(const QString& text);
    void slot_selectProject(const QModelIndex& index);

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // What a row allows, as the menu and the keys see it.
    struct RowRights
    {
        int id = -1;
        quint64 permission = 0;
        bool onRow() const { return id > 0; }
    };

    RowRights rightsAt(const QModelIndex& index) const;
    bool deleteShown(const RowRights& row) const;
    // Why the server would refuse any new terminal, or any new request;
    // empty when it may take one.
    QString addRefusal() const;
    // A new projects tree is in the filter: the list names the terminals'
    // sub-projects from it, and the pane makes room for its names.
    void showProjects();
    // At a first start the filter pane widens, within a bound, until the
    // project names it shows are whole: the table beside it has room.
    void fitFilterPane();
    static QString newTaskRefusal();
    static QString newTaskRefusalText();
    void applyFilterFrom(QObject* source);
    void openCard(int id);
    void openLog(int id);
    void openEditor(int id);
    void openNewTask(int id);
    void openRights(int id, quint64 permission);
    void deleteWithConfirmation(int id);
    bool ask(const QString& text);
    void reload();
    void loadingChanged(bool loading);
    QString settingsKey(const QString& child) const;
    void restoreSettings();
    void saveSettings() const;

    int m_currentId = -1;
    TrmTableFilter m_filter;
    // Restoring the settings sets several fields; the filter is applied
    // once, after all of them.
    bool m_restoring = false;
    // The pane's width is the user's (restored or dragged): it is kept.
    bool m_paneSized = false;
    bool m_orgFixed = false;
    QSplitter* m_splitter = nullptr;
    QGroupBox* m_filterBox = nullptr;
    QTreeView* m_projectTree = nullptr;
    ProjectFilterTree* m_projects = nullptr;
    QComboBox* m_blockedCombo = nullptr;
    TrmFilterCombos m_trmCombos;
    FindLineEdit* m_serialField = nullptr;
    QPointer<TableView> m_view;
    TrmTableViewModel* m_model = nullptr;
    QPointer<TipLabel> m_tipLabel;
    ReplyWaiter* m_deleteWaiter = nullptr;
    std::function<bool(const QString&)> m_asker;
    MoxModelPtr m_trmTable;
    MoxModelPtr m_dictionaries[5];
    MoxModelPtr m_trmList;
};

// Registers the terminal list as the main window's "Оборудование" page.
void registerTrmListWindows();

#endif // TRMTABLEWIDGET_H
