/*
 * Turns the numeric fields of a TrmState into words and ARGB colours. Everything rests on one
 * static Texts table, built on first use, which the word lookups read and never change.
 * trmDeviceText and trmDeviceColor switch over the same device codes, so a new code or a changed
 * value meaning has to be handled in both. The row-level functions at the end only pick a device
 * from the state and pass it to those two.
 */
#include "TrmStateText.h"

#include <QCoreApplication>

#include <array>

namespace {

// All words share the translation context "TrmState". A translator has to be installed before the
// first call of texts(), since the results are kept from then on.
QString tr(const char* text)
{
    return QCoreApplication::translate("TrmState", text);
}

// Every word is translated once, on first use, and kept for the run: the
// monitoring views ask for them for thousands of terminals per second.
struct Texts
{
    std::array<QString, TrmDevice::Count> names;
    std::array<QString, TrmDevice::Count> codes;
    QString dash = QStringLiteral("-");
    QString question = QStringLiteral("?");
    QString ok = tr("OK");
    QString warning = tr("Предупреждение");
    QString error = tr("Ошибка");
    QString online = tr("ONLINE");
    QString offline = tr("OFFLINE");
    QString inService = tr("INSERV");
    QString outOfService = tr("OUTSERV");
    QString no = tr("Нет");
    QString closed = tr("Закрыто");
    QString open = tr("Открыто");
    QString fatal = tr("Fatal");
    QString sensorOk = tr("ОК");   // Cyrillic, unlike the other "OK"
    QString alarm = tr("Тревога");
    std::array<QString, 4> supply{{QStringLiteral("?"), tr("F"), tr("L"), tr("E")}};

    Texts()
    {
        // The position in both tables is the device code, so the order must follow the TrmDevice
        // values: position 7 is "Картридер" here and "CR" below. Position 0 is no device. An entry
        // left out at the end would be a null pointer, not an empty string.
        const char* const nameTexts[TrmDevice::Count] = {
            "",           "WD",        "Терминал",          "Питание AC",         "Питание DC",
            "Сервисная дверь", "Сейф дверь", "Картридер",  "Чековый принтер",    "Журнальный принтер",
            "EPP клавиатура", "Диспенсер", "Дисп кассеты",  "Депозитор",          "ЛСД",
            "Другие устройства", "Антискиммер", "Датчик удара"};
        // The code of device 12 ends in the Cyrillic capital Es (U+0421).
        const char* const codeTexts[TrmDevice::Count] = {
            "", "WD", "TRM", "PWAC", "PWDC", "SRD", "SFD", "CR", "CP", "JP",
            "PP", "DSP", "DSP\xD0\xA1", "DPS", "LCD", "OD", "AS", "SHD"};
        names[0] = QString();
        codes[0] = QString();
        for (int i = 1; i < TrmDevice::Count; ++i) {
            names[size_t(i)] = tr(nameTexts[i]);
            codes[size_t(i)] = tr(codeTexts[i]);
        }
    }
};

const Texts& texts()
{
    // Being a local static, it is built once even when several threads ask first, and the
    // references and pointers handed out from it stay valid for the run.
    static const Texts instance;
    return instance;
}

// Returns a reference into the static table, so no string is built per call. Any number outside
// 0..3, negative ones included, gives "?".
const QString& levelText(int level)
{
    const Texts& t = texts();
    switch (level) {
    case 0:
        return t.dash;
    case 1:
        return t.ok;
    case 2:
        return t.warning;
    case 3:
        return t.error;
    default:
        return t.question;
    }
}

// Level 0 and unknown levels are both white; only the text, "-" against "?", tells them apart.
quint32 levelColor(int level)
{
    switch (level) {
    case 1:
        return TrmStateColor::Green;
    case 2:
        return TrmStateColor::Yellow;
    case 3:
        return TrmStateColor::Red;
    default:
        return TrmStateColor::White;
    }
}

// Text and colour of a field by its value 0..3.
struct Choice
{
    // Points into the static Texts and is never null, so a Choice can be copied and returned
    // freely.
    const QString* text;
    quint32 color;
};

// Guards the table lookups: a negative code must be refused before the cast to size_t would turn
// it into a huge index.
bool isDevice(int code)
{
    return code >= TrmDevice::First && code <= TrmDevice::Last;
}

// The terminal's link and service state, first rule that matches.
Choice terminalChoice(const TrmState& s)
{
    const Texts& t = texts();
    // Line value 2 outranks the service state: atmLine 2 with atmState 1 gives OFFLINE in yellow,
    // not INSERV.
    if (s.atmLine() == 2)
        return {&t.offline, TrmStateColor::Yellow};
    switch (s.atmState()) {
    case 1:
        return {&t.inService, TrmStateColor::Green};
    case 2:
        return {&t.outOfService, TrmStateColor::Yellow};
    case 3:
        return {&t.question, TrmStateColor::White};
    default:
        break;
    }
    // Reached only when the service state is none of 1..3, so the line is all there is to show:
    // atmLine 1 with atmState 0 gives ONLINE, yellow because nothing confirms service.
    switch (s.atmLine()) {
    case 1:
        return {&t.online, TrmStateColor::Yellow};
    case 3:
        return {&t.question, TrmStateColor::White};
    default:
        return {&t.dash, TrmStateColor::White};
    }
}

} // namespace

