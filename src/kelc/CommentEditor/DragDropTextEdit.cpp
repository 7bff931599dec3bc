/*
 * Edits and shows issue comments and manages the links in them. Typed, dropped and menu-made links
 * take the same way: askLink supplies an anchor, it is spliced into the current content, and
 * showWithCursor puts the result back with m_busy raised, so that this change starts neither the
 * deletion check nor a link search. Positions come in three kinds: in the document, in the text
 * with each break or escape as one character, and in the raw comment text. linkAt and
 * commentPosFromBreakPos convert between them.
 */
#include "DragDropTextEdit.h"

#include "EditHyperlinkDialog.h"
#include "FileInfoWidget.h"
#include "FileManagerCvdh.h"
#include "InertTextDocument.h"
#include "RussianDates.h"
#include "SessionUi.h"

#include <QContextMenuEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMap>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QStandardPaths>
#include <QTextCursor>
#include <QUrl>

namespace {

// Has to match the tag in commentUnitLength character for character, or positions after a line
// break would be off.
const QString BreakTag = QStringLiteral("<br />");

} // namespace

DragDropTextEdit::DragDropTextEdit(QWidget* parent)
    : QTextBrowser(parent)
{
    // Comments come from other users: their HTML never opens a file.
    installInertDocument(this);
    setAcceptDrops(true);
    setEnabled(true);
    setReadOnly(false);
    setMouseTracking(true);
    // A comment's links are handed to the link handler, never followed here.
    setOpenLinks(false);
    setOpenExternalLinks(false);

    connect(&m_searchTimer, &QTimer::timeout, this, &DragDropTextEdit::slot_searchHyperLink);
    m_searchTimer.start(LinkSearchInterval);

    // LinkKinds::None is left out, which is how slot_searchHyperLink passes over ordinary words.
    m_allowedKinds = {LinkKinds::Https, LinkKinds::Ftp, LinkKinds::Http, LinkKinds::LocalFile};

    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &DragDropTextEdit::slot_showContextMenu);
    connect(this, &QTextEdit::textChanged, this, &DragDropTextEdit::slot_cursorChanged);
}

DragDropTextEdit::~DragDropTextEdit() = default;

QString DragDropTextEdit::commentText() const
{
    QString text = htmlToCommentText(toHtml(), true);
    if (text.startsWith(QLatin1Char('\n')))
        text.remove(0, 1);
    // Typed text is already escaped here, so a typed "<br />" reads "&lt;br /&gt;" and is not
    // taken for a break.
    text.replace(QLatin1Char('\n'), BreakTag);
    return text;
}

void DragDropTextEdit::setCommentHtml(const QString& commentText)
{
    // Rich text drops leading blanks, a thin space among them; a no-break
    // space in front keeps the blank the author typed.
    if (commentText.startsWith(QLatin1Char(' ')))
        setHtml(QStringLiteral("&nbsp;") + commentText);
    else
        setHtml(commentText);
}

QVariant DragDropTextEdit::loadResource(int type, const QUrl& name)
{
    // Comments come from other users: only the program's own embedded
    // pictures are loaded, never a file of this disk or the network.
    return InertTextDocument::resourceFor(type, name);
}

// Walks the text unit by unit and stops at its end if breakPos is too large. In "a&lt;b<br />c"
// position 3 lands at 1 + 4 + 1 = 6, the start of the break.
int DragDropTextEdit::commentPosFromBreakPos(const QString& commentText, int breakPos)
{
    int i = 0;
    bool inAnchor = false;
    for (int b = 0; b < breakPos && i < commentText.size(); ++b)
        i += commentUnitLength(commentText, i, inAnchor);
    return i;
}

QString DragDropTextEdit::cutCommentText(const QString& text, int max)
{
    if (text.size() <= max)
        return text;
    int cut = max;
    // Inside an anchor: cut in front of it.
    const int open = text.lastIndexOf(QLatin1String("<a href="), cut - 1);
    if (open >= 0) {
        const int close = text.indexOf(QLatin1String("</a>"), open);
        // close + 4 is the end of the anchor. One that starts at 90 with its "</a>" at 196 ends at
        // 200, so a cut at 100 moves to 90.
        if (close < 0 || close + 4 > cut)
            cut = open;
    }
    // Inside a line break tag: cut in front of it.
    const int tag = text.lastIndexOf(BreakTag, cut - 1);
    if (tag >= 0 && tag + BreakTag.size() > cut)
        cut = tag;
    // Inside an escaped character: cut in front of it.
    const int amp = text.lastIndexOf(QLatin1Char('&'), cut - 1);
    // The longest reference commentUnitLength knows has 12 characters: "&", ten letters or digits
    // and ";". One that starts 12 or more before the cut ends by it and is not split.
    if (amp >= 0 && cut - amp < 12) {
        bool inAnchor = false;
        if (amp + commentUnitLength(text, amp, inAnchor) > cut)
            cut = amp;
    }
    return text.left(cut);
}

