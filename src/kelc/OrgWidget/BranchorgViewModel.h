#ifndef BRANCHORGVIEWMODEL_H
#define BRANCHORGVIEWMODEL_H

#include "BranchorgTable.h"
#include "MoxModel.h"
#include "OrgTable.h"

#include <QAbstractTableModel>
#include <QStringList>

// The branches as the page lists them: "#", "Организация", "Название", in
// the replicated table's order. Reads the table live and keeps no copy, so
// every change of the branches (or of the organisations, whose names it
// shows) resets it.
class BranchorgViewModel : public QAbstractTableModel, public MoxHandler
{
public:
    BranchorgViewModel();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The server's order is the only one.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    const BranchorgTableRow* rowAt(int row) const;

    MoxTModelPtr<BranchorgTableModel> m_branches;
    MoxTModelPtr<OrgTableModel> m_orgs;
    QStringList m_headers;
};

#endif // BRANCHORGVIEWMODEL_H
