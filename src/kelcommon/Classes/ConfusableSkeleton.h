#ifndef CONFUSABLESKELETON_H
#define CONFUSABLESKELETON_H

#include <QString>
#include <QStringView>

// What a text reads as: two texts a reader cannot tell apart have the same
// skeleton ("a\u2215b" and "a/b", "\u0421\u041EN" in Cyrillic and "CON"),
// by the Unicode confusables data ICU carries. The data leaves out most
// compatibility forms (fullwidth, small and vertical letters and signs), as
// it is meant for text already in NFKC, yet maps some of them to what no
// NFKC gives (the vertical two dot leader to ":"): the text is mapped, then
// brought to NFKC, then mapped again.
//
// The checker is opened once and only read after that: safe from any
// thread. Each call costs a normalisation and two look-ups per character.
namespace ConfusableSkeleton {

// The skeleton of the text; empty for an empty text, and for any text when
// ICU's data cannot be opened (a caller takes that as "nothing known").
QString of(QStringView text);

} // namespace ConfusableSkeleton

#endif // CONFUSABLESKELETON_H
