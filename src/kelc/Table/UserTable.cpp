/*
 * Reads and writes user rows and sorts the user table by a numbered field. Both stream methods
 * share one field order. A sort picks a comparison for the field, turns it round for descending
 * order, arranges row positions rather than the rows themselves, and hands that arrangement to
 * reorder.
 */
#include "UserTable.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

void UserTableRow::writeDataTo(MoxOStream& stream) const
{
    stream.writeInt32(id);
    stream.writeDateTime(stamp);
    stream.writeInt32(extraInt);
    stream.writeString(name);
    stream.writeString(login);
    stream.writeInt8(extraFlag);
    stream.writeString(phone);
    stream.writeString(email);
    stream.writeInt32(job_id);
    stream.writeInt32(city_id);
    stream.writeInt32(lat);
    stream.writeInt32(lon);
    stream.writeInt32(orgId);
    stream.writeInt64(emailMask);
    stream.writeInt64(extraMask);
    stream.writeInt32(ratePerHour);
}

bool UserTableRow::readDataFrom(MoxIStream& stream)
{
    // Fields after the first failed read keep their old values, so a false result can leave a
    // half-filled row.
    return stream.readInt32(id)
        && RowIo::readDateTime(stream, stamp)
        && stream.readInt32(extraInt)
        && stream.readString(name)
        && stream.readString(login)
        && stream.readInt8(extraFlag)
        && stream.readString(phone)
        && stream.readString(email)
        && stream.readInt32(job_id)
        && stream.readInt32(city_id)
        && stream.readInt32(lat)
        && stream.readInt32(lon)
        && stream.readInt32(orgId)
        && stream.readInt64(emailMask)
        && stream.readInt64(extraMask)
        && stream.readInt32(ratePerHour);
}

namespace {

using Less = std::function<bool(const UserTableRow*, const UserTableRow*)>;

template<class T>
Less byValue(T UserTableRow::*field)
{
    return [field](const UserTableRow* a, const UserTableRow* b) { return a->*field < b->*field; };
}

// A coordinate the server left undefined (NaN) sorts after every number and
// beside the other undefined ones: a strict weak order, so that one
// comparison sort serves every field.
Less byCoordinate(float UserTableRow::*field)
{
    return [field](const UserTableRow* a, const UserTableRow* b) {
        const float x = a->*field;
        const float y = b->*field;
        // x < NaN is false for every x, hence the check on y: 5 against NaN gives true, NaN
        // against 5 false, and NaN against NaN false, which makes those two equal.
        return std::isnan(y) ? !std::isnan(x) : x < y;
    };
}

Less byText(MoxText UserTableRow::*field)
{
    return [field](const UserTableRow* a, const UserTableRow* b) {
        return MoxText::compare(a->*field, b->*field, Qt::CaseInsensitive) < 0;
    };
}

// Beyond 4 the numbers are not positions in the binary form: password, which is not sent, takes 5
// and moves extraFlag to 6.
Less lessFor(int field)
{
    switch (field) {
    case 0: return byValue(&UserTableRow::id);
    case 1: return byValue(&UserTableRow::stamp);
    case 2: return byValue(&UserTableRow::extraInt);
    case 3: return byText(&UserTableRow::name);
    case 4: return byText(&UserTableRow::login);
    case 5: return byText(&UserTableRow::password);
    case 6: return byValue(&UserTableRow::extraFlag);
    case 7: return byText(&UserTableRow::phone);
    case 8: return byText(&UserTableRow::email);
    case 9: return byValue(&UserTableRow::job_id);
    case 10: return byValue(&UserTableRow::city_id);
    case 11: return byCoordinate(&UserTableRow::lat);
    case 12: return byCoordinate(&UserTableRow::lon);
    case 13: return byValue(&UserTableRow::orgId);
    case 14: return byValue(&UserTableRow::owner_name);
    default: return Less();
    }
}

} // namespace

void UserTable::sortByField(int field, int order)
{
    if (order != 0 && order != 1)
        return;
    const Less less = lessFor(field);
    if (!less)
        return;
    // Swapping the arguments keeps equal rows equal, so even descending they stay in their present
    // order; reversing an ascending result would turn them round.
    const Less before = order == 0 ? less : Less([less](const UserTableRow* a, const UserTableRow* b) { return less(b, a); });

    const QList<UserTableRow*>& list = rows();
    // Starts as 0, 1, 2 and so on; sorted by the names b, C, a it ends as {2, 0, 1}, the old
    // position of the row for each new place.
    QVector<int> positions(list.size());
    std::iota(positions.begin(), positions.end(), 0);
    const auto beforeAt = [&](int a, int b) { return before(list.at(a), list.at(b)); };
    // Stable: rows of equal keys keep their order.
    std::stable_sort(positions.begin(), positions.end(), beforeAt);
    reorder(positions);
}
