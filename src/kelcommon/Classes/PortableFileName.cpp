#include "PortableFileName.h"

#include "ConfusableSkeleton.h"

#include <QChar>
#include <QSet>
#include <QStringList>
#include <QStringView>
#include <QVector>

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

// A name judged character by character is judged by code point: a
// character beyond the first plane is two UTF-16 units, neither of which
// reads as anything.
using CodePoints = QVector<uint>;

bool isSeparator(uint c)
{
    return c == '/' || c == '\\' || c == ':';
}

// Look-alikes of a separator ("/", "\\", ":") the confusables data leaves
// out: the box-drawing diagonal that mirrors the one it reads as "/", the
// dotted and the very heavy solidi, the colons of other scripts and
// notations (Mongolian, Ethiopic, Bamum, cuneiform, Z notation's type
// colon, SignWriting), and the marks that draw a slash or a backslash
// across the letter before them (the data maps them to one another, not to
// a separator). Everything else that reads as a separator is found by its
// skeletons (readsAsSeparator).
bool looksLikeSeparatorUnmapped(uint ucs4)
{
    static const uint lookAlikes[] = {
        0x2572, // box drawings light diagonal upper left to lower right
        0x2E4A, // dotted solidus
        0x1F67C, 0x1F67D, // very heavy solidus, very heavy reverse solidus
        0x1804, // Mongolian colon
        0x1361, 0x1365, 0x1366, // Ethiopic wordspace, colon, preface colon
        0x2982, // Z notation type colon
        0xA6F4, // Bamum colon
        0x12471, // cuneiform punctuation sign vertical colon
        0x1DA8A, // SignWriting colon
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
bool isAnySpace(uint c)
{
    return QChar::category(c) == QChar::Separator_Space;
}

CodePoints trimmedOfSpaces(const CodePoints& text)
{
    auto first = text.cbegin();
    auto last = text.cend();
    while (first != last && isAnySpace(*first))
        ++first;
    while (last != first && isAnySpace(*(last - 1)))
        --last;
    return CodePoints(first, last);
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
// over its N reads as the device, and so it does with a mark from beyond
// the first plane). Empty when it has more than `longest` characters: no
// device name is that long.
QString deviceBase(const CodePoints& name, int longest)
{
    const auto dot = std::find(name.cbegin(), name.cend(), uint('.'));
    const CodePoints base = trimmedOfSpaces(CodePoints(name.cbegin(), dot));
    CodePoints bare;
    for (const uint c : base) {
        const QChar::Category category = QChar::category(c);
        if (category != QChar::Mark_NonSpacing && category != QChar::Mark_Enclosing)
            bare.append(c);
        if (bare.size() > longest)
            return QString();
    }
    return QString::fromUcs4(bare.constData(), bare.size());
}

// Windows' own rule, which ignores case.
bool isDeviceName(const CodePoints& name)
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
                const CodePoints base = ConfusableSkeleton::of(spelling).toUcs4();
                const QString bare = deviceBase(base, anyLength);
                if (bare.isEmpty())
                    continue;
                made.bases.insert(bare);
                made.longest = qMax(made.longest, int(bare.toUcs4().size()));
            }
        }
        return made;
    }();
    return skeletons;
}

// Whether a name that is no device name reads as one, in any of its
// readings.
bool readsAsDeviceName(const QStringList& readings)
{
    const DeviceSkeletons& devices = deviceSkeletons();
    return std::any_of(readings.cbegin(), readings.cend(), [&devices](const QString& reading) {
        const QString base = deviceBase(reading.toUcs4(), devices.longest);
        return !base.isEmpty() && devices.bases.contains(base);
    });
}

// Whether a name reads as "." or "..", or as dots alone, which Windows drops
// to nothing ("\u2025", "\u2026", "\uFF0E\uFF0E"): a name made of dots is
// the folder itself, or the one above it, to whoever reads it.
bool readsAsDots(const QStringList& readings)
{
    return std::any_of(readings.cbegin(), readings.cend(), [](const QString& reading) {
        const CodePoints read = trimmedOfSpaces(reading.toUcs4());
        return !read.isEmpty() && std::all_of(read.cbegin(), read.cend(), [](uint c) { return c == '.'; });
    });
}

bool holdsSeparator(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return isSeparator(c.unicode()); });
}

// Whether a name holds a character that reads as a separator: one a
// skeleton of which starts or ends with a separator ("\u2215" reads as
// "/", "\u2AFD" as "//", "\u215F" as "1/"). A sign that holds one between
// other signs reads as that sign, not as a separator: the percent and per
// mille signs ("o/O"), care of ("c/o"), one half ("l/2") are kept. Most
// names' readings hold no separator at all: only for the others is each
// character judged on its own.
bool readsAsSeparator(const CodePoints& name, const QStringList& readings)
{
    if (std::none_of(readings.cbegin(), readings.cend(), holdsSeparator))
        return false;
    return std::any_of(name.cbegin(), name.cend(), [](uint c) {
        // No ASCII character reads as a separator but the separators
        // themselves, which never get here.
        if (c < 0x80)
            return false;
        const QStringList read = ConfusableSkeleton::readings(QString::fromUcs4(&c, 1));
        return std::any_of(read.cbegin(), read.cend(), [](const QString& one) {
            return isSeparator(one.front().unicode()) || isSeparator(one.back().unicode());
        });
    });
}

} // namespace

QString nameOf(const QString& path)
{
    QStringView rest(path);
    if (rest.size() >= 2 && rest.at(1) == QLatin1Char(':') && isAsciiLetter(rest.at(0)))
        rest = rest.mid(2);
    const int cut = qMax(rest.lastIndexOf(QLatin1Char('/')), rest.lastIndexOf(QLatin1Char('\\')));
    const QStringView name = rest.mid(cut + 1);
    if (name.isEmpty() || name.front() == QLatin1Char('.') || name.back() == QLatin1Char('.'))
        return QString();
    // Checked by length first: a name of thousands of characters is
    // refused without being converted.
    if (name.size() > MaxBytes || !name.isValidUtf16() || name.toUtf8().size() > MaxBytes)
        return QString();
    const CodePoints codePoints = name.toUcs4();
    if (isAnySpace(codePoints.back()) || std::any_of(codePoints.cbegin(), codePoints.cend(), isRefusedCharacter))
        return QString();
    // A name of spaces alone shows as no name.
    if (trimmedOfSpaces(codePoints).isEmpty())
        return QString();
    if (isDeviceName(codePoints))
        return QString();
    // What the name reads as, in every form a reader meets it in: a
    // look-alike of a separator, of a device name or of a name of dots
    // reads as a path, a device or a folder to whoever sees it.
    const QStringList readings = ConfusableSkeleton::readings(name);
    if (readsAsSeparator(codePoints, readings) || readsAsDeviceName(readings) || readsAsDots(readings))
        return QString();
    return name.toString();
}

} // namespace PortableFileName
