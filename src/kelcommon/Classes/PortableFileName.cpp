#include "PortableFileName.h"

#include "ConfusableSkeleton.h"

#include <QSet>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <limits>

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

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':');
}

// Look-alikes of a separator ("/", "\\", ":") the confusables data leaves
// out: the box-drawing diagonal that mirrors the one it reads as "/", the
// Mongolian colon, and the marks that draw a slash or a backslash across the
// letter before them (the data maps them to one another, not to a
// separator). Everything else that reads as a separator is found by its
// skeleton (readsAsSeparator).
bool looksLikeSeparatorUnmapped(uint ucs4)
{
    static const uint lookAlikes[] = {
        0x2572, // box drawings light diagonal upper left to lower right
        0x1804, // Mongolian colon
        0x0337, 0x0338, 0x20EB, // short, long and long double solidus overlays
        0x20E5, // reverse solidus overlay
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
    if (QChar::isNonCharacter(ucs4) || isInvisible(ucs4) || looksLikeSeparatorUnmapped(ucs4))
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
// whatever spaces end the part before the extension.
QStringList windowsDevices()
{
    QStringList list{QStringLiteral("CON"),    QStringLiteral("PRN"),     QStringLiteral("AUX"),
                     QStringLiteral("NUL"),    QStringLiteral("CONIN$"),  QStringLiteral("CONOUT$"),
                     QStringLiteral("CLOCK$")};
    const QString digits = QStringLiteral("0123456789\u00B9\u00B2\u00B3");
    for (const QChar digit : digits)
        list << QStringLiteral("COM") + digit << QStringLiteral("LPT") + digit;
    return list;
}

// The part of a name a device name would take: what comes before the first
// dot, without spaces of any kind around it (a space of another kind
// around it, or one before it, makes a name that reads as the device and is
// taken as such by one program or another), and without marks (a mark over
// a letter leaves it the letter it was to a reader: "CON" with an accent
// over its N reads as the device). Empty when it has more than `longest`
// characters: no device name is that long.
QString deviceBase(QStringView name, int longest)
{
    const int dot = int(name.indexOf(QLatin1Char('.')));
    const QStringView base = trimmedOfSpaces(dot >= 0 ? name.left(dot) : name);
    QString bare;
    for (const QChar c : base) {
        if (c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_Enclosing)
            bare.append(c);
        if (bare.size() > longest)
            return QString();
    }
    return bare;
}

// Windows' own rule, which ignores case.
bool isDeviceName(QStringView name)
{
    static const QStringList devices = windowsDevices();
    const int longest = 7; // CONOUT$
    return devices.contains(deviceBase(name, longest).toUpper());
}

// Every way to write the text in upper and lower case ("con", "cOn", ...).
QStringList caseSpellings(const QString& text)
{
    QStringList spellings{QString()};
    for (const QChar c : text) {
        QStringList longer;
        for (const QString& start : qAsConst(spellings)) {
            longer << start + c.toUpper();
            if (c.toLower() != c.toUpper())
                longer << start + c.toLower();
        }
        spellings = longer;
    }
    return spellings;
}

// What each spelling of each device name reads as: a name that reads as one
// of them is a look-alike of the device ("\u0421\u041EN" in Cyrillic,
// "\uFF2E\uFF35\uFF2C" in fullwidth letters, "C0N" with a zero). A few
// hundred skeletons, made once.
struct DeviceSkeletons
{
    QSet<QString> bases;
    int longest = 0;
};

const DeviceSkeletons& deviceSkeletons()
{
    static const DeviceSkeletons skeletons = [] {
        DeviceSkeletons made;
        const int anyLength = std::numeric_limits<int>::max();
        for (const QString& device : windowsDevices()) {
            for (const QString& spelling : caseSpellings(device)) {
                const QString base = deviceBase(ConfusableSkeleton::of(spelling), anyLength);
                if (base.isEmpty())
                    continue;
                made.bases.insert(base);
                made.longest = qMax(made.longest, int(base.size()));
            }
        }
        return made;
    }();
    return skeletons;
}

// Whether a name that is no device name reads as one, by its skeleton.
bool readsAsDeviceName(const QString& skeleton)
{
    const DeviceSkeletons& devices = deviceSkeletons();
    const QString base = deviceBase(skeleton, devices.longest);
    return !base.isEmpty() && devices.bases.contains(base);
}

// Whether a name holds a character that reads as a separator: one whose
// skeleton starts or ends with a separator ("\u2215" reads as "/",
// "\u2AFD" as "//", "\u215F" as "1/"). A sign that holds one between
// other signs reads as that sign, not as a separator: the percent and per
// mille signs ("o/O"), care of ("c/o"), one half ("l/2") are kept. Most
// names' skeletons hold no separator at all: only for the others is each
// character judged on its own.
bool readsAsSeparator(QStringView name, const QString& skeleton)
{
    if (std::none_of(skeleton.cbegin(), skeleton.cend(), isSeparator))
        return false;
    int i = 0;
    while (i < name.size()) {
        const int length = name.at(i).isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        // No ASCII character reads as a separator but the separators
        // themselves, which never get here.
        if (name.at(i).unicode() >= 0x80) {
            const QString read = ConfusableSkeleton::of(name.mid(i, length));
            if (!read.isEmpty() && (isSeparator(read.front()) || isSeparator(read.back())))
                return true;
        }
        i += length;
    }
    return false;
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
    if (isDeviceName(name))
        return QString();
    // What the name reads as: a look-alike of a separator or of a device
    // name reads as a path or a device to whoever sees it.
    const QString skeleton = ConfusableSkeleton::of(name);
    if (readsAsSeparator(name, skeleton) || readsAsDeviceName(skeleton))
        return QString();
    return name.toString();
}

} // namespace PortableFileName
