#ifndef FILEMODES_H
#define FILEMODES_H

// Mode bits of files and folders, and a umask held for one test: the
// modes of the program's own files must not depend on the umask the
// test happens to run under.

#include <QFile>
#include <QString>

#include <sys/stat.h>

// The mode bits of a path, not following a final link; -1 when it is not there.
inline int fileModeOf(const QString& path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

inline bool setFileMode(const QString& path, int mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

class UmaskScope
{
public:
    explicit UmaskScope(int mask) : m_old(::umask(mode_t(mask))) {}
    ~UmaskScope() { ::umask(m_old); }
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;

private:
    mode_t m_old;
};

#endif // FILEMODES_H
