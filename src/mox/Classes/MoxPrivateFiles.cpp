/*
 * Creates folders and files that only their owner can use, and tightens existing ones. makeFolder
 * hands a normalised path to createMissing, which climbs to the first existing ancestor and builds
 * downwards from there. makeFile creates exclusively and leaves a file that already exists to
 * restrictFile.
 */
#include "MoxPrivateFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Made with the private mode at once, so that the folder is never open to
// others, not even until the mode is set exactly.
bool createMissing(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists())
        return info.isDir();
    const QString parent = info.absolutePath();
    // For /a/b/c with only /a present, the calls climb to /a, then make /a/b and /a/b/c. At the
    // root the parent equals the path, which ends the climb.
    if (parent != path && !createMissing(parent))
        return false;
#ifdef Q_OS_UNIX
    // EEXIST means that someone else made it since the check above; it then counts as existing and
    // keeps its mode.
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0)
        return errno == EEXIST && QFileInfo(path).isDir();
#else
    if (!QDir().mkdir(path))
        return QFileInfo(path).isDir();
#endif
    // The umask may have taken bits from the 0700 given to mkdir.
    return QFile::setPermissions(path, MoxPrivateFiles::FolderPermissions);
}

} // namespace

bool MoxPrivateFiles::makeFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    // createMissing finds parents by cutting off the last name, so ".." and trailing slashes must
    // be gone first.
    return createMissing(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

bool MoxPrivateFiles::restrictFolder(const QString& path)
{
    return QFileInfo(path).isDir() && QFile::setPermissions(path, FolderPermissions);
}

bool MoxPrivateFiles::makeFile(const QString& path)
{
    if (path.isEmpty())
        return false;
#ifdef Q_OS_UNIX
    // O_EXCL also refuses a symbolic link at this name, so a descriptor is always for a new file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        const bool exact = ::fchmod(fd, 0600) == 0;
        ::close(fd);
        return exact;
    }
    if (errno != EEXIST)
        return false;
#else
    QFile file(path);
    if (!file.exists() && !file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
#endif
    return restrictFile(path);
}

bool MoxPrivateFiles::restrictFile(const QString& path)
{
    const QFileInfo info(path);
    // isFile follows links, hence the separate link test.
    if (info.isSymLink() || !info.isFile())
        return false;
    return QFile::setPermissions(path, FilePermissions);
}

void MoxPrivateFiles::restrictTree(const QString& path)
{
    if (!restrictFolder(path))
        return;
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink())
            continue;
        // Entries that are neither folder nor file, such as sockets, keep their mode.
        if (info.isDir())
            QFile::setPermissions(info.filePath(), FolderPermissions);
        else if (info.isFile())
            QFile::setPermissions(info.filePath(), FilePermissions);
    }
}
