#include "ListLoad.h"

#include "AppState.h"
#include "ReplyWaiter.h"
#include "RootModel.h"

#include <QTimer>

#include <utility>

ListLoad::ListLoad(std::function<bool()> send, CommMsgHeader::DevId devId, CommMsgHeader::MsgId reply,
                   QObject* parent)
    : QObject(parent)
    , m_send(std::move(send))
    , m_devId(devId)
    , m_reply(reply)
    , m_wait(new ReplyWaiter(this))
{
    m_wait->setTimeoutSource(ReplyWaiter::TimeoutSource::Fixed);
    // A list carries no result code: its model reads it and calls answered().
    m_wait->setShortReply(ReplyWaiter::ShortReply::KeepWaiting);
    connect(m_wait, &ReplyWaiter::timedOut, this, &ListLoad::notAnswered);
    // The waiter ends at any reply of the command; whether it was this
    // list's answer is known once every observer of the reply has read it.
    connect(m_wait, &ReplyWaiter::replied, this, [this] {
        QTimer::singleShot(0, this, &ListLoad::waitOnUnlessAnswered);
    });
}

void ListLoad::setReplyTimeout(int ms)
{
    m_wait->setTimeout(qMax(1, ms));
    // The request awaited now waits as long, from now.
    if (m_wait->isWaiting())
        m_wait->wait(true, m_devId, {m_reply});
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

void ListLoad::waitOnUnlessAnswered()
{
    if (m_state == Loading && !m_wait->isWaiting())
        m_wait->wait(true, m_devId, {m_reply});
}

void ListLoad::ask()
{
    m_attempts.asked();
    m_wait->wait(m_send(), m_devId, {m_reply});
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
