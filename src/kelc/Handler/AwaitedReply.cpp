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
    // A request of the kind asked before the one the message answers by
    // order was given up unanswered: the message may be its late answer.
    bool lateAhead = false;
    // The request the message answers, if it answers one.
    Entry answeredRequest;
    // The numbers of the requests given up or forgotten unanswered whose
    // late answers may still come, of the connection now up, in order.
    std::vector<quint64> lost;
    // The requests whose place a refusal took by order when it may have
    // been such a late answer, oldest first: still out, each kept until its
    // time-out, behind every request in the queue. A reply that answers no
    // request of the queue answers the oldest (undoesRefusal()).
    std::vector<Entry> refusedInstead;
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
    queue.lost.clear();
    queue.refusedInstead.clear();
}

// Removes the entries that match from requests; those of the connection
// now up are remembered as lost, since their answers may still come late.
template<class Match>
void dropUnanswered(KindQueue& queue, std::vector<Entry>& requests, Match match)
{
    for (const Entry& entry : requests) {
        if (entry.generation == queue.generation && match(entry))
            queue.lost.insert(std::upper_bound(queue.lost.begin(), queue.lost.end(), entry.number), entry.number);
    }
    requests.erase(std::remove_if(requests.begin(), requests.end(), match), requests.end());
    // A server that answers nothing leaves no more than this behind; the
    // oldest go first.
    if (queue.lost.size() > size_t(MaxPending))
        queue.lost.erase(queue.lost.begin(), queue.lost.end() - MaxPending);
}

// Requests unanswered past their time-out were lost on the way.
void forgetLost(KindQueue& queue)
{
    const auto expired = [](const Entry& entry) { return entry.timeout > 0 && entry.sent.hasExpired(entry.timeout); };
    dropUnanswered(queue, queue.pending, expired);
    dropUnanswered(queue, queue.refusedInstead, expired);
    if (queue.pending.size() > size_t(MaxPending)) {
        const quint64 oldestKept = queue.pending.at(queue.pending.size() - MaxPending).number;
        dropUnanswered(queue, queue.pending, [oldestKept](const Entry& entry) { return entry.number < oldestKept; });
    }
}

// Whether a request asked before number was lost and may still be answered.
bool lostBefore(const KindQueue& queue, quint64 number)
{
    return !queue.lost.empty() && queue.lost.front() < number;
}

void forgetRefusedInstead(KindQueue& queue, const AwaitedReply* window)
{
    queue.refusedInstead.erase(std::remove_if(queue.refusedInstead.begin(), queue.refusedInstead.end(),
                                              [window](const Entry& entry) { return entry.owner == window; }),
                               queue.refusedInstead.end());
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
        // Its own answer, if it comes, is nobody's: no request awaits it.
        forgetRefusedInstead(*queue, this);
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
    queue->lateAhead = false;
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
    if (answered < 0) {
        // A reply no request awaits: the answer to a request whose place a
        // refusal took by order, if one is still out; else nobody's, perhaps
        // the late answer of one given up.
        if (name.what != Name::Nothing)
            return;
        if (!queue->refusedInstead.empty()) {
            queue->taker = queue->refusedInstead.front().owner;
            queue->takerLatest = true;
            queue->refusedInstead.erase(queue->refusedInstead.begin());
        } else if (!queue->lost.empty()) {
            queue->lost.erase(queue->lost.begin());
        }
        return;
    }
    const Entry entry = queue->pending.at(answered);
    queue->answeredRequest = entry;
    queue->pending.erase(queue->pending.begin() + answered);
    // The server answers in order: a request asked before this one and
    // given up may be what the reply answers.
    queue->lateAhead = name.what == Name::Nothing && lostBefore(*queue, entry.number);
    // A list window's later request after a refusal took an earlier one by
    // order is still its own (takes()).
    const bool outAfterRefusal =
        entry.owner && entry.owner->m_refusedByOrder && entry.owner->m_latestRecord == 0;
    if (entry.owner && (entry.owner->m_waiting || entry.recordShown || outAfterRefusal)) {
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
        // A request of the window still out after a refusal took its place
        // is asked anew: the answer to either is its own, by order.
        forgetRefusedInstead(queues()[claim.kind], this);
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
    if (queue != queues().end())
        dropUnanswered(*queue, queue->pending, [this](const Entry& entry) { return entry.owner == this; });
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
    KindQueue& queue = queues()[kindKey(m_devId, m_replyId)];
    // Named by nothing, the refusal answered the oldest request of the kind:
    // perhaps another window's, given up before it came.
    m_refusedByOrder = queue.named.what != Name::Record && m_latestRecord != 0;
    if (m_latestRecord == 0 && queue.lateAhead) {
        // Nothing the window asked for names its answer either. The refusal
        // is taken for the given-up request's late answer: the request whose
        // place it took is still out, after every other, until its
        // time-out, and the window's later ones stay its own. The window
        // waits no more: it said the refusal.
        m_refusedByOrder = true;
        if (!queue.lost.empty())
            queue.lost.erase(queue.lost.begin());
        queue.refusedInstead.push_back(queue.answeredRequest);
        m_waiting = false;
        return true;
    }
    endAnswered();
    return true;
}

bool AwaitedReply::undoesRefusal() const
{
    if (!m_refusedByOrder || m_waiting)
        return false;
    const auto queue = queues().constFind(kindKey(m_devId, m_replyId));
    if (queue == queues().constEnd() || !queue->decided || queue->decidedMessage != rxMessageSerial())
        return false;
    // A window that asked for nothing knows its answer only by order: the
    // reply that answers its request the refusal took the place of.
    if (m_latestRecord == 0)
        return queue->taker == this;
    return queue->named.what == Name::Record && queue->named.record == m_latestRecord;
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
