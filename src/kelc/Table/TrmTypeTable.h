#ifndef TRMTYPETABLE_H
#define TRMTYPETABLE_H

#include "IdNameTableRow.h"
#include "Table.h"
#include "TableModel.h"

#include <memory>

// Terminal model.
class TrmTypeTableRow : public IdNameTableRow
{
};

extern template class Table<TrmTypeTableRow>;

class TrmTypeTable : public Table<TrmTypeTableRow>
{
public:
    explicit TrmTypeTable(const QByteArray& name = QByteArrayLiteral("TrmType")) : Table(name) {}

    // Ids by name, case-insensitively. Built on the first call and kept as it
    // is for the life of the table, also when the rows change later; the
    // terminal table's sort by model ranks ids added since as unknown.
    const QVector<int>* orderByName() const;

private:
    mutable std::unique_ptr<QVector<int>> m_orderByName;
};

class TrmTypeTableModel : public TableModelOf<TrmTypeTable>
{
public:
    using TableModelOf::TableModelOf;
};

#endif // TRMTYPETABLE_H
