#include "TrmTableCvdh.h"

#include "CommTcpSocket.h"
#include "TrmTable.h"

namespace {

bool sendRow(CommMsgHeader::MsgId msgId, const TrmTableRow& row)
{
    TxCommMsg* msg = beginCommRequest(KelcDev::TrmTable, msgId);
    if (!msg)
        return false;
    row.writeDataTo(*msg);
    return sendCommRequest();
}

} // namespace

TrmTableCvdh::TrmTableCvdh(const MoxTModelPtr<TrmTableModel>& model)
    : VirtualDevHandler(KelcDev::TrmTable)
    , m_model(model)
{
}

TrmTableCvdh::~TrmTableCvdh() = default;

bool TrmTableCvdh::recvMsg(CommTcpSocket* socket)
{
    if (!socket)
        return false;
    switch (socket->rxMsg().msgId()) {
    case ResTable:
        return recvTable(socket);
    case PushChanged:
        return sendReqTable(socket);
    default:
        return false;
    }
}

bool TrmTableCvdh::recvTable(CommTcpSocket* socket)
{
    TrmTableModel* model = m_model.typed();
    if (!model)
        return true;
    RxCommMsg in = socket->rxMsg();
    TrmTable* table = model->table();
    if (in.remaining() <= 0) {
        table->clear();
        model->emitChanged(this);
        return true;
    }
    bool complete = false;
    // Pages may come one by one; observers hear of the table only once it
    // is whole again, so that nobody redraws from half a list.
    if (table->readList(in, &complete) && complete)
        model->emitChanged(this);
    return true;
}

bool TrmTableCvdh::sendReqTable(CommTcpSocket* socket)
{
    if (!socket)
        socket = commSocket();
    if (!socket)
        return false;
    socket->txMsg()->setMsgHeader(KelcDev::TrmTable, ReqTable);
    return socket->sendTxMsg();
}

bool TrmTableCvdh::sendReqAdd(const TrmTableRow& row)
{
    return sendRow(ReqAdd, row);
}

bool TrmTableCvdh::sendReqEdit(const TrmTableRow& row)
{
    return sendRow(ReqEdit, row);
}

bool TrmTableCvdh::sendReqDelete(int trmId)
{
    TxCommMsg* msg = beginCommRequest(KelcDev::TrmTable, ReqDelete);
    if (!msg)
        return false;
    msg->writeInt32(qint32(trmId));
    return sendCommRequest();
}

bool TrmTableCvdh::sendReqPage(qint32 projectId, qint32 orgId, quint8 blocked, qint32 offset)
{
    TxCommMsg* msg = beginCommRequest(KelcDev::TrmTable, ReqPage);
    if (!msg)
        return false;
    msg->writeInt32(projectId);
    msg->writeInt32(orgId);
    msg->writeInt8(blocked);
    msg->writeInt32(offset);
    return sendCommRequest();
}
