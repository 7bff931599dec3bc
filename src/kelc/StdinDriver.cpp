/*
 * Turns lines on standard input into actions on the running program and prints the answers on
 * standard output. A socket notifier calls readCommands() when input is ready; it collects bytes
 * until a line is complete and passes each line to run(), which does the work itself or hands it
 * to the key, menu and window helpers. Independently of commands, changes of the application state
 * are printed once watchAppState() has attached the driver to the model.
 */
#include "StdinDriver.h"

#include "AuthDialog.h"
#include "MoxApplication.h"
#include "RootModel.h"

#include "WindowOpeners.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <unistd.h>

// QtGui's own door for key events as the window system delivers them (the
// one QtTest uses for windows).
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* window, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
                                    const QString& text = QString(), bool autoRepeat = false, ushort count = 1);

bool StdinDriver::isRequested()
{
    // An unset or non-numeric variable reads as 0, so only the number 1 switches the driver on.
    return qEnvironmentVariableIntValue("KELC_TEST_DRIVER") == 1;
}

StdinDriver::StdinDriver(QObject* parent)
    : QObject(parent)
    , m_notifier(new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this))
{
    connect(m_notifier, &QSocketNotifier::activated, this, &StdinDriver::readCommands);
}

void StdinDriver::watchAppState()
{
    if (DataModel* data = dataModel())
        attach(data->appStateModel);
}

void StdinDriver::changeModelEvent(MoxChangeModelEvent*)
{
    std::printf("state %d\n", appState());
    // Standard output into a pipe is buffered in blocks; without the flush a waiting reader would
    // not see the line yet.
    std::fflush(stdout);
}

void StdinDriver::readCommands()
{
    char chunk[512];
    // One read per activation, since a second could block the program. Input beyond 512 bytes
    // activates the notifier again.
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (n <= 0) {
        // At end of input the descriptor stays readable, so an enabled notifier would fire without
        // end. No further commands are read after this.
        m_notifier->setEnabled(false);
        return;
    }
    // A command may arrive in pieces: "log" stays here until "in a b" and a newline follow.
    m_pending.append(chunk, int(n));
    int end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end).trimmed();
        // Taken out before it runs: if the command starts a nested event loop, this slot can be
        // entered again and must not find the same line.
        m_pending.remove(0, end + 1);
        run(line);
    }
}

void StdinDriver::run(const QByteArray& line)
{
    // Splits at every single space, so "login a  b" with two spaces has four words and is ignored,
    // and a password containing a space cannot be given. Unknown commands and wrong word counts do
    // nothing and print nothing.
    const QList<QByteArray> words = line.split(' ');
    const QByteArray command = words.value(0);
    if (command == "login" && words.size() == 3) {
        AuthDialog* dialog = AuthDialog::currentInstance();
        if (!dialog)
            return;
        dialog->loginEdit()->setText(QString::fromUtf8(words.at(1)));
        dialog->passwordEdit()->setText(QString::fromUtf8(words.at(2)));
        dialog->loginButton()->click();
    } else if (command == "screenshot" && words.size() == 2) {
        // Window id 0 stands for the whole screen.
        if (QScreen* screen = QGuiApplication::primaryScreen())
            screen->grabWindow(0).save(QString::fromLocal8Bit(words.at(1)), "PNG");
    } else if (command == "paths") {
        for (const char* name : {"WORK_PATH", "VAR_PATH", "CONF_PATH", "LOG_PATH", "SHARE_PATH", "ICONS_PATH",
                                 "IMAGES_PATH", "SOUNDS_PATH"}) {
            std::printf("path %s=%s\n", name, MoxApplication::variableString(name).toLocal8Bit().constData());
        }
        std::fflush(stdout);
    } else if (command == "close-modal") {
        // Goes through the window's closeEvent(), which may refuse.
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    } else if (command == "key" && words.size() == 2) {
        typeKeys(QKeySequence::fromString(QString::fromUtf8(words.at(1)), QKeySequence::PortableText));
    } else if (command == "menu" && words.size() >= 2) {
        // Takes the rest of the line instead of the split words, so titles and entries may contain
        // spaces: for "menu File/Open recent" it starts at offset 5 and yields "File" and "Open
        // recent". There must be exactly one slash; an entry with a slash in its own text cannot
        // be picked.
        const QStringList path = QString::fromUtf8(line.mid(command.size() + 1)).split(QLatin1Char('/'));
        if (path.size() == 2)
            pickMenuEntry(path.at(0), path.at(1));
    } else if (command == "terminal-card" && words.size() == 2) {
        // A word that is not a number becomes id 0. The card is opened once for each visible main
        // window.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMainWindow*>(window) && window->isVisible())
                WindowOpeners::open(WindowKind::TrmCard, window, words.at(1).toInt(), 0, Qt::ApplicationModal);
        }
    } else if (command == "window" && words.size() == 2) {
        printWindow(words.at(1));
    } else if (command == "activate" && words.size() == 2) {
        // What a click into the window does where no window manager gives
        // the keyboard to a window.
        if (QWidget* window = shownWindow(words.at(1)))
            window->activateWindow();
    } else if (command == "logout" || command == "quit") {
        // The main window's own menu entries, so the program does what a
        // user's click does.
        const QString name = command == "logout" ? QStringLiteral("logoutAction") : QStringLiteral("CloseAction");
        for (QWidget* window : QApplication::topLevelWidgets()) {
            // Looks through all descendants of the window by object name. The first window that
            // has the action ends the search, so the list is not used again after windows may have
            // closed.
            if (QAction* action = window->findChild<QAction*>(name)) {
                action->trigger();
                return;
            }
        }
        // With no window offering the action, quit still works through the application state,
        // while logout has no effect.
        if (command == "quit")
            setAppState(APPSTATE_QUIT, this);
    }
}

