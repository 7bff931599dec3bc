#ifndef SYSTEMDESKTOPSHELL_H
#define SYSTEMDESKTOPSHELL_H

#include "DesktopShell.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// The desktop's own programs: the associated program through
// QDesktopServices, the file manager's "show items" over D-Bus, and a chooser
// of the installed applications that declare the file's type. Every step
// that reaches the system is a replaceable function, so tests start nothing.
class SystemDesktopShell : public DesktopShell
{
public:
    // One application that can open a type, from its desktop entry.
    struct Application
    {
        QString name;
        QString program;
        QStringList arguments;   // without the file, which comes last
    };

    using UrlOpener = std::function<bool(const QUrl& url)>;
    using ItemShower = std::function<bool(const QUrl& file)>;
    using Chooser = std::function<int(const QList<Application>& applications, const QString& path)>;
    using Launcher = std::function<bool(const QString& program, const QStringList& arguments)>;

    SystemDesktopShell();

    bool open(const QString& path) override;
    bool openWith(const QString& path) override;
    bool showInFolder(const QString& path) override;

    // The applications whose desktop entries list the MIME type, from the
    // given folders (default: the standard application folders).
    static QList<Application> applicationsFor(const QString& mimeType, const QStringList& folders);
    // Splits an Exec line into program and arguments, dropping field codes.
    static bool parseExec(const QString& exec, QString* program, QStringList* arguments);

    void setUrlOpener(UrlOpener opener) { m_openUrl = std::move(opener); }
    void setItemShower(ItemShower shower) { m_showItem = std::move(shower); }
    void setChooser(Chooser chooser) { m_choose = std::move(chooser); }
    void setLauncher(Launcher launcher) { m_launch = std::move(launcher); }
    void setApplicationFolders(const QStringList& folders) { m_folders = folders; }

private:
    UrlOpener m_openUrl;
    ItemShower m_showItem;
    Chooser m_choose;
    Launcher m_launch;
    QStringList m_folders;
};

#endif // SYSTEMDESKTOPSHELL_H
