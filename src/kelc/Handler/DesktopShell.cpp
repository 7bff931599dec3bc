#include "DesktopShell.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QMimeType>
#include <QSet>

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

// The types a desktop shows rather than runs. A denylist of the dangerous
// ones can never be complete (web pages, launchers, packages, registry
// files and links of every desktop are opened by something that acts on
// them), so only these are handed over. Office formats that carry macros
// (.docm, .xlsm, ...) are not among them.
const QSet<QString>& openableExtensions()
{
    static const QSet<QString> extensions{
        // documents and texts
        QStringLiteral("pdf"), QStringLiteral("djvu"), QStringLiteral("txt"), QStringLiteral("log"),
        QStringLiteral("csv"), QStringLiteral("rtf"), QStringLiteral("md"),
        // office
        QStringLiteral("doc"), QStringLiteral("docx"), QStringLiteral("xls"), QStringLiteral("xlsx"),
        QStringLiteral("ppt"), QStringLiteral("pptx"), QStringLiteral("odt"), QStringLiteral("ods"),
        QStringLiteral("odp"), QStringLiteral("odg"),
        // images
        QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("gif"),
        QStringLiteral("bmp"), QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("webp"),
        // archives
        QStringLiteral("zip"), QStringLiteral("7z"), QStringLiteral("rar"), QStringLiteral("tar"),
        QStringLiteral("gz"), QStringLiteral("tgz"), QStringLiteral("bz2"), QStringLiteral("xz"),
    };
    return extensions;
}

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

bool DesktopShell::hasOpenableType(const QString& path)
{
    // The last suffix only: "a.pdf.desktop" is a launcher. A name that is
    // all extension (".pdf") has none.
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return false;
    return openableExtensions().contains(name.mid(dot + 1).toLower());
}

QString DesktopShell::refusalReason(const QString& path)
{
    const QFileInfo info(path);
    if (!hasOpenableType(path))
        return QStringLiteral("Файлы такого типа не открываются: %1 показан в папке").arg(path);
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
