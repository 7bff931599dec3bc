#include "AwaitedReply.h"

#include "CommClientModel.h"
#include "CommMsg.h"
#include "RootModel.h"

#include <QElapsedTimer>
#include <QHash>

#include <algorithm>
#include <vector>

namespace {

// A request of a kind that left and whose reply has not come.
struct Entry
{
    // The window that waits for it; none for a request nobody awaits (a
    // push's reload) or whose window stopped waiting.
    AwaitedReply* owner = nullptr;
    quint64 number = 0;
    AwaitedReply::Name asked;
    quint32 generation = 0;
    QElapsedTimer sent;
    int timeout = 0;
    // The window took the record's state from the reply to another of its
    // requests and waits no more; a refusal of this one is still its own.
    bool recordShown = false;
};

// The requests of one kind still unanswered, and which window the reply
// announced now answers.
struct KindQueue
{
    AwaitedReply::Namer namer = nullptr;
    // Held in place, not one allocation per entry as a QList of a type
    // this large would: requests come and go with every reply, and what
    // a queue holds at a time stays within the capacity it grew to.
    std::vector<Entry> pending;
    quint64 sent = 0;
    quint32 generation = 0;
    // The message the decision below is about (rxMessageSerial()).
    quint64 decidedMessage = 0;
    bool decided = false;
    AwaitedReply* taker = nullptr;
    bool takerLatest = false;
    // The record the message names, if it names one.
    AwaitedReply::Name named;
};

// A bound on what a server that answers nothing can leave pending.
constexpr int MaxPending = 4096;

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

// The request a window is about to send, so that the entry its message
// makes is the window's.
struct Claim
{
    AwaitedReply* window = nullptr;
    quint16 kind = 0;
    qint64 record = 0;
    bool made = false;
    quint64 number = 0;
};
Claim g_claim;

int sessionTimeout()
{
    const CommClientModel* comm = commClientModel();
    const int timeout = comm && comm->rxTimeout ? comm->rxTimeout->value() : 0;
    return timeout > 0 ? timeout : 5000;
}

// A new connection: what the last one left unanswered never will be.
void followConnection(KindQueue& queue, quint32 generation)
{
    if (queue.generation == generation)
        return;
    queue.generation = generation;
    queue.pending.erase(std::remove_if(queue.pending.begin(), queue.pending.end(),
                                       [generation](const Entry& entry) { return entry.generation != generation; }),
                        queue.pending.end());
}

// Requests unanswered past their time-out were lost on the way.
void forgetLost(KindQueue& queue)
{
    queue.pending.erase(std::remove_if(queue.pending.begin(), queue.pending.end(),
                                       [](const Entry& entry) {
                                           return entry.timeout > 0 && entry.sent.hasExpired(entry.timeout);
                                       }),
                        queue.pending.end());
    if (queue.pending.size() > size_t(MaxPending))
        queue.pending.erase(queue.pending.begin(), queue.pending.end() - MaxPending);
}

} // namespace

AwaitedReply::Name AwaitedReply::namesNothing(RxCommMsg message)
{
    Q_UNUSED(message)
    return Name::nothing();
}

AwaitedReply::Name AwaitedReply::codeThenRecord(RxCommMsg message)
{
    qint32 code = 0;
    if (!message.readInt32(code))
        return Name::noReply();
    qint32 record = 0;
    return message.readInt32(record) ? Name::of(record) : Name::nothing();
}

AwaitedReply::AwaitedReply(quint8 devId, quint8 replyId, Namer namer)
    : m_devId(devId)
    , m_replyId(replyId)
{
    // Known from now on: its requests and replies are followed.
    KindQueue& queue = queues()[kindKey(devId, replyId)];
    if (!queue.namer)
        queue.namer = namer;
}

AwaitedReply::~AwaitedReply()
{
    // A closed window's requests keep their place in the queue until their
    // time-out, awaited by nobody: a late refusal of one (which names
    // nothing) answers it, said by no window, and not the next window's
    // request by order. One never answered is forgotten at its time-out.
    const auto queue = queues().find(kindKey(m_devId, m_replyId));
    if (queue != queues().end()) {
        for (Entry& entry : queue->pending) {
            if (entry.owner == this)
                entry.owner = nullptr;
        }
        if (queue->taker == this)
            queue->taker = nullptr;
    }
    if (g_claim.window == this)
        g_claim = Claim();
}

void AwaitedReply::setTimeout(int ms)
{
    m_timeout = qMax(0, ms);
}

void AwaitedReply::messageSent(quint8 devId, quint8 msgId, quint32 generation)
{
    if (msgId == 0xff)
        return;
    const quint16 kind = kindKey(devId, quint8(msgId + 1));
    const auto queue = queues().find(kind);
    if (queue == queues().end())
        return;
    followConnection(*queue, generation);
    forgetLost(*queue);
    Entry entry;
    entry.number = ++queue->sent;
    entry.generation = generation;
    entry.sent.start();
    entry.timeout = sessionTimeout();
    if (g_claim.window && g_claim.kind == kind && !g_claim.made) {
        g_claim.made = true;
        g_claim.number = entry.number;
        entry.owner = g_claim.window;
        entry.asked = Name::of(g_claim.record);
        if (g_claim.window->m_timeout > 0)
            entry.timeout = g_claim.window->m_timeout;
    }
    queue->pending.push_back(entry);
}

