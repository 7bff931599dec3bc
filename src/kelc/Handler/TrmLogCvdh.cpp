/*
 * Sends log requests whose body the request object writes itself; recvMsg() returns false for
 * every message, whatever the socket.
 */
#include "TrmLogCvdh.h"

#include "CommTcpSocket.h"

TrmLogCvdh::TrmLogCvdh()
    : VirtualDevHandler(KelcDev::TrmLog)
{
}

bool TrmLogCvdh::recvMsg(CommTcpSocket* socket)
{
    Q_UNUSED(socket)
    return false;
}

bool TrmLogCvdh::sendReqLog(const TrmLogVD::ReqListHeader& request)
{
    TxCommMsg* msg = beginCommRequest(KelcDev::TrmLog, ReqLog);
    if (!msg)
        return false;
    request.writeTo(*msg);
    return sendCommRequest();
}
