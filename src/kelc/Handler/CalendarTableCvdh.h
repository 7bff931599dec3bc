#ifndef CALENDARTABLECVDH_H
#define CALENDARTABLECVDH_H

#include "CalendarTable.h"
#include "VirtualDevHandler.h"

// Device 33: the executors' calendar. Nothing registers a handler: the
// calendar models read list replies (command 2) by cookie from rxBuf and
// reload on the push of command 5; no answer to 3, 6 and 8 is read.
// Every sender returns false, sending nothing, when there is no socket.
class CalendarTableCvdh : public VirtualDevHandler
{
    Q_OBJECT
public:
    enum Command : CommMsgHeader::MsgId {
        ReqList = 1,
        ResList = 2,
        ReqMove = 3,
        PushChanged = 5,
        ReqSetEnd = 6,
        ReqUnschedule = 8
    };

    CalendarTableCvdh();

    // Claims nothing.
    bool recvMsg(CommTcpSocket* socket) override;

    static bool sendReqList(const CalendarTableVD::ReqListHeader& header, const CalendarTableVD::Filters& filters);
    // Plans the issue for the executor from start on.
    static bool sendReqMove(int issueId, int executorId, const QDateTime& start);
    static bool sendReqSetEnd(int issueId, const QDateTime& end);
    // Takes the issue off the plan.
    static bool sendReqUnschedule(int issueId);
};

#endif // CALENDARTABLECVDH_H
