#include "LinkHandler.h"

#include "CommentLinks.h"
#include "CurrentUser.h"
#include "FileManagerCvdh.h"
#include "MoxLogFile.h"
#include "SessionUi.h"
#include "WindowOpeners.h"

#include <QUrl>
#include <QWidget>

namespace {

// The user dialog's view mode.
constexpr int UserCardViewMode = 4;

// Windows that a label link names by their object name.
constexpr struct {
    const char* name;
    WindowKind kind;
} NamedWindows[] = {
    {"CityTableWidget", WindowKind::CityTableWindow},
};

} // namespace

LinkHandler* LinkHandler::instance()
{
    static LinkHandler handler;
    return &handler;
}

int LinkHandler::numberAt(const QString& text, int pos)
{
    if (pos < 0 || pos > text.size())
        return 0;
    bool ok = false;
    const int value = text.mid(pos).toInt(&ok);
    return ok ? value : 0;
}

bool LinkHandler::decodeLink(QWidget* parent, const QString& link)
{
    TrasportFileInfo info = hrefToFileInfo(link);
    if (!info.sourcePath.isEmpty()) {
        if (info.ownerId != 0) {
            info.openMode = info.projectId != 0 || info.ownerId == currentUserId() ? TrasportFileInfo::OpenEdit
                                                                                  : TrasportFileInfo::OpenReadOnly;
        } else if (info.projectId != 0) {
            info.openMode = TrasportFileInfo::OpenEdit;
        } else {
            // A web link: only web addresses go to the browser; a path or a
            // file: URL hidden in a comment opens nothing.
            const QUrl url(info.sourcePath, QUrl::TolerantMode);
            SessionUi* ui = SessionUi::instance();
            if (!isOpenableWebUrl(url) || !ui) {
                MoxLogFile::debug(QStringLiteral("cannot open web link into default browser"));
                return false;
            }
            ui->openUrl(url);
            return true;
        }
        return FileManagerCvdh::instance()->download(info);
    }
    // The user card runs modally and returns when closed; the organisation
    // card and named windows are shown and return at once.
    if (link.startsWith(QLatin1String("userId=")) && numberAt(link, 7) > 0)
        return WindowOpeners::open(WindowKind::UserCard, parent, numberAt(link, 7), UserCardViewMode,
                                   Qt::ApplicationModal);
    if (link.startsWith(QLatin1String("orgId=")) && numberAt(link, 6) > 0)
        return WindowOpeners::open(WindowKind::OrgCard, parent, numberAt(link, 6), 0, Qt::ApplicationModal);
    for (const auto& window : NamedWindows) {
        if (link == QLatin1String(window.name))
            return WindowOpeners::open(window.kind, parent, 0, 0, Qt::ApplicationModal);
    }
    return false;
}

void LinkHandler::connectLinks(QObject* sender, const char* signal)
{
    connect(sender, signal, instance(), SLOT(linkActivated(QString)), Qt::AutoConnection);
}

void LinkHandler::linkActivated(const QString& link)
{
    decodeLink(qobject_cast<QWidget*>(sender()), link);
}
