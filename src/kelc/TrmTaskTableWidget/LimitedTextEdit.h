#ifndef LIMITEDTEXTEDIT_H
#define LIMITEDTEXTEDIT_H

#include <QTextEdit>

// A plain-text editor that stops at a number of characters: what is typed
// or pasted past the limit is refused where it was put in, so the text the
// user sees is the text that is sent. Pasted markup arrives as its text.
class LimitedTextEdit : public QTextEdit
{
    Q_OBJECT
public:
    LimitedTextEdit(QWidget* parent, int maxLength);

    int maxLength() const { return m_maxLength; }
    // Plain text only; cut to the limit.
    void setPlainTextLimited(const QString& text);
    // Dropped or pasted markup arrives as its text.
    void insertFromMimeData(const QMimeData* source) override;

private:
    void enforceLimit();

    int m_maxLength;
    bool m_enforcing = false;
};

#endif // LIMITEDTEXTEDIT_H
