#ifndef ISSUEPROJECTTABLE_H
#define ISSUEPROJECTTABLE_H

#include "Table.h"
#include "TableModel.h"
#include "TableRow.h"

#include <QString>

// Issue project. inactive: 1 the project is inactive; isPrivate: 1 only its
// members may add issues to it.
class IssueProjectTableRow : public TableRow
{
public:
    qint32 id = 0;
    quint8 inactive = 0;
    quint8 isPrivate = 0;
    MoxText name;
    MoxText description;

    void writeDataTo(MoxOStream& stream) const override;
    bool readDataFrom(MoxIStream& stream) override;
};

extern template class Table<IssueProjectTableRow>;

class IssueProjectTable : public Table<IssueProjectTableRow>
{
public:
    explicit IssueProjectTable(const QByteArray& name = QByteArrayLiteral("IssueProject")) : Table(name) {}
};

class IssueProjectTableModel : public TableModelOf<IssueProjectTable>
{
public:
    using TableModelOf::TableModelOf;
};

#endif // ISSUEPROJECTTABLE_H
