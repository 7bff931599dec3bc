#ifndef STANDINSIGNALWATCHER_H
#define STANDINSIGNALWATCHER_H

#include <QObject>

class QSocketNotifier;

// Turns SIGINT and SIGTERM into a Qt signal. The handler only writes one
// byte into a socket pair; the event loop reads it and emits. One instance
// per process.
class StandinSignalWatcher : public QObject
{
    Q_OBJECT
public:
    explicit StandinSignalWatcher(QObject* parent = nullptr);
    ~StandinSignalWatcher() override;

    bool isActive() const { return m_notifier != nullptr; }

signals:
    void terminationRequested(int signalNumber);

private:
    void readSignal();

    QSocketNotifier* m_notifier = nullptr;
};

#endif // STANDINSIGNALWATCHER_H
