#include "AwaitedReply.h"

#include "CommClientModel.h"

#include <QHash>
#include <QList>

namespace {

// The waits of one kind and who took the last message that named nobody.
struct KindQueue
{
    QList<AwaitedReply*> waits;
    quint64 decidedMessage = 0;
    bool decided = false;
    AwaitedReply* taker = nullptr;
};

QHash<quint16, KindQueue>& queues()
{
    // Never destroyed: windows that outlive main() still leave their queues.
    static auto* all = new QHash<quint16, KindQueue>;
    return *all;
}

quint16 kindKey(quint8 devId, quint8 replyId)
{
    return quint16(quint16(devId) << 8 | replyId);
}

} // namespace

AwaitedReply::AwaitedReply(quint8 devId, quint8 replyId)
    : m_devId(devId)
    , m_replyId(replyId)
{
}

AwaitedReply::~AwaitedReply()
{
    end();
    const auto queue = queues().find(kindKey(m_devId, m_replyId));
    if (queue != queues().end() && queue->taker == this)
        queue->taker = nullptr;
}

void AwaitedReply::begin()
{
    if (m_waiting)
        return;
    m_waiting = true;
    queues()[kindKey(m_devId, m_replyId)].waits.append(this);
}

void AwaitedReply::end()
{
    if (!m_waiting)
        return;
    m_waiting = false;
    const auto queue = queues().find(kindKey(m_devId, m_replyId));
    if (queue != queues().end())
        queue->waits.removeOne(this);
}

bool AwaitedReply::takes()
{
    KindQueue& queue = queues()[kindKey(m_devId, m_replyId)];
    const quint64 message = rxMessageSerial();
    // The first window of the kind to hear the message decides for all.
    if (!queue.decided || queue.decidedMessage != message) {
        queue.decided = true;
        queue.decidedMessage = message;
        queue.taker = queue.waits.isEmpty() ? nullptr : queue.waits.first();
        if (queue.taker)
            queue.taker->end();
    }
    return queue.taker == this;
}
