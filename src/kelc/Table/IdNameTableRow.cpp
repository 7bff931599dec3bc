#include "IdNameTableRow.h"

void IdNameTableRow::writeDataTo(MoxOStream& stream) const
{
    stream.writeInt32(id);
    stream.writeString(name);
}

bool IdNameTableRow::readDataFrom(MoxIStream& stream)
{
    // The name is tried even when the id did not fit; with under four bytes
    // left it cannot be read either.
    const bool idRead = stream.readInt32(id);
    const bool nameRead = stream.readString(name);
    return idRead && nameRead;
}
