#ifndef STDINDRIVER_H
#define STDINDRIVER_H

#include "MoxModel.h"

#include <QObject>

class QKeySequence;
class QString;
class QWidget;

class QSocketNotifier;

// Lets a test drive the real program through its standard input when
// KELC_TEST_DRIVER=1 is set: "login <user> <password>" fills in and presses
// the login dialog, "close-modal" closes the active modal window, "logout"
// and "quit" act as the main window's menu entries, "screenshot <file>"
// saves the screen as PNG, "paths" prints the path variables. As a person
// does: "key <sequence>" types a key combination (e.g. Alt+F3) into the
// window that has the keyboard, "menu <title>/<entry>" opens a menu of the main window and
// picks an entry, "terminal-card <id>" opens a terminal's card as its tile
// does. "window <login|main|modal>" tells how the login dialog, the main
// window or the active modal window is shown: "window <which> none" or
// "window <which> <visible> <exposed> <active> <x> <y> <width> <height>"
// and its screen's "<x> <y> <width> <height>"; "activate <which>" makes it
// the active window, as a click into it does.
// Every application state is echoed as "state <n>" on standard output.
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
    static void typeKeys(const QKeySequence& keys);
    static void pickMenuEntry(const QString& title, const QString& entry);
    static QWidget* shownWindow(const QByteArray& which);
    static void printWindow(const QByteArray& which);

    QSocketNotifier* m_notifier;
    QByteArray m_pending;
};

#endif // STDINDRIVER_H
