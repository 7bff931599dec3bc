#ifndef REQUESTCOALESCER_H
#define REQUESTCOALESCER_H

#include <QObject>
#include <QTimer>

#include <functional>

// Turns change notices that may come in a flood into few requests: at most
// one request is in flight, the next goes no sooner than MinGap ms after the
// previous one, and a change noticed meanwhile is always read by a request
// sent after it. However fast the notices come, the owner asks at most a few
// times a second, and the last change is never lost.
//
// The owner says whether a request of its own is in flight (busy) and how to
// send one (send); it calls changed() for each notice and idle() whenever a
// request has ended, answered or given up.
class RequestCoalescer : public QObject
{
    Q_OBJECT
public:
    static constexpr int MinGap = 200;

    RequestCoalescer(std::function<bool()> busy, std::function<void()> send, QObject* parent = nullptr,
                     int minGap = MinGap);

    // A change to read: sent now when the rule allows, else as soon as it does.
    void changed();
    // The request in flight has ended: a change noticed meanwhile may go.
    void idle();
    // A change waits to be read.
    bool isPending() const { return m_pending; }

private:
    void trySend();

    std::function<bool()> m_busy;
    std::function<void()> m_send;
    QTimer m_gap;
    bool m_pending = false;
};

#endif // REQUESTCOALESCER_H