void AwaitedReply::messageReceived(const RxCommMsg& message, quint32 generation)
{
    const auto queue = queues().find(kindKey(message.devId(), message.msgId()));
    if (queue == queues().end())
        return;
    followConnection(*queue, generation);
    forgetLost(*queue);
    queue->decided = true;
    queue->decidedMessage = rxMessageSerial();
    queue->taker = nullptr;
    queue->takerLatest = false;
    const Name name = queue->namer ? queue->namer(message) : Name::nothing();
    queue->named = name;
    if (name.what == Name::NoReply)
        return;
    int answered = -1;
    for (int i = 0; i < int(queue->pending.size()); ++i) {
        const Entry& entry = queue->pending.at(i);
        // A reply naming nothing answers the oldest request; one naming a
        // record, the oldest that asked for it.
        if (name.what == Name::Nothing
            || (entry.asked.what == Name::Record && entry.asked.record == name.record)) {
            answered = i;
            break;
        }
    }
    if (answered < 0)
        return;
    const Entry entry = queue->pending.at(answered);
    queue->pending.erase(queue->pending.begin() + answered);
    if (entry.owner && (entry.owner->m_waiting || entry.recordShown)) {
        queue->taker = entry.owner;
        // A late answer to the window's earlier request leaves it waiting
        // for the answer to its latest, which may be a refusal.
        queue->takerLatest = entry.number == entry.owner->m_latest;
    }
}

bool AwaitedReply::ask(const std::function<bool()>& send, qint64 record)
{
    g_claim = Claim();
    g_claim.window = this;
    g_claim.kind = kindKey(m_devId, m_replyId);
    g_claim.record = record;
    const bool sent = send();
    const Claim claim = g_claim;
    g_claim = Claim();
    if (claim.made) {
        m_waiting = true;
        m_refusedByOrder = false;
        m_latest = claim.number;
        m_latestRecord = record;
    }
    return sent;
}

void AwaitedReply::end()
{
    if (!m_waiting)
        return;
    m_waiting = false;
    const auto queue = queues().find(kindKey(m_devId, m_replyId));
    if (queue == queues().end())
        return;
    for (Entry& entry : queue->pending) {
        if (entry.owner == this)
            entry.owner = nullptr;
    }
}

void AwaitedReply::giveUp()
{
    const auto queue = queues().find(kindKey(m_devId, m_replyId));
    if (queue != queues().end()) {
        queue->pending.erase(std::remove_if(queue->pending.begin(), queue->pending.end(),
                                            [this](const Entry& entry) { return entry.owner == this; }),
                             queue->pending.end());
    }
    end();
}

bool AwaitedReply::hasRequestsOut() const
{
    if (m_waiting || isTaker())
        return true;
    const auto queue = queues().constFind(kindKey(m_devId, m_replyId));
    return queue != queues().constEnd()
           && std::any_of(queue->pending.cbegin(), queue->pending.cend(),
                          [this](const Entry& entry) { return entry.owner == this; });
}

bool AwaitedReply::isTaker() const
{
    const auto queue = queues().constFind(kindKey(m_devId, m_replyId));
    return queue != queues().constEnd() && queue->decided && queue->decidedMessage == rxMessageSerial()
        && queue->taker == this;
}

bool AwaitedReply::answered()
{
    if (!m_waiting) {
        if (undoesRefusal())
            m_refusedByOrder = false;
        return true;
    }
    if (!isTaker())
        return false;
    KindQueue& queue = queues()[kindKey(m_devId, m_replyId)];
    if (queue.takerLatest) {
        endAnswered();
        return true;
    }
    if (queue.named.what != Name::Record || m_latestRecord == 0 || queue.named.record != m_latestRecord)
        return false;
    // A good reply naming the record the window asks for is the record as
    // it is now, whichever of the window's requests it answers: the wait
    // ends. The later requests stay out, so that a refusal of one (which
    // names nothing) is still said by the window, and their copies of the
    // record take no other window's reply.
    for (Entry& entry : queue.pending) {
        if (entry.owner != this)
            continue;
        if (entry.asked.what == Name::Record && entry.asked.record == m_latestRecord)
            entry.recordShown = true;
        else
            entry.owner = nullptr;
    }
    m_waiting = false;
    return true;
}

bool AwaitedReply::takes()
{
    if (!isTaker())
        return false;
    const KindQueue& queue = queues()[kindKey(m_devId, m_replyId)];
    // Named by nothing, the refusal answered the oldest request of the kind:
    // perhaps another window's, given up before it came.
    m_refusedByOrder = queue.named.what != Name::Record && m_latestRecord != 0;
    endAnswered();
    return true;
}

bool AwaitedReply::undoesRefusal() const
{
    if (!m_refusedByOrder || m_waiting)
        return false;
    const auto queue = queues().constFind(kindKey(m_devId, m_replyId));
    return queue != queues().constEnd() && queue->decided && queue->decidedMessage == rxMessageSerial()
           && queue->named.what == Name::Record && queue->named.record == m_latestRecord;
}

void AwaitedReply::endAnswered()
{
    // The window's other requests for the record the reply names asked the
    // same: whichever of them the reply answers, the rest were lost or will
    // bring a copy, and a reply naming the record finds no request for it.
    // Kept, a lost one would take a later reply naming nothing (a refusal)
    // by order.
    KindQueue& queue = queues()[kindKey(m_devId, m_replyId)];
    if (queue.named.what == Name::Record) {
        const qint64 record = queue.named.record;
        queue.pending.erase(std::remove_if(queue.pending.begin(), queue.pending.end(),
                                           [this, record](const Entry& entry) {
                                               return entry.owner == this && entry.asked.what == Name::Record
                                                      && entry.asked.record == record;
                                           }),
                            queue.pending.end());
    }
    end();
}
