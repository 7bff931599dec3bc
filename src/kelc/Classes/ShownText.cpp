#include "ShownText.h"

#include <QTextDocument>

namespace {

const QChar Ellipsis(0x2026);
const QChar ZeroWidthSpace(0x200B);
// Longer tips are wrapped.
constexpr int LongestPlainTip = 120;

QString boundedTo(const QString& text, int maxLength)
{
    if (text.size() <= maxLength)
        return text;
    int length = qMax(maxLength - 1, 0);
    // A character outside the basic plane is never split in two.
    if (length > 0 && text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length) + Ellipsis;
}

// A space is a break opportunity, unless it is one of the spaces that
// keep their neighbours on one line.
bool opensBreak(QChar c)
{
    if (c == ZeroWidthSpace)
        return true;
    const ushort u = c.unicode();
    return c.isSpace() && u != 0x00A0 && u != 0x2007 && u != 0x202F;
}

// Counts the characters of a run without a break opportunity and says
// where one has to be put in.
class RunBreaker
{
public:
    // True when a break opportunity goes before the character c.
    bool breakBefore(QChar c)
    {
        if (opensBreak(c)) {
            m_run = 0;
            return false;
        }
        // Never between the halves of a pair, nor before a mark that
        // belongs to the character before it.
        const bool mayBreak = !c.isLowSurrogate() && !c.isMark();
        const bool breaks = mayBreak && m_run >= ShownText::MaxRun;
        m_run = breaks ? 1 : m_run + 1;
        return breaks;
    }

private:
    int m_run = 0;
};

// Elements whose content is not shown text: a break put into a style sheet
// would spoil it.
bool isRawTextElement(const QStringRef& name)
{
    return name.compare(QLatin1String("style"), Qt::CaseInsensitive) == 0
           || name.compare(QLatin1String("script"), Qt::CaseInsensitive) == 0
           || name.compare(QLatin1String("title"), Qt::CaseInsensitive) == 0;
}

// The end of the tag that starts at `start` (one past its '>'); a '>' in a
// quoted attribute value does not end it.
int tagEnd(const QString& html, int start)
{
    QChar quote;
    for (int i = start + 1; i < html.size(); ++i) {
        const QChar c = html.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('>')) {
            return i + 1;
        }
    }
    return html.size();
}

// The end of an entity ("&amp;", "&#1076;") that starts at `start`, or -1.
int entityEnd(const QString& html, int start)
{
    const int limit = qMin(html.size(), start + 32);
    int i = start + 1;
    while (i < limit && (html.at(i).isLetterOrNumber() || html.at(i) == QLatin1Char('#')))
        ++i;
    return i > start + 1 && i < limit && html.at(i) == QLatin1Char(';') ? i + 1 : -1;
}

} // namespace

namespace ShownText {

QString bounded(const QString& text)
{
    return boundedTo(text, MaxLength);
}

QString bounded(const QString& text, int maxLength)
{
    return boundedTo(text, maxLength);
}

QVariant bounded(const QVariant& value)
{
    if (value.type() != QVariant::String)
        return value;
    const QString text = value.toString();
    return text.size() <= MaxLength ? value : QVariant(bounded(text));
}

QString wrappable(const QString& text, int maxLength)
{
    const QString cut = boundedTo(text, maxLength);
    QString shown;
    shown.reserve(cut.size() + cut.size() / MaxRun + 1);
    RunBreaker breaker;
    for (const QChar c : cut) {
        if (breaker.breakBefore(c))
            shown += ZeroWidthSpace;
        shown += c;
    }
    return shown;
}

QString escaped(const QString& text, int maxLength)
{
    return wrappable(text, maxLength).toHtmlEscaped();
}

QString wrappableHtml(const QString& html, int maxLength)
{
    QString shown;
    shown.reserve(qMin(html.size(), 4 * maxLength));
    RunBreaker breaker;
    int count = 0;
    int i = 0;
    while (i < html.size()) {
        const QChar c = html.at(i);
        if (c == QLatin1Char('<')) {
            if (html.midRef(i, 4) == QLatin1String("<!--")) {
                const int close = html.indexOf(QLatin1String("-->"), i + 4);
                const int end = close < 0 ? html.size() : close + 3;
                shown += html.midRef(i, end - i);
                i = end;
                continue;
            }
            const int end = tagEnd(html, i);
            int nameEnd = i + 1;
            while (nameEnd < end && html.at(nameEnd).isLetterOrNumber())
                ++nameEnd;
            const QStringRef name = html.midRef(i + 1, nameEnd - i - 1);
            shown += html.midRef(i, end - i);
            i = end;
            if (!name.isEmpty() && isRawTextElement(name)) {
                const int close = html.indexOf(QLatin1String("</") + name, i, Qt::CaseInsensitive);
                const int contentEnd = close < 0 ? html.size() : close;
                shown += html.midRef(i, contentEnd - i);
                i = contentEnd;
            }
            continue;
        }
        if (count >= maxLength) {
            // The markup after the cut is left out: the document closes
            // what is left open.
            shown += Ellipsis;
            break;
        }
        const int entity = c == QLatin1Char('&') ? entityEnd(html, i) : -1;
        // An entity is one character, and a run goes on through it.
        if (breaker.breakBefore(entity > 0 ? QChar(QLatin1Char('x')) : c))
            shown += ZeroWidthSpace;
        const int end = entity > 0 ? entity : i + 1;
        shown += html.midRef(i, end - i);
        i = end;
        ++count;
    }
    return shown;
}

} // namespace ShownText

QString ShownText::inTitle(const QString& text, int maxLength)
{
    QString shown = boundedTo(text, maxLength);
    for (QChar& c : shown) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
    }
    return shown;
}

QString ShownText::toolTip(const QString& text)
{
    const QString shown = wrappable(text);
    const bool wraps = shown.size() > LongestPlainTip || Qt::mightBeRichText(shown);
    return wraps ? Qt::convertFromPlainText(shown, Qt::WhiteSpaceNormal) : shown;
}

int ShownText::compareKeys(const QString& a, const QString& b)
{
    return a.leftRef(SortKeyLength).compare(b.leftRef(SortKeyLength), Qt::CaseSensitive);
}

QString ShownText::withoutBreaks(QString text)
{
    return text.remove(ZeroWidthSpace);
}
