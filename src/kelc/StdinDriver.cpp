#include "StdinDriver.h"

#include "AuthDialog.h"
#include "MoxApplication.h"
#include "RootModel.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

bool StdinDriver::isRequested()
{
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
    std::fflush(stdout);
}

void StdinDriver::readCommands()
{
    char chunk[512];
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (n <= 0) {
        m_notifier->setEnabled(false);
        return;
    }
    m_pending.append(chunk, int(n));
    int end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end).trimmed();
        m_pending.remove(0, end + 1);
        run(line);
    }
}

void StdinDriver::run(const QByteArray& line)
{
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
        if (QScreen* screen = QGuiApplication::primaryScreen())
            screen->grabWindow(0).save(QString::fromLocal8Bit(words.at(1)), "PNG");
    } else if (command == "paths") {
        for (const char* name : {"WORK_PATH", "VAR_PATH", "CONF_PATH", "LOG_PATH", "SHARE_PATH", "ICONS_PATH",
                                 "IMAGES_PATH", "SOUNDS_PATH"}) {
            std::printf("path %s=%s\n", name, MoxApplication::variableString(name).toLocal8Bit().constData());
        }
        std::fflush(stdout);
    } else if (command == "close-modal") {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    } else if (command == "logout" || command == "quit") {
        // The main window's own menu entries, so the program does what a
        // user's click does.
        const QString name = command == "logout" ? QStringLiteral("logoutAction") : QStringLiteral("CloseAction");
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (QAction* action = window->findChild<QAction*>(name)) {
                action->trigger();
                return;
            }
        }
        if (command == "quit")
            setAppState(APPSTATE_QUIT, this);
    }
}
