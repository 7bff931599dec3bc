#ifndef CONFUSABLESKELETON_H
#define CONFUSABLESKELETON_H

#include <QString>
#include <QStringList>
#include <QStringView>

// What a text reads as: two texts a reader cannot tell apart have the same
// skeleton ("a\u2215b" and "a/b", "\u0421\u041EN" in Cyrillic and "CON"),
// by the Unicode confusables data ICU carries. The data leaves out most
// compatibility forms (fullwidth, small and vertical letters and signs), as
// it is meant for text already in NFKC, yet maps some of them to what no
// NFKC gives (the vertical two dot leader to ":"): the text is mapped, then
// brought to NFKC and mapped again, until that changes nothing.
//
// The checker is opened once and only read after that: safe from any
// thread. Each call costs a few normalisations and look-ups per character.
namespace ConfusableSkeleton {

// The skeleton of the text as it is shown; empty for an empty text, and for
// any text when ICU's data cannot be opened (a caller takes that as
// "nothing known").
QString of(QStringView text);

// The skeletons of every form a reader meets the text in, without repeats:
// the text as it is shown (of(text), first), the text in NFKC, mapped
// before the confusables are (they map the circled digit one to another
// circled one, "\u2780", where NFKC gives "1"), and the text with its
// enclosed letters and digits read as the letter or digit they hold, as
// ICU names it (the negative circled digit one "\u2776", the circled
// sans-serif ones, negative and squared letters, regional indicators: no
// decomposition gives their letter). Empty when of(text) is.
QStringList readings(QStringView text);

} // namespace ConfusableSkeleton

#endif // CONFUSABLESKELETON_H
