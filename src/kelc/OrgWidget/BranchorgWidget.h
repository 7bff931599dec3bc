#ifndef BRANCHORGWIDGET_H
#define BRANCHORGWIDGET_H

#include "BranchorgTable.h"
#include "MoxModel.h"

#include <QWidget>

#include <memory>
#include <optional>

class BranchorgViewModel;
class QMenu;
class QModelIndex;
class QTableView;

// The branch page "Подразделения": the branches of every organisation, with
// their dialog and the dialogs that bind terminals and users to a branch.
// Changes take cfgEdit or trmEdit; a user without them only reads the list.
// A page to be built into a window (the system parameters window).
class BranchorgWidget : public QWidget, public MoxHandler
{
    Q_OBJECT

public:
    static const QString ObjectName;   // "BranchorgWidget"
    static const QString WindowTitle;  // "Подразделения"
    static constexpr int RowHeight = 20;

    // What a menu entry does; kept in the action's data.
    enum MenuAction { AddAction = 1, EditAction, DeleteAction, TerminalsAction, UsersAction };

    explicit BranchorgWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~BranchorgWidget() override;

    QTableView* view() const { return m_view; }
    BranchorgViewModel* viewModel() const { return m_model; }

    // A copy of the branch shown in the index's row; none for empty space
    // or a row the table has lost.
    std::optional<BranchorgTableRow> branchAt(const QModelIndex& index) const;

    // The menu for the point of the viewport, with the entries that do not
    // apply hidden; the branch under the point is in its "branchId"
    // property. Null for a user who may change nothing.
    std::unique_ptr<QMenu> createContextMenu(const QPoint& pos);
    // Runs a menu entry for the branch (0: none).
    void runMenuAction(int action, int branchId);

public slots:
    void tableViewCustomContextMenuRequested(const QPoint& pos);
    void tableViewDoubleClicked(const QModelIndex& index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    void runEditDialog(int branchId, int mode);
    void deleteBranch(int branchId);

    QTableView* m_view = nullptr;
    BranchorgViewModel* m_model = nullptr;
};

#endif // BRANCHORGWIDGET_H
