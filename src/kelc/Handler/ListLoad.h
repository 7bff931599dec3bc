#ifndef LISTLOAD_H
#define LISTLOAD_H

#include "CommMsg.h"
#include "PageAttempts.h"

#include <QObject>

#include <functional>

class ReplyWaiter;

// The load of a list that one request asks for whole. A request not
// answered in time is made again, up to PageAttempts::Max requests; then the
// load says NoAnswer and asks no more until it is started again. A list that
// comes late still ends the load: its model calls answered() for every list
// it reads, whoever asked. A list the server refuses with a result code is
// said (Refused, error()) until the load is started again.
class ListLoad : public QObject
{
    Q_OBJECT
public:
    // The values of TipLabel::State.
    enum State : int { Loading = 0, NoAnswer = 1, Loaded = 2, Refused = 3 };

    // send makes the request and says whether it went out.
    ListLoad(std::function<bool()> send, CommMsgHeader::DevId devId, CommMsgHeader::MsgId reply,
             QObject* parent);

    State state() const { return m_state; }
    // The result code of the last refusal.
    int error() const { return m_error; }
    void setReplyTimeout(int ms);
    // For a list whose replies its model may pass over (another window's of
    // the same command, or one it cannot read): a wait then ends only at
    // answered(), refused() or its time-out, never at such a reply by itself.
    void setEndedByModelOnly(bool on) { m_endedByModelOnly = on; }

    // Asks from the first request.
    void start();
    void answered();
    void refused(int error);

signals:
    void stateChanged(int state);

private:
    void ask();
    void notAnswered();
    void setState(State state);

    std::function<bool()> m_send;
    CommMsgHeader::DevId m_devId;
    CommMsgHeader::MsgId m_reply;
    ReplyWaiter* m_wait;
    PageAttempts m_attempts;
    State m_state = Loaded;
    int m_error = 0;
    bool m_endedByModelOnly = false;
};

#endif // LISTLOAD_H
