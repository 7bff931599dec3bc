#ifndef ISSUETABLECVDH_H
#define ISSUETABLECVDH_H

#include "IssueTable.h"
#include "VirtualDevHandler.h"

// Device 25: issues. Nothing registers a handler for it: the requests go
// out through the static senders, and the replies reach rxBuf unclaimed,
// where each waiting window or model picks its own by command (and list
// replies by cookie) and reads it with the IssueTableVD readers.
// Every sender returns false, sending nothing, when there is no socket.
class IssueTableCvdh : public VirtualDevHandler
{
    Q_OBJECT
public:
    enum Command : CommMsgHeader::MsgId {
        ReqAdd = 1,
        ResAdd = 2,
        ReqDelete = 3,
        ResDelete = 4,
        ReqEdit = 5,
        ResEdit = 6,
        ReqStep = 7,
        ResStep = 8,
        ReqList = 9,
        ResList = 10,
        ReqGetForEdit = 11,
        ResGetForEdit = 12,
        ReqGet = 13,
        ResGet = 14,
        PushChanged = 15,
        ReqFilterLists = 16,
        ResFilterLists = 17,
        ReqReorder = 18,
        ReqEditComment = 22,
        ResEditComment = 23,
        ReqDeleteComment = 24,
        ResDeleteComment = 25
    };

    // The flags word in front of a step row.
    static constexpr quint64 StepFlags = 1;

    IssueTableCvdh();

    // Claims nothing.
    bool recvMsg(CommTcpSocket* socket) override;

    static bool sendReqAdd(const IssueTableRow& row);
    // Sends the row's id.
    static bool sendReqDelete(const IssueTableRow& row);
    static bool sendReqEdit(const IssueTableRow& row);
    // A step or comment: command 7 for a new one (comment id 0), 22 to
    // change the comment the row's comment id names.
    static bool sendReqStep(const IssueTableRow& row);
    static bool sendReqList(const IssueTableVD::ReqListHeader& header, const IssueTableVD::Filters& filters);
    // The same for a page of a paged list model.
    static bool sendReqList(qint32 cookie, int offset, int pageSize, quint16 sort,
                            const IssueTableVD::Filters& filters);
    static bool sendReqGetForEdit(int issueId);
    static bool sendReqGet(int issueId);
    static bool sendReqFilterLists();
    static bool sendReqReorder(const IssueTableRow& row);
    static bool sendReqDeleteComment(int commentId);
};

#endif // ISSUETABLECVDH_H
