#ifndef COMPOBOXTREEMODEL_H
#define COMPOBOXTREEMODEL_H

#include "IssueProjectTreeModel.h"

// A fixed copy of a loaded project tree for the project filters, optionally
// headed by "Все проекты". It sends nothing and observes nothing.
class CompoBoxTreeModel : public IssueProjectTreeModel
{
    Q_OBJECT
public:
    CompoBoxTreeModel(QObject* parent, const NodeInfoList& nodes, bool withAll);
    ~CompoBoxTreeModel() override;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;

public slots:
    void slot_loadAllNodes();
};

// A fixed copy of the loaded teams and users tree for the people filters.
class TeamCompoBoxTreeModel : public TeamTableModel
{
    Q_OBJECT
public:
    TeamCompoBoxTreeModel(QObject* parent, const NodeInfoList& nodes);
    ~TeamCompoBoxTreeModel() override;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;

public slots:
    void slot_loadAllNodes();
};

#endif // COMPOBOXTREEMODEL_H
