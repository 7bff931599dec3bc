#include "AwaitedReply.h"

#include "CommClientModel.h"

#include <QHash>
#include <QList>

namespace {

// The waits of one kind, its requests and replies counted, and who took
// the last message that named nobody.
struct KindQueue
{
    QList<AwaitedReply*> waits;
    // Requests of the kind that left, and replies that came, on the
    // connection of generation; the reply announced now is number
    // `answered`.
    quint64 sent = 0;
    quint64 answered = 0;
    quint32 generation = 0;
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

// A new connection: what the last one left unanswered never will be.
void followConnection(KindQueue& queue, quint32 generation)
{
    if (queue.generation == generation)
        return;
    queue.generation = generation;
    queue.answered = qMax(queue.answered, queue.sent);
}

} // namespace

AwaitedReply::AwaitedReply(quint8 devId, quint8 replyId)
    : m_devId(devId)
    , m_replyId(replyId)
{
    // Known from now on: its requests and replies are counted.
    queues()[kindKey(devId, replyId)];
}

AwaitedReply::~AwaitedReply()
{
    // A window closed while it waits may have asked a server that will
    // never answer: the numbering moves past its requests, as when it gives
    // up. Should the answer come after all, it only ends the next wait of
    // the kind a reply early, as any list of the kind does.
    giveUp();
    const auto queue = queues().find(kindKey(m_devId, m_replyId));
    if (queue != queues().end() && queue->taker == this)
        queue->taker = nullptr;
}

void AwaitedReply::messageSent(quint8 devId, quint8 msgId, quint32 generation)
{
    if (msgId == 0xff)
        return;
    const auto queue = queues().find(kindKey(devId, quint8(msgId + 1)));
    if (queue == queues().end())
        return;
    followConnection(*queue, generation);
    ++queue->sent;
}

void AwaitedReply::messageReceived(quint8 devId, quint8 msgId, quint32 generation)
{
    const auto queue = queues().find(kindKey(devId, msgId));
    if (queue == queues().end())
        return;
    followConnection(*queue, generation);
    ++queue->answered;
}

void AwaitedReply::begin()
{
    KindQueue& queue = queues()[kindKey(m_devId, m_replyId)];
    // Replies beyond the requests counted (a request sent before its kind
    // was known, a message the server sent unasked) answer nothing later.
    queue.answered = qMin(queue.answered, queue.sent);
    m_request = queue.sent + 1;
    if (m_waiting)
        return;
    m_waiting = true;
    queue.waits.append(this);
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

void AwaitedReply::giveUp()
{
    if (m_waiting) {
        KindQueue& queue = queues()[kindKey(m_devId, m_replyId)];
        // A reply lost on the way would otherwise hand every later one to
        // the request before it.
        queue.answered = qMax(queue.answered, qMin(m_request, queue.sent));
    }
    end();
}

bool AwaitedReply::answered()
{
    if (!m_waiting)
        return true;
    const KindQueue& queue = queues()[kindKey(m_devId, m_replyId)];
    if (queue.answered < m_request)
        return false;
    end();
    return true;
}

bool AwaitedReply::takes()
{
    KindQueue& queue = queues()[kindKey(m_devId, m_replyId)];
    const quint64 message = rxMessageSerial();
    // The first window of the kind to hear the message decides for all.
    if (!queue.decided || queue.decidedMessage != message) {
        queue.decided = true;
        queue.decidedMessage = message;
        queue.taker = nullptr;
        // The window whose latest request this answers; else (a reply lost
        // on the way shifted the count) the one that has waited longest.
        for (AwaitedReply* wait : qAsConst(queue.waits)) {
            if (wait->m_request == queue.answered) {
                queue.taker = wait;
                break;
            }
        }
        if (!queue.taker && !queue.waits.isEmpty())
            queue.taker = queue.waits.first();
        if (queue.taker)
            queue.taker->end();
    }
    return queue.taker == this;
}
