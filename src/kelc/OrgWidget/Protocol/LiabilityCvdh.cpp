/*
 * Queries and changes the terminals a service-level term covers, and decodes the query's answer,
 * filling the caller's list only once the whole body has been checked.
 */
#include "LiabilityCvdh.h"

#include "CommTcpSocket.h"
#include "MoxStream.h"

bool LiabilityCvdh::sendReqTrmsOfLiability(int liabilityId)
{
    return sendId(Device, ReqTrmsOfLiability, liabilityId);
}

bool LiabilityCvdh::sendReqSetTrmsOfLiability(int liabilityId, const CheckIdLists& lists)
{
    TxCommMsg* msg = beginCommRequest(Device, ReqSetTrmsOfLiability);
    if (!msg)
        return false;
    msg->writeInt32(liabilityId);
    writeZeroEndedIds(*msg, lists.removed);
    // This list is closed by a 0 as well, so with term 6 and both lists empty the message is 6, 0,
    // 0.
    writeZeroEndedIds(*msg, lists.added);
    return sendCommRequest();
}

bool LiabilityCvdh::readTrmsOfLiability(MoxIStream& body, int liabilityId, QList<int>* ids, qint32* refusal)
{
    if (refusal)
        *refusal = 0;
    qint32 error = 0;
    qint32 id = 0;
    if (!body.readInt32(error))
        return false;
    const bool hasId = body.readInt32(id);
    if (error != 0) {
        // An error may come without a term id and is then taken as this term's; an error naming
        // another term leaves the refusal at 0.
        if (refusal && (!hasId || id == liabilityId))
            *refusal = error;
        return false;
    }
    if (!hasId || id != liabilityId)
        return false;
    if (body.remaining() % 4 != 0)
        return false;
    QList<int> covered;
    // Bounded by the body: four bytes per id.
    covered.reserve(int(body.remaining() / 4));
    qint32 trmId = 0;
    while (body.remaining() >= 4 && body.readInt32(trmId))
        covered.append(trmId);
    *ids = covered;
    return true;
}
