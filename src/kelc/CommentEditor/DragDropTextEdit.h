#ifndef DRAGDROPTEXTEDIT_H
#define DRAGDROPTEXTEDIT_H

#include "CommentLinks.h"

#include <QList>
#include <QSet>
#include <QTextBrowser>
#include <QTimer>

#include <functional>

// The rich-text box of issue comments. It keeps its content in the comment
// text form (plain text, link anchors, "<br />" for line breaks), holds it
// to MaxCommentLength characters, turns typed and dropped addresses and
// file paths into hyperlinks, and offers the file actions of a link to a
// server file. Read-only, it shows stored comments.
class DragDropTextEdit : public QTextBrowser
{
    Q_OBJECT
public:
    static constexpr int MaxCommentLength = 10240;
    static constexpr int LinkSearchInterval = 3500;

    // Asks the user for the anchor of a link (the hyperlink dialog); an
    // empty text when none was given. Tests put their own in its place.
    using LinkAsker = std::function<QString(const QString& link, const QString& name)>;

    explicit DragDropTextEdit(QWidget* parent = nullptr);
    ~DragDropTextEdit() override;

    int projectId = 0;

    QString commentText() const;
    // Shows a comment; a leading blank is kept with a no-break space in front.
    void setCommentHtml(const QString& commentText);

    // The link whose displayed text holds the document position pos; when
    // none does, pos becomes the matching position in the comment text.
    CommentLink linkAt(int& pos) const;

    void showLinkMenu(const QPoint& pos);

    void setLinkAsker(LinkAsker asker) { m_asker = std::move(asker); }
    QString askLink(const QString& link, const QString& name);

    // The file links of the text that the user attached in this editor
    // (through the dialog, a drop or a confirmed link search) and that are
    // still readable regular files. Links that came with a shown text are
    // never among them, so a server's text cannot make the client upload.
    QList<TrasportFileInfo> attachedFileLinks(const QString& commentText) const;
    void forgetAttachments() { m_attached.clear(); }

    QTimer* linkSearchTimer() { return &m_searchTimer; }

    // The comment text cut to at most max characters without splitting a
    // link anchor, a "<br />" or an escaped character.
    static QString cutCommentText(const QString& text, int max);
    // Position in the comment text of a position in the text read with
    // every "<br />" and every escaped character of typed text as one.
    static int commentPosFromBreakPos(const QString& commentText, int breakPos);

signals:
    void signal_eventPressKey(QKeyEvent* event);

private slots:
    void slot_searchHyperLink();
    void slot_showContextMenu(const QPoint& pos);
    void slot_cursorChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    QVariant loadResource(int type, const QUrl& name) override;

private:
    void rememberAttachment(const QString& anchor);
    static QString attachmentKey(const TrasportFileInfo& info);
    void showWithCursor(const QString& commentText, int cursorPos);
    void warnTooLong();

    QTimer m_searchTimer;
    int m_lastPlainLength = 0;
    int m_lastHtmlLength = 0;
    bool m_busy = false;
    QList<LinkKind> m_allowedKinds;
    LinkAsker m_asker;
    QSet<QString> m_attached;
};

#endif // DRAGDROPTEXTEDIT_H
