/*
 * Reads and writes an event row, both methods going through the nine fields in the same order; the
 * two must change together.
 */
#include "TrmEventTable.h"

void TrmEventTableRow::writeDataTo(MoxOStream& stream) const
{
    stream.writeInt32(id);
    stream.writeString(code);
    stream.writeInt64(stateMask);
    stream.writeString(subject);
    stream.writeString(descrip);
    stream.writeString(descripEn);
    stream.writeInt64(type);
    stream.writeInt8(autotask);
    stream.writeInt8(sendsms);
}

bool TrmEventTableRow::readDataFrom(MoxIStream& stream)
{
    // Reading stops at the first failure, so the fields before it already hold new values.
    return stream.readInt32(id)
        && stream.readString(code)
        && stream.readInt64(stateMask)
        && stream.readString(subject)
        && stream.readString(descrip)
        && stream.readString(descripEn)
        && stream.readInt64(type)
        && stream.readInt8(autotask)
        && stream.readInt8(sendsms);
}
