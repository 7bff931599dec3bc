#ifndef JSONNAMES_H
#define JSONNAMES_H

#include <QByteArray>

// Finds an object that names a member twice in a JSON text, before a parser
// builds it: Qt 5.15's parser loses the values it replaces when an object
// repeats a name over arrays, so such a reply would leave memory behind for
// good. One pass over the UTF-8 text in linear time; names are compared
// decoded, so "a" and "\u0061" are one name. Where the parser reads a
// string more loosely than JSON allows, two names written apart can be one
// to it: such strings are refused rather than read its way. Otherwise only
// the structure is read: what is no JSON at all is left for the parser to
// refuse.
class JsonNames
{
public:
    // Deeper than the parser's own limit: refused as a repeat is.
    static constexpr int MaxDepth = 1024;

    // False when an object repeats a name, a string has an escape JSON has
    // not or a control character unescaped, a name has a \u escape without
    // its four hex digits or a surrogate without its other half, or the
    // nesting is too deep.
    static bool allUnique(const QByteArray& text);
};

#endif // JSONNAMES_H
