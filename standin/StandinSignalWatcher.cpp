/*
 * Brings SIGINT and SIGTERM from the signal handler, where few calls are allowed, into the event
 * loop. The handler writes to one end of the socket pair in s_fds, and a notifier on the other end
 * leads to readSignal, which emits. The pair has to exist before the handlers are installed, and
 * they are taken out before it is closed.
 */
#include "StandinSignalWatcher.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int s_fds[2] = {-1, -1};

void onSignal(int number)
{
    // write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // Nothing to do when the pipe is full: a byte is already waiting.
    [[maybe_unused]] const ssize_t n = ::write(s_fds[0], &byte, 1);
    errno = saved;
}

void install(int number, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(number, &action, nullptr);
}

} // namespace

StandinSignalWatcher::StandinSignalWatcher(QObject* parent)
    : QObject(parent)
{
    // A second watcher stays inactive, and its destructor then leaves the first one's handlers
    // alone.
    if (s_fds[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, s_fds) != 0) {
        s_fds[0] = s_fds[1] = -1;
        return;
    }
    for (int fd : s_fds) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    m_notifier = new QSocketNotifier(s_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &StandinSignalWatcher::readSignal);
    install(SIGINT, onSignal);
    install(SIGTERM, onSignal);
}

StandinSignalWatcher::~StandinSignalWatcher()
{
    if (!m_notifier)
        return;
    install(SIGINT, SIG_DFL);
    install(SIGTERM, SIG_DFL);
    delete m_notifier;
    ::close(s_fds[0]);
    ::close(s_fds[1]);
    s_fds[0] = s_fds[1] = -1;
}

void StandinSignalWatcher::readSignal()
{
    unsigned char bytes[16];
    const ssize_t n = ::read(s_fds[1], bytes, sizeof(bytes));
    // A failed read gives -1, and the loop does not run.
    for (ssize_t i = 0; i < n; ++i)
        emit terminationRequested(bytes[i]);
}
