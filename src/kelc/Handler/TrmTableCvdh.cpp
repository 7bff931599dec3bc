#include "TrmTableCvdh.h"

#include "CommTcpSocket.h"
#include "TrmTable.h"

#include <QTimerEvent>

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
        tableArrived();
        return true;
    }
    bool complete = false;
    // Pages may come one by one; observers hear of the table only once it
    // is whole again, so that nobody redraws from half a list.
    if (table->readList(in, &complete) && complete) {
        model->emitChanged(this);
        tableArrived();
    }
    return true;
}

bool TrmTableCvdh::changeNoticed(CommTcpSocket* socket)
{
    if (socket != m_socket) {
        // Another connection: what was asked on the old one will not come.
        m_socket = socket;
        m_reloadInFlight = false;
        m_reloadAgain = false;
        m_reloadDelay.stop();
        m_reloadTimeout.stop();
    }
    if (m_reloadInFlight || m_reloadDelay.isActive()) {
        m_reloadAgain = true;
        return true;
    }
    if (m_lastReload.isValid() && m_lastReload.elapsed() < MinReloadInterval) {
        m_reloadAgain = true;
        scheduleReload();
        return true;
    }
    return askReload();
}

bool TrmTableCvdh::askReload()
{
    m_reloadDelay.stop();
    if (!m_socket || !sendReqTable(m_socket))
        return false;
    m_reloadInFlight = true;
    m_reloadAgain = false;
    m_lastReload.start();
    m_reloadTimeout.start(ReloadReplyTimeout, this);
    return true;
}

void TrmTableCvdh::tableArrived()
{
    m_reloadInFlight = false;
    m_reloadTimeout.stop();
    if (m_reloadAgain)
        scheduleReload();
}

void TrmTableCvdh::scheduleReload()
{
    if (m_reloadInFlight || m_reloadDelay.isActive())
        return;
    const qint64 waited = m_lastReload.isValid() ? m_lastReload.elapsed() : MinReloadInterval;
    m_reloadDelay.start(int(qBound<qint64>(0, MinReloadInterval - waited, MinReloadInterval)), this);
}

void TrmTableCvdh::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_reloadTimeout.timerId()) {
        m_reloadTimeout.stop();
        m_reloadInFlight = false;
        if (m_reloadAgain)
            scheduleReload();
        return;
    }
    if (event->timerId() == m_reloadDelay.timerId()) {
        m_reloadDelay.stop();
        // A connection gone meanwhile asks for the whole table on its next
        // login anyway.
        if (m_reloadAgain && m_socket && m_socket->isConnected())
            askReload();
        else
            m_reloadAgain = false;
        return;
    }
    VirtualDevHandler::timerEvent(event);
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
