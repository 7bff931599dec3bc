#include "ListLoad.h"

#include "AppState.h"
#include "ReplyWaiter.h"
#include "RootModel.h"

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
}

void ListLoad::setReplyTimeout(int ms)
{
    m_wait->setTimeout(qMax(1, ms));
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
    // Said again for another code too.
    m_state = Refused;
    emit stateChanged(m_state);
}

void ListLoad::ask()
{
    m_attempts.asked();
    QList<CommMsgHeader::MsgId> replies;
    if (!m_endedByModelOnly)
        replies.append(m_reply);
    m_wait->wait(m_send(), m_devId, replies);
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
