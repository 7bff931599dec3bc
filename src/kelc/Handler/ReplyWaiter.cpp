/*
 * Observes the receive buffer only while a request is awaited. wait() attaches to it and starts
 * the timer; an accepted reply, the time-out or stop() then ends the wait and detaches. An unsent
 * request attaches to nothing and reports timedOut() from the event loop instead.
 */
#include "ReplyWaiter.h"

#include "CommTcpSocket.h"
#include "RootModel.h"

#include <QTimer>

ReplyWaiter::ReplyWaiter(QObject* parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::CoarseTimer);
    connect(m_timer, &QTimer::timeout, this, &ReplyWaiter::timeUp);
    if (CommClientModel* comm = commClientModel())
        m_rxBuf = comm->rxBuf;
    m_timeout = rxTimeout();
}

ReplyWaiter::~ReplyWaiter()
{
    stop();
}

int ReplyWaiter::rxTimeout() const
{
    CommClientModel* comm = commClientModel();
    return comm ? comm->rxTimeout->value() : FixedTimeout;
}

void ReplyWaiter::setTimeoutSource(TimeoutSource source)
{
    m_timeoutSource = source;
    m_timeout = source == TimeoutSource::Fixed ? FixedTimeout : rxTimeout();
}

void ReplyWaiter::wait(bool sent, CommMsgHeader::DevId devId, const QList<CommMsgHeader::MsgId>& replies)
{
    const quint64 generation = ++m_generation;
    // An unsent request does not keep the running deadline: the earlier wait is stopped and its
    // reply no longer looked for.
    const bool keepDeadline = m_resend == Resend::KeepDeadline && m_waiting && sent;
    if (!keepDeadline)
        stop();
    // Replaced even when the deadline is kept: from here only the newest request's replies match.
    m_devId = devId;
    m_replies = replies;
    if (!sent) {
        // Nothing went out, so nothing will come back: say so now.
        QTimer::singleShot(0, this, [this, generation] {
            if (generation == m_generation)
                emit timedOut();
        });
        return;
    }
    if (keepDeadline)
        return;
    if (m_timeoutSource == TimeoutSource::RxTimeoutAtSend)
        m_timeout = rxTimeout();
    m_waiting = true;
    attach(m_rxBuf);
    if (m_timeout > 0)
        m_timer->start(m_timeout);
}

int ReplyWaiter::remainingTime() const
{
    return m_timer->isActive() ? m_timer->remainingTime() : -1;
}

void ReplyWaiter::stop()
{
    m_timer->stop();
    // Detaches only what wait() attached, so stop() may be called when nothing is awaited, as
    // wait() and the destructor do.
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
    qint32 code = 0;
    const bool hasCode = msg.readInt32(code);
    if (!hasCode && m_shortReply == ShortReply::KeepWaiting)
        return;
    // Ended before the signal, so that a slot may call wait() again without its new wait being
    // stopped here.
    stop();
    m_repliedMsgId = msg.msgId();
    if (hasCode)
        emit replied(code);
    else
        emit repliedEmpty();
}

void ReplyWaiter::timeUp()
{
    stop();
    emit timedOut();
}
