// Every fuzz target runs in a home of its own: settings, logs, caches,
// downloads and temporary files of the client land in a folder made for
// the process before anything reads the environment, and the folder goes
// when the process ends. A run leaves nothing in the user's home, nor in
// the scratch folder.
//
// The folder is in /dev/shm when there is one: the client syncs what it
// saves (settings, cache files) to disk, which in memory costs microseconds
// a run and on a busy disk tens of milliseconds.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>

#include <unistd.h>

namespace {

QString& homePath()
{
    static QString path;
    return path;
}

void removeHome()
{
    if (!homePath().isEmpty())
        QDir(homePath()).removeRecursively();
}

void setFolder(const char* variable, const QString& path)
{
    QDir().mkpath(path);
    qputenv(variable, QFile::encodeName(path));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    const QString scratch = shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
    // Named after the process, so that whoever runs it can tell its folder
    // from those of other runs going on at the same time.
    QTemporaryDir home(scratch + QStringLiteral("/kelc-fuzz-%1-XXXXXX").arg(qint64(getpid())));
    if (!home.isValid())
        std::abort();
    home.setAutoRemove(false);
    homePath() = home.path();
    // Registered after the path was made, so it runs before the path goes.
    std::atexit(removeHome);
    setFolder("HOME", home.path());
    setFolder("XDG_CONFIG_HOME", home.path() + QStringLiteral("/.config"));
    setFolder("XDG_CACHE_HOME", home.path() + QStringLiteral("/.cache"));
    setFolder("XDG_DATA_HOME", home.path() + QStringLiteral("/.local/share"));
    setFolder("TMPDIR", home.path() + QStringLiteral("/tmp"));
    return 0;
}
