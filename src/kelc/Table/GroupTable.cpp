#include "GroupTable.h"

void GroupTableRow::writeDataTo(MoxOStream& stream) const
{
    stream.writeInt32(id);
    stream.writeString(name);
    for (quint64 mask : masks)
        stream.writeInt64(mask);
}

bool GroupTableRow::readDataFrom(MoxIStream& stream)
{
    const bool idRead = stream.readInt32(id);
    const bool nameRead = stream.readString(name);
    // Once the id or the name is missing, what follows is not masks: they
    // must not grant rights from stray bytes.
    bool fits = idRead && nameRead;
    for (quint64& mask : masks) {
        if (fits && stream.readInt64(mask))
            continue;
        fits = false;
        mask = 0;
    }
    return fits;
}
