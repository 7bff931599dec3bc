/*
 * Supplies the city page with id, name and region name for each city. The base class holds the
 * city rows; the region table is kept beside it, and cellData() resolves a city's region id to a
 * name on demand. data() then decides by role whether that value is bounded for display.
 */
#include "CityTableViewModel.h"

#include "DictionaryRows.h"
#include "ShownText.h"

CityTableViewModel::CityTableViewModel()
    : DictionaryViewModelOf({QStringLiteral("#"), QStringLiteral("Название"), QStringLiteral("Область")},
                            DictionaryRows::tableModel(&StaticTableModel::cityTableModel))
    , m_regions(DictionaryRows::tableModel(&StaticTableModel::regionTableModel))
{
    // The base is given only the city table, so the region table has to be watched separately for
    // renamed regions to show.
    watch(m_regions);
    reload();
    sortRows(sortColumn(), sortOrder());
}

QVariant CityTableViewModel::cellData(int row, int column) const
{
    const CityTableRow* city = rowAt(row);
    if (!city)
        return QVariant();
    switch (column) {
    case 0:
        return city->id;
    case 1:
        return city->name;
    case 2:
        if (const RegionTableModel* regions = m_regions.typed()) {
            if (const RegionTableRow* region = regions->table()->rowById(city->region))
                return region->name;
        }
        // A region id with no row, or an absent region table, leaves the cell empty.
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant CityTableViewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    const QVariant value = cellData(index.row(), index.column());
    // Only the displayed text is bounded; the edit role hands out the value in full.
    return role == Qt::DisplayRole ? ShownText::bounded(value) : value;
}

Qt::ItemFlags CityTableViewModel::flags(const QModelIndex& index) const
{
    // Without ItemIsEditable the views never open an editor on a cell.
    Q_UNUSED(index)
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

bool CityTableViewModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    Q_UNUSED(index)
    Q_UNUSED(value)
    Q_UNUSED(role)
    return true;
}
