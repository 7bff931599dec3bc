/*
 * Sends the issue requests. Commands that carry just a row or just an id go through two local
 * helpers, while steps and lists build their own messages because their bodies have two parts.
 * Replies are not handled here.
 */
#include "IssueTableCvdh.h"

#include "CommTcpSocket.h"

namespace {

bool sendRow(CommMsgHeader::MsgId msgId, const TableRow& row)
{
    TxCommMsg* msg = beginCommRequest(KelcDev::IssueTable, msgId);
    if (!msg)
        return false;
    row.writeDataTo(*msg);
    return sendCommRequest();
}

bool sendId(CommMsgHeader::MsgId msgId, int id)
{
    TxCommMsg* msg = beginCommRequest(KelcDev::IssueTable, msgId);
    if (!msg)
        return false;
    msg->writeInt32(qint32(id));
    return sendCommRequest();
}

} // namespace

IssueTableCvdh::IssueTableCvdh()
    : VirtualDevHandler(KelcDev::IssueTable)
{
}

bool IssueTableCvdh::recvMsg(CommTcpSocket* socket)
{
    // False lets KelcClientHandler's dispatch go on until rxBuf announces the message; true would
    // end it there, and whoever waits on rxBuf would not be told.
    Q_UNUSED(socket)
    return false;
}

bool IssueTableCvdh::sendReqAdd(const IssueTableRow& row)
{
    return sendRow(ReqAdd, row);
}

bool IssueTableCvdh::sendReqDelete(const IssueTableRow& row)
{
    // Just the id goes out, so the row's other fields need not be filled in.
    return sendId(ReqDelete, row.id);
}

bool IssueTableCvdh::sendReqEdit(const IssueTableRow& row)
{
    return sendRow(ReqEdit, row);
}

bool IssueTableCvdh::sendReqStep(const IssueTableRow& row)
{
    TxCommMsg* msg = beginCommRequest(KelcDev::IssueTable, row.commentId != 0 ? ReqEditComment : ReqStep);
    if (!msg)
        return false;
    // The flags precede the row under both commands, which is why sendRow cannot be used here.
    msg->writeInt64(StepFlags);
    row.writeDataTo(*msg);
    return sendCommRequest();
}

bool IssueTableCvdh::sendReqList(const IssueTableVD::ReqListHeader& header, const IssueTableVD::Filters& filters)
{
    TxCommMsg* msg = beginCommRequest(KelcDev::IssueTable, ReqList);
    if (!msg)
        return false;
    header.writeTo(*msg);
    filters.writeTo(*msg);
    return sendCommRequest();
}

bool IssueTableCvdh::sendReqList(qint32 cookie, int offset, int pageSize, quint16 sort,
                                 const IssueTableVD::Filters& filters)
{
    // Only these four fields are set; any other keeps the header's own default. Forwarding to the
    // other overload keeps the wire order, header before filters, in one place.
    IssueTableVD::ReqListHeader header;
    header.cookie = cookie;
    header.offset = offset;
    header.pageSize = pageSize;
    header.sort = sort;
    return sendReqList(header, filters);
}

bool IssueTableCvdh::sendReqGetForEdit(int issueId)
{
    return sendId(ReqGetForEdit, issueId);
}

bool IssueTableCvdh::sendReqGet(int issueId)
{
    return sendId(ReqGet, issueId);
}

bool IssueTableCvdh::sendReqFilterLists()
{
    // This request has no body, so there is no message to fill.
    return sendCommHeaderRequest(KelcDev::IssueTable, ReqFilterLists);
}

bool IssueTableCvdh::sendReqReorder(const IssueTableRow& row)
{
    return sendRow(ReqReorder, row);
}

bool IssueTableCvdh::sendReqDeleteComment(int commentId)
{
    return sendId(ReqDeleteComment, commentId);
}