// pos is input and output: on a hit it stays a document position, otherwise it becomes an offset
// in the raw comment text, so a caller that still needs the old value must keep a copy. Both ends
// of the displayed text count as on the link.
CommentLink DragDropTextEdit::linkAt(int& pos) const
{
    const QString text = commentText();
    const QList<CommentLink> links = fileLinksFromHtml(text);
    for (const CommentLink& link : links) {
        if (link.isLink() && link.textStart <= pos && pos <= link.textEnd)
            return link;
    }
    // Adds back the markup of the anchors that end before pos, ignored ones included. After an
    // anchor of 100 characters that shows 8, position 20 becomes 20 + 92 = 112.
    int breakPos = pos;
    for (const CommentLink& link : links) {
        if (link.textEnd <= pos)
            breakPos += (link.htmlEnd - link.htmlStart) - (link.textEnd - link.textStart);
    }
    pos = commentPosFromBreakPos(text, breakPos);
    CommentLink none;
    none.openMode = TrasportFileInfo::OpenNone;
    return none;
}

QString DragDropTextEdit::askLink(const QString& link, const QString& name)
{
    if (m_asker)
        return m_asker(link, name);
    EditHyperlinkDialog dialog(projectId, m_allowedKinds, this);
    return dialog.editLink(link, name);
}

// The title and the displayed text stay out of the key, so a link counts as attached whatever it
// is called.
QString DragDropTextEdit::attachmentKey(const TrasportFileInfo& info)
{
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(info.sourcePath)
        .arg(info.created)
        .arg(info.remoteName)
        .arg(info.projectId)
        .arg(info.ownerId);
}

void DragDropTextEdit::rememberAttachment(const QString& anchor)
{
    // Reads the anchor with the same parser as attachedFileLinks, so both build the same key for
    // one link.
    for (const CommentLink& link : fileLinksFromHtml(anchor)) {
        if (link.namesServerFile())
            m_attached.insert(attachmentKey(link));
    }
}

QList<TrasportFileInfo> DragDropTextEdit::attachedFileLinks(const QString& commentText) const
{
    QList<TrasportFileInfo> files;
    for (const CommentLink& link : fileLinksFromHtml(commentText)) {
        if (!link.namesServerFile() || !m_attached.contains(attachmentKey(link)))
            continue;
        const QFileInfo local(link.sourcePath);
        if (!local.isFile() || !local.isReadable())
            continue;
        TrasportFileInfo file = link;
        // fileLinksFromHtml put the displayed text in cachePath; it is no path and is not handed
        // on.
        file.cachePath.clear();
        files.append(file);
    }
    return files;
}

void DragDropTextEdit::showWithCursor(const QString& text, int cursorPos)
{
    {
        // setHtml emits textChanged, which would otherwise run slot_cursorChanged in the middle of
        // this.
        QScopedValueRollback<bool> busy(m_busy, true);
        setCommentHtml(text);
        QTextCursor cursor = textCursor();
        // The document counts its closing paragraph separator, so characterCount() - 1 is the last
        // valid position, 0 in an empty document. An old link position can lie beyond it after a
        // removal.
        if (cursorPos < 0)
            cursor.movePosition(QTextCursor::End);
        else
            cursor.setPosition(qBound(0, cursorPos, document()->characterCount() - 1));
        setTextCursor(cursor);
    }
    // The new baseline for slot_cursorChanged; without it the next edit would be measured against
    // the HTML from before this change.
    m_lastHtmlLength = toHtml().size();
}

