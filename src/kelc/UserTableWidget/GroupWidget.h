#ifndef GROUPWIDGET_H
#define GROUPWIDGET_H

#include "GroupTable.h"

#include <QAction>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class GroupViewModel;
class QMenu;
class QMenuBar;
class TableView;

// The group page "Группы": the groups with their rights as text, added,
// changed and deleted through the group dialog by a user with cfgEdit.
// Anyone may view a listed group; groups with ids below 10 are never
// changed here. A page of the system parameters window, or a window of its
// own with a "Файл" menu.
class GroupWidget : public QWidget
{
    Q_OBJECT

public:
    static const QString ObjectName;   // "GroupWidget"
    static const QString WindowTitle;  // "Группы"
    static const QString ViewName;     // "UserTableView"
    static constexpr int RowHeight = 20;

    explicit GroupWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~GroupWidget() override;

    TableView* view() const { return m_view; }
    GroupViewModel* viewModel() const { return m_model; }
    QMenuBar* menuBar() const { return m_menuBar; }
    QAction* closeAction() const { return m_closeAction; }

    // A copy of the replicated group shown in the index's row.
    std::optional<GroupTableRow> rowAt(const QModelIndex& index) const;
    // The group's id when the page may change it (10 and above); -1 else.
    int editableIdAt(const QModelIndex& index) const;
    void editRow(const QModelIndex& index);
    void viewRow(const QModelIndex& index);

    // The menu for the point of the viewport: "Добавить", and over a group
    // the page may change "Редактировать\tAlt+E" and "Удалить"; every entry
    // hidden for a user without cfgEdit.
    std::unique_ptr<QMenu> createContextMenu(const QPoint& pos);

public slots:
    void actionTriggered(bool checked);
    void tableViewItemCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    void tableViewCustomContextMenuRequested(const QPoint& pos);
    void tableViewDoubleClicked(const QModelIndex& index);
    void tableViewKeyPress(QKeyEvent* event);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void runEditDialog(int groupId, int mode);
    void deleteGroup(int groupId);

    TableView* m_view = nullptr;
    GroupViewModel* m_model = nullptr;
    QMenuBar* m_menuBar = nullptr;
    QPointer<QAction> m_closeAction;
};

#endif // GROUPWIDGET_H
