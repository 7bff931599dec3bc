#include "PortableFileName.h"

#include <QStringList>
#include <QStringView>

namespace PortableFileName {
namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool isRefusedCharacter(QChar c)
{
    static const QString windowsRefuses = QStringLiteral("<>:\"/\\|?*");
    return c.category() == QChar::Other_Control || windowsRefuses.contains(c);
}

// Windows opens a device for these whatever extension follows them, and
// whatever spaces end the part before the extension.
bool isDeviceName(const QString& name)
{
    static const QStringList devices = [] {
        QStringList list{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                         QStringLiteral("NUL"), QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
        const QString digits = QStringLiteral("0123456789\u00B9\u00B2\u00B3");
        for (const QChar digit : digits)
            list << QStringLiteral("COM") + digit << QStringLiteral("LPT") + digit;
        return list;
    }();
    QStringView base(name);
    const int dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        base = base.left(dot);
    while (!base.isEmpty() && base.back() == QLatin1Char(' '))
        base.chop(1);
    // The longest device name has 7 characters: a long name is none.
    if (base.size() > 7)
        return false;
    const QString upper = base.toString().toUpper();
    return devices.contains(upper);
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
        || name.back() == QLatin1Char(' '))
        return QString();
    // Checked by length first: a name of thousands of characters is
    // refused without being converted.
    if (name.size() > MaxBytes || !name.isValidUtf16() || name.toUtf8().size() > MaxBytes)
        return QString();
    for (const QChar c : name) {
        if (isRefusedCharacter(c))
            return QString();
    }
    const QString result = name.toString();
    return isDeviceName(result) ? QString() : result;
}

} // namespace PortableFileName
