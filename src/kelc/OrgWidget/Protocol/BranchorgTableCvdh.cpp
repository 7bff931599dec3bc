/*
 * Asks for and changes the terminals or users bound to a branch, and decodes the member lists the
 * server returns. The public senders differ only in the command they hand to one of two helpers: a
 * bare branch id for a query, both id lists for a change. One reader serves both kinds of list, as
 * their replies have the same layout.
 */
#include "BranchorgTableCvdh.h"

#include "CheckIdLists.h"
#include "CommTcpSocket.h"

namespace {

bool sendBranchId(CommMsgHeader::MsgId msgId, int branchId)
{
    TxCommMsg* msg = beginCommRequest(KelcDev::BranchorgTable, msgId);
    if (!msg)
        return false;
    msg->writeInt32(qint32(branchId));
    return sendCommRequest();
}

bool sendChanges(CommMsgHeader::MsgId msgId, int branchId, const CheckIdLists& lists)
{
    TxCommMsg* msg = beginCommRequest(KelcDev::BranchorgTable, msgId);
    if (!msg)
        return false;
    msg->writeInt32(qint32(branchId));
    // The removed ids must go first, as their closing 0 marks where the added ids begin. For
    // branch 3, removing 4 and 5 and adding 7 gives 3, 4, 5, 0, 7.
    writeZeroEndedIds(*msg, lists.removed);
    // The added ids end with the message. A 0 among them names nothing and
    // is left out like the removed list leaves it out.
    for (int id : lists.added) {
        if (id != 0)
            msg->writeInt32(qint32(id));
    }
    return sendCommRequest();
}

} // namespace

bool BranchorgTableCvdh::sendReqTrmsOfBranch(int branchId)
{
    return sendBranchId(ReqTrmsOfBranch, branchId);
}

bool BranchorgTableCvdh::sendReqUsersOfBranch(int branchId)
{
    return sendBranchId(ReqUsersOfBranch, branchId);
}

bool BranchorgTableCvdh::sendReqSetTrmsOfBranch(int branchId, const CheckIdLists& lists)
{
    return sendChanges(ReqSetTrmsOfBranch, branchId, lists);
}

bool BranchorgTableCvdh::sendReqSetUsersOfBranch(int branchId, const CheckIdLists& lists)
{
    return sendChanges(ReqSetUsersOfBranch, branchId, lists);
}

BranchorgTableCvdh::MembersStatus BranchorgTableCvdh::readMembersReply(MoxIStream& body, int branchId,
                                                                      QList<int>* ids, qint32* code)
{
    // Cleared up front, so every outcome but Members leaves the caller with an empty list.
    ids->clear();
    qint32 result = 0;
    const bool hasCode = body.readInt32(result);
    if (code)
        *code = hasCode ? result : 0;
    // Settled before the branch id is read, so a non-zero code counts as Refused whichever branch
    // the reply names.
    if (!hasCode || result != 0)
        return MembersStatus::Refused;
    qint32 replyBranch = 0;
    if (!body.readInt32(replyBranch) || replyBranch != branchId)
        return MembersStatus::OtherBranch;
    // A torn id means the rest cannot be trusted: all or nothing.
    if (body.remaining() % 4 != 0)
        return MembersStatus::Torn;
    QList<int> read;
    read.reserve(body.remaining() / 4);
    qint32 id = 0;
    while (body.remaining() > 0 && body.readInt32(id))
        read.append(id);
    *ids = read;
    return MembersStatus::Members;
}
