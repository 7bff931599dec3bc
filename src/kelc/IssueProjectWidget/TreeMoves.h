#ifndef TREEMOVES_H
#define TREEMOVES_H

#include "MoveItems.h"
#include "TreeItem.h"

#include <QModelIndex>

class TeamTableModel;

// What the projects and teams tabs share about their tree views: the node
// under a point with its parent, and the moves of drags and drops.
namespace TreeMoves {

// The record of the index and of its parent; empty records (id 0, no
// type) where there is no node.
struct ClickedNode
{
    TreeItem::ItemInfo node;
    TreeItem::ItemInfo parent;
    QModelIndex index;
};
ClickedNode clickedNode(const TeamTableModel* model, const QModelIndex& index);

// One pair (node, its parent) per dragged index whose id, type, parent id
// and parent type are all known.
MoveItemList dragMoves(const QList<QModelIndex>& indexes);

// Where a drop goes: the node under it, a user's parent instead of the
// user, the top level ("root" 0) on no node, type "" 0 for a node without id.
MOVE_ITEM dropTarget(const QModelIndex& index);

// The dropped pairs as the move request takes them: a missing old parent
// (a top-level node, a user from the users table) becomes "root"; users
// are left out when the tree does not hold them.
MoveItemList droppedMoves(const MoveItemList& moves, bool keepUsers);

// Why the server would refuse a new node at the top of a tree ("Все
// объекты") for the user, judged from the top nodes the tree delivered;
// empty when it would take one.
QString topCreateRefusal(const NodeInfoList& tree);

// Why the server would refuse to move the node; empty when the user may
// (moving takes write on the node itself, not only create on the target;
// an issue's move the server judges by its own rules).
QString moveRefusal(const TreeItem::ItemInfo& node);

// The reasons a tree's menu gives for an entry greyed on a node the user
// lacks the right for: adding under it, changing it, removing it, taking
// a member out of it.
QString addRefusal(const TreeItem::ItemInfo& node);
QString changeRefusal(const TreeItem::ItemInfo& node);
QString removeRefusal(const TreeItem::ItemInfo& node);
QString leaveRefusal(const TreeItem::ItemInfo& group);

} // namespace TreeMoves

#endif // TREEMOVES_H
