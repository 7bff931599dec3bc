#ifndef AWAITEDREPLY_H
#define AWAITEDREPLY_H

#include <QtGlobal>

// A window's wait for the replies of one kind (device and reply command).
// Most replies say whom they answer: a list is everybody's, a card's reply
// carries its record's id. A refusal carries only its result code, and a
// list does not say which of the requests for it it answers.
//
// The server answers the requests of a kind in the order they came, so the
// client numbers them: every request of a kind that leaves (whoever sent
// it, a window or a push's reload) and every reply of the kind that comes.
// A reply answers the oldest request still unanswered. A window's wait
// ends with the answer to its latest request; a late answer to an earlier
// one (a request asked again after a time-out, another window's) leaves it
// waiting. A refusal belongs to the window whose latest request it answers;
// where no window's is, to the one that has waited longest.
//
// A request of the protocol is answered by the command after its own.
// Requests of a connection that dropped are never answered; nor those of a
// window that gave up (giveUp()) or closed while it waited: the numbering
// moves past them.
class AwaitedReply
{
public:
    AwaitedReply(quint8 devId, quint8 replyId);
    ~AwaitedReply();

    AwaitedReply(const AwaitedReply&) = delete;
    AwaitedReply& operator=(const AwaitedReply&) = delete;

    // Right before a request goes out: the window waits for its answer.
    // A window asking again keeps its place among the waits of its kind.
    void begin();
    // The window no longer waits (it closed, or took its answer itself).
    void end();
    // No answer came in time and the window asks no more: it and every
    // request of the kind before it count as answered.
    void giveUp();
    bool isWaiting() const { return m_waiting; }

    // For a good reply announced now: whether it answers the window's
    // latest request (then the wait ends) rather than an earlier one.
    // True when the window does not wait.
    bool answered();

    // Asked by each window that reads a reply of this kind naming no
    // request, while rxBuf announces it: true for the one window that
    // takes it (see above), whose wait ends then. Every other window of
    // the kind hears false for that message, whoever asks first.
    bool takes();

    // The wire's side: a message left on the connection of generation; a
    // message came in (rxBuf announces it) on the connection now up.
    static void messageSent(quint8 devId, quint8 msgId, quint32 generation);
    static void messageReceived(quint8 devId, quint8 msgId, quint32 generation);

private:
    const quint8 m_devId;
    const quint8 m_replyId;
    bool m_waiting = false;
    // The number of the window's latest request among its kind's.
    quint64 m_request = 0;
};

#endif // AWAITEDREPLY_H
