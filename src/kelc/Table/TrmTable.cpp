/*
 * Gives terminal rows their assignment, binary and JSON forms, and the terminal table its sorts.
 * Binary reading and writing follow one field order; JSON reading merges keys into a row and
 * leaves absent ones alone. The sorts turn a column number into a comparison, or into ranks looked
 * up in an order given by the caller, let TableSort arrange row positions and pass the result to
 * reorder. Two free functions keep check lists as additions to and removals from a base set of
 * ids.
 */
#include "TrmTable.h"

#include "TableSort.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Skips the assignment when both already share their data, so an unchanged text costs one check.
void assignText(MoxText& to, const MoxText& from)
{
    if (!to.isSharedWith(from))
        to = from;
}

} // namespace

TrmTableRow& TrmTableRow::operator=(const TrmTableRow& other)
{
    if (this == &other)
        return *this;
    // The copy is written out by hand, so a new field needs its own line here, or copied rows keep
    // their old value in it.
    TableRow::operator=(other);
    id = other.id;
    cts = other.cts;
    blocked = other.blocked;
    crtUserId = other.crtUserId;
    wdha = other.wdha;
    orgId = other.orgId;
    trmTypeId = other.trmTypeId;
    trmSoftId = other.trmSoftId;
    assignText(descrip, other.descrip);
    cityId = other.cityId;
    assignText(cityAddr, other.cityAddr);
    lat = other.lat;
    lon = other.lon;
    assignText(intnum, other.intnum);
    assignText(srnum, other.srnum);
    assignText(pcnum, other.pcnum);
    assignts = other.assignts;
    liabilityId = other.liabilityId;
    permission = other.permission;
    owner_id = other.owner_id;
    assignText(owner_name, other.owner_name);
    project_id = other.project_id;
    assignText(project_name, other.project_name);
    assignText(kmxParams, other.kmxParams);
    return *this;
}

// project_name is left out here and in readDataFrom, so a row read from the stream keeps whatever
// project_name it had.
void TrmTableRow::writeDataTo(MoxOStream& stream) const
{
    stream.writeInt32(id);
    stream.writeDateTime(cts);
    stream.writeInt8(blocked);
    stream.writeInt32(crtUserId);
    stream.writeInt32(wdha);
    stream.writeInt32(orgId);
    stream.writeInt32(trmTypeId);
    stream.writeInt32(trmSoftId);
    stream.writeString(descrip);
    stream.writeInt32(cityId);
    stream.writeString(cityAddr);
    stream.writeInt32(lat);
    stream.writeInt32(lon);
    stream.writeString(intnum);
    stream.writeString(srnum);
    stream.writeString(pcnum);
    stream.writeDateTime(assignts);
    stream.writeInt32(liabilityId);
    stream.writeInt64(permission);
    stream.writeInt32(owner_id);
    stream.writeString(owner_name);
    stream.writeInt32(project_id);
    stream.writeString(kmxParams);
}

bool TrmTableRow::readDataFrom(MoxIStream& stream)
{
    return stream.readInt32(id)
        && RowIo::readDateTime(stream, cts)
        && RowIo::readBool(stream, blocked)
        && stream.readInt32(crtUserId)
        && stream.readInt32(wdha)
        && stream.readInt32(orgId)
        && stream.readInt32(trmTypeId)
        && stream.readInt32(trmSoftId)
        && stream.readString(descrip)
        && stream.readInt32(cityId)
        && stream.readString(cityAddr)
        && stream.readInt32(lat)
        && stream.readInt32(lon)
        && stream.readString(intnum)
        && stream.readString(srnum)
        && stream.readString(pcnum)
        && RowIo::readDateTime(stream, assignts)
        && stream.readInt32(liabilityId)
        && stream.readInt64(permission)
        && stream.readInt32(owner_id)
        && RowIo::readSharedString(stream, owner_name)
        && stream.readInt32(project_id)
        && RowIo::readSharedString(stream, kmxParams);
}

namespace {

// A whole number within int32, else 0.
qint32 jsonInt(const QJsonValue& value)
{
    const double d = value.toDouble();
    if (!std::isfinite(d) || d != std::floor(d)
        || d < double(std::numeric_limits<qint32>::min()) || d > double(std::numeric_limits<qint32>::max()))
        return 0;
    return qint32(d);
}

// On failure out is left as it was; readJson ignores the result and relies on that.
bool jsonMsecs(const QJsonValue& value, MoxTimestamp& out)
{
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    // Beyond ±2^62 ms no date exists anyway; keeps the conversion defined.
    if (!std::isfinite(d) || std::fabs(d) > 4.6e18)
        return false;
    out = MoxTimestamp::fromMSecsSinceEpoch(qint64(d));
    return true;
}

void takeInt(const QJsonObject& object, const char* key, qint32& out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // A number that jsonInt turns down still overwrites: 12.5 sets the field to 0, while a string
    // or a missing key leaves it.
    if (value.isDouble())
        out = jsonInt(value);
}

void takeFloat(const QJsonObject& object, const char* key, float& out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isDouble())
        out = float(value.toDouble());
}

void takeText(const QJsonObject& object, const char* key, MoxText& out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isString())
        out = value.toString();
}

} // namespace