void StdinDriver::typeKeys(const QKeySequence& keys)
{
    // As the window system hands a keyboard's keys over: to the window that
    // has the keyboard, shortcuts looked up first. Where no window has it,
    // the keys reach nothing of the program.
    QWindow* window = QGuiApplication::focusWindow();
    if (!window || keys.isEmpty())
        return;
    // Only the first combination of a sequence is sent. Key and modifiers share one int: Alt+F3 is
    // 0x09000032, which the mask splits into key 0x01000032 and modifier 0x08000000.
    const int combination = keys[0];
    const int key = combination & ~Qt::KeyboardModifierMask;
    const auto modifiers = Qt::KeyboardModifiers(combination & Qt::KeyboardModifierMask);
    // The press may destroy the window, for instance when it is a shortcut for closing; the
    // pointer is then null and the release is left out.
    QPointer<QWindow> target = window;
    qt_handleKeyEvent(target, QEvent::KeyPress, key, modifiers);
    if (target)
        qt_handleKeyEvent(target, QEvent::KeyRelease, key, modifiers);
}

void StdinDriver::pickMenuEntry(const QString& title, const QString& entry)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* main = qobject_cast<QMainWindow*>(window);
        if (!main || !main->isVisible())
            continue;
        for (QAction* menuAction : main->menuBar()->actions()) {
            QMenu* menu = menuAction->menu();
            // Mnemonic marks are removed from a copy of the text, so the command names "&File" as
            // "File".
            if (!menu || menuAction->text().remove(QLatin1Char('&')) != title)
                continue;
            // The menu open, its entry made current and chosen with Return,
            // as a click on it does: the action fires once the menu closes.
            main->menuBar()->setActiveAction(menuAction);
            for (QAction* action : menu->actions()) {
                if (action->text().remove(QLatin1Char('&')) != entry)
                    continue;
                menu->setActiveAction(action);
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QCoreApplication::sendEvent(menu, &press);
                return;
            }
            // The menu was opened before its entries were searched, so it is closed again when
            // none matches.
            menu->close();
            return;
        }
    }
}

QWidget* StdinDriver::shownWindow(const QByteArray& which)
{
    if (which == "login")
        return AuthDialog::currentInstance();
    if (which == "modal")
        return QApplication::activeModalWidget();
    if (which == "main") {
        // Takes the first main window even if it is hidden, so printWindow() can report it with
        // visible 0.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMainWindow*>(window))
                return window;
        }
    }
    return nullptr;
}

void StdinDriver::printWindow(const QByteArray& which)
{
    const QWidget* shown = shownWindow(which);
    if (!shown) {
        // An unknown name is answered in the same way, so each request gets one line.
        std::printf("window %s none\n", which.constData());
    } else {
        // Null until the native window has been created; the report then gives exposed as 0 and
        // uses the primary screen.
        const QWindow* window = shown->windowHandle();
        const QScreen* screen = window ? window->screen() : QGuiApplication::primaryScreen();
        const QRect frame = shown->frameGeometry();
        // Without a screen the last four numbers are all 0.
        const QRect room = screen ? screen->geometry() : QRect();
        std::printf("window %s %d %d %d %d %d %d %d %d %d %d %d\n", which.constData(), shown->isVisible() ? 1 : 0,
                    window && window->isExposed() ? 1 : 0, shown->isActiveWindow() ? 1 : 0, frame.x(), frame.y(),
                    frame.width(), frame.height(), room.x(), room.y(), room.width(), room.height());
    }
    std::fflush(stdout);
}
