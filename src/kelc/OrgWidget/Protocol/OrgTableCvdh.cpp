/*
 * Requests the organisation list; the command has no body to write.
 */
#include "OrgTableCvdh.h"

#include "CommTcpSocket.h"

bool OrgTableCvdh::sendReqList()
{
    return sendCommHeaderRequest(Device, ReqList);
}
