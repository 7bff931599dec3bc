#ifndef SHOWNRUNS_H
#define SHOWNRUNS_H

#include <QChar>
#include <QString>

// What a bounded server text looks like once laid out: its runs without a
// break opportunity, and the text as drawn, without the invisible breaks
// put into it.
namespace ShownRuns {

inline bool opensBreak(QChar c)
{
    return c == QChar(0x200B) || (c.isSpace() && c != QChar(0x00A0));
}

// The longest run of characters without a break opportunity.
inline int longestRun(const QString& text)
{
    int longest = 0;
    int run = 0;
    for (const QChar c : text) {
        run = opensBreak(c) ? 0 : run + 1;
        longest = qMax(longest, run);
    }
    return longest;
}

inline QString withoutBreaks(QString text)
{
    return text.remove(QChar(0x200B));
}

} // namespace ShownRuns

#endif // SHOWNRUNS_H
