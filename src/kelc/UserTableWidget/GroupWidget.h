#ifndef GROUPWIDGET_H
#define GROUPWIDGET_H

#include "DictionaryWindowPage.h"
#include "GroupTable.h"

#include <memory>
#include <optional>

class GroupViewModel;
class QMenu;

// The group page "Группы": the groups with their rights as text, added,
// changed and deleted through the group dialog by a user with cfgEdit.
// Anyone may view a listed group; groups with ids below 10 are never
// changed here. A page of the system parameters window, or a window of its
// own with a "Файл" menu.
class GroupWidget : public DictionaryWindowPage
{
    Q_OBJECT

public:
    static const QString ObjectName;   // "GroupWidget"
    static const QString WindowTitle;  // "Группы"

    explicit GroupWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    GroupViewModel* viewModel() const { return m_model; }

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
    void tableViewCustomContextMenuRequested(const QPoint& pos) override;
    void tableViewDoubleClicked(const QModelIndex& index) override;
    void tableViewKeyPress(QKeyEvent* event) override;

private:
    void runEditDialog(int groupId, int mode);
    void deleteGroup(int groupId);

    GroupViewModel* m_model = nullptr;
};

#endif // GROUPWIDGET_H
