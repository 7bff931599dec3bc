#ifndef REPLYWAITER_H
#define REPLYWAITER_H

#include "CommMsg.h"
#include "MoxModel.h"

#include <QList>
#include <QObject>

class QTimer;

// Waits for the reply to one change request: observes the receive buffer
// between sending and the reply (or the time-out), picks the reply out by
// device and command alone and reads its int32 result code.
//
// The dialogs differ in a few points, chosen once after construction:
// whether a request sent again while waiting keeps the running deadline or
// starts a new one, where the time-out comes from, and what a reply too
// short for a result code does.
class ReplyWaiter : public QObject, public MoxHandler
{
    Q_OBJECT
public:
    // A request sent while the previous one is still awaited.
    enum class Resend {
        RestartDeadline,  // the time-out starts again
        KeepDeadline      // the first deadline stands
    };

    // Where the time-out in ms comes from.
    enum class TimeoutSource {
        RxTimeoutAtBuild,  // rxTimeout of the connection settings at construction
        RxTimeoutAtSend,   // rxTimeout read again at every send
        Fixed              // FixedTimeout, whatever the settings say
    };
    static constexpr int FixedTimeout = 5000;

    // A reply of the awaited device and command whose body holds fewer than
    // the four bytes of a result code.
    enum class ShortReply {
        EndWait,      // the wait ends; repliedEmpty() is emitted
        KeepWaiting   // the reply is passed over as if it were another's
    };

    explicit ReplyWaiter(QObject* parent = nullptr);
    ~ReplyWaiter() override;

    void setResend(Resend rule) { m_resend = rule; }
    void setTimeoutSource(TimeoutSource source);
    void setShortReply(ShortReply rule) { m_shortReply = rule; }

    // Time-out in ms as the source gives it; 0 or less waits without a
    // timer. setTimeout overrides it until the source is set again.
    int timeout() const { return m_timeout; }
    void setTimeout(int ms) { m_timeout = ms; }

    bool isWaiting() const { return m_waiting; }
    // ms left until the time-out; -1 without a running timer.
    int remainingTime() const;

    // Call right after the request's sender. A request that could not be
    // sent fails at once (timedOut) instead of waiting out the time-out.
    void wait(bool sent, CommMsgHeader::DevId devId, const QList<CommMsgHeader::MsgId>& replies);
    void stop();

    // The command of the reply last taken, for dialogs whose replies mean
    // different things by the same code; valid while replied() is handled.
    CommMsgHeader::MsgId repliedMsgId() const { return m_repliedMsgId; }

signals:
    // The awaited reply came; code 0 is success.
    void replied(int code);
    // The reply came without a result code (ShortReply::EndWait).
    void repliedEmpty();
    void timedOut();

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    int rxTimeout() const;
    void timeUp();

    MoxModelPtr m_rxBuf;
    Resend m_resend = Resend::RestartDeadline;
    TimeoutSource m_timeoutSource = TimeoutSource::RxTimeoutAtBuild;
    ShortReply m_shortReply = ShortReply::EndWait;
    int m_timeout = FixedTimeout;
    QTimer* m_timer;
    bool m_waiting = false;
    // Tells a queued failure of an unsent request from a later wait.
    quint64 m_generation = 0;
    CommMsgHeader::DevId m_devId = 0;
    QList<CommMsgHeader::MsgId> m_replies;
    CommMsgHeader::MsgId m_repliedMsgId = 0;
};

#endif // REPLYWAITER_H
