/*
 * Describes the KMX parameters in one table and converts between their text and integers. To read,
 * items() splits the text, paramInt() picks a value and clamp() fits it to the entry from find();
 * item() writes one back. Neither paramInt() nor item() checks the range, so callers must clamp.
 */
#include "KmxParams.h"

namespace KmxParams {

namespace {

// 99.99 V or s in hundredths; the third DC input's time reaches 649.99 s.
constexpr int MaxHundredths = 9999;
constexpr int MaxDc3Time = 64999;
// A time of 0 would switch the input's debounce off: 0.01 s is the least.
constexpr int MinTime = 1;
constexpr int MaxAcVolts = 300;

// Count fixes the size: an entry too many does not compile, one too few leaves an entry with a
// null key.
constexpr std::array<Param, Count> Params{{
    {"DC1_HI", Scale::Hundredths, 0, MaxHundredths},
    {"DC1_LOW", Scale::Hundredths, 0, MaxHundredths},
    {"DC1_TM", Scale::Hundredths, MinTime, MaxHundredths},
    {"DC2_HI", Scale::Hundredths, 0, MaxHundredths},
    {"DC2_LOW", Scale::Hundredths, 0, MaxHundredths},
    {"DC2_TM", Scale::Hundredths, MinTime, MaxHundredths},
    {"DC3_HI", Scale::Hundredths, 0, MaxHundredths},
    {"DC3_LOW", Scale::Hundredths, 0, MaxHundredths},
    {"DC3_TM", Scale::Hundredths, MinTime, MaxDc3Time},
    {"AC1_HI", Scale::Whole, 0, MaxAcVolts},
    {"AC1_LOW", Scale::Whole, 0, MaxAcVolts},
    {"AC1_TM", Scale::Hundredths, MinTime, MaxHundredths},
    {"DI1_TM", Scale::Hundredths, MinTime, MaxHundredths},
    {"DI1_INV", Scale::Flag, 0, 1},
    {"DI2_TM", Scale::Hundredths, MinTime, MaxHundredths},
    {"DI2_INV", Scale::Flag, 0, 1},
    {"DI3_TM", Scale::Hundredths, MinTime, MaxHundredths},
    {"DI3_INV", Scale::Flag, 0, 1},
}};

} // namespace

const std::array<Param, Count>& params()
{
    return Params;
}

const Param* find(const QString& key)
{
    for (const Param& param : Params) {
        if (key == QLatin1String(param.key))
            return &param;
    }
    return nullptr;
}

// The text starts with a comma, which would otherwise give an empty first item.
QStringList items(const QString& text)
{
    return text.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

int paramInt(const QStringList& items, const QString& key)
{
    // With the "=" included, a key cannot match a longer one that begins with it.
    const QString prefix = key + QLatin1Char('=');
    for (const QString& part : items) {
        if (!part.startsWith(prefix))
            continue;
        bool ok = false;
        const int value = part.midRef(prefix.size()).toInt(&ok, 10);
        return ok ? value : 0;
    }
    return 0;
}

QString item(const char* key, int value)
{
    return QStringLiteral(",%1=%2").arg(QLatin1String(key)).arg(value);
}

// A flag of 2 becomes 0, where plain bounding would give 1. A missing time, read as 0, becomes 1,
// and a DC3_TM of 70000 becomes 64999.
int clamp(const Param& param, int value)
{
    if (param.scale == Scale::Flag)
        return value == 1 ? 1 : 0;
    return qBound(param.minimum, value, param.maximum);
}

} // namespace KmxParams
