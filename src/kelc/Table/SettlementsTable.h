/*
 * Declares the settlement row with its table and model. The table owns the rows and drives their
 * streaming, while the model exposes the table to StaticTableModel.
 */
#ifndef SETTLEMENTSTABLE_H
#define SETTLEMENTSTABLE_H

#include "Table.h"
#include "TableModel.h"
#include "TableRow.h"

#include <QDateTime>
#include <QString>

// Paid work: hours a user spent on an issue at a rate.
class SettlementsTableRow : public TableRow
{
public:
    qint32 id = 0;
    qint32 userId = 0;
    // A copy of the user's name beside userId, so a row can be shown without a lookup in the user
    // table.
    MoxText userName;
    qint32 taskId = 0;
    qint32 hours = 0;
    float ratePerHour = 0;
    float paidAmount = 0;
    MoxTimestamp createDate;
    quint8 paidUp = 0;

    void writeDataTo(MoxOStream& stream) const override;
    bool readDataFrom(MoxIStream& stream) override;
};

// The template is instantiated in one source file, not in each includer.
extern template class Table<SettlementsTableRow>;

class SettlementsTable : public Table<SettlementsTableRow>
{
public:
    explicit SettlementsTable(const QByteArray& name = QByteArrayLiteral("settlements")) : Table(name) {}
};

class SettlementsTableModel : public TableModelOf<SettlementsTable>
{
public:
    using TableModelOf::TableModelOf;
};

#endif // SETTLEMENTSTABLE_H
