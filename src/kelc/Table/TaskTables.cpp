/*
 * Reads and writes a request state row; both methods must go through the fields in the same order,
 * id first and auxValue last.
 */
#include "TaskTables.h"

void TaskStateTableRow::writeDataTo(MoxOStream& stream) const
{
    stream.writeInt32(id);
    stream.writeString(name);
    stream.writeString(auxText);
    stream.writeInt64(auxValue);
}

bool TaskStateTableRow::readDataFrom(MoxIStream& stream)
{
    if (!stream.readInt32(id) || !stream.readString(name) || !stream.readString(auxText))
        return false;
    if (!stream.readInt64(auxValue)) {
        auxValue = 0;
        return false;
    }
    return true;
}
