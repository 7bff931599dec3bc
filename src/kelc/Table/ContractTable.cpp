/*
 * Stores a contract row as six unlabelled fields in an order both methods must share; reading
 * stops at the first field that fails and leaves the later ones unchanged.
 */
#include "ContractTable.h"

void ContractTableRow::writeDataTo(MoxOStream& stream) const
{
    stream.writeInt32(id);
    stream.writeDateTime(date);
    stream.writeInt32(orgId);
    stream.writeString(number);
    stream.writeString(endDate);
    stream.writeString(note);
}

bool ContractTableRow::readDataFrom(MoxIStream& stream)
{
    return stream.readInt32(id)
        && RowIo::readDateTime(stream, date)
        && stream.readInt32(orgId)
        && stream.readString(number)
        && RowIo::readSharedString(stream, endDate)
        && stream.readString(note);
}
