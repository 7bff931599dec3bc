#ifndef TRMSTATE_H
#define TRMSTATE_H

#include <QHash>
#include <QtGlobal>

#include <array>

class MoxIStream;
class MoxOStream;

// Device codes of the items of a terminal state; 0 means no device.
namespace TrmDevice {
enum Code : int {
    None = 0,
    WD = 1,     // watchdog unit link
    TRM = 2,    // terminal link and service state
    PWAC = 3,
    PWDC = 4,
    SRD = 5,    // service door
    SFD = 6,    // safe door
    CR = 7,
    CP = 8,
    JP = 9,
    PP = 10,
    DSP = 11,
    DSPC = 12,  // dispenser cassettes
    DPS = 13,
    LCD = 14,
    OD = 15,
    AS = 16,
    SHD = 17,
    First = WD,
    Last = SHD,
    Count = 18  // size of tables indexed by code, index 0 included
};
}

// Level codes of the 2-bit fields: device levels (0 unset, 1 OK, 2 warning,
// 3 fatal); doors, sensors and supplies use the same numbers with their own
// meaning (closed/open, OK/alarm, full/low/empty).
namespace TrmStateLevel {
enum : int { Unset = 0, Ok = 1, Warning = 2, Fatal = 3 };
}

// Position of one field inside the 64-bit state word.
struct TrmStateField
{
    int shift;
    int width;

    constexpr quint64 mask() const { return ((quint64(1) << width) - 1) << shift; }
};

// The state word a terminal's watchdog unit reports: 2-bit levels of the
// monitored items, cassette numbers and supplies. It is a wire format (8
// little-endian bytes), so every field is taken by shift and mask from the
// 64-bit value; bits 0-1 and 63 belong to no field and survive every write.
class TrmState
{
public:
    static constexpr TrmStateField AntiSkimmer{2, 2};
    static constexpr TrmStateField ShockSensor{4, 2};
    static constexpr TrmStateField ServiceDoor{6, 2};
    static constexpr TrmStateField SafeDoor{8, 2};
    static constexpr TrmStateField CardReader{10, 2};
    static constexpr TrmStateField CheckPrinter{12, 2};
    static constexpr TrmStateField JournalPrinter{14, 2};
    static constexpr TrmStateField PinPad{16, 2};
    static constexpr TrmStateField Dispenser{18, 2};
    static constexpr TrmStateField OtherDev{20, 2};
    static constexpr TrmStateField Depositor{22, 2};
    static constexpr TrmStateField Lcd{24, 2};
    static constexpr TrmStateField WatchDog{26, 2};
    static constexpr TrmStateField AtmLine{28, 2};
    static constexpr TrmStateField AtmState{30, 2};
    static constexpr TrmStateField PowerAc{32, 2};
    static constexpr TrmStateField PowerDc{34, 2};
    static constexpr TrmStateField DispenserCassetteOrder{36, 1};
    static constexpr TrmStateField DispenserC1Num{37, 4};
    static constexpr TrmStateField DispenserC2Num{41, 4};
    static constexpr TrmStateField DispenserC3Num{45, 4};
    static constexpr TrmStateField DispenserC4Num{49, 4};
    static constexpr TrmStateField DispenserC1Supply{53, 2};
    static constexpr TrmStateField DispenserC2Supply{55, 2};
    static constexpr TrmStateField DispenserC3Supply{57, 2};
    static constexpr TrmStateField DispenserC4Supply{59, 2};
    static constexpr TrmStateField CheckPrinterPaper{61, 2};

    static constexpr int Size = 8;
    static constexpr int CassetteCount = 4;

    constexpr TrmState() = default;
    constexpr explicit TrmState(quint64 value) : m_value(value) {}
    constexpr TrmState(quint32 low, quint32 high) : m_value(quint64(low) | (quint64(high) << 32)) {}

    constexpr quint64 value() const { return m_value; }
    void setValue(quint64 value) { m_value = value; }
    constexpr quint32 low() const { return quint32(m_value); }
    constexpr quint32 high() const { return quint32(m_value >> 32); }
    constexpr bool isNull() const { return m_value == 0; }

    constexpr int field(TrmStateField f) const { return int((m_value & f.mask()) >> f.shift); }
    // Keeps every other bit; a value wider than the field is cut to it.
    void setField(TrmStateField f, int value)
    {
        m_value = (m_value & ~f.mask()) | ((quint64(quint32(value)) << f.shift) & f.mask());
    }

