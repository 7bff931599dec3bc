/*
 * Sends the issue project requests, each through one of three local helpers chosen by its body: a
 * whole row, a single id, or a project id with two id lists. The public senders only pair a
 * command with a helper, so a change to a helper alters the body of every command that uses it.
 */
#include "IssueProjectTableCvdh.h"

#include "CheckIdLists.h"
#include "CommTcpSocket.h"

namespace {

bool sendRow(CommMsgHeader::MsgId msgId, const IssueProjectTableRow& row)
{
    TxCommMsg* msg = beginCommRequest(KelcDev::IssueProjectTable, msgId);
    if (!msg)
        return false;
    row.writeDataTo(*msg);
    return sendCommRequest();
}

// The id is a project for ReqDelete and ReqMembers but a user for ReqProjectUsers; nothing here
// tells them apart.
bool sendId(CommMsgHeader::MsgId msgId, int id)
{
    TxCommMsg* msg = beginCommRequest(KelcDev::IssueProjectTable, msgId);
    if (!msg)
        return false;
    msg->writeInt32(qint32(id));
    return sendCommRequest();
}

bool sendMembers(CommMsgHeader::MsgId msgId, int projectId, const CheckIdLists& lists)
{
    TxCommMsg* msg = beginCommRequest(KelcDev::IssueProjectTable, msgId);
    if (!msg)
        return false;
    msg->writeInt32(qint32(projectId));
    // Project 7 with 3 removed and 4 and 5 added goes out as 7, 3, 0, 4, 5, 0. An empty list still
    // needs its 0, or the next list would be taken for it.
    writeZeroEndedIds(*msg, lists.removed);
    writeZeroEndedIds(*msg, lists.added);
    return sendCommRequest();
}

} // namespace

IssueProjectTableCvdh::IssueProjectTableCvdh()
    : VirtualDevHandler(KelcDev::IssueProjectTable)
{
}

bool IssueProjectTableCvdh::recvMsg(CommTcpSocket* socket)
{
    Q_UNUSED(socket)
    return false;
}

bool IssueProjectTableCvdh::sendReqAdd(const IssueProjectTableRow& row)
{
    return sendRow(ReqAdd, row);
}

bool IssueProjectTableCvdh::sendReqEdit(const IssueProjectTableRow& row)
{
    return sendRow(ReqEdit, row);
}

bool IssueProjectTableCvdh::sendReqDelete(int projectId)
{
    return sendId(ReqDelete, projectId);
}

bool IssueProjectTableCvdh::sendReqMembers(int projectId)
{
    return sendId(ReqMembers, projectId);
}

bool IssueProjectTableCvdh::sendReqSetMembers(int projectId, const CheckIdLists& lists)
{
    return sendMembers(ReqSetMembers, projectId, lists);
}

bool IssueProjectTableCvdh::sendReqProjectUsers(int userId)
{
    return sendId(ReqProjectUsers, userId);
}

bool IssueProjectTableCvdh::sendReq16(int projectId, const CheckIdLists& lists)
{
    return sendMembers(Req16, projectId, lists);
}
