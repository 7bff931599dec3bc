/*
 * Turns view indexes into the node records and move pairs of a tree, and words the refusals a user
 * reads. Dragged indexes become pairs in dragMoves, the point of the drop becomes a target in
 * dropTarget, and droppedMoves prepares the pairs for the request. Only topCreateRefusal and
 * moveRefusal look at permissions; the other refusal functions just format a text, so the right
 * has to be checked before calling them. No state is kept between calls.
 */
#include "TreeMoves.h"

#include "Permission.h"
#include "RootModel.h"
#include "StaticTableModel.h"
#include "TeamTableModel.h"

#include <QCoreApplication>
#include <QSet>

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
    // The index is moved to column 0, so a click in any column of a row finds the same node.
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
        // Indexes that yield the same pair, such as several cells of one row, add it once.
        if (!moves.contains(pair))
            moves.append(pair);
    }
    return moves;
}

MOVE_ITEM dropTarget(const QModelIndex& index)
{
    QVariant type = index.data(TeamTableModel::TypeRole);
    QVariant id = index.data(TeamTableModel::IdRole);
    // Type and id are replaced together: user 7 under team 3 gives team 3. A user without a parent
    // type falls through to the root below.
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
    // The pair is a copy, so filling in its parent leaves the caller's list as it was.
    for (MoveItemPair pair : moves) {
        if (!keepUsers && pair.first.type == UserType)
            continue;
        // Only the type is filled in; the parent id goes on as it came.
        if (pair.second.type.isEmpty())
            pair.second.type = RootType;
        result.append(pair);
    }
    return result;
}

QString topCreateRefusal(const NodeInfoList& tree)
{
    // "Все объекты" passes its rights down to every organisation and team
    // at the top: where one of them is hidden from the user or does not let
    // him create, neither does the whole.
    const QString refusal = QCoreApplication::translate("TreeMoves", "Нет прав на добавление в «%1»")
                                .arg(QCoreApplication::translate("TreeMoves", "Все объекты"));
    // A tree that shows "Все объекты" itself carries the user's own word on it.
    for (const NodeInfo& top : tree) {
        if (top.info.type == QLatin1String("all_objects"))
            return Permission(top.info.permission).has(Permission::Create) ? QString() : refusal;
    }
    QSet<int> creatableOrgs;
    // An empty tree counts as a refusal, since nothing in it grants the right.
    bool creates = !tree.isEmpty();
    for (const NodeInfo& top : tree) {
        const bool create = Permission(top.info.permission).has(Permission::Create);
        creates = creates && create;
        if (create && top.info.type == QLatin1String("org"))
            creatableOrgs.insert(top.info.id);
    }
    DataModel* data = dataModel();
    const StaticTableModel* tables = data ? data->staticTableModel.typed() : nullptr;
    const OrgTableModel* orgs = tables ? tables->orgTableModel.typed() : nullptr;
    if (orgs) {
        // The table may list organisations that the tree does not show. With 1 and 2 in the table
        // and only 1 at the top with the create right, the answer is a refusal. Without the table
        // the top nodes alone decide.
        for (const OrgTableRow* org : orgs->table()->rows())
            creates = creates && creatableOrgs.contains(org->id);
    }
    return creates ? QString() : refusal;
}

// A node with id 0, which is what clickedNode gives for empty space, is not refused.
QString moveRefusal(const TreeItem::ItemInfo& node)
{
    // An issue moves by the issue rules, which the server alone judges.
    if (node.id == 0 || node.type == QLatin1String("task") || Permission(node.permission).has(Permission::Write))
        return QString();
    return QCoreApplication::translate("TreeMoves", "Нет прав на перемещение «%1»").arg(node.title);
}

QString addRefusal(const TreeItem::ItemInfo& node)
{
    return QCoreApplication::translate("TreeMoves", "Нет прав на добавление в «%1»").arg(node.title);
}

QString changeRefusal(const TreeItem::ItemInfo& node)
{
    return QCoreApplication::translate("TreeMoves", "Нет прав на изменение «%1»").arg(node.title);
}

QString removeRefusal(const TreeItem::ItemInfo& node)
{
    return QCoreApplication::translate("TreeMoves", "Нет прав на удаление «%1»").arg(node.title);
}

QString leaveRefusal(const TreeItem::ItemInfo& group)
{
    return QCoreApplication::translate("TreeMoves", "Нет прав на удаление из «%1»").arg(group.title);
}

} // namespace TreeMoves
