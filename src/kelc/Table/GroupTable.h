#ifndef GROUPTABLE_H
#define GROUPTABLE_H

#include "Table.h"
#include "TableModel.h"
#include "TableRow.h"

#include <QString>

// A group of users and its six 64-bit rights masks. The login reply carries
// the user's group in the same form.
class GroupTableRow : public TableRow
{
public:
    static constexpr int MaskCount = 6;

    qint32 id = 0;
    MoxText name;
    quint64 masks[MaskCount] = {0, 0, 0, 0, 0, 0};

    void writeDataTo(MoxOStream& stream) const override;
    // A mask that does not fit reads as 0, and so does every mask after it.
    bool readDataFrom(MoxIStream& stream) override;
};

extern template class Table<GroupTableRow>;

class GroupTable : public Table<GroupTableRow>
{
public:
    explicit GroupTable(const QByteArray& name = QByteArrayLiteral("Group")) : Table(name) {}
};

class GroupTableModel : public TableModelOf<GroupTable>
{
public:
    using TableModelOf::TableModelOf;
};

#endif // GROUPTABLE_H
