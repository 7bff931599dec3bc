/*
 * Sends the calendar's list, move, end and unschedule requests to the server. Each static sender
 * opens a message with beginCommRequest(), writes its body, and returns what sendCommRequest()
 * reports; a null message ends it with false before anything is written. Incoming messages are
 * left unclaimed.
 */
#include "CalendarTableCvdh.h"

#include "CommTcpSocket.h"

CalendarTableCvdh::CalendarTableCvdh()
    : VirtualDevHandler(KelcDev::CalendarTable)
{
}

bool CalendarTableCvdh::recvMsg(CommTcpSocket* socket)
{
    Q_UNUSED(socket)
    return false;
}

bool CalendarTableCvdh::sendReqList(const CalendarTableVD::ReqListHeader& header,
                                    const CalendarTableVD::Filters& filters)
{
    TxCommMsg* msg = beginCommRequest(KelcDev::CalendarTable, ReqList);
    if (!msg)
        return false;
    CalendarTableVD::writeListRequest(*msg, header, filters);
    return sendCommRequest();
}

bool CalendarTableCvdh::sendReqMove(int issueId, int executorId, const QDateTime& start)
{
    TxCommMsg* msg = beginCommRequest(KelcDev::CalendarTable, ReqMove);
    if (!msg)
        return false;
    // The body carries no field names, so the order of the writes is the format: issue, executor,
    // then start. Both ids go out as 32 bits.
    msg->writeInt32(qint32(issueId));
    msg->writeInt32(qint32(executorId));
    msg->writeDateTime(start);
    return sendCommRequest();
}

bool CalendarTableCvdh::sendReqSetEnd(int issueId, const QDateTime& end)
{
    TxCommMsg* msg = beginCommRequest(KelcDev::CalendarTable, ReqSetEnd);
    if (!msg)
        return false;
    msg->writeInt32(qint32(issueId));
    msg->writeDateTime(end);
    return sendCommRequest();
}

bool CalendarTableCvdh::sendReqUnschedule(int issueId)
{
    TxCommMsg* msg = beginCommRequest(KelcDev::CalendarTable, ReqUnschedule);
    if (!msg)
        return false;
    msg->writeInt32(qint32(issueId));
    return sendCommRequest();
}
