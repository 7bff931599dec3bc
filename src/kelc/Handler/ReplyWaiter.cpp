#include "ReplyWaiter.h"

#include "CommTcpSocket.h"
#include "RootModel.h"

#include <QTimer>
#include <QTimerEvent>

ReplyWaiter::ReplyWaiter(QObject* parent)
    : QObject(parent)
{
    if (CommClientModel* comm = commClientModel()) {
        m_timeout = comm->rxTimeout->value();
        m_rxBuf = comm->rxBuf;
    }
}

ReplyWaiter::~ReplyWaiter()
{
    stop();
}

void ReplyWaiter::wait(bool sent, CommMsgHeader::DevId devId, const QList<CommMsgHeader::MsgId>& replies)
{
    stop();
    m_devId = devId;
    m_replies = replies;
    if (!sent) {
        // Nothing went out, so nothing will come back: say so now.
        QTimer::singleShot(0, this, &ReplyWaiter::timedOut);
        return;
    }
    m_waiting = true;
    attach(m_rxBuf);
    if (m_timeout > 0)
        m_timerId = startTimer(m_timeout);
}

void ReplyWaiter::stop()
{
    if (m_timerId) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
    if (m_waiting) {
        m_waiting = false;
        detach(m_rxBuf);
    }
}

void ReplyWaiter::changeModelEvent(MoxChangeModelEvent* event)
{
    if (!m_waiting || !(event->model == m_rxBuf))
        return;
    auto* buf = dynamic_cast<MoxFixedBufModel*>(m_rxBuf.get());
    if (!buf)
        return;
    RxCommMsg msg(&buf->buffer());
    if (msg.devId() != m_devId || !m_replies.contains(msg.msgId()))
        return;
    stop();
    qint32 code = 0;
    if (msg.readInt32(code))
        emit replied(code);
    else
        emit repliedEmpty();
}

void ReplyWaiter::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId) {
        QObject::timerEvent(event);
        return;
    }
    stop();
    emit timedOut();
}
