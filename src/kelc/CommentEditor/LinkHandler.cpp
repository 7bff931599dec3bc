#include "LinkHandler.h"

#include "CommentLinks.h"
#include "CurrentUser.h"
#include "FileManagerCvdh.h"
#include "LinkOpeners.h"
#include "MoxLogFile.h"
#include "SessionUi.h"

#include <QUrl>
#include <QWidget>

namespace {

LinkHandler::CardOpener& userCardOpener()
{
    static LinkHandler::CardOpener opener;
    return opener;
}

LinkHandler::CardOpener& orgCardOpener()
{
    static LinkHandler::CardOpener opener;
    return opener;
}

bool openCard(const LinkHandler::CardOpener& opener, QWidget* parent, int id)
{
    if (id <= 0 || !opener)
        return false;
    opener(parent, id);
    return true;
}

} // namespace

LinkHandler* LinkHandler::instance()
{
    static LinkHandler handler;
    return &handler;
}

void LinkHandler::setUserCardOpener(CardOpener opener)
{
    userCardOpener() = std::move(opener);
}

void LinkHandler::setOrgCardOpener(CardOpener opener)
{
    orgCardOpener() = std::move(opener);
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
    if (link.startsWith(QLatin1String("userId=")) && numberAt(link, 7) > 0)
        return openCard(userCardOpener(), parent, numberAt(link, 7));
    if (link.startsWith(QLatin1String("orgId=")) && numberAt(link, 6) > 0)
        return openCard(orgCardOpener(), parent, numberAt(link, 6));
    return LinkOpeners::open(link, parent);
}

void LinkHandler::connectLinks(QObject* sender, const char* signal)
{
    connect(sender, signal, instance(), SLOT(linkActivated(QString)), Qt::AutoConnection);
}

void LinkHandler::linkActivated(const QString& link)
{
    decodeLink(qobject_cast<QWidget*>(sender()), link);
}
