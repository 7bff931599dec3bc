/*
 * Fills two single-column tree models for filter boxes from a given list of nodes. Each
 * constructor sets the tree first and calls stopObserving last, so the model stays with the nodes
 * it was given.
 */
#include "CompoBoxTreeModel.h"

CompoBoxTreeModel::CompoBoxTreeModel(QObject* parent, const NodeInfoList& nodes, bool withAll)
    : IssueProjectTreeModel(parent)
{
    NodeInfoList tree;
    if (withAll) {
        TreeItem::ItemInfo all;
        // Goes in before nodes, so the entry for all projects comes first.
        all.id = 0;
        all.title = tr("Все проекты");
        all.type = QStringLiteral("project");
        all.permission = 2;
        tree.append(NodeInfo(all, nullptr));
    }
    tree.append(nodes);
    setTree(std::move(tree));
    stopObserving();
}

CompoBoxTreeModel::~CompoBoxTreeModel() = default;

int CompoBoxTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

// Loads nothing; the empty reset only makes attached views read the model again.
void CompoBoxTreeModel::slot_loadAllNodes()
{
    beginResetModel();
    endResetModel();
}

TeamCompoBoxTreeModel::TeamCompoBoxTreeModel(QObject* parent, const NodeInfoList& nodes)
    : TeamTableModel(parent, 31)
{
    setTree(nodes);
    stopObserving();
}

TeamCompoBoxTreeModel::~TeamCompoBoxTreeModel() = default;

int TeamCompoBoxTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

void TeamCompoBoxTreeModel::slot_loadAllNodes()
{
    beginResetModel();
    endResetModel();
}