QString trmDeviceName(int code)
{
    return isDevice(code) ? texts().names[size_t(code)] : QString();
}

QString trmDeviceCode(int code)
{
    return isDevice(code) ? texts().codes[size_t(code)] : QString();
}

QString trmLevelText(int level)
{
    return levelText(level);
}

QString trmSupplyText(int level)
{
    const Texts& t = texts();
    // The range check comes before the cast, so unlike the arrays in trmDeviceText this accepts
    // any number.
    return level >= 0 && level <= 3 ? t.supply[size_t(level)] : t.question;
}

QString trmCassetteNumText(int number)
{
    if (number == 0)
        return QStringLiteral("0");
    // Numbers 8..15 map to positions 1..8, so 9 gives "2". The values 1..7 are not positions and
    // end as "?".
    if (number >= 8 && number <= 15)
        return QString::number(number - 7);
    return texts().question;
}

QString trmCassetteText(const TrmState& state)
{
    QString out;
    out.reserve(12);
    out += QLatin1Char(' ');
    for (int slot = 1; slot <= TrmState::CassetteCount; ++slot) {
        if (slot > 1)
            out += QLatin1Char('-');
        out += trmCassetteNumText(state.dispenserCassetteNum(slot));
        out += trmSupplyText(state.dispenserCassetteSupply(slot));
    }
    return out;
}

QString trmDeviceText(const TrmState& s, int code)
{
    const Texts& t = texts();
    switch (code) {
    case TrmDevice::WD: {
        // The field is used as an index without a check, here and in the other word arrays below,
        // so these getters must return 0..3. Fields that go through levelText have no such limit.
        const QString* words[] = {&t.dash, &t.online, &t.offline, &t.question};
        return *words[s.watchDog()];
    }
    case TrmDevice::TRM:
        return *terminalChoice(s).text;
    case TrmDevice::PWAC: {
        const QString* words[] = {&t.dash, &t.ok, &t.no, &t.error};
        return *words[s.powerAc()];
    }
    case TrmDevice::PWDC: {
        static const QString empty;
        // Value 3 has no word for this device and leaves the text empty; trmDeviceColor shows it
        // white.
        const QString* words[] = {&t.dash, &t.ok, &t.no, &empty};
        return *words[s.powerDc()];
    }
    case TrmDevice::SRD:
    case TrmDevice::SFD: {
        // Both doors share one set of words; the device code only selects which field is read.
        const QString* words[] = {&t.dash, &t.closed, &t.open, &t.fatal};
        return *words[code == TrmDevice::SRD ? s.serviceDoor() : s.safeDoor()];
    }
    case TrmDevice::CR:
        return levelText(s.cardReader());
    case TrmDevice::JP:
        return levelText(s.journalPrinter());
    case TrmDevice::PP:
        return levelText(s.pinpad());
    case TrmDevice::DPS:
        return levelText(s.depositor());
    case TrmDevice::LCD:
        return levelText(s.lcd());
    case TrmDevice::OD:
        return levelText(s.otherDev());
    case TrmDevice::CP:
        // Device state and paper mark stand side by side, as in "OK F" for state 1 and supply 1.
        return levelText(s.checkprinter()) + QLatin1Char(' ') + trmSupplyText(s.checkprinterPaper());
    case TrmDevice::DSP:
        // The leading space matches the one that trmCassetteText puts before the cassettes.
        return QLatin1Char(' ') + levelText(s.dispenser());
    case TrmDevice::DSPC:
        return trmCassetteText(s);
    case TrmDevice::AS:
    case TrmDevice::SHD: {
        const QString* words[] = {&t.dash, &t.sensorOk, &t.alarm, &t.fatal};
        return *words[code == TrmDevice::AS ? s.antiskimmer() : s.shocksensor()];
    }
    default:
        return QString();
    }
}