    int antiskimmer() const { return field(AntiSkimmer); }
    int shocksensor() const { return field(ShockSensor); }
    int serviceDoor() const { return field(ServiceDoor); }
    int safeDoor() const { return field(SafeDoor); }
    int cardReader() const { return field(CardReader); }
    int checkprinter() const { return field(CheckPrinter); }
    int journalPrinter() const { return field(JournalPrinter); }
    int pinpad() const { return field(PinPad); }
    int dispenser() const { return field(Dispenser); }
    int otherDev() const { return field(OtherDev); }
    int depositor() const { return field(Depositor); }
    int lcd() const { return field(Lcd); }
    int watchDog() const { return field(WatchDog); }
    int atmLine() const { return field(AtmLine); }
    int atmState() const { return field(AtmState); }
    int powerAc() const { return field(PowerAc); }
    int powerDc() const { return field(PowerDc); }
    int dispenserCassetteOrder() const { return field(DispenserCassetteOrder); }
    int checkprinterPaper() const { return field(CheckPrinterPaper); }
    // slot 1..4; 0 for any other slot.
    int dispenserCassetteNum(int slot) const;
    int dispenserCassetteSupply(int slot) const;
    static TrmStateField cassetteNumField(int slot);
    static TrmStateField cassetteSupplyField(int slot);

    void setAntiskimmer(int v) { setField(AntiSkimmer, v); }
    void setShocksensor(int v) { setField(ShockSensor, v); }
    void setServiceDoor(int v) { setField(ServiceDoor, v); }
    void setSafeDoor(int v) { setField(SafeDoor, v); }
    void setCardReader(int v) { setField(CardReader, v); }
    void setCheckprinter(int v) { setField(CheckPrinter, v); }
    void setJournalPrinter(int v) { setField(JournalPrinter, v); }
    void setPinpad(int v) { setField(PinPad, v); }
    void setDispenser(int v) { setField(Dispenser, v); }
    void setOtherDev(int v) { setField(OtherDev, v); }
    void setDepositor(int v) { setField(Depositor, v); }
    void setLcd(int v) { setField(Lcd, v); }
    void setWatchDog(int v) { setField(WatchDog, v); }
    void setAtmLine(int v) { setField(AtmLine, v); }
    void setAtmState(int v) { setField(AtmState, v); }
    void setPowerAc(int v) { setField(PowerAc, v); }
    void setPowerDc(int v) { setField(PowerDc, v); }
    void setDispenserCassetteOrder(int v) { setField(DispenserCassetteOrder, v); }
    void setCheckprinterPaper(int v) { setField(CheckPrinterPaper, v); }
    // Slots outside 1..4 change nothing.
    void setDispenserCassetteNum(int slot, int number);
    void setDispenserCassetteSupply(int slot, int level);

    // The device that decides the text and colour of a terminal, 0..17.
    int mostSignificantDevice() const;
    // The device that decides the colour of a log row, 2..17 (never 0).
    int firstSetDevice() const;

    // The 8 raw bytes, no length prefix.
    void writeTo(MoxOStream& out) const;
    // False, with nothing read, when fewer than 8 bytes remain.
    bool readFrom(MoxIStream& in);

    constexpr bool operator==(const TrmState& o) const { return m_value == o.m_value; }
    constexpr bool operator!=(const TrmState& o) const { return m_value != o.m_value; }

private:
    quint64 m_value = 0;
};

// Change times of one terminal's devices: seconds since 1970-01-01 UTC by
// device code; 0 means no time known. The codes are fixed and few, so the
// times sit in a flat array instead of a map.
class TrmChangeTimes
{
public:
    quint32 at(int code) const { return isValidCode(code) ? m_times[size_t(code)] : 0; }
    void set(int code, quint32 time)
    {
        if (isValidCode(code))
            m_times[size_t(code)] = time;
    }
    static bool isValidCode(int code) { return code >= TrmDevice::First && code <= TrmDevice::Last; }

    bool operator==(const TrmChangeTimes& o) const { return m_times == o.m_times; }
    bool operator!=(const TrmChangeTimes& o) const { return m_times != o.m_times; }

private:
    std::array<quint32, TrmDevice::Count> m_times{};
};

// Per terminal and device, the time of the device's last change, as the
// status device reports them.
class ChangedTrmStateContainer
{
public:
    // The devices whose change times a status record carries, in wire order.
    static constexpr int TimesPerRecord = 14;
    static const std::array<int, TimesPerRecord>& recordTimeCodes();

    ChangedTrmStateContainer() = default;

    // The times of one terminal, inserted empty when it has none yet.
    TrmChangeTimes& trmTimes(int trmId) { return m_times[trmId]; }
    // Read-only look-up: null when the terminal has none.
    const TrmChangeTimes* findTrmTimes(int trmId) const;
    int size() const { return m_times.size(); }
    void clear() { m_times.clear(); }

    // 0 for a code outside 1..17 or without a time.
    static quint32 changeTime(const TrmChangeTimes& times, int code) { return times.at(code); }
    // A code outside 1..17 is ignored.
    static void setChangeTime(TrmChangeTimes& times, int code, quint32 time) { times.set(code, time); }
    // Reads the fourteen uint32 times of one record in wire order (codes 1,
    // 3, 4, 5, 6, 2, 7, 8, 9, 10, 11, 13, 14, 15). On a stream that ends
    // early, the codes read so far are stored, the others keep what they
    // held, and the result is false.
    static bool readTimes(TrmChangeTimes& times, MoxIStream& in);

private:
    // No operation walks the terminals in order, and the status reader looks
    // one up per record: a hash.
    QHash<int, TrmChangeTimes> m_times;
};

#endif // TRMSTATE_H
