#include "DesktopShell.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QMimeType>

namespace {

DesktopShell* g_shell = nullptr;

// Types that run code when a desktop "opens" them.
const char* const executableTypes[] = {
    "application/x-executable",
    "application/x-sharedlib",
    "application/x-pie-executable",
    "application/x-desktop",
    "application/x-shellscript",
    "application/x-msdownload",
    "application/x-ms-dos-executable",
    "application/x-msi",
    "application/x-ms-shortcut",
    "application/x-bat",
    "application/x-perl",
    "text/x-python",
    "text/x-python3",
    "application/x-java-archive",
    "application/vnd.microsoft.portable-executable",
};

bool isExecutableType(const QMimeType& type)
{
    for (const char* name : executableTypes) {
        if (type.inherits(QLatin1String(name)))
            return true;
    }
    return false;
}

} // namespace

DesktopShell::~DesktopShell() = default;

QString DesktopShell::refusalReason(const QString& path)
{
    const QFileInfo info(path);
    if (info.isFile() && info.isExecutable())
        return QStringLiteral("Файл %1 исполняемый и не будет открыт").arg(path);
    const QMimeDatabase db;
    // Both by name and by content: a renamed program is still a program.
    if (isExecutableType(db.mimeTypeForFile(path, QMimeDatabase::MatchExtension))
        || isExecutableType(db.mimeTypeForFile(path, QMimeDatabase::MatchContent)))
        return QStringLiteral("Файл %1 является программой и не будет открыт").arg(path);
    return QString();
}

DesktopShell* DesktopShell::instance()
{
    return g_shell;
}

void DesktopShell::setInstance(DesktopShell* shell)
{
    g_shell = shell;
}
