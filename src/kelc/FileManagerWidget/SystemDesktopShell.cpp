/*
 * Opens files through the desktop: in the associated program, in one the user picks, or shown in
 * their folder. For a pick, openWith() finds the file's MIME type, applicationsFor() gathers the
 * desktop entries that declare it, with parseExec() splitting their command lines, and the chosen
 * program is started with the path as its last argument. The opener, item shower, chooser and
 * launcher are stored functions that get working defaults in the constructor and can be replaced
 * before use.
 */
#include "SystemDesktopShell.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QInputDialog>
#include <QMimeDatabase>
#include <QProcess>
#include <QHash>
#include <QStandardPaths>

namespace {

// Asks the desktop's file manager to show the file selected; when it is not
// there the folder is opened instead. Nothing waits for the answer.
bool showItemsOverDBus(const QUrl& file, const std::function<bool(const QUrl&)>& openUrl)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus the caller gets false and opens the folder itself.
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{file.toString()} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    // The reply comes after this function has returned, so the handler holds its own copies of the
    // file and the opener. The watcher has no parent and must delete itself here.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [watcher, file, openUrl] {
        if (watcher->isError())
            openUrl(QUrl::fromLocalFile(QFileInfo(file.toLocalFile()).absolutePath()));
        watcher->deleteLater();
    });
    // Means only that the request was sent; a later error is dealt with by the handler above.
    return true;
}

// The keys of the "[Desktop Entry]" group of a desktop entry file.
QHash<QString, QString> readDesktopEntry(const QString& path)
{
    QHash<QString, QString> keys;
    QFile file(path);
    // A file that cannot be opened or is over 1,048,576 bytes yields no keys, and
    // applicationsFor() then skips it for lack of a Type.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text) || file.size() > 1024 * 1024)
        return keys;
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Another group header ends the main group, so the Name and Exec of an action group do
            // not overwrite the application's own.
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        // Split at the first sign only: "Exec=env A=1 app" gives the key Exec and the value "env
        // A=1 app". A line with nothing before the sign is dropped, and a repeated key keeps its
        // last value.
        const int eq = line.indexOf(QLatin1Char('='));
        if (inEntry && eq > 0)
            keys.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return keys;
}

int chooseFromList(const QList<SystemDesktopShell::Application>& applications, const QString& path)
{
    QStringList names;
    for (const SystemDesktopShell::Application& app : applications)
        names.append(app.name);
    bool ok = false;
    const QString chosen = QInputDialog::getItem(nullptr, QStringLiteral("Открыть как"),
                                                 QStringLiteral("Программа для %1:").arg(QFileInfo(path).fileName()),
                                                 names, 0, false, &ok);
    // A cancelled dialog gives -1, which openWith() rejects.
    return ok ? names.indexOf(chosen) : -1;
}

} // namespace

SystemDesktopShell::SystemDesktopShell()
    : m_openUrl([](const QUrl& url) { return QDesktopServices::openUrl(url); })
    , m_showItem([this](const QUrl& file) { return showItemsOverDBus(file, m_openUrl); })
    , m_choose(chooseFromList)
    , m_launch([](const QString& program, const QStringList& arguments) {
        return QProcess::startDetached(program, arguments);
    })
{
}

bool SystemDesktopShell::open(const QString& path)
{
    if (!refusalReason(path).isEmpty())
        return false;
    return m_openUrl(QUrl::fromLocalFile(path));
}

bool SystemDesktopShell::showInFolder(const QString& path)
{
    const QUrl file = QUrl::fromLocalFile(path);
    if (m_showItem(file))
        return true;
    return m_openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

bool SystemDesktopShell::openWith(const QString& path)
{
    // A web address is not a local file with a type to look up, so it goes straight to the opener.
    if (path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://")))
        return m_openUrl(QUrl(path));
    if (!refusalReason(path).isEmpty())
        return false;
    const QString type = QMimeDatabase().mimeTypeForFile(path).name();
    const QList<Application> applications = applicationsFor(type, m_folders);
    // With no application declaring the type, the default association decides.
    if (applications.isEmpty())
        return open(path);
    const int index = m_choose(applications, path);
    // Covers both a cancelled choice and an index out of range from a replaced chooser.
    if (index < 0 || index >= applications.size())
        return false;
    // The path is one argument of its own; nothing goes through a shell.
    const Application& app = applications.at(index);
    return m_launch(app.program, app.arguments + QStringList{path});
}

// Splits on spaces outside double quotes; inside them a backslash takes the next character
// literally. For example, "/opt/my app/run" in quotes followed by --file %f gives the program
// /opt/my app/run and the single argument --file. On false, neither output has been written.
bool SystemDesktopShell::parseExec(const QString& exec, QString* program, QStringList* arguments)
{
    QStringList tokens;
    QString current;
    bool quoted = false;
    bool inToken = false;
    for (int i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                current += exec.at(++i);
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            // Set by the quote itself, so an empty quoted pair still counts as an argument.
            inToken = true;
        } else if (c.isSpace()) {
            if (inToken)
                tokens.append(current);
            current.clear();
            inToken = false;
        } else {
            current += c;
            inToken = true;
        }
    }
    // An unclosed quote makes the whole line unusable.
    if (quoted)
        return false;
    if (inToken)
        tokens.append(current);

    QStringList kept;
    for (const QString& token : tokens) {
        // Field codes stand for files, URLs, icons and names; the file is
        // appended by the caller, the rest is not needed.
        if (token.size() == 2 && token.at(0) == QLatin1Char('%'))
            continue;
        // A code inside a longer token drops the whole token, as with --icon=%i, while 100%% is
        // kept and becomes 100%.
        if (token.contains(QLatin1Char('%')) && !token.contains(QLatin1String("%%")))
            continue;
        kept.append(QString(token).replace(QLatin1String("%%"), QLatin1String("%")));
    }
    if (kept.isEmpty())
        return false;
    *program = kept.takeFirst();
    *arguments = kept;
    return true;
}

QList<SystemDesktopShell::Application> SystemDesktopShell::applicationsFor(const QString& mimeType,
                                                                          const QStringList& folders)
{
    const QStringList searched = folders.isEmpty()
        ? QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)
        : folders;
    QList<Application> result;
    QStringList seenIds;
    for (const QString& folder : searched) {
        QDirIterator it(folder, QStringList{QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // The first folder holding an id wins, as the desktop does.
            const QString id = QDir(folder).relativeFilePath(file);
            if (seenIds.contains(id))
                continue;
            // Recorded before the checks below, so a hidden or unsuitable entry in an earlier
            // folder also masks the same id in later ones.
            seenIds.append(id);
            const QHash<QString, QString> entry = readDesktopEntry(file);
            if (entry.value(QStringLiteral("Type")) != QLatin1String("Application")
                || entry.value(QStringLiteral("Hidden")) == QLatin1String("true")
                || entry.value(QStringLiteral("NoDisplay")) == QLatin1String("true"))
                continue;
            const QStringList types = entry.value(QStringLiteral("MimeType")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
            // The match is exact: an application listing only text/plain is not offered for
            // text/html.
            if (!types.contains(mimeType))
                continue;
            Application app;
            if (!parseExec(entry.value(QStringLiteral("Exec")), &app.program, &app.arguments))
                continue;
            // The Russian name is preferred, then the plain one, then the program, so an entry
            // without names can still be picked.
            const QString localName = entry.value(QStringLiteral("Name[ru]"));
            app.name = localName.isEmpty() ? entry.value(QStringLiteral("Name")) : localName;
            if (app.name.isEmpty())
                app.name = app.program;
            result.append(app);
        }
    }
    return result;
}
