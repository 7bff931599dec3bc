#include "ListLoad.h"

#include "AppState.h"
#include "ReplyWaiter.h"
#include "RootModel.h"

#include <utility>

ListLoad::ListLoad(std::function<bool()> send, QObject* parent)
    : QObject(parent)
    , m_send(std::move(send))
    , m_wait(new ReplyWaiter(this))
{
    m_wait->setTimeoutSource(ReplyWaiter::TimeoutSource::Fixed);
    // The waiter keeps the deadline only: no reply ends it by itself, as
    // only the model can tell this list's answer from another's.
    connect(m_wait, &ReplyWaiter::timedOut, this, &ListLoad::notAnswered);
}

void ListLoad::setReplyTimeout(int ms)
{
    m_wait->setTimeout(qMax(1, ms));
    // The request awaited now waits as long, from now.
    if (m_wait->isWaiting())
        m_wait->wait(true, 0, {});
}

void ListLoad::start()
{
    m_attempts.restart();
    ask();
}

void ListLoad::answered()
{
    m_wait->stop();
    setState(Loaded);
}

void ListLoad::refused(int error)
{
    m_wait->stop();
    m_error = error;
    if (m_state == Refused)
        emit stateChanged(Refused);
    else
        setState(Refused);
}

void ListLoad::ask()
{
    m_attempts.asked();
    m_wait->wait(m_send(), 0, {});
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
}

void ListLoad::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}
