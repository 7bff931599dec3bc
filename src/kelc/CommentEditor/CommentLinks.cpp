/*
 * Turns links into anchors and back, and reduces rich-text HTML to comment text. buildLinkHref
 * packs a link record into a slash-separated href, hyperlinkAnchor wraps that in markup and
 * hrefToFileInfo unpacks it, so the field order of the two href functions must stay in step.
 * htmlToCommentText and fileLinksFromHtml parse in the one page behind parserPage, each load
 * replacing the document before it. commentUnitLength defines what counts as one shown character,
 * and the positions in a CommentLink rest on it.
 */
#include "CommentLinks.h"

#include "MoxHelpers.h"
#include "ResourceOnlyNetworkAccessManager.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMap>
#include <QMimeData>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>


// Must hold none of the characters escapeCommentText rewrites: htmlToCommentText escapes the text
// while the placeholders still stand in it and then looks them up unchanged.
const char* const AnchorPlaceholderPrefix = "TEMP_GAG*wadad21TfV_";

LinkKind classifyLink(const QString& text)
{
    if (text.isEmpty())
        return LinkKinds::None;
    if (text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        return LinkKinds::Http;
    if (text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return LinkKinds::Https;
    if (text.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive))
        return LinkKinds::Ftp;
    // Text without a known scheme is tried as a path; a relative one is looked up from the working
    // directory, and a folder counts as None.
    const QFileInfo info(text);
    if (info.exists() && info.isReadable() && info.isFile())
        return LinkKinds::LocalFile;
    return LinkKinds::None;
}

bool isOpenableWebUrl(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp");
}

QString buildLinkHref(const TrasportFileInfo& info, int userId)
{
    const LinkKind kind = classifyLink(info.sourcePath);
    if (kind == LinkKinds::None)
        return QString();
    // Going through quint32 avoids a minus sign: a created of -1 is written as 4294967295, which
    // hrefToFileInfo casts back to -1. A zero is replaced by the current time.
    const qint64 seconds = info.created != 0 ? qint64(quint32(info.created))
                                             : QDateTime::currentMSecsSinceEpoch() / 1000;
    // Split at the slashes, a web link has 6 parts, the leading empty one included, and a file
    // link has 8. hrefToFileInfo relies on those counts, so encoded names must contain no slash.
    QString href = QStringLiteral("/link/") + encodeLinkName(info.title) + QLatin1Char('/')
                   + QString::number(seconds) + QLatin1Char('/');
    if (isWebLinkKind(kind)) {
        href += QLatin1String("web");
    } else {
        if (info.projectId != 0)
            href += QStringLiteral("proj/") + QString::number(info.projectId);
        else
            href += QStringLiteral("user/") + QString::number(userId);
        const QString prefix = fileMd5Prefix(info.sourcePath);
        if (prefix.isEmpty())
            return QString();
        href += QLatin1Char('/') + prefix;
    }
    href += QLatin1Char('/') + encodeLinkName(info.sourcePath);
    return href;
}

QString hyperlinkAnchor(const QString& href, const QString& title)
{
    // The two-argument arg() fills both places in one pass; chained calls would also replace a
    // "%2" that happens to occur in the href.
    return QStringLiteral(" <a href=\"%1\"><span style=\" text-decoration: underline; color:#0000ff;\">%2</span></a> ")
        .arg(href.toHtmlEscaped(), title.toHtmlEscaped());
}

// The href "none" has too few parts for hrefToFileInfo, so isLink() is false for it, yet
// fileLinksFromHtml still lists the anchor and counts its markup.
QString ignoredLinkAnchor(const QString& text)
{
    return QStringLiteral(" <a href=\"none\"><span style=\" text-decoration: none; color:#000000;\">%1</span></a> ")
        .arg(text.simplified().toHtmlEscaped());
}

TrasportFileInfo hrefToFileInfo(const QString& href)
{
    TrasportFileInfo info;
    info.openMode = TrasportFileInfo::OpenNone;
    if (href.isEmpty())
        return info;
    QStringList parts = href.split(QLatin1Char('/'));
    if (parts.size() < 6 || parts.at(1) != QLatin1String("link"))
        return info;
    parts.erase(parts.begin(), parts.begin() + 2);
    info.title = decodeLinkName(parts.takeFirst());
    bool isNumber = false;
    const uint seconds = parts.takeFirst().toUInt(&isNumber);
    if (isNumber)
        info.created = qint32(seconds);
    info.sourcePath = decodeLinkName(parts.last());
    if (parts.first() == QLatin1String("web"))
        return info;
    // With title and seconds taken off, a file link leaves four parts, as in proj, 7, prefix,
    // path. An id that is no number reads as 0.
    if (parts.size() == 4) {
        const int id = parts.at(1).toInt();
        if (parts.first() == QLatin1String("proj"))
            info.projectId = id;
        else if (parts.first() == QLatin1String("user"))
            info.ownerId = id;
        info.remoteName = parts.at(2);
    }
    return info;
}

// Uses the first form present, in the order text, HTML, URL. An empty result tells dropEvent that
// there is nothing to do.
QString droppedLinkText(const QMimeData* mime)
{
    if (!mime)
        return QString();
    QString text;
    if (mime->hasText())
        text = mime->text();
    else if (mime->hasHtml())
        text = mime->html();
    else if (mime->hasUrls() && !mime->urls().isEmpty())
        text = mime->urls().first().toString();
    text = text.simplified();
    // A dropped file arrives as a file URL; what is left must still be an
    // absolute path on this system.
#ifdef Q_OS_WIN
    text.remove(QStringLiteral("file:///"), Qt::CaseInsensitive);
#else
    text.replace(QStringLiteral("file:///"), QStringLiteral("/"), Qt::CaseInsensitive);
#endif
    return text;
}

QWebPage* newOffscreenPage()
{
    auto* page = new QWebPage;
    // These settings belong to this page alone; other web pages of the program keep the global
    // ones.
    QWebSettings* settings = page->settings();
    settings->setAttribute(QWebSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebSettings::PluginsEnabled, false);
    settings->setAttribute(QWebSettings::JavaEnabled, false);
    settings->setAttribute(QWebSettings::AutoLoadImages, false);
    settings->setAttribute(QWebSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebSettings::DnsPrefetchEnabled, false);
    settings->setAttribute(QWebSettings::LocalStorageEnabled, false);
    settings->setAttribute(QWebSettings::OfflineStorageDatabaseEnabled, false);
    settings->setAttribute(QWebSettings::OfflineWebApplicationCacheEnabled, false);
    page->setNetworkAccessManager(new ResourceOnlyNetworkAccessManager(page));
    return page;
}

namespace {

// The page every comment and every link of one is parsed in, made on first
// use and kept for the process: the web engine keeps a few allocations of
// each page it makes for good, so a page made per comment sent or shown
// grew the client with every comment. Never destroyed: a page must not
// outlive the application, and the process ends with both.
QWebPage& parserPage()
{
    // Callers share this page's document, so what they need must be copied out as strings before
    // the next setHtml.
    static QWebPage* const page = newOffscreenPage();
    return *page;
}

} // namespace

QString htmlToCommentText(const QString& html, bool keepAnchors)
{
    QWebFrame* frame = parserPage().mainFrame();
    frame->setHtml(html, QUrl());
    QString changed = html;
    QMap<QString, QString> anchors;
    const QWebElementCollection elements = frame->findAllElements(QStringLiteral("a"));
    for (int i = 0; i < elements.count(); ++i) {
        // Anchors are swapped by their serialized form; one that does not occur like that in the
        // source stays in place and ends up as its displayed text. Two identical anchors are both
        // replaced in the first round, the second round skips, and the one placeholder later
        // restores both.
        const QString outer = elements.at(i).toOuterXml();
        if (outer.isEmpty() || !changed.contains(outer))
            continue;
        // Adding 100000000 gives each number nine digits, so no placeholder is the beginning of
        // another, as 1 would be of 10.
        const QString placeholder = QLatin1String(AnchorPlaceholderPrefix) + QString::number(i + 100000000);
        changed.replace(outer, placeholder);
        anchors.insert(placeholder, outer);
    }
    frame->setHtml(changed, QUrl());
    QString text = frame->documentElement().toPlainText();
    // What the user typed is text: a typed "<b>" reaches the server as
    // "&lt;b&gt;" and shows back as typed. Only the anchors stay markup.
    if (keepAnchors)
        text = escapeCommentText(text);
    // QMap keeps the placeholders in ascending order.
    for (auto it = anchors.cbegin(); it != anchors.cend(); ++it)
        text.replace(it.key(), keepAnchors ? it.value() : QString());
    return text;
}

// Works in one pass, so the ampersand of a fresh escape is not escaped again: "a<b" becomes
// "a&lt;b", and a typed "&lt;" becomes "&amp;lt;".
QString escapeCommentText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('&'))
            out += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            out += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            out += QLatin1String("&gt;");
        else
            out += c;
    }
    return out;
}

