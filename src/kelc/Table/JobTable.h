/*
 * Builds the job title dictionary on IdNameTableRow, which supplies the id, the name and their
 * wire form; the table is named "Job" by default.
 */
#ifndef JOBTABLE_H
#define JOBTABLE_H

#include "IdNameTableRow.h"
#include "Table.h"
#include "TableModel.h"

// Job title.
class JobTableRow : public IdNameTableRow
{
};

extern template class Table<JobTableRow>;

class JobTable : public Table<JobTableRow>
{
public:
    explicit JobTable(const QByteArray& name = QByteArrayLiteral("Job")) : Table(name) {}
};

class JobTableModel : public TableModelOf<JobTable>
{
public:
    using TableModelOf::TableModelOf;
};

#endif // JOBTABLE_H
