#ifndef COMMENTLINKS_H
#define COMMENTLINKS_H

// Hyperlinks inside comment texts: what a link points at, the anchor that
// stands for it in a comment, the parser of its href, and the reduction of
// rich-text HTML to the comment text. Comment HTML comes from other users
// through the server, so it is only ever parsed by an off-screen page that
// runs no scripts, loads no plug-ins and fetches nothing.

#include "TrasportFileInfo.h"

#include <QList>
#include <QString>

class QMimeData;
class QUrl;
class QWebPage;

typedef int LinkKind;
namespace LinkKinds {
enum : LinkKind { None = 0, Http = 100, Https = 200, Ftp = 300, LocalFile = 500 };
}

LinkKind classifyLink(const QString& text);
inline bool isWebLinkKind(LinkKind kind)
{
    return kind == LinkKinds::Http || kind == LinkKinds::Https || kind == LinkKinds::Ftp;
}

// The only targets a web link may open in the browser: http, https and ftp
// addresses. Anything else (file:, javascript:, a bare path) is refused.
bool isOpenableWebUrl(const QUrl& url);

// One hyperlink found in a comment text: the record its href gives, with
// the displayed text in cachePath, and where it stands.
struct CommentLink : TrasportFileInfo
{
    // The displayed text in the text without anchor markup.
    qint32 textStart = 0;
    qint32 textEnd = 0;
    // The anchor in the comment text with every "<br />" read as one "\n".
    qint32 htmlStart = 0;
    qint32 htmlEnd = -1;

    bool isLink() const { return !sourcePath.isEmpty(); }
};

// The href of a client hyperlink; an empty text when the target is neither
// a web address nor a readable file. userId fills "user/<id>" for a file
// link of no project.
QString buildLinkHref(const TrasportFileInfo& info, int userId);
// The anchor a comment carries for a link: 82 characters around the href
// and the title; the title is escaped for the rich text it lands in.
QString hyperlinkAnchor(const QString& href, const QString& title);
// The anchor of an ignored link: looks like plain text, is no link.
QString ignoredLinkAnchor(const QString& text);

TrasportFileInfo hrefToFileInfo(const QString& href);

// The link text a drop carries: text, HTML or the first URL, simplified and
// without "file:///".
QString droppedLinkText(const QMimeData* mime);

// A page for parsing untrusted HTML: no scripts, plug-ins, Java, images or
// any request but embedded resources. Owned by the caller.
QWebPage* newOffscreenPage();

// The comment text of rich-text HTML (keepAnchors: typed text escaped,
// anchors kept, for the server), or its plain text without the anchors.
QString htmlToCommentText(const QString& html, bool keepAnchors);
// Typed text as comment text: "&", "<" and ">" escaped, nothing else, so
// that stored comments keep the form they always had.
QString escapeCommentText(const QString& text);
// The length in a comment text of the unit that starts at pos and shows as
// one character: a "<br />" and, outside anchors, a character reference.
// inAnchor follows the anchors from one call to the next.
int commentUnitLength(const QString& text, int pos, bool& inAnchor);
QList<CommentLink> fileLinksFromHtml(const QString& commentText);

// The placeholder prefix htmlToCommentText swaps anchors for.
extern const char* const AnchorPlaceholderPrefix;

#endif // COMMENTLINKS_H
