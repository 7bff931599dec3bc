/*
 * Builds the requests shared by the dictionary devices: each helper begins a message, appends its
 * payload, a whole row or a bare id, and sends it, returning false at once if no message could be
 * begun.
 */
#include "DictionaryCvdh.h"

#include "CommTcpSocket.h"

bool DictionaryCvdh::recvMsg(CommTcpSocket* socket)
{
    Q_UNUSED(socket)
    return false;
}

QList<CommMsgHeader::MsgId> DictionaryCvdh::changeReplies()
{
    return {DictionaryCmd::ResEdit, DictionaryCmd::ResAdd};
}

bool DictionaryCvdh::sendRow(CommMsgHeader::DevId devId, CommMsgHeader::MsgId msgId, const TableRow& row)
{
    TxCommMsg* msg = beginCommRequest(devId, msgId);
    if (!msg)
        return false;
    row.writeDataTo(*msg);
    return sendCommRequest();
}

bool DictionaryCvdh::sendId(CommMsgHeader::DevId devId, CommMsgHeader::MsgId msgId, qint32 id)
{
    TxCommMsg* msg = beginCommRequest(devId, msgId);
    if (!msg)
        return false;
    msg->writeInt32(id);
    return sendCommRequest();
}
