#ifndef SYSTEMCVDH_H
#define SYSTEMCVDH_H

#include "VirtualDevHandler.h"

// Device 1: keepalive and its answer, error texts pushed by the server.
class SystemCvdh : public VirtualDevHandler
{
    Q_OBJECT
public:
    enum Command : CommMsgHeader::MsgId {
        ReqKeepalive = 10,
        ResKeepalive = 11,
        ServerError = 14
    };

    SystemCvdh();

    bool recvMsg(CommTcpSocket* socket) override;

    static bool sendReqKeepalive(CommTcpSocket* socket);

private:
    bool recvKeepalive();
    bool recvServerError(CommTcpSocket* socket);
};

#endif // SYSTEMCVDH_H
