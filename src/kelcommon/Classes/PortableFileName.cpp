#include "PortableFileName.h"

#include <QStringList>
#include <QStringView>

namespace PortableFileName {
namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// Letters and marks that show as nothing at all, though they are neither
// controls nor format characters: fillers of Hangul, the blank Braille
// pattern, the combining grapheme joiner, variation selectors and the other
// characters a font draws as nothing. A name of them, or with them inside,
// reads as another name, or as none.
bool isInvisible(uint ucs4)
{
    struct Range
    {
        uint first, last;
    };
    static const Range ranges[] = {
        {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x115F, 0x1160},   {0x17B4, 0x17B5},
        {0x180B, 0x180F},   {0x2800, 0x2800},   {0x3164, 0x3164},   {0xFE00, 0xFE0F},
        {0xFFA0, 0xFFA0},   {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
    };
    for (const Range& range : ranges) {
        if (ucs4 >= range.first && ucs4 <= range.last)
            return true;
    }
    return false;
}

// What looks like a separator of a path ("/", "\\", ":") without being one:
// "a\uFF0Fb" reads as a file b in a folder a.
bool looksLikeSeparator(uint ucs4)
{
    static const uint lookAlikes[] = {
        0x2044, 0x2215, 0x29F8, 0xFF0F, 0x1735,             // slashes
        0x2216, 0x29F5, 0x29F9, 0xFE68, 0xFF3C,             // backslashes
        0x0589, 0x05C3, 0x02D0, 0x2236, 0xA789, 0xFE13, 0xFE55, 0xFF1A, // colons
    };
    for (const uint lookAlike : lookAlikes) {
        if (ucs4 == lookAlike)
            return true;
    }
    return false;
}

// A character that shows as something else than it is, or as nothing: a
// control, a format character (bidi overrides and isolates that turn
// "invoice\u202Etxt.exe" into "invoiceexe.txt" on screen, zero-width
// characters, a byte order mark), a line or paragraph separator, a
// noncharacter, a private-use character (each font draws its own), one
// that shows as nothing, a look-alike of a separator; and what Windows
// refuses in a name.
bool isRefusedCharacter(uint ucs4)
{
    static const QString windowsRefuses = QStringLiteral("<>:\"/\\|?*");
    if (ucs4 < 0x10000 && windowsRefuses.contains(QChar(ushort(ucs4))))
        return true;
    if (QChar::isNonCharacter(ucs4) || isInvisible(ucs4) || looksLikeSeparator(ucs4))
        return true;
    switch (QChar::category(ucs4)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_PrivateUse:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

// Spaces of any kind: what a reader cannot tell from one another, or from
// nothing at the ends of a name.
bool isAnySpace(QChar c)
{
    return c.category() == QChar::Separator_Space;
}

QStringView trimmedOfSpaces(QStringView text)
{
    while (!text.isEmpty() && isAnySpace(text.front()))
        text = text.mid(1);
    while (!text.isEmpty() && isAnySpace(text.back()))
        text.chop(1);
    return text;
}

// Windows opens a device for these whatever extension follows them, and
// whatever spaces end the part before the extension; a space of another
// kind around it, or one before it, makes a name that reads as the device
// and is taken as such by one program or another: refused as well.
bool isDeviceName(const QString& name)
{
    static const QStringList devices = [] {
        QStringList list{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                         QStringLiteral("NUL"), QStringLiteral("CONIN$"), QStringLiteral("CONOUT$"),
                         QStringLiteral("CLOCK$")};
        const QString digits = QStringLiteral("0123456789\u00B9\u00B2\u00B3");
        for (const QChar digit : digits)
            list << QStringLiteral("COM") + digit << QStringLiteral("LPT") + digit;
        return list;
    }();
    QStringView base(name);
    const int dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        base = base.left(dot);
    base = trimmedOfSpaces(base);
    // Marks over a letter leave it the letter it was to a reader: "CON"
    // with an accent over its N reads as the device.
    QString bare;
    for (const QChar c : base) {
        if (c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_Enclosing)
            bare.append(c);
        // The longest device name has 7 characters: a long name is none.
        if (bare.size() > 7)
            return false;
    }
    return devices.contains(bare.toUpper());
}

} // namespace

QString nameOf(const QString& path)
{
    QStringView rest(path);
    if (rest.size() >= 2 && rest.at(1) == QLatin1Char(':') && isAsciiLetter(rest.at(0)))
        rest = rest.mid(2);
    const int cut = qMax(rest.lastIndexOf(QLatin1Char('/')), rest.lastIndexOf(QLatin1Char('\\')));
    const QStringView name = rest.mid(cut + 1);
    if (name.isEmpty() || name.front() == QLatin1Char('.') || name.back() == QLatin1Char('.')
        || isAnySpace(name.back()))
        return QString();
    // Checked by length first: a name of thousands of characters is
    // refused without being converted.
    if (name.size() > MaxBytes || !name.isValidUtf16() || name.toUtf8().size() > MaxBytes)
        return QString();
    // By code point, so that a format character or noncharacter beyond the
    // first plane is seen (the text is valid UTF-16 here).
    for (int i = 0; i < name.size(); ++i) {
        uint ucs4 = name.at(i).unicode();
        if (QChar::isHighSurrogate(ucs4) && i + 1 < name.size()) {
            ucs4 = QChar::surrogateToUcs4(name.at(i), name.at(i + 1));
            ++i;
        }
        if (isRefusedCharacter(ucs4))
            return QString();
    }
    // A name of spaces alone shows as no name.
    if (trimmedOfSpaces(name).isEmpty())
        return QString();
    const QString result = name.toString();
    return isDeviceName(result) ? QString() : result;
}

} // namespace PortableFileName
