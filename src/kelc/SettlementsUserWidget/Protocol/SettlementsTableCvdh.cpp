/*
 * Requests the settlement list with a message that has no body.
 */
#include "SettlementsTableCvdh.h"

#include "CommTcpSocket.h"

bool SettlementsTableCvdh::sendReqList()
{
    return sendCommHeaderRequest(Device, ReqList);
}
