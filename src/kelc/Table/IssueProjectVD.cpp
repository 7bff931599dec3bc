/*
 * Reads replies about issue projects; an id list has no count or end mark, so it runs until a read
 * fails.
 */
#include "IssueProjectVD.h"

namespace IssueProjectTableVD {

bool readCode(MoxIStream& stream, qint32& code)
{
    return stream.readInt32(code);
}

bool readIdListReply(MoxIStream& stream, qint32& code, qint32& ownerId, QList<int>& ids)
{
    ids.clear();
    if (!stream.readInt32(code) || code != 0 || !stream.readInt32(ownerId))
        return false;
    qint32 id = 0;
    while (stream.readInt32(id))
        ids.append(id);
    return true;
}

} // namespace IssueProjectTableVD
