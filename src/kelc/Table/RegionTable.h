/*
 * Gives regions their own row, table and model types on top of the shared id-and-name row, which
 * supplies the fields and their streaming.
 */
#ifndef REGIONTABLE_H
#define REGIONTABLE_H

#include "IdNameTableRow.h"
#include "Table.h"
#include "TableModel.h"

class RegionTableRow : public IdNameTableRow
{
};

extern template class Table<RegionTableRow>;

class RegionTable : public Table<RegionTableRow>
{
public:
    explicit RegionTable(const QByteArray& name = QByteArrayLiteral("Region")) : Table(name) {}
};

class RegionTableModel : public TableModelOf<RegionTable>
{
public:
    using TableModelOf::TableModelOf;
};

#endif // REGIONTABLE_H
