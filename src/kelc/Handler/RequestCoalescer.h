#ifndef REQUESTCOALESCER_H
#define REQUESTCOALESCER_H

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// Turns change notices that may come in a flood into few requests: at most
// one request is in flight, the next goes no sooner than MinGap ms after the
// previous one, and a change noticed meanwhile is always read by a request
// sent after it. However fast the notices come, the owner asks at most a few
// times a second, and the last change is never lost.
//
// Either the owner says whether a request of its own is in flight (busy)
// and calls idle() whenever one has ended, answered or given up; or the
// coalescer keeps that itself: a request is in flight from a send that
// went out until answered(), reset() or the reply time-out. The owner calls
// changed() for each notice.
//
// Several windows may follow one kind of push (three issue cards open, the
// issue table and list beside them): each keeps its own gap, and together
// they keep to a budget of the kind (setPushKind), one request per KindGap
// ms, taken in turn.
class RequestCoalescer : public QObject
{
    Q_OBJECT
public:
    static constexpr int MinGap = 200;
    // A whole list or card asked again on a push.
    static constexpr int ReloadGap = 400;
    // The requests of all windows that follow one kind of push go no
    // closer than this: a few a second for the kind, however many windows
    // follow it.
    static constexpr int KindGap = 250;

    // The owner keeps the request in flight.
    RequestCoalescer(std::function<bool()> busy, std::function<void()> send, QObject* parent = nullptr,
                     int minGap = MinGap);
    // The coalescer keeps it: send says whether the request went out (one
    // that did not is not waited for; the change it was to read is left to
    // whatever brings the owner back, a new login). A request unanswered
    // after replyTimeout ms no longer blocks the next.
    RequestCoalescer(std::function<bool()> send, int replyTimeout, QObject* parent = nullptr, int minGap = MinGap);

    // A change to read: sent now when the rule allows, else as soon as it does.
    void changed();
    // The request in flight has ended: a change noticed meanwhile may go.
    void idle();
    // The reply to the request the coalescer sent came (or any reply that
    // reads the change as well): the same as idle(), and nothing is in
    // flight any more.
    void answered();
    // Another connection: nothing asked before will be answered, nothing
    // noticed before needs reading, and the next notice may go at once.
    void reset();

    // The session's reply time-out (its connection settings), for the
    // owners that let the coalescer keep the request in flight.
    static int sessionReplyTimeout();

    // The kind of push the owner follows, shared with every other window
    // that follows it; none (empty) by default, when only the own gap counts.
    void setPushKind(const QString& kind) { m_kind = kind; }
    const QString& pushKind() const { return m_kind; }
    // The name of a kind: the push's device and command, and for a push of
    // the replicated tables the table.
    static QString pushKind(int devId, int msgId, const QByteArray& table = QByteArray());

    // A change waits to be read.
    bool isPending() const { return m_pending; }
    // A request the coalescer sent is waiting for its reply.
    bool isInFlight() const { return m_inFlight; }

private:
    void trySend();
    void replyOverdue();

    std::function<bool()> m_busy;
    std::function<void()> m_send;
    std::function<bool()> m_sendChecked;
    QTimer m_gap;
    int m_minGap;
    QString m_kind;
    QTimer m_replyTimeout;
    bool m_pending = false;
    bool m_inFlight = false;
};

#endif // REQUESTCOALESCER_H
