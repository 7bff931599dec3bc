/*
 * Swaps in a handed tree and derives its inherited rights within one model reset, so views redraw
 * with both in step.
 */
#include "EnableObjectModel.h"

EnableObjectModel::EnableObjectModel(int userId, QObject* parent)
    : PermTableModel(parent, userId, QStringLiteral("user"), true, NoOwnLoad)
{
}

void EnableObjectModel::setSlice(const NodeInfoList& nodes)
{
    beginResetModel();
    setTree(nodes);
    slot_findParents();
    endResetModel();
}

void EnableObjectModel::reloadTree()
{
    beginResetModel();
    slot_findParents();
    endResetModel();
}