void DragDropTextEdit::warnTooLong()
{
    auto* box = new QMessageBox(QMessageBox::Warning, tr("Ограничение"),
                                tr("Максимальный розмер комментария: %1 символов").arg(MaxCommentLength)
                                    + QLatin1Char('\n'),
                                QMessageBox::Ok, this);
    // open() returns at once, so the box has to free itself when it is closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// Runs on textChanged, not on cursor moves. Growth just moves the baseline; parsing and the link
// question follow when the HTML length stays the same or shrinks, as after a deletion.
void DragDropTextEdit::slot_cursorChanged()
{
    if (m_busy || isReadOnly())
        return;
    const int n = toHtml().size();
    if (n > m_lastHtmlLength) {
        m_lastHtmlLength = n;
        return;
    }
    const QString text = commentText();
    if (text.size() > MaxCommentLength) {
        showWithCursor(cutCommentText(text, MaxCommentLength), -1);
        warnTooLong();
    }
    m_lastHtmlLength = toHtml().size();

    int pos = textCursor().position();
    const CommentLink link = linkAt(pos);
    if (!link.isLink())
        return;
    // The user deleted inside a link: ask what the link should become.
    const QString anchor = askLink(link.sourcePath, link.cachePath);
    QString changed = commentText();
    if (!anchor.isEmpty()) {
        // Both offsets are taken before the replacement, which moves the text behind it.
        const int start = commentPosFromBreakPos(changed, link.htmlStart);
        const int end = commentPosFromBreakPos(changed, link.htmlEnd);
        changed.replace(start, end - start, anchor);
        rememberAttachment(anchor);
    }
    // linkAt counts the start of a link as inside it, so the cursor goes one before: a link at 5
    // gives 4. For a link at 0 the cursor goes to the end.
    showWithCursor(changed, link.textStart > 0 ? link.textStart - 1 : -1);
}

void DragDropTextEdit::slot_searchHyperLink()
{
    if (isReadOnly() || m_busy)
        return;
    // An unchanged length ends the search here, so a declined question is not repeated at each
    // timer tick.
    const int plainLength = toPlainText().size();
    if (plainLength == m_lastPlainLength)
        return;
    m_lastPlainLength = plainLength;

    static const QRegularExpression separators(QStringLiteral("[\n\r\t ]"));
    QStringList parts = htmlToCommentText(toHtml(), false).split(separators);
    if (parts.size() < 2)
        return;
    // The last word may still be being typed.
    parts.removeLast();

    QMap<QString, QString> anchors;
    {
        // No second search starts while a dialog of this one is open.
        QScopedValueRollback<bool> busy(m_busy, true);
        for (const QString& part : qAsConst(parts)) {
            const QString word = part.simplified();
            if (word.isEmpty() || !m_allowedKinds.contains(classifyLink(word)))
                continue;
            const QString anchor = askLink(word, QString());
            if (!anchor.isEmpty())
                anchors.insert(word, anchor);
        }
    }
    if (anchors.isEmpty())
        return;
    QString html = toHtml();
    for (auto it = anchors.cbegin(); it != anchors.cend(); ++it) {
        html.replace(it.key(), it.value());
        rememberAttachment(it.value());
    }
    showWithCursor(html, -1);
    // The anchors changed the shown length; recording it keeps this change from starting another
    // search.
    m_lastPlainLength = toPlainText().size();
}

void DragDropTextEdit::slot_showContextMenu(const QPoint& point)
{
    if (isReadOnly()) {
        showLinkMenu(point);
        return;
    }
    const int cursorPos = cursorForPosition(point).position();
    // linkAt overwrites pos when it finds no link; cursorPos keeps the document position for
    // showWithCursor.
    int pos = cursorPos;
    const CommentLink link = linkAt(pos);
    const bool onLink = link.isLink();

    QMenu* menu = createStandardContextMenu(point);
    menu->addSeparator();
    QMenu* linkMenu = menu->addMenu(tr("Гиперссылка"));
    QAction* add = linkMenu->addAction(tr("Добавить"));
    QAction* edit = linkMenu->addAction(tr("Редактировать"));
    QAction* remove = linkMenu->addAction(tr("Удалить"));
    add->setEnabled(!onLink);
    edit->setEnabled(onLink);
    remove->setEnabled(onLink);
    QAction* chosen = menu->exec(mapToGlobal(point));
    delete menu;
    // The actions died with the menu, so chosen is compared as an address and not used further.
    // Standard entries such as Copy act on their own and end here.
    if (!chosen || (chosen != add && chosen != edit && chosen != remove))
        return;

    QString text = commentText();
    // Off a link, linkAt has already turned pos into an offset of the raw text, and start equals
    // end, so replace() inserts.
    const int start = onLink ? commentPosFromBreakPos(text, link.htmlStart) : pos;
    const int end = onLink ? commentPosFromBreakPos(text, link.htmlEnd) : pos;
    if (chosen == remove) {
        text.remove(start, end - start);
    } else {
        const QString anchor = onLink ? askLink(link.sourcePath, link.cachePath) : askLink(QString(), QString());
        if (anchor.isEmpty())
            return;
        text.replace(start, end - start, anchor);
        rememberAttachment(anchor);
    }
    showWithCursor(text, onLink ? link.textStart + link.cachePath.size() + 1 : cursorPos);
}

void DragDropTextEdit::showLinkMenu(const QPoint& point)
{
    QMenu* menu = createStandardContextMenu(point);
    menu->setStyleSheet(QStringLiteral("background-color: rgb(235,235,235);}"));
    TrasportFileInfo info = hrefToFileInfo(anchorAt(point));
    // buildLinkHref writes no zero time, so a zero marks a spot without a client link, and the
    // standard menu is shown.
    if (info.created == 0) {
        menu->exec(mapToGlobal(point));
        delete menu;
        return;
    }
    menu->clear();
    const bool fileLink = info.namesServerFile();
    QAction* openWith = menu->addAction(tr("Открыть как"));
    QAction* showInFolder = fileLink ? menu->addAction(tr("Показать в папке")) : nullptr;
    QAction* saveAs = fileLink ? menu->addAction(tr("Сохранить как")) : nullptr;
    menu->addSeparator();
    QAction* properties = menu->addAction(tr("Свойства"));
    QAction* chosen = menu->exec(mapToGlobal(point));
    delete menu;
    // Has to come before the comparisons below: for a web link showInFolder is null, and a
    // dismissed menu would match it.
    if (!chosen)
        return;

    if (chosen == openWith) {
        if (fileLink) {
            info.openMode = TrasportFileInfo::OpenWith;
            FileManagerCvdh::instance()->download(info);
            return;
        }
        // A web address goes the way of every web link: to the browser, and
        // only for the web schemes.
        const QUrl url(info.sourcePath, QUrl::TolerantMode);
        if (isOpenableWebUrl(url) && SessionUi::instance())
            SessionUi::instance()->openUrl(url);
    } else if (chosen == showInFolder) {
        info.openMode = TrasportFileInfo::OpenShowInFolder;
        FileManagerCvdh::instance()->download(info);
    } else if (chosen == saveAs) {
        const QStringList documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
        const QString folder = chooseExistingFolder(this, documents.isEmpty() ? QString() : documents.first());
        if (folder.isEmpty())
            return;
        // With OpenSaveTo, cachePath carries the chosen target folder.
        info.cachePath = folder;
        info.openMode = TrasportFileInfo::OpenSaveTo;
        FileManagerCvdh::instance()->download(info);
    } else if (chosen == properties) {
        if (fileLink) {
            info.openMode = TrasportFileInfo::OpenProperties;
            FileManagerCvdh::instance()->download(info);
            return;
        }
        info.openMode = TrasportFileInfo::OpenReadOnly;
        // The href holds a single time, so it serves for both fields of the dialog.
        info.modified = info.created;
        FileInfoWidget dialog(info, this);
        dialog.exec();
    }
}

void DragDropTextEdit::keyPressEvent(QKeyEvent* event)
{
    // Listeners get the key before the text changes, and the event pointer is valid during this
    // call alone.
    emit signal_eventPressKey(event);
    QTextBrowser::keyPressEvent(event);
}

void DragDropTextEdit::dragMoveEvent(QDragMoveEvent* event)
{
    event->acceptProposedAction();
}

void DragDropTextEdit::dropEvent(QDropEvent* event)
{
    event->acceptProposedAction();
    if (isReadOnly())
        return;
    const QString link = droppedLinkText(event->mimeData());
    if (link.isEmpty())
        return;
    const QString anchor = askLink(link, QString());
    if (anchor.isEmpty())
        return;
    rememberAttachment(anchor);
    // The base class is not called, so the raw dropped text is not inserted; the anchor goes to
    // the end of the comment, not to the drop point.
    showWithCursor(commentText() + anchor, -1);
}

bool DragDropTextEdit::canInsertFromMimeData(const QMimeData* source) const
{
    return QTextBrowser::canInsertFromMimeData(source);
}
