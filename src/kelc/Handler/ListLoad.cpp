#include "ListLoad.h"

#include "AppState.h"
#include "AwaitedReply.h"
#include "PageProbe.h"
#include "ReplyWaiter.h"
#include "RootModel.h"

#include <QTimer>

#include <utility>

ListLoad::ListLoad(std::function<bool()> send, QObject* parent)
    : QObject(parent)
    , m_send(std::move(send))
    , m_deadline(new QTimer(this))
    , m_timeout(ReplyWaiter::FixedTimeout)
{
    m_deadline->setSingleShot(true);
    m_deadline->setTimerType(Qt::CoarseTimer);
    connect(m_deadline, &QTimer::timeout, this, &ListLoad::notAnswered);
}

ListLoad::~ListLoad() = default;

void ListLoad::setReplyKind(quint8 devId, quint8 replyId, AwaitedReply::Namer namer,
                            std::function<qint64()> record)
{
    m_record = std::move(record);
    m_awaited = std::make_unique<AwaitedReply>(devId, replyId, namer);
    m_awaited->setTimeout(m_timeout);
}

bool ListLoad::takesRefusal()
{
    // A list of no known kind takes what its model gives it.
    return !m_awaited || m_awaited->takes();
}

void ListLoad::keepTrying()
{
    m_probing = true;
    m_probingRefusals = true;
    if (probeWanted())
        m_probe.start();
}

bool ListLoad::probeWanted() const
{
    return (m_probing && m_state == NoAnswer) || (m_probingRefusals && m_state == Refused);
}

void ListLoad::setReplyTimeout(int ms)
{
    m_timeout = qMax(1, ms);
    if (m_awaited)
        m_awaited->setTimeout(m_timeout);
    // The request awaited now waits as long, from now; one that never left
    // is still told at once.
    if (m_deadline->isActive() && m_deadline->interval() > 0)
        m_deadline->start(m_timeout);
}

void ListLoad::setProbing(bool on)
{
    m_probing = on;
    if (!on)
        m_probingRefusals = false;
    if (!probeWanted())
        m_probe.stop();
    else
        m_probe.start();
}

void ListLoad::start()
{
    m_probe.stop();
    m_attempts.restart();
    ask();
}

void ListLoad::answered()
{
    if (m_awaited) {
        if (m_awaited->isWaiting()) {
            // Another window's answer, or a late one to the load's earlier
            // request: the one to its latest still comes, refused or not.
            if (!m_awaited->answered())
                return;
        } else if (m_state == Refused) {
            // The refusal said answered this load's own request; another
            // window's list does not undo it. The load's own list does when
            // the refusal was the load's by order only: one naming the
            // load's record, or the answer to its own request.
            if (!m_awaited->undoesRefusal())
                return;
            m_awaited->answered();
        }
    }
    stopWaiting();
    m_probe.stop();
    setState(Loaded);
}

void ListLoad::progressed()
{
    if (m_state != Loading && m_state != NoAnswer)
        return;
    m_probe.stop();
    m_attempts.restart();
    m_attempts.asked();
    m_deadline->start(m_timeout);
}

void ListLoad::refused(int error)
{
    stopWaiting();
    m_probe.stop();
    m_error = error;
    if (m_state == Refused)
        emit stateChanged(Refused);
    else
        setState(Refused);
    if (probeWanted())
        m_probe.start();
}

void ListLoad::ask()
{
    m_attempts.asked();
    // A request that never left is unanswered at once, from the event loop.
    m_deadline->start(send() ? m_timeout : 0);
    if (m_attempts.isFirst())
        setState(Loading);
}

void ListLoad::probe()
{
    // Past its attempts: unanswered, it says NoAnswer and waits for the
    // next probe.
    m_attempts.restart();
    while (m_attempts.mayAskAgain())
        m_attempts.asked();
    m_deadline->start(send() ? m_timeout : 0);
}

bool ListLoad::send()
{
    // Waits as long as its deadline runs, which a request that never left
    // ends at once.
    if (m_awaited)
        return m_awaited->ask(m_send, m_record ? m_record() : 0);
    return m_send();
}

void ListLoad::stopWaiting()
{
    m_deadline->stop();
    if (m_awaited)
        m_awaited->end();
}

void ListLoad::notAnswered()
{
    // The time-out passed: the requests asked so far are taken for lost,
    // as they are for every window of the kind from now.
    if (m_awaited)
        m_awaited->giveUp();
    if (m_attempts.mayAskAgain() && appState() > APPSTATE_NOT_AUTHORISE) {
        ask();
        return;
    }
    stopWaiting();
    setState(NoAnswer);
    if (probeWanted())
        m_probe.start();
}

void ListLoad::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}
