/*
 * Streams a settlement row field by field in a fixed order. Reading stops at the first field that
 * fails.
 */
#include "SettlementsTable.h"

void SettlementsTableRow::writeDataTo(MoxOStream& stream) const
{
    stream.writeInt32(id);
    stream.writeInt32(userId);
    stream.writeString(userName);
    stream.writeInt32(taskId);
    stream.writeInt32(hours);
    stream.writeInt32(ratePerHour);
    stream.writeInt32(paidAmount);
    stream.writeDateTime(createDate);
    stream.writeInt8(paidUp);
}

bool SettlementsTableRow::readDataFrom(MoxIStream& stream)
{
    // userName goes through the shared pool because one user can have many settlements; their rows
    // then hold the same text.
    return stream.readInt32(id)
        && stream.readInt32(userId)
        && RowIo::readSharedString(stream, userName)
        && stream.readInt32(taskId)
        && stream.readInt32(hours)
        && stream.readInt32(ratePerHour)
        && stream.readInt32(paidAmount)
        && RowIo::readDateTime(stream, createDate)
        && stream.readInt8(paidUp);
}
