#ifndef TRMLOGCVDH_H
#define TRMLOGCVDH_H

#include "TrmLogTableRow.h"
#include "VirtualDevHandler.h"

// Device 6: windows of a terminal's event log. The handler claims nothing:
// every reply and every "log changed" push reaches the log models through
// the connection's receive buffer, where each model picks out its own.
class TrmLogCvdh : public VirtualDevHandler
{
    Q_OBJECT
public:
    enum Command : CommMsgHeader::MsgId {
        ReqLog = 1,
        ResLog = 2,
        // Unsolicited: int32 terminal id whose log has grown.
        LogChanged = 3
    };

    TrmLogCvdh();

    bool recvMsg(CommTcpSocket* socket) override;

    // False, and nothing sent, without a connection.
    static bool sendReqLog(const TrmLogVD::ReqListHeader& request);
};

#endif // TRMLOGCVDH_H
