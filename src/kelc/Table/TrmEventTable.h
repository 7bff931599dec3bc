#ifndef TRMEVENTTABLE_H
#define TRMEVENTTABLE_H

#include "Table.h"
#include "TableModel.h"
#include "TableRow.h"

#include <QString>

// Event a terminal's watchdog unit reports. The two switch bytes are signed:
// sendsms is set only when greater than 0 (the dialog writes 0xFF for clear).
class TrmEventTableRow : public TableRow
{
public:
    qint32 id = 0;
    MoxText code;
    quint64 stateMask = 0;
    MoxText subject;
    MoxText descrip;
    MoxText descripEn;
    quint64 type = 0;
    qint8 autotask = 0;
    qint8 sendsms = 0;

    void writeDataTo(MoxOStream& stream) const override;
    bool readDataFrom(MoxIStream& stream) override;
};

extern template class Table<TrmEventTableRow>;

class TrmEventTable : public Table<TrmEventTableRow>
{
public:
    explicit TrmEventTable(const QByteArray& name = QByteArrayLiteral("TrmEvent")) : Table(name) {}
};

class TrmEventTableModel : public TableModelOf<TrmEventTable>
{
public:
    using TableModelOf::TableModelOf;
};

#endif // TRMEVENTTABLE_H