// pos must lie inside the text, and a walk must start outside an anchor with inAnchor false. The
// result is at least 1, so loops that add it advance. "a&lt;b<br />" gives 1, 4, 1 and 6.
int commentUnitLength(const QString& text, int pos, bool& inAnchor)
{
    static const QString breakTag = QStringLiteral("<br />");
    static const QString open = QStringLiteral("<a href=");
    static const QString close = QStringLiteral("</a>");
    // Names and numbers of character references; longer ones are no entity.
    static const QRegularExpression entity(QStringLiteral("&(?:#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[A-Za-z][A-Za-z0-9]{1,9});"));
    if (text.midRef(pos, breakTag.size()) == breakTag)
        return breakTag.size();
    if (inAnchor) {
        if (text.midRef(pos, close.size()) == close)
            inAnchor = false;
        return 1;
    }
    if (text.midRef(pos, open.size()) == open) {
        inAnchor = true;
        return 1;
    }
    if (text.at(pos) == QLatin1Char('&')) {
        // Anchored at pos, since an ordinary search would find a reference further on and give its
        // length to a plain "&" here.
        const QRegularExpressionMatch match =
            entity.match(text, pos, QRegularExpression::NormalMatch, QRegularExpression::AnchoredMatchOption);
        if (match.hasMatch())
            return match.capturedLength();
    }
    return 1;
}

