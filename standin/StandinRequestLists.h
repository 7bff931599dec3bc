#ifndef STANDINREQUESTLISTS_H
#define STANDINREQUESTLISTS_H

#include "StandinDistinct.h"

#include "MoxStream.h"

#include <QVector>

// Every list a request carries is read here: capped, so that one request
// holds the server (and every other session) for its cap's worth of work at
// most, and folded, so that an object named again costs nothing more. A
// list past its cap is refused whole, with the device's own code: nothing
// of it is done. The caps sit far above what any client sends, and low
// enough that a request at its cap is answered in a few milliseconds.
namespace StandinRequestLists {

// Ids each looked up once (terminals and users bound, members, filters of
// a list): a look-up and a set entry each.
constexpr int MaxIds = 20000;
// Ids of terminals whose bindings are worked out or whose rows are
// rewritten one by one (20/3, 17/9): far dearer each.
constexpr int MaxRewrittenTerminals = 2000;
// Nodes of one tree request (removed, moved, rights set): each is checked
// against the session's rights on it, and a removal takes what hangs below.
constexpr int MaxTreeNodes = 1000;
// The JSON text of one tree request: a node's description runs to 64 K
// characters, a list of nodes at its cap to a few tens of kilobytes.
constexpr int MaxTreeRequestBytes = 1024 * 1024;
// Node types asked for beside a tree's own (30/1 "desc"): three exist, and
// each costs a pass over the leaves.
constexpr int MaxExtraTypes = 4;
// Table names of one subscription (4/1): the client's replicated tables.
constexpr int MaxTableNames = 256;

enum class Read {
    Done,     // the whole list, each item once
    Short,    // the body ended inside the list (or before its end mark)
    TooLong   // more items than the cap: nothing more was read
};

// Whether a list of this many items may be taken.
inline bool fits(qint64 size, int cap)
{
    return size >= 0 && size <= cap;
}

// int32 ids up to an int32 0 (not kept). Short when the body ends first:
// ids holds what was read.
template<class List>
Read zeroEndedIds(MoxIStream& in, List* ids, int cap = MaxIds)
{
    qint32 id = 0;
    while (in.readInt32(id)) {
        if (id == 0) {
            foldRepeats(*ids);
            return Read::Done;
        }
        if (ids->size() >= cap)
            return Read::TooLong;
        ids->append(id);
    }
    foldRepeats(*ids);
    return Read::Short;
}

// An int32 count, then that many int32 ids; Short when the count runs past
// the body.
template<class List>
Read countedIds(MoxIStream& in, List* ids, int cap = MaxIds)
{
    qint32 n = 0;
    if (!in.readInt32(n) || n < 0 || qint64(n) * 4 > in.remaining())
        return Read::Short;
    if (n > cap)
        return Read::TooLong;
    ids->reserve(ids->size() + n);
    for (qint32 i = 0; i < n; ++i) {
        qint32 id = 0;
        in.readInt32(id);
        ids->append(id);
    }
    foldRepeats(*ids);
    return Read::Done;
}

// int32 ids to the end of the body; Short for a torn id.
template<class List>
Read idsToEnd(MoxIStream& in, List* ids, int cap = MaxIds)
{
    if (in.remaining() % 4 != 0)
        return Read::Short;
    if (in.remaining() / 4 > cap)
        return Read::TooLong;
    ids->reserve(ids->size() + in.remaining() / 4);
    qint32 id = 0;
    while (in.remaining() > 0 && in.readInt32(id))
        ids->append(id);
    foldRepeats(*ids);
    return Read::Done;
}

} // namespace StandinRequestLists

#endif // STANDINREQUESTLISTS_H
