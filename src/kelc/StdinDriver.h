#ifndef STDINDRIVER_H
#define STDINDRIVER_H

#include "MoxModel.h"

#include <QObject>

class QSocketNotifier;

// Lets a test drive the real program through its standard input when
// KELC_TEST_DRIVER=1 is set: "login <user> <password>" fills in and presses
// the login dialog, "close-modal" closes the active modal window, "logout"
// and "quit" act as the main window's menu entries, "screenshot <file>"
// saves the screen as PNG, "paths" prints the path variables. Every application
// state is echoed as "state <n>" on standard output.
class StdinDriver : public QObject, public MoxHandler
{
    Q_OBJECT
public:
    static bool isRequested();

    explicit StdinDriver(QObject* parent = nullptr);
    // Follows the application state once the model tree exists.
    void watchAppState();

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override;

private slots:
    void readCommands();

private:
    void run(const QByteArray& line);

    QSocketNotifier* m_notifier;
    QByteArray m_pending;
};

#endif // STDINDRIVER_H
