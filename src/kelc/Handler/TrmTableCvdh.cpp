#include "TrmTableCvdh.h"

#include "CommTcpSocket.h"
#include "ListLoad.h"
#include "TrmTable.h"

namespace {

QPointer<ListLoad>& lastTableLoad()
{
    static QPointer<ListLoad> load;
    return load;
}

bool sendRow(CommMsgHeader::MsgId msgId, const TrmTableRow& row)
{
    TxCommMsg* msg = beginCommRequest(KelcDev::TrmTable, msgId);
    if (!msg)
        return false;
    row.writeDataTo(*msg);
    return sendCommRequest();
}

} // namespace

TrmTableCvdh::TrmTableCvdh(const MoxTModelPtr<TrmTableModel>& model, int reloadReplyTimeout)
    : VirtualDevHandler(KelcDev::TrmTable)
    , m_model(model)
    , m_reloads([this] { return askReload(); }, reloadReplyTimeout, this, MinReloadInterval)
    , m_tableLoad(new ListLoad([this] { return m_loadSocket && sendReqTable(m_loadSocket); }, this))
{
    m_reloads.setPushKind(RequestCoalescer::pushKind(KelcDev::TrmTable, PushChanged));
    m_tableLoad->setProbing(true);
    lastTableLoad() = m_tableLoad;
}

ListLoad* TrmTableCvdh::sessionTableLoad()
{
    return lastTableLoad();
}

void TrmTableCvdh::loadTable(CommTcpSocket* socket)
{
    m_loadSocket = socket;
    m_tableLoad->setReplyTimeout(RequestCoalescer::sessionReplyTimeout());
    m_tableLoad->start();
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
        return changeNoticed(socket);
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
        m_reloads.answered();
        m_tableLoad->answered();
        return true;
    }
    bool complete = false;
    // Pages may come one by one; observers hear of the table only once it
    // is whole again, so that nobody redraws from half a list. Any whole
    // table reads the changes noticed before it was asked for.
    if (table->readList(in, &complete) && complete) {
        model->emitChanged(this);
        m_reloads.answered();
        m_tableLoad->answered();
    } else {
        // A page of a long table: the rest has its own deadline.
        m_tableLoad->progressed();
    }
    return true;
}

bool TrmTableCvdh::changeNoticed(CommTcpSocket* socket)
{
    if (socket != m_socket) {
        // Another connection: what was asked on the old one will not come.
        m_socket = socket;
        m_reloads.reset();
    }
    m_reloads.changed();
    return m_reloads.isInFlight() || m_reloads.isPending();
}

bool TrmTableCvdh::askReload()
{
    // Not written, not waited for: a connection gone meanwhile asks for the
    // whole table on its next login anyway.
    return m_socket && sendReqTable(m_socket);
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
