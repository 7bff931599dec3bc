/*
 * Reads fields out of a packed 64-bit terminal state and reduces them to a single device code, by
 * severity or by first non-zero field. Ordered tables pair each field position with its code, so
 * table order is priority. Cassette access turns a slot from 1 to 4 into a field position. The
 * same file moves the state word through the streams and fills per-device change times, which are
 * kept per terminal apart from the state word.
 */
#include "TrmState.h"

#include "MoxStream.h"

#include <cstring>

// Before C++17 a static constexpr member needs one definition outside the class once it is
// odr-used, and copying a field descriptor binds a reference to it. The values stay in the header.
constexpr TrmStateField TrmState::AntiSkimmer;
constexpr TrmStateField TrmState::ShockSensor;
constexpr TrmStateField TrmState::ServiceDoor;
constexpr TrmStateField TrmState::SafeDoor;
constexpr TrmStateField TrmState::CardReader;
constexpr TrmStateField TrmState::CheckPrinter;
constexpr TrmStateField TrmState::JournalPrinter;
constexpr TrmStateField TrmState::PinPad;
constexpr TrmStateField TrmState::Dispenser;
constexpr TrmStateField TrmState::OtherDev;
constexpr TrmStateField TrmState::Depositor;
constexpr TrmStateField TrmState::Lcd;
constexpr TrmStateField TrmState::WatchDog;
constexpr TrmStateField TrmState::AtmLine;
constexpr TrmStateField TrmState::AtmState;
constexpr TrmStateField TrmState::PowerAc;
constexpr TrmStateField TrmState::PowerDc;
constexpr TrmStateField TrmState::DispenserCassetteOrder;
constexpr TrmStateField TrmState::DispenserC1Num;
constexpr TrmStateField TrmState::DispenserC2Num;
constexpr TrmStateField TrmState::DispenserC3Num;
constexpr TrmStateField TrmState::DispenserC4Num;
constexpr TrmStateField TrmState::DispenserC1Supply;
constexpr TrmStateField TrmState::DispenserC2Supply;
constexpr TrmStateField TrmState::DispenserC3Supply;
constexpr TrmStateField TrmState::DispenserC4Supply;
constexpr TrmStateField TrmState::CheckPrinterPaper;

namespace {

struct DeviceField
{
    TrmStateField field;
    int code;
};

// Device levels in the order in which a fault or warning picks the device.
const DeviceField LevelOrder[] = {
    {TrmState::CardReader, TrmDevice::CR},   {TrmState::PinPad, TrmDevice::PP},
    {TrmState::Dispenser, TrmDevice::DSP},   {TrmState::Depositor, TrmDevice::DPS},
    {TrmState::OtherDev, TrmDevice::OD},     {TrmState::CheckPrinter, TrmDevice::CP},
    {TrmState::JournalPrinter, TrmDevice::JP}, {TrmState::Lcd, TrmDevice::LCD},
};

// Fields examined by firstSetDevice, in its order.
const DeviceField FirstSetOrder[] = {
    {TrmState::WatchDog, TrmDevice::WD},       {TrmState::SafeDoor, TrmDevice::SFD},
    {TrmState::ServiceDoor, TrmDevice::SRD},   {TrmState::PowerAc, TrmDevice::PWAC},
    {TrmState::PowerDc, TrmDevice::PWDC},      {TrmState::CardReader, TrmDevice::CR},
    {TrmState::PinPad, TrmDevice::PP},         {TrmState::Dispenser, TrmDevice::DSP},
    {TrmState::Depositor, TrmDevice::DPS},     {TrmState::OtherDev, TrmDevice::OD},
    {TrmState::CheckPrinter, TrmDevice::CP},   {TrmState::JournalPrinter, TrmDevice::JP},
    {TrmState::Lcd, TrmDevice::LCD},
};

// Indexed by slot - 1, as is the supply table below, so both must list the cassettes in slot order
// and hold CassetteCount entries.
const TrmStateField CassetteNums[] = {TrmState::DispenserC1Num, TrmState::DispenserC2Num,
                                      TrmState::DispenserC3Num, TrmState::DispenserC4Num};
const TrmStateField CassetteSupplies[] = {TrmState::DispenserC1Supply, TrmState::DispenserC2Supply,
                                          TrmState::DispenserC3Supply, TrmState::DispenserC4Supply};

bool isSlot(int slot)
{
    return slot >= 1 && slot <= TrmState::CassetteCount;
}

} // namespace

// The {0, 0} given for a bad slot has an empty mask: field() reads 0 through it and setField()
// changes nothing.
TrmStateField TrmState::cassetteNumField(int slot)
{
    return isSlot(slot) ? CassetteNums[slot - 1] : TrmStateField{0, 0};
}

