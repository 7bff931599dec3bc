#ifndef ZIPREPLYWAIT_H
#define ZIPREPLYWAIT_H

#include "MoxValueModels.h"

#include <QObject>
#include <QTimer>

// One list request awaited on the session's receive buffer: listening from
// begin() until end() or the time-out, which ends the wait silently so that
// the view can ask again. At most one request is pending.
class ZipReplyWait : public QObject, public MoxHandler
{
    Q_OBJECT

public:
    static constexpr int Timeout = 5000;

    explicit ZipReplyWait(QObject* parent = nullptr);
    ~ZipReplyWait() override;

    // Listens without a request of its own.
    void listen();
    // Listens and starts the time-out unless it runs.
    void begin();
    void end();
    bool isPending() const { return m_timer.isActive(); }
    // Timeout by default; tests shorten it.
    void setTimeout(int ms) { m_timer.setInterval(qMax(1, ms)); }
    const MoxTModelPtr<MoxFixedBufModel>& rxBuf() const { return m_rxBuf; }

signals:
    // The receive buffer holds a message while listening.
    void message();
    // The time-out ran out before end().
    void timedOut();

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    MoxTModelPtr<MoxFixedBufModel> m_rxBuf;
    QTimer m_timer;
};

#endif // ZIPREPLYWAIT_H
