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

void ListLoad::setReplyKind(quint8 devId, quint8 replyId)
{
    m_awaited = std::make_unique<AwaitedReply>(devId, replyId);
}

bool ListLoad::takesRefusal()
{
    // A list of no known kind takes what its model gives it.
    return !m_awaited || m_awaited->takes();
}

void ListLoad::keepTrying()
{
    if (m_probe)
        return;
    m_probe = std::make_unique<PageProbe>(
        [this] { return m_timeout; },
        [this] { return (m_state == NoAnswer || m_state == Refused) && !m_deadline->isActive(); },
        [this] { probe(); });
    if (m_state == NoAnswer || m_state == Refused)
        m_probe->start();
}

void ListLoad::setReplyTimeout(int ms)
{
    m_timeout = qMax(1, ms);
    // The request awaited now waits as long, from now; one that never left
    // is still told at once.
    if (m_deadline->isActive() && m_deadline->interval() > 0)
        m_deadline->start(m_timeout);
}

void ListLoad::start()
{
    m_attempts.restart();
    ask();
}

void ListLoad::answered()
{
    stopWaiting();
    if (m_probe)
        m_probe->stop();
    setState(Loaded);
}

void ListLoad::refused(int error)
{
    stopWaiting();
    m_error = error;
    if (m_state == Refused)
        emit stateChanged(Refused);
    else
        setState(Refused);
    if (m_probe)
        m_probe->start();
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
        m_awaited->begin();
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
    if (m_attempts.mayAskAgain() && appState() > APPSTATE_NOT_AUTHORISE) {
        ask();
        return;
    }
    stopWaiting();
    setState(NoAnswer);
    if (m_probe)
        m_probe->start();
}

void ListLoad::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}
