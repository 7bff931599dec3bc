/*
 * Default table behaviour: sorting does nothing, and rehashing drops the cached hash so that
 * checksum() computes it afresh.
 */
#include "AbstractTable.h"

AbstractTable::~AbstractTable() = default;

void AbstractTable::sortByColumn(int, int)
{
}

void AbstractTable::sortByIdOrder(int, int, const QVector<int>&)
{
}

int AbstractTable::recomputeHash()
{
    invalidateHash();
    return checksum();
}
