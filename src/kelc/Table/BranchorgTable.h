/*
 * Supplies the row type that turns the generic table and its model into the branch table, whose
 * default name is "branchorg".
 */
#ifndef BRANCHORGTABLE_H
#define BRANCHORGTABLE_H

#include "Table.h"
#include "TableModel.h"
#include "TableRow.h"

#include <QString>

// Branch of an organisation.
class BranchorgTableRow : public TableRow
{
public:
    qint32 id = 0;
    MoxText name;
    qint32 orgId = 0;

    void writeDataTo(MoxOStream& stream) const override;
    bool readDataFrom(MoxIStream& stream) override;
};

// Stops each including file from instantiating the template itself; exactly one source file must
// hold the explicit instantiation.
extern template class Table<BranchorgTableRow>;

class BranchorgTable : public Table<BranchorgTableRow>
{
public:
    explicit BranchorgTable(const QByteArray& name = QByteArrayLiteral("branchorg")) : Table(name) {}
};

class BranchorgTableModel : public TableModelOf<BranchorgTable>
{
public:
    using TableModelOf::TableModelOf;
};

#endif // BRANCHORGTABLE_H
