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

Less byText(MoxText UserTableRow::*field)
{
    return [field](const UserTableRow* a, const UserTableRow* b) {
        return MoxText::compare(a->*field, b->*field, Qt::CaseInsensitive) < 0;
    };
}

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
    case 11: return byValue(&UserTableRow::lat);
    case 12: return byValue(&UserTableRow::lon);
    case 13: return byValue(&UserTableRow::orgId);
    case 14: return byValue(&UserTableRow::owner_name);
    default: return Less();
    }
}

bool hasNaN(const QList<UserTableRow*>& rows, int field)
{
    if (field != 11 && field != 12)
        return false;
    return std::any_of(rows.begin(), rows.end(), [field](const UserTableRow* row) {
        return std::isnan(field == 11 ? row->lat : row->lon);
    });
}

} // namespace

void UserTable::sortByField(int field, int order)
{
    if (order != 0 && order != 1)
        return;
    const Less less = lessFor(field);
    if (!less)
        return;
    const Less before = order == 0 ? less : Less([less](const UserTableRow* a, const UserTableRow* b) { return less(b, a); });

    const QList<UserTableRow*>& list = rows();
    QVector<int> positions(list.size());
    std::iota(positions.begin(), positions.end(), 0);
    const auto beforeAt = [&](int a, int b) { return before(list.at(a), list.at(b)); };
    if (hasNaN(list, field)) {
        // A NaN is never exchanged with its neighbour, which no comparison
        // sort can express: pass after pass of neighbour exchanges.
        for (int end = positions.size() - 1; end > 0; --end) {
            bool exchanged = false;
            for (int k = 0; k < end; ++k) {
                if (beforeAt(positions.at(k + 1), positions.at(k))) {
                    std::swap(positions[k], positions[k + 1]);
                    exchanged = true;
                }
            }
            if (!exchanged)
                break;
        }
    } else {
        // Neighbour exchanges of strictly out-of-order pairs are a stable sort.
        std::stable_sort(positions.begin(), positions.end(), beforeAt);
    }
    reorder(positions);
}
