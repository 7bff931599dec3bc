#ifndef ORGTABLE_H
#define ORGTABLE_H

#include "Table.h"
#include "TableModel.h"
#include "TableRow.h"

#include <QString>

#include <memory>

// Organisation. ownerName, ownerId and permission come only with the JSON
// list of device 9; the binary form carries the id and the eight texts.
class OrgTableRow : public TableRow
{
public:
    qint32 id = 0;
    MoxText name;
    MoxText phone;
    MoxText email;
    MoxText site;
    MoxText newTaskEmail;
    MoxText taskStateEmail;
    MoxText newTaskSms;
    MoxText taskStateSms;
    MoxText ownerName;
    qint32 ownerId = 0;
    qint64 permission = 0;

    void writeDataTo(MoxOStream& stream) const override;
    bool readDataFrom(MoxIStream& stream) override;
};

extern template class Table<OrgTableRow>;

class OrgTable : public Table<OrgTableRow>
{
public:
    explicit OrgTable(const QByteArray& name = QByteArrayLiteral("org")) : Table(name) {}

    // Ids by name, case-insensitively. Built on the first call and again on
    // the first call after the rows changed, since organisations are added
    // and renamed at run time. The vector belongs to the table: read it
    // right away, do not keep it across a change of the rows.
    const QVector<int>* orderByName() const;

private:
    mutable std::unique_ptr<QVector<int>> m_orderByName;
    mutable quint64 m_orderRevision = 0;
};

class OrgTableModel : public TableModelOf<OrgTable>
{
public:
    using TableModelOf::TableModelOf;
};

#endif // ORGTABLE_H
