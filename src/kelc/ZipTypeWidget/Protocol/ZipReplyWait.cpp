/*
 * Reports messages in the receive buffer while attached to it, and a time-out when end() does not
 * come first.
 */
#include "ZipReplyWait.h"

#include "ZipCatalog.h"

ZipReplyWait::ZipReplyWait(QObject* parent)
    : QObject(parent)
    , m_rxBuf(ZipCatalog::sessionRxBuf())
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(Timeout);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Ended before the signal, so that a slot calling begin() or listen() starts afresh and is
        // not undone afterwards.
        end();
        emit timedOut();
    });
}

ZipReplyWait::~ZipReplyWait() = default;

void ZipReplyWait::listen()
{
    attach(m_rxBuf);
}

void ZipReplyWait::begin()
{
    attach(m_rxBuf);
    if (!m_timer.isActive())
        m_timer.start();
}

void ZipReplyWait::end()
{
    detach(m_rxBuf);
    m_timer.stop();
}

void ZipReplyWait::changeModelEvent(MoxChangeModelEvent* event)
{
    if (event->model == m_rxBuf)
        emit message();
}
