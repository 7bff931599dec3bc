#ifndef CITYTABLEVIEWMODEL_H
#define CITYTABLEVIEWMODEL_H

#include "CityTable.h"
#include "DictionaryViewModel.h"
#include "RegionTable.h"

// The cities of the city page: "#", "Название", "Область", by name at
// first; copied again when the city or the region table changes.
class CityTableViewModel : public DictionaryViewModelOf<CityTableModel>
{
public:
    CityTableViewModel();

    QVariant cellData(int row, int column) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Nothing is edited in place.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    MoxTModelPtr<RegionTableModel> m_regions;
};

#endif // CITYTABLEVIEWMODEL_H
