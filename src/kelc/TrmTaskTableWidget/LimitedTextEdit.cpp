#include "LimitedTextEdit.h"

#include "InertTextDocument.h"

#include <QMimeData>
#include <QTextCursor>

LimitedTextEdit::LimitedTextEdit(QWidget* parent, int maxLength)
    : QTextEdit(parent)
    , m_maxLength(qMax(0, maxLength))
{
    setAcceptRichText(false);
    connect(this, &QTextEdit::textChanged, this, &LimitedTextEdit::enforceLimit);
}

void LimitedTextEdit::setPlainTextLimited(const QString& text)
{
    setPlainText(text.left(m_maxLength));
}

void LimitedTextEdit::insertFromMimeData(const QMimeData* source)
{
    if (source && source->hasText())
        insertPlainText(source->text());
    else if (source && source->hasHtml()) {
        // Pasted markup is read for its text only, in a document that
        // opens none of the files or URLs it names.
        InertTextDocument document;
        document.setHtml(source->html());
        insertPlainText(document.toPlainText().remove(QChar::ObjectReplacementCharacter));
    }
}

void LimitedTextEdit::enforceLimit()
{
    if (m_enforcing)
        return;
    // The document counts a character per paragraph end; the plain text
    // counts a line break for each but the last.
    const int excess = toPlainText().size() - m_maxLength;
    if (excess <= 0)
        return;
    m_enforcing = true;
    QTextCursor cursor = textCursor();
    const int end = cursor.position();
    // The excess is what was just put in before the cursor; when the cursor
    // stands too near the start, the end of the text goes instead.
    if (end >= excess) {
        cursor.setPosition(end - excess);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
    } else {
        cursor.movePosition(QTextCursor::End);
        cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, excess);
    }
    cursor.removeSelectedText();
    setTextCursor(cursor);
    m_enforcing = false;
}
