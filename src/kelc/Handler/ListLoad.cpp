#include "ListLoad.h"

#include "AppState.h"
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

void ListLoad::setReplyTimeout(int ms)
{
    m_timeout = qMax(1, ms);
    // The request awaited now waits as long, from now; one that never left
    // is still told at once.
    if (m_deadline->isActive() && m_deadline->interval() > 0)
        m_deadline->start(m_timeout);
}

void ListLoad::setProbing(bool on)
{
    m_probing = on;
    if (!on)
        m_probe.stop();
    else if (m_state == NoAnswer)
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
    m_deadline->stop();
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
    m_deadline->stop();
    m_probe.stop();
    m_error = error;
    if (m_state == Refused)
        emit stateChanged(Refused);
    else
        setState(Refused);
}

void ListLoad::ask()
{
    m_attempts.asked();
    // A request that never left is unanswered at once, from the event loop.
    m_deadline->start(m_send() ? m_timeout : 0);
    if (m_attempts.isFirst())
        setState(Loading);
}

void ListLoad::notAnswered()
{
    if (m_attempts.mayAskAgain() && appState() > APPSTATE_NOT_AUTHORISE) {
        ask();
        return;
    }
    setState(NoAnswer);
    if (m_probing)
        m_probe.start();
}

void ListLoad::probe()
{
    // Past its tries: one request, and NoAnswer stays said until a reply
    // ends the load.
    m_attempts.asked();
    m_deadline->start(m_send() ? m_timeout : 0);
}

void ListLoad::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}
