/*
 * Writes the requests of device 20 and decodes the reply that lists the users of a terminal. Every
 * sender follows the same path: beginCommRequest gives the message to fill, the body is written in
 * the order the server reads it, and sendCommRequest sends it; a null message ends the call with
 * false before anything is written. Replies do not pass through recvMsg, which claims none: a
 * window tests the received message with isUsersReply and then hands its body to readUsersReply.
 */
#include "TrmUserTableCvdh.h"

#include "CheckIdLists.h"
#include "CommTcpSocket.h"

namespace {

bool sendId(CommMsgHeader::MsgId msgId, int id)
{
    TxCommMsg* msg = beginCommRequest(KelcDev::TrmUserTable, msgId);
    if (!msg)
        return false;
    msg->writeInt32(qint32(id));
    return sendCommRequest();
}

// The order of the two lists is all that tells them apart. For id 7 with 3 removed and 5 and 9
// added the body is 7, 3, 0, 5, 9, 0; an empty list is still written, as its closing zero alone.
bool sendChanges(CommMsgHeader::MsgId msgId, int id, const CheckIdLists& lists)
{
    TxCommMsg* msg = beginCommRequest(KelcDev::TrmUserTable, msgId);
    if (!msg)
        return false;
    msg->writeInt32(qint32(id));
    writeZeroEndedIds(*msg, lists.removed);
    writeZeroEndedIds(*msg, lists.added);
    return sendCommRequest();
}

} // namespace

QList<int> TrmUsersReply::userIds() const
{
    QList<int> ids;
    ids.reserve(users.size());
    for (const TrmUserBinding& user : users)
        ids.append(user.userId);
    return ids;
}

TrmUserTableCvdh::TrmUserTableCvdh()
    : VirtualDevHandler(KelcDev::TrmUserTable)
{
}

bool TrmUserTableCvdh::recvMsg(CommTcpSocket* socket)
{
    Q_UNUSED(socket)
    return false;
}

bool TrmUserTableCvdh::sendReqTrmsOfUser(int userId)
{
    return sendId(ReqTrmsOfUser, userId);
}

bool TrmUserTableCvdh::sendReqSetTrmsOfUser(int userId, const CheckIdLists& lists)
{
    return sendChanges(ReqSetTrmsOfUser, userId, lists);
}

bool TrmUserTableCvdh::sendReqUsersOfTrm(int trmId)
{
    return sendId(ReqUsersOfTrm, trmId);
}

bool TrmUserTableCvdh::sendReqSetUsersOfTrm(int trmId, const CheckIdLists& lists)
{
    return sendChanges(ReqSetUsersOfTrm, trmId, lists);
}

bool TrmUserTableCvdh::sendReqSetSmsRules(int trmId, const QList<int>& userIds, const Tetmask& mask)
{
    TxCommMsg* msg = beginCommRequest(KelcDev::TrmUserTable, ReqSetSmsRules);
    if (!msg)
        return false;
    msg->writeInt32(qint32(trmId));
    writeZeroEndedIds(*msg, userIds);
    mask.writeTo(*msg);
    return sendCommRequest();
}

bool TrmUserTableCvdh::isUsersReply(const RxCommMsg& msg)
{
    return msg.devId() == KelcDev::TrmUserTable && msg.msgId() == ResUsersOfTrm;
}

TrmUsersReply::Status TrmUserTableCvdh::readUsersReply(MoxIStream& body, TrmUsersReply* reply)
{
    *reply = TrmUsersReply();
    if (!body.readInt32(reply->error))
        return TrmUsersReply::Short;
    if (reply->error != 0) {
        // An error carries nothing more as a rule; a terminal id after it
        // still tells whose error it is.
        qint32 trmId = 0;
        if (body.readInt32(trmId))
            reply->trmId = trmId;
        return TrmUsersReply::Error;
    }
    // A body that ends right after this id is Whole with no users: nobody is bound to the
    // terminal.
    if (!body.readInt32(reply->trmId))
        return TrmUsersReply::NoTrm;
    // Records are 20 bytes each (id and two masks); reading each int32 as an
    // id would take the mask words for users.
    while (body.remaining() > 0) {
        TrmUserBinding user;
        if (!body.readInt32(user.userId) || !user.sms.readFrom(body) || !user.email.readFrom(body)) {
            // Records already read are dropped too, so that part of a list is not taken for all of
            // it: 50 bytes hold two records and 10 bytes over, and give Cut with no users.
            reply->users.clear();
            return TrmUsersReply::Cut;
        }
        reply->users.append(user);
    }
    return TrmUsersReply::Whole;
}
