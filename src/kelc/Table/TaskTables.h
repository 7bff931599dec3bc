#ifndef TASKTABLES_H
#define TASKTABLES_H

#include "IdNameTableRow.h"
#include "Table.h"
#include "TableModel.h"
#include "TableRow.h"

#include <QString>

// Service request type.
class TaskTypeTableRow : public IdNameTableRow
{
};

// Service request state; the id is the state code. auxText and auxValue are
// carried, never read by the client.
class TaskStateTableRow : public TableRow
{
public:
    qint32 id = 0;
    MoxText name;
    MoxText auxText;
    quint64 auxValue = 0;

    void writeDataTo(MoxOStream& stream) const override;
    bool readDataFrom(MoxIStream& stream) override;
};

extern template class Table<TaskTypeTableRow>;
extern template class Table<TaskStateTableRow>;

class TaskTypeTable : public Table<TaskTypeTableRow>
{
public:
    explicit TaskTypeTable(const QByteArray& name = QByteArrayLiteral("TaskType")) : Table(name) {}
};

class TaskStateTable : public Table<TaskStateTableRow>
{
public:
    explicit TaskStateTable(const QByteArray& name = QByteArrayLiteral("TaskState")) : Table(name) {}
};

class TaskTypeTableModel : public TableModelOf<TaskTypeTable>
{
public:
    using TableModelOf::TableModelOf;
};

class TaskStateTableModel : public TableModelOf<TaskStateTable>
{
public:
    using TableModelOf::TableModelOf;
};

#endif // TASKTABLES_H
