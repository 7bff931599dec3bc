#include "RequestCoalescer.h"

#include "CommClientModel.h"
#include "RootModel.h"

#include <utility>

namespace {
constexpr int DefaultReplyTimeout = 5000;
} // namespace

RequestCoalescer::RequestCoalescer(std::function<bool()> busy, std::function<void()> send, QObject* parent,
                                   int minGap)
    : QObject(parent)
    , m_busy(std::move(busy))
    , m_send(std::move(send))
{
    m_gap.setSingleShot(true);
    // A coarse timer may fire some percent early; the gap is a floor.
    m_gap.setTimerType(Qt::PreciseTimer);
    m_gap.setInterval(qMax(0, minGap));
    connect(&m_gap, &QTimer::timeout, this, &RequestCoalescer::trySend);
}

RequestCoalescer::RequestCoalescer(std::function<bool()> send, int replyTimeout, QObject* parent, int minGap)
    : RequestCoalescer(nullptr, nullptr, parent, minGap)
{
    m_sendChecked = std::move(send);
    m_replyTimeout.setSingleShot(true);
    m_replyTimeout.setInterval(qMax(1, replyTimeout));
    connect(&m_replyTimeout, &QTimer::timeout, this, &RequestCoalescer::replyOverdue);
}

int RequestCoalescer::sessionReplyTimeout()
{
    const CommClientModel* comm = commClientModel();
    const int timeout = comm && comm->rxTimeout ? comm->rxTimeout->value() : 0;
    return timeout > 0 ? timeout : DefaultReplyTimeout;
}

void RequestCoalescer::changed()
{
    m_pending = true;
    trySend();
}

void RequestCoalescer::idle()
{
    trySend();
}

void RequestCoalescer::answered()
{
    m_inFlight = false;
    m_replyTimeout.stop();
    trySend();
}

void RequestCoalescer::reset()
{
    m_pending = false;
    m_inFlight = false;
    m_replyTimeout.stop();
    m_gap.stop();
}

void RequestCoalescer::replyOverdue()
{
    m_inFlight = false;
    trySend();
}

void RequestCoalescer::trySend()
{
    if (!m_pending || m_gap.isActive() || m_inFlight || (m_busy && m_busy()))
        return;
    // Cleared before sending: a notice that comes while the request is built
    // is read by the next one.
    m_pending = false;
    m_gap.start();
    if (m_sendChecked) {
        if (m_sendChecked()) {
            m_inFlight = true;
            m_replyTimeout.start();
        }
        return;
    }
    if (m_send)
        m_send();
}
