#ifndef KMXPARAMS_H
#define KMXPARAMS_H

#include <QString>
#include <QStringList>

#include <array>

// The input limits of a terminal's KMX watchdog unit as the terminal row
// carries them: ",KEY=value" items, each value a non-negative integer in the
// unit's own scale. No widgets here: the text is what travels and what the
// unit reads, so it is kept exact and testable on its own.
namespace KmxParams {

enum class Scale {
    Hundredths,  // hundredths of a volt or of a second; shown as value / 100
    Whole,       // whole volts
    Flag         // 1 set, anything else clear
};

struct Param
{
    const char* key;
    Scale scale;
    // The range of the integer as it travels.
    int minimum;
    int maximum;
};

constexpr int Count = 18;

// Every parameter, in the order the text lists them.
const std::array<Param, Count>& params();
// The parameter of a key; null for any other key.
const Param* find(const QString& key);

// The non-empty items of a parameter text.
QStringList items(const QString& text);
// The integer of the first item "key=..." (case-sensitive); 0 when there is
// none or its value is not a decimal integer. Not clamped.
int paramInt(const QStringList& items, const QString& key);
// ",key=value".
QString item(const char* key, int value);

// A value read from the text, brought into the parameter's range.
int clamp(const Param& param, int value);

} // namespace KmxParams

#endif // KMXPARAMS_H
