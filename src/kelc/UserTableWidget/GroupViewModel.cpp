/*
 * Feeds the group page's table: the base class supplies the rows, cellData() gives a column's
 * plain value, and data() bounds that value for display.
 */
#include "GroupViewModel.h"

#include "DictionaryRows.h"
#include "GroupRights.h"
#include "ShownText.h"

GroupViewModel::GroupViewModel()
    : DictionaryViewModelOf({QStringLiteral("#"), QStringLiteral("Название"), QStringLiteral("Доступ")},
                            DictionaryRows::tableModel(&StaticTableModel::groupTableModel))
{
    // Called here and not left to a base constructor, during which the virtual accepts() would not
    // yet be this class's, and its filter would not apply.
    reload();
    sortRows(sortColumn(), sortOrder());
}

QVariant GroupViewModel::cellData(int row, int column) const
{
    const GroupTableRow* group = rowAt(row);
    if (!group)
        return QVariant();
    switch (column) {
    case 0:
        return group->id;
    case 1:
        return group->name;
    case 2:
        return rightsToText(*group);
    default:
        return QVariant();
    }
}

QVariant GroupViewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole)
        return QVariant();
    return ShownText::bounded(cellData(index.row(), index.column()));
}

Qt::ItemFlags GroupViewModel::flags(const QModelIndex& index) const
{
    Q_UNUSED(index)
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}
