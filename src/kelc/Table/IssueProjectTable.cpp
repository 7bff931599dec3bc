/*
 * Carries an issue project row to and from the stream in one fixed field order; a read that fails
 * partway keeps the fields already read.
 */
#include "IssueProjectTable.h"

void IssueProjectTableRow::writeDataTo(MoxOStream& stream) const
{
    stream.writeInt32(id);
    stream.writeInt8(inactive);
    stream.writeInt8(isPrivate);
    stream.writeString(name);
    stream.writeString(description);
}

bool IssueProjectTableRow::readDataFrom(MoxIStream& stream)
{
    return stream.readInt32(id)
        && stream.readInt8(inactive)
        && stream.readInt8(isPrivate)
        && stream.readString(name)
        && stream.readString(description);
}
