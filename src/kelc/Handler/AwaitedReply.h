#ifndef AWAITEDREPLY_H
#define AWAITEDREPLY_H

#include <QtGlobal>

// A window's wait for the replies of one kind (device and reply command).
// Most replies say whom they answer: a list is everybody's, a card's reply
// carries its record's id. A refusal carries only its result code, so it
// belongs to the window that has waited longest for a reply of its kind;
// the others pass it over. Waits of a kind queue in the order they began;
// a window keeps its place while it asks again after a time-out.
class AwaitedReply
{
public:
    AwaitedReply(quint8 devId, quint8 replyId);
    ~AwaitedReply();

    AwaitedReply(const AwaitedReply&) = delete;
    AwaitedReply& operator=(const AwaitedReply&) = delete;

    // A request went out: the wait joins the end of its kind's queue,
    // unless it waits already.
    void begin();
    // The answer came, or the window gave up asking.
    void end();
    bool isWaiting() const { return m_waiting; }

    // Asked by each window that reads a reply of this kind naming no
    // request, while rxBuf announces it: true for the one window that
    // takes it, the oldest wait of the kind, whose wait ends then. Every
    // other window of the kind hears false for that message, whoever asks
    // first.
    bool takes();

private:
    const quint8 m_devId;
    const quint8 m_replyId;
    bool m_waiting = false;
};

#endif // AWAITEDREPLY_H