quint32 trmDeviceColor(const TrmState& s, int code)
{
    using namespace TrmStateColor;
    switch (code) {
    case TrmDevice::WD: {
        // Not levelColor: value 2, the offline word, is orange here, and 3, the "?", is white
        // instead of red. The array has one entry per value 0..3.
        const quint32 colors[] = {White, Green, Orange, White};
        return colors[s.watchDog()];
    }
    case TrmDevice::TRM:
        return terminalChoice(s).color;
    case TrmDevice::PWAC:
        return levelColor(s.powerAc());
    case TrmDevice::PWDC: {
        // Differs from levelColor only at 3, which is white because its text is empty.
        const quint32 colors[] = {White, Green, Yellow, White};
        return colors[s.powerDc()];
    }
    case TrmDevice::SRD:
        return levelColor(s.serviceDoor());
    case TrmDevice::SFD:
        return levelColor(s.safeDoor());
    case TrmDevice::CR:
        return levelColor(s.cardReader());
    case TrmDevice::CP:
        return levelColor(s.checkprinter());   // the paper does not colour
    case TrmDevice::JP:
        return levelColor(s.journalPrinter());
    case TrmDevice::PP:
        return levelColor(s.pinpad());
    case TrmDevice::DSP:
        return levelColor(s.dispenser());
    case TrmDevice::DSPC:
        // The cassettes have a colour rule of their own, with paler shades than the device states.
        return trmSuppliesColor(s);
    case TrmDevice::DPS:
        return levelColor(s.depositor());
    case TrmDevice::LCD:
        return levelColor(s.lcd());
    case TrmDevice::OD:
        return levelColor(s.otherDev());
    case TrmDevice::AS:
    case TrmDevice::SHD: {
        // An alarm of a sensor is as bad as its fault.
        const quint32 colors[] = {White, Green, Red, Red};
        return colors[code == TrmDevice::AS ? s.antiskimmer() : s.shocksensor()];
    }
    default:
        return White;
    }
}

quint32 trmSuppliesColor(const TrmState& state)
{
    // Starting from 0 means that cassettes without a known supply leave the result white. Supplies
    // 1, 2, 1, 0 give 2 and so light yellow; a single 3 is enough for light red. The maximum
    // indexes the array below, so no supply may exceed 3.
    int highest = 0;
    for (int slot = 1; slot <= TrmState::CassetteCount; ++slot)
        highest = qMax(highest, state.dispenserCassetteSupply(slot));
    const quint32 colors[] = {TrmStateColor::White, TrmStateColor::Green, TrmStateColor::LightYellow,
                              TrmStateColor::LightRed};
    return colors[highest];
}

QString trmStateText(const TrmState& state)
{
    const int code = state.mostSignificantDevice();
    // For a code that is not a device, name and text are both empty and the result is just ": ".
    return trmDeviceName(code) + QStringLiteral(": ") + trmDeviceText(state, code);
}

quint32 trmStateColor(const TrmState& state)
{
    // Asks for the same device as trmStateText, so that word and colour of a row describe one
    // device.
    return trmDeviceColor(state, state.mostSignificantDevice());
}

quint32 trmLogRowColor(const TrmState& state)
{
    // Uses firstSetDevice, not the most significant one, so this colour can belong to another
    // device than the text of trmStateText.
    return trmDeviceColor(state, state.firstSetDevice());
}