TrmStateField TrmState::cassetteSupplyField(int slot)
{
    return isSlot(slot) ? CassetteSupplies[slot - 1] : TrmStateField{0, 0};
}

int TrmState::dispenserCassetteNum(int slot) const
{
    return isSlot(slot) ? field(CassetteNums[slot - 1]) : 0;
}

int TrmState::dispenserCassetteSupply(int slot) const
{
    return isSlot(slot) ? field(CassetteSupplies[slot - 1]) : 0;
}

void TrmState::setDispenserCassetteNum(int slot, int number)
{
    if (isSlot(slot))
        setField(CassetteNums[slot - 1], number);
}

void TrmState::setDispenserCassetteSupply(int slot, int level)
{
    if (isSlot(slot))
        setField(CassetteSupplies[slot - 1], level);
}

// The first match wins, so the order of the checks is the priority. With the card reader at 2 and
// the LCD at 3, the result is LCD, because the fatal pass runs over all of LevelOrder before the
// warning pass starts.
int TrmState::mostSignificantDevice() const
{
    // Alarms that need someone on site come first, then power.
    if (watchDog() >= 2)
        return TrmDevice::WD;
    if (safeDoor() >= 2)
        return TrmDevice::SFD;
    if (serviceDoor() >= 2)
        return TrmDevice::SRD;
    if (antiskimmer() >= 2)
        return TrmDevice::AS;
    if (shocksensor() >= 2)
        return TrmDevice::SHD;
    if (powerAc() >= 2)
        return TrmDevice::PWAC;
    if (powerDc() >= 2)
        return TrmDevice::PWDC;
    // A fatal device anywhere beats a warning earlier in the order.
    for (const DeviceField& d : LevelOrder) {
        if (field(d.field) == TrmStateLevel::Fatal)
            return d.code;
    }
    for (const DeviceField& d : LevelOrder) {
        if (field(d.field) == TrmStateLevel::Warning)
            return d.code;
    }
    if (atmLine() >= 2 || atmState() >= 2)
        return TrmDevice::TRM;
    // All four cassettes share one code, so the result does not tell which slot is low.
    for (const TrmStateField& f : CassetteSupplies) {
        if (field(f) >= 2)
            return TrmDevice::DSPC;
    }
    // Level 1 counts only for these two fields, and only once nothing above has matched. A word
    // with just the card reader at 1 falls through to None.
    if (atmState() == 1)
        return TrmDevice::TRM;
    if (watchDog() == 1)
        return TrmDevice::WD;
    return TrmDevice::None;
}

// Any non-zero level counts here, OK included, so severity plays no part: a safe door at 1 is
// chosen over a card reader at 3. TRM is also the answer when only fields outside FirstSetOrder
// are set, such as the anti-skimmer or a cassette supply.
int TrmState::firstSetDevice() const
{
    for (const DeviceField& d : FirstSetOrder) {
        if (field(d.field) != 0)
            return d.code;
    }
    return TrmDevice::TRM;
}

void TrmState::writeTo(MoxOStream& out) const
{
    out.writeInt64(m_value);
}

bool TrmState::readFrom(MoxIStream& in)
{
    quint64 v = 0;
    // Read into a local first, so a failed read leaves the current state intact.
    if (!in.readInt64(v))
        return false;
    m_value = v;
    return true;
}

// The sequence is the wire layout itself: swapping two entries would store times under the wrong
// device. DSPC, AS and SHD are not in it, so reading a record never touches their times.
const std::array<int, ChangedTrmStateContainer::TimesPerRecord>& ChangedTrmStateContainer::recordTimeCodes()
{
    static const std::array<int, TimesPerRecord> codes{
        {TrmDevice::WD, TrmDevice::PWAC, TrmDevice::PWDC, TrmDevice::SRD, TrmDevice::SFD, TrmDevice::TRM,
         TrmDevice::CR, TrmDevice::CP, TrmDevice::JP, TrmDevice::PP, TrmDevice::DSP, TrmDevice::DPS,
         TrmDevice::LCD, TrmDevice::OD}};
    return codes;
}

// Unlike trmTimes(), this adds no entry for an unknown terminal. The pointer refers to a value
// inside the hash and must not be used after clear().
const TrmChangeTimes* ChangedTrmStateContainer::findTrmTimes(int trmId) const
{
    auto it = m_times.constFind(trmId);
    return it == m_times.constEnd() ? nullptr : &it.value();
}

bool ChangedTrmStateContainer::readTimes(TrmChangeTimes& times, MoxIStream& in)
{
    for (int code : recordTimeCodes()) {
        quint32 t = 0;
        if (!in.readInt32(t))
            return false;
        // Stored as soon as it is read: if the fifth read fails, WD, PWAC, PWDC and SRD already
        // hold new times. A caller that needs all or nothing should read into a temporary.
        times.set(code, t);
    }
    return true;
}
