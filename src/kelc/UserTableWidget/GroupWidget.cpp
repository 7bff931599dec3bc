/*
 * Runs the group page: finds the group behind a row, opens the dialog for it or sends its
 * deletion. Menu, double click and keys look the group up by id in the replicated table, so a row
 * whose group has gone starts nothing. Viewing takes any group found, while editing and deleting
 * also pass through isEditable(). Adding and editing are left to the dialog; only the delete
 * request is sent from here.
 */
#include "GroupWidget.h"

#include "DictionaryPage.h"
#include "DictionaryRows.h"
#include "GroupEditWidget.h"
#include "GroupTableCvdh.h"
#include "GroupViewModel.h"
#include "TableView.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>

#include <utility>

const QString GroupWidget::ObjectName = QStringLiteral("GroupWidget");
const QString GroupWidget::WindowTitle = QStringLiteral("Группы");

namespace {

// A missing group counts as not editable, so callers may pass the result of a lookup unchecked.
bool isEditable(const std::optional<GroupTableRow>& group)
{
    return group && group->id >= GroupEditWidget::FirstEditableId;
}

MoxTModelPtr<GroupTableModel> groupRows()
{
    return DictionaryRows::tableModel(&StaticTableModel::groupTableModel);
}

} // namespace

GroupWidget::GroupWidget(QWidget* parent, Qt::WindowFlags flags)
    : DictionaryWindowPage(parent, flags, ObjectName, WindowTitle)
    , m_model(new GroupViewModel)
{
    // One width for each of the model's three columns. This comes before the connection below,
    // because a view gets a new selection model whenever a model is set.
    setUpModel(m_model, {50, 256, 512});
    connect(view()->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &GroupWidget::tableViewItemCurrentChanged);
}

void GroupWidget::actionTriggered(bool checked)
{
    Q_UNUSED(checked)
}

void GroupWidget::tableViewItemCurrentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    Q_UNUSED(current)
    Q_UNUSED(previous)
}

std::optional<GroupTableRow> GroupWidget::rowAt(const QModelIndex& index) const
{
    return DictionaryRows::copyById(groupRows(), DictionaryPage::idAt(index));
}

int GroupWidget::editableIdAt(const QModelIndex& index) const
{
    const auto group = rowAt(index);
    return isEditable(group) ? group->id : -1;
}

void GroupWidget::runEditDialog(int groupId, int mode)
{
    DictionaryPage::runDialog<GroupEditWidget>(this, groupId, mode);
}

void GroupWidget::editRow(const QModelIndex& index)
{
    // Without the right a double click does nothing, whereas the Edit key still opens the dialog,
    // for viewing.
    if (!hasCfgEdit())
        return;
    const int id = editableIdAt(index);
    if (id > 0)
        runEditDialog(id, GroupEditWidget::EditMode);
}

void GroupWidget::viewRow(const QModelIndex& index)
{
    // Asks for neither the right nor an editable id, so system groups can be viewed too.
    if (const auto group = rowAt(index))
        runEditDialog(group->id, GroupEditWidget::ViewMode);
}

std::unique_ptr<QMenu> GroupWidget::createContextMenu(const QPoint& pos)
{
    const bool mayEdit = hasCfgEdit();
    const auto group = rowAt(view()->indexAt(pos));
    // True only when a group was found, which is what allows group->id to be read further down.
    const bool editable = mayEdit && isEditable(group);
    std::unique_ptr<QMenu> menu(new QMenu(this));
    menu->addSeparator();
    DictionaryPage::addAction(menu.get(), tr("Добавить"), DictionaryPage::AddAction)->setVisible(mayEdit);
    menu->addSeparator();
    DictionaryPage::addAction(menu.get(), tr("Редактировать\tAlt+E"), DictionaryPage::EditAction)->setVisible(editable);
    DictionaryPage::addAction(menu.get(), tr("Удалить"), DictionaryPage::DeleteAction)->setVisible(editable);
    menu->addSeparator();
    if (editable)
        menu->setProperty("groupId", group->id);
    return menu;
}

void GroupWidget::tableViewCustomContextMenuRequested(const QPoint& pos)
{
    std::unique_ptr<QMenu> menu = createContextMenu(pos);
    // A menu of hidden entries would pop up as an empty frame.
    if (!DictionaryPage::hasVisibleEntry(menu.get()))
        return;
    // Read before the menu is moved into execMenu(). Without the property this is 0, but then the
    // edit and delete entries are hidden and only adding, which ignores the id, can be chosen.
    const int groupId = menu->property("groupId").toInt();
    // 0 also when the page went while the menu ran.
    switch (DictionaryPage::execMenu(std::move(menu), view(), pos)) {
    case DictionaryPage::AddAction:
        runEditDialog(0, GroupEditWidget::AddMode);
        break;
    case DictionaryPage::EditAction:
        runEditDialog(groupId, GroupEditWidget::EditMode);
        break;
    case DictionaryPage::DeleteAction:
        deleteGroup(groupId);
        break;
    default:
        break;
    }
}

void GroupWidget::deleteGroup(int groupId)
{
    // Looked up again, since the group may have been deleted while the menu was open. The result
    // is a copy, so the name stays valid while the question is on the screen.
    const auto group = DictionaryRows::copyById(groupRows(), groupId);
    if (!isEditable(group))
        return;
    if (DictionaryPage::confirmDelete(this, group->name))
        GroupTableCvdh::sendReqDelete(groupId);
}

void GroupWidget::tableViewDoubleClicked(const QModelIndex& index)
{
    editRow(index);
}

void GroupWidget::tableViewKeyPress(QKeyEvent* event)
{
    const QModelIndex current = view()->currentIndex();
    switch (DictionaryPage::pageKey(event)) {
    case DictionaryPage::Key::Open:
        viewRow(current);
        break;
    case DictionaryPage::Key::Edit:
        // The dialog itself turns to viewing for a user without cfgEdit.
        if (const int id = editableIdAt(current); id > 0)
            runEditDialog(id, GroupEditWidget::EditMode);
        break;
    case DictionaryPage::Key::Other:
        break;
    }
}
