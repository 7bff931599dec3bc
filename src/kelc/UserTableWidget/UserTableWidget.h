#ifndef USERTABLEWIDGET_H
#define USERTABLEWIDGET_H

#include "CheckIdLists.h"
#include "MoveItems.h"
#include "MoxModel.h"

#include <QMap>
#include <QModelIndex>
#include <QPointer>
#include <QSharedPointer>
#include <QWidget>

#include <functional>
#include <memory>

class DropTableView;
class QDialog;
class QDrag;
class QKeyEvent;
class QMenu;
class QMouseEvent;
class TipLabel;
class UserViewModel;
class UserTableRow;

// The users page "Пользователи": the users of the server's list with the
// current user's rights on each, wherever the program lists users (the
// teams tab, an organisation card, the pickers of the bind dialogs). Each
// action is gated by the rights word of its row, not by the current user's
// masks; the server decides again on every change. Users are dragged from
// here onto the tree of teams.
class UserTableWidget : public QWidget, public MoxHandler
{
    Q_OBJECT
public:
    static const QString ObjectName;   // "UserTableWidget"
    static const QString WindowTitle;  // "Пользователи"
    static const QString ViewName;     // "UserTableView"
    static constexpr int RowHeight = 20;
    // Ids below this are the system's own accounts: never edited or removed.
    static constexpr int FirstListedId = 10;

    // What a menu entry does; kept in the action's data.
    enum MenuAction { RefreshAction = 1, PropertiesAction, AddAction, EditAction, PasswordAction, DeleteAction,
                      RightsAction, ObjectsAction, TerminalsAction };

    explicit UserTableWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~UserTableWidget() override;

    DropTableView* view() const { return m_view; }
    UserViewModel* viewModel() const { return m_model; }
    // What the list says of its load; empty while it says nothing.
    QString loadTipText() const;

    // Runs the modal dialogs the page opens besides the user dialog (removal,
    // rights, available objects, terminals); tests answer them instead.
    void setDialogRunner(std::function<int(QDialog*)> runner) { m_dialogRunner = std::move(runner); }
    // Runs a drag the page has built; tests read it instead of dropping.
    void setDragRunner(std::function<void(QDrag*)> runner) { m_dragRunner = std::move(runner); }

    // The page as a check picker: the model's check column starts from the
    // record, and every check and uncheck is written back into it, where
    // the dialog that opened the picker reads it.
    void setSharedChecks(const QSharedPointer<CheckIdLists>& checks);
    QSharedPointer<CheckIdLists> sharedChecks() const { return m_checks; }

    // The menu for a point of the viewport; the caller owns it.
    std::unique_ptr<QMenu> createContextMenu(const QPoint& pos);

    // The drag of the given cells: each user once, in the order of the
    // cells, under no parent.
    static MoveItemList dragItems(const QModelIndexList& indexes);

    void viewRow(const QModelIndex& index);
    void editRow(const QModelIndex& index);
    void removeRow(const QModelIndex& index);

    // Hides the first list.size() columns.
    void hideColumns(const QList<int>& list);
    // The id of the index's row when it is a listed user of the replicated
    // table; -1 otherwise.
    int userIdAt(const QModelIndex& index) const;

public slots:
    // Filters of the embedding window; each asks for the list again.
    void setIdFilter(const QList<int>& ids);
    void clearFilter();
    void setOrgFilter(int orgId);
    void setRateFilter(bool on);
    // Asks for the list again with the filters as they are, from its first
    // request: how the list comes back after the server failed to answer.
    void refresh();

    void tableViewCustomContextMenuRequested(const QPoint& pos);
    void tableViewDoubleClicked(const QModelIndex& index);
    void tableViewKeyPress(QKeyEvent* event);
    void tableViewItemCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    void slot_mousePressView(QMouseEvent* event);
    void slot_mousePressViewModel(QMouseEvent* event);
    void slot_mouseMoveView(QMouseEvent* event);

signals:
    // A left press in the view; id 0 when it hit no row.
    void signal_tableClickMouse(const QModelIndex& index, int id);
    // Every user of the last list, id to label.
    void signal_loadUser(const QMap<int, QString>& users);

protected:
    // Keys that reach the page stop here: Escape in an embedded page must
    // not close the dialog around it.
    void keyPressEvent(QKeyEvent* event) override;
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    static bool isListed(const UserTableRow* row);
    static bool mayWrite(const UserTableRow* row);
    void openUserDialog(int id, int mode);
    int runDialog(QDialog* dialog);
    void runMenuChoice(int action, int userId, const QString& name, quint64 permission);
    void removeUser(int userId, const QString& name);
    void writeChecksBack();

    int m_pressX = 0;
    int m_pressY = 0;
    bool m_dragDone = false;
    DropTableView* m_view = nullptr;
    UserViewModel* m_model = nullptr;
    QPointer<TipLabel> m_tipLabel;
    QSharedPointer<CheckIdLists> m_checks;
    std::function<int(QDialog*)> m_dialogRunner;
    std::function<void(QDrag*)> m_dragRunner;
};

#endif // USERTABLEWIDGET_H
