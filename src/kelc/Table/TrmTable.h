#ifndef TRMTABLE_H
#define TRMTABLE_H

#include "CheckIdLists.h"
#include "Table.h"
#include "TableModel.h"
#include "TableRow.h"

#include <QDateTime>
#include <QString>

class QJsonObject;

// A terminal. The binary form carries every field but project_name, which
// only the JSON form of the paged list has; the JSON form lacks kmxParams.
class TrmTableRow : public TableRow
{
public:
    TrmTableRow() = default;
    TrmTableRow(const TrmTableRow&) = default;
    TrmTableRow(TrmTableRow&&) = default;
    TrmTableRow& operator=(TrmTableRow&&) = default;
    // Texts already shared with the source are left alone: views copy the
    // table into their own rows on every change, and most texts have not
    // changed since the last copy.
    TrmTableRow& operator=(const TrmTableRow& other);

    // Grouped by size rather than in wire order (writeDataTo has that): a
    // cache holds tens of thousands of these, and the wire order would pad
    // a third of the 4-byte fields to eight.
    qint32 id = 0;
    qint32 crtUserId = 0;
    qint32 wdha = 0;
    qint32 orgId = 0;
    qint32 trmTypeId = 0;
    qint32 trmSoftId = 0;
    qint32 cityId = 0;
    qint32 liabilityId = 0;
    qint32 owner_id = 0;
    qint32 project_id = 0;
    float lat = 0;
    float lon = 0;
    bool blocked = false;
    MoxTimestamp cts;
    MoxTimestamp assignts;
    quint64 permission = 0;
    MoxText descrip;
    MoxText cityAddr;
    MoxText intnum;
    MoxText srnum;
    MoxText pcnum;
    MoxText owner_name;
    MoxText project_name;
    MoxText kmxParams;

    void writeDataTo(MoxOStream& stream) const override;
    bool readDataFrom(MoxIStream& stream) override;

    // Takes each key only when its value has the expected JSON type; other
    // fields keep their values.
    void readJson(const QJsonObject& object);
};

// Sort columns are the field numbers 0 to 17 of the row; order 0 ascending,
// 1 descending. Both sorts leave the cached hash and the id index alone.
extern template class Table<TrmTableRow>;

class TrmTable : public Table<TrmTableRow>
{
public:
    explicit TrmTable(const QByteArray& name = QByteArrayLiteral("Trm")) : Table(name) {}

    // Columns 0, 5, 6, 9 as integers, 1 as a date-time, 10, 13, 14, 15 as
    // texts without case; other columns keep the order.
    void sortByColumn(int column, int order) override;
    // The id columns 5, 6 and 9 by the position of their value in idOrder
    // (values not in it after the others); 0, 10, 13, 14, 15 as sortByColumn.
    void sortByIdOrder(int column, int order, const QVector<int>& idOrder) override;
};

class TrmTableModel : public TableModelOf<TrmTable>
{
public:
    using TableModelOf::TableModelOf;
};

// Check mode of the terminal pickers. Checking an id of lists.ids takes it
// out of removed; checking any other id appends it to added, as often as it
// is checked. Unchecking an id of lists.ids appends it to removed; unchecking
// any other id takes every occurrence out of added.
void checkTrmId(CheckIdLists& lists, int id);
void uncheckTrmId(CheckIdLists& lists, int id);

#endif // TRMTABLE_H
