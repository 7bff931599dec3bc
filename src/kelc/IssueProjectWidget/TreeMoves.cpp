#include "TreeMoves.h"

#include "TeamTableModel.h"

namespace TreeMoves {

namespace {
const QString RootType = QStringLiteral("root");
const QString UserType = QStringLiteral("user");
} // namespace

ClickedNode clickedNode(const TeamTableModel* model, const QModelIndex& index)
{
    ClickedNode clicked;
    if (!model || !index.isValid())
        return clicked;
    clicked.index = index.sibling(index.row(), 0);
    clicked.node = model->itemInfo(clicked.index);
    const QModelIndex parent = clicked.index.parent();
    if (parent.isValid())
        clicked.parent = model->itemInfo(parent);
    return clicked;
}

MoveItemList dragMoves(const QList<QModelIndex>& indexes)
{
    MoveItemList moves;
    for (const QModelIndex& index : indexes) {
        const QVariant id = index.data(TeamTableModel::IdRole);
        const QVariant type = index.data(TeamTableModel::TypeRole);
        const QVariant parentId = index.data(TeamTableModel::ParentIdRole);
        const QVariant parentType = index.data(TeamTableModel::ParentTypeRole);
        if (!id.isValid() || !type.isValid() || !parentId.isValid() || !parentType.isValid())
            continue;
        MOVE_ITEM node{type.toString(), id.toInt()};
        MOVE_ITEM parent{parentType.toString(), parentId.toInt()};
        const MoveItemPair pair(node, parent);
        if (!moves.contains(pair))
            moves.append(pair);
    }
    return moves;
}

MOVE_ITEM dropTarget(const QModelIndex& index)
{
    QVariant type = index.data(TeamTableModel::TypeRole);
    QVariant id = index.data(TeamTableModel::IdRole);
    if (type.isValid() && type.toString() == UserType) {
        type = index.data(TeamTableModel::ParentTypeRole);
        id = index.data(TeamTableModel::ParentIdRole);
    }
    if (!type.isValid())
        return MOVE_ITEM{RootType, 0};
    if (!id.isValid())
        return MOVE_ITEM{QString(), 0};
    return MOVE_ITEM{type.toString(), id.toInt()};
}

MoveItemList droppedMoves(const MoveItemList& moves, bool keepUsers)
{
    MoveItemList result;
    for (MoveItemPair pair : moves) {
        if (!keepUsers && pair.first.type == UserType)
            continue;
        if (pair.second.type.isEmpty())
            pair.second.type = RootType;
        result.append(pair);
    }
    return result;
}

} // namespace TreeMoves
