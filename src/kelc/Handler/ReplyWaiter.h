#ifndef REPLYWAITER_H
#define REPLYWAITER_H

#include "CommMsg.h"
#include "MoxModel.h"

#include <QList>
#include <QObject>

// Waits for the reply to one change request: observes the receive buffer
// between sending and the reply (or the time-out), picks the reply out by
// device and command and reads its int32 result code.
class ReplyWaiter : public QObject, public MoxHandler
{
    Q_OBJECT
public:
    explicit ReplyWaiter(QObject* parent = nullptr);
    ~ReplyWaiter() override;

    // Time-out in ms, rxTimeout of the connection settings at construction;
    // 0 or less waits without a timer.
    int timeout() const { return m_timeout; }
    void setTimeout(int ms) { m_timeout = ms; }

    bool isWaiting() const { return m_waiting; }

    // Call right after the request's sender. A request that could not be
    // sent fails at once (timedOut) instead of waiting out the time-out.
    void wait(bool sent, CommMsgHeader::DevId devId, const QList<CommMsgHeader::MsgId>& replies);
    void stop();

signals:
    // The awaited reply came; code 0 is success.
    void replied(int code);
    // The reply came without a result code.
    void repliedEmpty();
    void timedOut();

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    MoxModelPtr m_rxBuf;
    int m_timeout = 5000;
    int m_timerId = 0;
    bool m_waiting = false;
    CommMsgHeader::DevId m_devId = 0;
    QList<CommMsgHeader::MsgId> m_replies;
};

#endif // REPLYWAITER_H