void TrmTableRow::readJson(const QJsonObject& object)
{
    takeInt(object, "id", id);
    jsonMsecs(object.value(QLatin1String("cts")), cts);
    const QJsonValue blockedValue = object.value(QLatin1String("blocked"));
    if (blockedValue.isBool())
        blocked = blockedValue.toBool();
    takeInt(object, "crtUserId", crtUserId);
    takeInt(object, "wdha", wdha);
    takeInt(object, "orgId", orgId);
    takeInt(object, "trmTypeId", trmTypeId);
    takeInt(object, "trmSoftId", trmSoftId);
    takeText(object, "descrip", descrip);
    takeInt(object, "cityId", cityId);
    takeText(object, "cityAddr", cityAddr);
    takeFloat(object, "lat", lat);
    takeFloat(object, "lon", lon);
    takeText(object, "intnum", intnum);
    takeText(object, "srnum", srnum);
    takeText(object, "pcnum", pcnum);
    jsonMsecs(object.value(QLatin1String("assignts")), assignts);
    takeInt(object, "liabilityId", liabilityId);
    const QJsonValue permissionValue = object.value(QLatin1String("permission"));
    // The detour through qint64 extends the sign, so -1 becomes a mask with all 64 bits set.
    if (permissionValue.isDouble())
        permission = quint64(qint64(jsonInt(permissionValue)));
    takeInt(object, "owner_id", owner_id);
    takeText(object, "owner_name", owner_name);
    takeInt(object, "project_id", project_id);
    takeText(object, "project_name", project_name);
}

namespace {

using Before = std::function<bool(const TrmTableRow&, const TrmTableRow&)>;

// The member pointer is captured by value, so the returned comparison outlives this call and works
// on any pair of rows.
template<class T>
Before byValue(T TrmTableRow::*field)
{
    return [field](const TrmTableRow& a, const TrmTableRow& b) { return a.*field < b.*field; };
}

Before byText(MoxText TrmTableRow::*field)
{
    return [field](const TrmTableRow& a, const TrmTableRow& b) {
        return MoxText::compare(a.*field, b.*field, Qt::CaseInsensitive) < 0;
    };
}

// Null for the columns that keep the order.
Before columnLess(int column)
{
    switch (column) {
    case 0: return byValue(&TrmTableRow::id);
    case 1: return byValue(&TrmTableRow::cts);
    case 5: return byValue(&TrmTableRow::orgId);
    case 6: return byValue(&TrmTableRow::trmTypeId);
    case 9: return byValue(&TrmTableRow::cityId);
    case 10: return byText(&TrmTableRow::cityAddr);
    case 13: return byText(&TrmTableRow::intnum);
    case 14: return byText(&TrmTableRow::srnum);
    case 15: return byText(&TrmTableRow::pcnum);
    default: return Before();
    }
}

qint32 TrmTableRow::*idColumn(int column)
{
    switch (column) {
    case 5: return &TrmTableRow::orgId;
    case 6: return &TrmTableRow::trmTypeId;
    case 9: return &TrmTableRow::cityId;
    default: return nullptr;
    }
}

// Wider than columnLess: columns such as 2 or 17 pass here and then change nothing, having no
// comparison.
bool validSort(int column, int order)
{
    return column >= 0 && column <= 17 && (order == 0 || order == 1);
}

} // namespace

void TrmTable::sortByColumn(int column, int order)
{
    if (!validSort(column, order))
        return;
    const Before less = columnLess(column);
    if (!less)
        return;
    const QList<TrmTableRow*>& list = rows();
    // Descending swaps the arguments instead of negating the result: negated, two equal rows would
    // each come before the other. a and b are row positions in list, and reorder gets the
    // resulting arrangement.
    reorder(TableSort::exchangeSort(list.size(), [&](int a, int b) {
        return order == 0 ? less(*list.at(a), *list.at(b)) : less(*list.at(b), *list.at(a));
    }));
}

void TrmTable::sortByIdOrder(int column, int order, const QVector<int>& idOrder)
{
    if (!validSort(column, order))
        return;
    qint32 TrmTableRow::*field = idColumn(column);
    if (!field) {
        // Column 1 is not among these: the date-time is sorted only through a direct call of
        // sortByColumn.
        if (column == 0 || column == 10 || column == 13 || column == 14 || column == 15)
            sortByColumn(column, order);
        return;
    }
    if (idOrder.isEmpty())
        return;

    QHash<qint32, int> rankOf;
    rankOf.reserve(idOrder.size());
    // Filled from the back so that the first occurrence of a duplicate id wins: for {7, 3, 7}, 7
    // gets rank 2, 3 gets 1, and then 0 overwrites the 2 of 7.
    for (int k = idOrder.size() - 1; k >= 0; --k)
        rankOf.insert(idOrder.at(k), k);
    const QList<TrmTableRow*>& list = rows();
    QVector<int> ranks(list.size());
    // Ids not in idOrder share the rank after the last, 3 for a list of three; ascending puts them
    // at the end, descending at the front. Ranks are looked up once per row, not in each
    // comparison.
    for (int k = 0; k < list.size(); ++k)
        ranks[k] = rankOf.value(list.at(k)->*field, idOrder.size());
    reorder(TableSort::exchangeSort(list.size(), [&](int a, int b) {
        return order == 0 ? ranks.at(a) < ranks.at(b) : ranks.at(b) < ranks.at(a);
    }));
}

// ids itself stays untouched; the lists only record differences from it. With ids {4}, unchecking
// 4 gives removed {4}, and checking it again empties removed.
void checkTrmId(CheckIdLists& lists, int id)
{
    if (lists.ids.contains(id))
        lists.removed.removeAll(id);
    else
        lists.added.append(id);
}

// Unchecking an id of ids twice puts it in removed twice; checkTrmId then clears both with
// removeAll.
void uncheckTrmId(CheckIdLists& lists, int id)
{
    if (lists.ids.contains(id))
        lists.removed.append(id);
    else
        lists.added.removeAll(id);
}
