#ifndef PORTABLEFILENAME_H
#define PORTABLEFILENAME_H

#include <QString>

// The file server keeps the path an uploader sent and hands its last part
// to everyone who downloads the file, who writes it under that name on
// Windows or Linux. The server stores a name only when this gives one, and
// the client writes only what this gives: one rule on both sides.
namespace PortableFileName {

// Longest name, in UTF-8 bytes: what Linux file systems take (Windows
// takes 255 UTF-16 units, never more than the UTF-8 bytes).
constexpr int MaxBytes = 255;

// The name at the end of a path written with "/" or "\" (a drive letter may
// open the path, "C:name"), when both systems take it as a plain file in a
// folder and shows as what it is: not empty, not blank (spaces of any kind
// alone), no character Windows refuses, no control or format character (bidi
// controls, zero-width characters, a byte order mark), no line or paragraph
// separator, no noncharacter, no private-use character, no character that
// shows as nothing (Hangul fillers, the blank Braille pattern, variation
// selectors), nothing that reads as "/", "\" or ":" by the Unicode
// confusables ("a\u2215b", "a\uFF0Fb"; a sign that holds a slash between
// others, as the percent sign does, is kept) or is drawn as one though the
// confusables leave it out (the Z notation type colon, the Ethiopic
// wordspace), no trailing dot or space of any kind (Windows drops them: "a."
// is "a"; a no-break space at the end cannot be seen), nothing that reads
// as dots alone ("\u2025", "\u2026": "." and ".." are folders), no device
// name of Windows ("CON", "nul.txt", "COM1", "CLOCK$", also with spaces of
// any kind around it: " CON", or with marks over its letters) and nothing
// that reads as one ("\u0421\u041EN" in Cyrillic letters, "C0N" with a
// zero, "COM\u2460" and "COM\u2776" with circled digits, "\u24C5RN" with a
// circled letter), nothing hidden (a leading dot: a shell's start-up file, a
// marker of the client's own), valid UTF-16, at most MaxBytes. Characters
// are judged as code points, never as halves of one. Anything else gives an
// empty string.
QString nameOf(const QString& path);

} // namespace PortableFileName

#endif // PORTABLEFILENAME_H
