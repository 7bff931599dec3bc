#ifndef CITYTABLEFIXTURE_H
#define CITYTABLEFIXTURE_H

#include "CityTable.h"

// City rows as they travel: int32 id, int32 region, text.
#define ROW9 "09000000" "02000000" "04000000" "10043d04"   // 9, region 2, "Ан"
#define ROW10 "0a000000" "03000000" "02000000" "6200"      // 10, region 3, "b"

inline CityTableRow city(int id, int region, const QString& name)
{
    CityTableRow row;
    row.id = id;
    row.region = region;
    row.name = name;
    return row;
}

// The two rows ROW9 and ROW10.
inline void fill(CityTable& table)
{
    table.append(city(9, 2, QStringLiteral("Ан")));
    table.append(city(10, 3, QStringLiteral("b")));
}

#endif // CITYTABLEFIXTURE_H