QList<CommentLink> fileLinksFromHtml(const QString& commentText)
{
    static const QString open = QStringLiteral("<a href=");
    static const QString close = QStringLiteral("</a>");
    // Positions count what the document shows: a line break and an escaped
    // character of typed text are one each; anchors keep their markup.
    QString text;
    text.reserve(commentText.size());
    bool unitInAnchor = false;
    for (int pos = 0; pos < commentText.size();) {
        const int length = commentUnitLength(commentText, pos, unitInAnchor);
        if (length == 1)
            text += commentText.at(pos);
        else if (commentText.at(pos) == QLatin1Char('<'))
            text += QLatin1Char('\n');
        else
            text += QChar(QChar::ObjectReplacementCharacter);
        pos += length;
    }

    QList<CommentLink> links;
    bool inAnchor = false;
    for (int pos = 0; pos < text.size(); ++pos) {
        if (!inAnchor) {
            if (text.midRef(pos, open.size()) == open) {
                CommentLink link;
                link.openMode = TrasportFileInfo::OpenNone;
                link.htmlStart = pos;
                link.htmlEnd = -1;
                links.append(link);
                inAnchor = true;
            }
            continue;
        }
        if (text.midRef(pos, close.size()) != close)
            continue;
        inAnchor = false;
        CommentLink& link = links.last();
        link.htmlEnd = pos + close.size();
        QWebFrame* frame = parserPage().mainFrame();
        frame->setHtml(text.mid(link.htmlStart, link.htmlEnd - link.htmlStart), QUrl());
        const QWebElement element = frame->findFirstElement(QStringLiteral("a"));
        if (element.isNull()) {
            links.removeLast();
            continue;
        }
        const CommentLink kept = link;
        // Assigns just the record part of the link. An ignored anchor gets an empty sourcePath,
        // but its entry is kept because its markup still shifts the links after it.
        static_cast<TrasportFileInfo&>(link) = hrefToFileInfo(element.attribute(QStringLiteral("href")));
        link.htmlStart = kept.htmlStart;
        link.htmlEnd = kept.htmlEnd;
        link.cachePath = element.toPlainText();
    }
    // An anchor never closed is no link.
    if (inAnchor)
        links.removeLast();

    for (CommentLink& link : links) {
        link.textStart = link.htmlStart;
        link.textEnd = link.htmlEnd;
    }
    // Takes the markup of each link off its own end and off both ends of the later ones. With
    // anchors at 5 to 105 showing 8 characters and 110 to 210 showing 10, the first loses 92 and
    // becomes 5 to 13; the second moves to 18 to 118, loses its own 90 and ends at 28.
    for (int i = 0; i < links.size(); ++i) {
        const int markup = (links[i].textEnd - links[i].textStart) - links[i].cachePath.size();
        links[i].textEnd -= markup;
        for (int j = i + 1; j < links.size(); ++j) {
            links[j].textStart -= markup;
            links[j].textEnd -= markup;
        }
    }
    return links;
}
