#include "RequestCoalescer.h"

#include <utility>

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

void RequestCoalescer::changed()
{
    m_pending = true;
    trySend();
}

void RequestCoalescer::idle()
{
    trySend();
}

void RequestCoalescer::trySend()
{
    if (!m_pending || m_gap.isActive() || (m_busy && m_busy()))
        return;
    // Cleared before sending: a notice that comes while the request is built
    // is read by the next one.
    m_pending = false;
    m_gap.start();
    if (m_send)
        m_send();
}
