/*
 * Defines the contract row, which supplies its own wire form, and builds its table and the table's
 * model from the shared templates.
 */
#ifndef CONTRACTTABLE_H
#define CONTRACTTABLE_H

#include "Table.h"
#include "TableModel.h"
#include "TableRow.h"

#include <QDateTime>
#include <QString>

// Service contract with an organisation. endDate is free text, never parsed.
class ContractTableRow : public TableRow
{
public:
    qint32 id = 0;
    MoxTimestamp date;
    qint32 orgId = 0;
    MoxText number;
    MoxText endDate;
    MoxText note;

    void writeDataTo(MoxOStream& stream) const override;
    bool readDataFrom(MoxIStream& stream) override;
};

// Files that include this header do not instantiate the table's non-inline members themselves, so
// the program needs one explicit instantiation to link.
extern template class Table<ContractTableRow>;

class ContractTable : public Table<ContractTableRow>
{
public:
    explicit ContractTable(const QByteArray& name = QByteArrayLiteral("Contract")) : Table(name) {}
};

class ContractTableModel : public TableModelOf<ContractTable>
{
public:
    using TableModelOf::TableModelOf;
};

#endif // CONTRACTTABLE_H
