#ifndef GROUPVIEWMODEL_H
#define GROUPVIEWMODEL_H

#include "DictionaryViewModel.h"
#include "GroupTable.h"

// The groups of the group page: "#", "Название", "Доступ" (the rights as
// text), by name at first. Groups 0 and 1 are not listed.
class GroupViewModel : public DictionaryViewModelOf<GroupTableModel>
{
public:
    GroupViewModel();

    QVariant cellData(int row, int column) const override;
    // The display role only.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

protected:
    bool accepts(const GroupTableRow& row) const override { return row.id > 1; }
};

#endif // GROUPVIEWMODEL_H
