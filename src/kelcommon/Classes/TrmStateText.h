#ifndef TRMSTATETEXT_H
#define TRMSTATETEXT_H

#include "TrmState.h"

#include <QString>

// Words and colours of a terminal state, for every view that shows one.
// Colours are ARGB values (QRgb-compatible) with alpha 0xC8.
namespace TrmStateColor {
constexpr quint32 White = 0xC8FFFFFF;
constexpr quint32 Green = 0xC800FF00;
constexpr quint32 Yellow = 0xC8FFFF00;
constexpr quint32 Red = 0xC8FF0000;
constexpr quint32 Orange = 0xC8FF6600;
constexpr quint32 LightYellow = 0xC8FFFF99;
constexpr quint32 LightRed = 0xC8FFDDDD;
}

// Name of a device code ("Картридер"); empty outside 1..17.
QString trmDeviceName(int code);
// Short code of a device ("CR", "DSPС"); empty outside 1..17.
QString trmDeviceCode(int code);
// 0 "-", 1 "OK", 2 "Предупреждение", 3 "Ошибка", else "?".
QString trmLevelText(int level);
// One-letter supply mark: 0 "?", 1 "F", 2 "L", 3 "E", else "?".
QString trmSupplyText(int level);
// 0 "0", 8..15 "1".."8", else "?".
QString trmCassetteNumText(int number);
// " " + N1S1 "-" N2S2 "-" N3S3 "-" N4S4.
QString trmCassetteText(const TrmState& state);
// Text of one device; empty for codes outside 1..17.
QString trmDeviceText(const TrmState& state, int code);
// Colour of one device; white for codes outside 1..17.
quint32 trmDeviceColor(const TrmState& state, int code);
// Colour of the highest cassette supply level.
quint32 trmSuppliesColor(const TrmState& state);
// Name and text of the most significant device, joined by ": ".
QString trmStateText(const TrmState& state);
quint32 trmStateColor(const TrmState& state);
// Colour of a log row: that of the first set device.
quint32 trmLogRowColor(const TrmState& state);

#endif // TRMSTATETEXT_H
