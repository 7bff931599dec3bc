/*
 * Keeps a picker's changes as differences from the ids it opened with, so undoing a change drops
 * its record instead of adding an opposite one.
 */
#include "CheckIdLists.h"

#include "MoxStream.h"

bool CheckIdLists::isChecked(int id) const
{
    if (added.contains(id))
        return true;
    return ids.contains(id) && !removed.contains(id);
}

void CheckIdLists::check(int id)
{
    // With ids {5}, uncheck(5) makes removed {5}, and check(5) then empties it again.
    if (ids.contains(id)) {
        removed.removeAll(id);
        return;
    }
    if (!added.contains(id))
        added.append(id);
}

void CheckIdLists::uncheck(int id)
{
    if (ids.contains(id)) {
        if (!removed.contains(id))
            removed.append(id);
        return;
    }
    added.removeAll(id);
}

void writeZeroEndedIds(MoxOStream& stream, const QList<int>& ids)
{
    for (int id : ids) {
        if (id != 0)
            stream.writeInt32(qint32(id));
    }
    stream.writeInt32(qint32(0));
}
