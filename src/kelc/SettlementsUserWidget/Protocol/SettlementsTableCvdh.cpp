#include "SettlementsTableCvdh.h"

#include "CommTcpSocket.h"

bool SettlementsTableCvdh::sendReqList()
{
    if (!beginCommRequest(Device, ReqList))
        return false;
    return sendCommRequest();
}
