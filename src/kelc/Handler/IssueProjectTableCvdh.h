#ifndef ISSUEPROJECTTABLECVDH_H
#define ISSUEPROJECTTABLECVDH_H

#include "IssueProjectTable.h"
#include "IssueProjectVD.h"
#include "VirtualDevHandler.h"

struct CheckIdLists;

// Device 26: issue projects and their members. As with device 25 nothing
// registers a handler: the static senders send, and the waiting dialog
// reads its reply from rxBuf with the IssueProjectTableVD readers. The
// projects come back through the replicated table "IssueProject".
// Every sender returns false, sending nothing, when there is no socket.
class IssueProjectTableCvdh : public VirtualDevHandler
{
    Q_OBJECT
public:
    enum Command : CommMsgHeader::MsgId {
        ReqAdd = 1,
        ResAdd = 2,
        ReqEdit = 3,
        ResEdit = 4,
        ReqDelete = 5,
        ResDelete = 6,
        ReqMembers = 10,
        ResMembers = 11,
        ReqSetMembers = 12,
        ResSetMembers = 13,
        ReqProjectUsers = 14,
        ResProjectUsers = 15,
        Req16 = 16
    };

    IssueProjectTableCvdh();

    // Claims nothing.
    bool recvMsg(CommTcpSocket* socket) override;

    static bool sendReqAdd(const IssueProjectTableRow& row);
    static bool sendReqEdit(const IssueProjectTableRow& row);
    static bool sendReqDelete(int projectId);
    static bool sendReqMembers(int projectId);
    // The removed ids, then the added ids, each list ended by 0.
    static bool sendReqSetMembers(int projectId, const CheckIdLists& lists);
    // Asks which projects the user takes part in.
    static bool sendReqProjectUsers(int userId);
    // The layout of command 12 under command 16; nothing sends it.
    static bool sendReq16(int projectId, const CheckIdLists& lists);
};

#endif // ISSUEPROJECTTABLECVDH_H
