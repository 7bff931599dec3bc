#ifndef USERTABLE_H
#define USERTABLE_H

#include "Table.h"
#include "TableModel.h"
#include "TableRow.h"

#include <QDateTime>
#include <QString>

// Ids 1 to 9 are the system's own accounts ("Система" and the like): no
// window offers them to pick, as executor or as member of anything, nor
// opens them as a person's card.
constexpr int FirstPersonUserId = 10;
inline bool isPersonUserId(int id) { return id >= FirstPersonUserId; }

// A user. password, owner_name and permission are not in the binary form:
// the first is held in memory only, the other two come with the JSON list.
class UserTableRow : public TableRow
{
public:
    // Grouped by size rather than in wire order (writeDataTo has that), so
    // that the 4-byte fields pad nothing.
    qint32 id = 0;
    qint32 extraInt = 0;
    qint32 job_id = 0;
    qint32 city_id = 0;
    qint32 orgId = 0;
    float lat = 0;
    float lon = 0;
    float ratePerHour = 0;
    quint8 extraFlag = 0;
    MoxTimestamp stamp;
    quint64 emailMask = 0;
    quint64 extraMask = 0;
    quint64 permission = 0;
    MoxText name;
    MoxText login;
    MoxText password;
    MoxText phone;
    MoxText email;
    MoxText owner_name;

    void writeDataTo(MoxOStream& stream) const override;
    bool readDataFrom(MoxIStream& stream) override;
};

extern template class Table<UserTableRow>;

class UserTable : public Table<UserTableRow>
{
public:
    explicit UserTable(const QByteArray& name = QByteArrayLiteral("User")) : Table(name) {}

    // Stable in-place sort by one of the fields 0 to 14 in wire order
    // (0 id, 1 stamp, 2 extraInt, 3 name, 4 login, 5 password, 6 extraFlag,
    // 7 phone, 8 email, 9 job_id, 10 city_id, 11 lat, 12 lon, 13 orgId,
    // 14 owner_name); order 0 ascending, 1 descending, anything else does
    // nothing. Texts compare case-insensitively except owner_name; an
    // undefined coordinate (NaN) counts as greater than every number. The
    // cached hash and the id index stay as they are.
    virtual void sortByField(int field, int order);
    void sortRows(int column, int order) { sortByField(column, order); }
};

class UserTableModel : public TableModelOf<UserTable>
{
public:
    using TableModelOf::TableModelOf;
};

#endif // USERTABLE_H
