#ifndef USEROFTRMTABLEWIDGET_H
#define USEROFTRMTABLEWIDGET_H

#include "MoxModel.h"

#include <QModelIndex>
#include <QPointer>
#include <QWidget>

#include <memory>

class QAction;
class QKeyEvent;
class QMenu;
class QMenuBar;
class QToolBar;
class TableView;
class TipLabel;
class UserOfTrmTableModel;

// "Пользователи": the users bound to a terminal, the users tab of the
// terminal card. The context menu opens a user's card, the bind dialog and
// the SMS rules of the selected users; an entry whose window kind nobody
// has registered is not offered. The list says its load over the view; one
// that did not come (no answer, or refused) is asked for again when the tab
// is shown again.
class UserOfTrmTableWidget : public QWidget, public MoxHandler
{
    Q_OBJECT
public:
    static const QString ObjectName;   // "UserOfTrmTableWidget"
    static const QString ViewName;     // "UserTableView"
    static constexpr int RowHeight = 20;
    static constexpr int UserViewMode = 4;
    static constexpr int UserEditMode = 3;
    static constexpr int SmsRulesMode = 2;

    // What a menu entry does; kept in the action's data.
    enum MenuAction { PropertiesAction = 1, BindAction, SmsRulesAction };

    UserOfTrmTableWidget(QWidget* parent, Qt::WindowFlags flags, const QString& name, int trmId);
    ~UserOfTrmTableWidget() override;

    TableView* view() const { return m_view; }
    UserOfTrmTableModel* model() const { return m_model; }
    QMenuBar* menuBar() const { return m_menuBar; }
    QToolBar* toolBar() const { return m_toolBar; }
    // What the list says of its load; empty while it says nothing.
    QString loadTipText() const;

    // The user id of the index's row; -1 for a user the user table lacks or
    // a reserved account (ids below 10).
    int userIdAt(const QModelIndex& index) const;

    // The menu for the point of the viewport, with the visibility rules
    // applied; the user id under the point is in its "userId" property.
    std::unique_ptr<QMenu> createContextMenu(const QPoint& pos);
    // Runs what a menu entry does for the user under the point.
    void runMenuAction(int action, int userId);

public slots:
    void actionTriggered(bool checked);
    void tableViewItemCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    void tableViewCustomContextMenuRequested(const QPoint& pos);
    void tableViewDoubleClicked(const QModelIndex& modelIndex);
    void tableViewKeyPress(QKeyEvent* event);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void openUser(int userId, int mode);
    void openSmsRules(int userUnderCursor);
    void openBindDialog();
    QList<int> selectedUserIds() const;

    QPointer<QAction> m_closeAction;
    QMenuBar* m_menuBar = nullptr;
    QToolBar* m_toolBar = nullptr;
    TableView* m_view = nullptr;
    UserOfTrmTableModel* m_model = nullptr;
    QPointer<TipLabel> m_tipLabel;
};

#endif // USEROFTRMTABLEWIDGET_H
