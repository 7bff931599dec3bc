/*
 * Writes and reads a branch row in one fixed field order; reading stops at the first field that
 * fails.
 */
#include "BranchorgTable.h"

void BranchorgTableRow::writeDataTo(MoxOStream& stream) const
{
    stream.writeInt32(id);
    stream.writeString(name);
    stream.writeInt32(orgId);
}

bool BranchorgTableRow::readDataFrom(MoxIStream& stream)
{
    return stream.readInt32(id) && stream.readString(name) && stream.readInt32(orgId);
}
