/*
 * Checks a terminal's 64-bit state word from its bit layout up to the texts and colours shown for
 * it. States are built field by field or read from a stream, then compared as raw values, as the
 * device code picked from them, or as text and colour. Two picks matter: mostSignificantDevice
 * decides the status line and its colour, while the expected log row colours follow
 * firstSetDevice. The change times of devices and the 20-bit named Tetmask are tested beside the
 * state and share its stream classes. Each test makes its own objects, so the tests depend on no
 * order among themselves.
 */
#include "MoxStream.h"
#include "StreamTestUtil.h"
#include "Tetmask.h"
#include "TrmState.h"
#include "TrmStateText.h"

#include <QtTest>

namespace {

// Gives the state as it goes on the wire, so that a test can pin down byte positions as well as
// the value.
QByteArray bytesOf(const TrmState& state)
{
    MoxOStream out;
    state.writeTo(out);
    // The length is passed because the data holds zero bytes, at which a plain C string would end.
    // This constructor copies the bytes, so the result outlives the local stream.
    return QByteArray(out.buffer()->constData(), out.buffer()->len);
}

// Starts from the zero state and sets just the listed fields, so a row in the tables below names
// what matters and leaves the rest at 0. Values go through setField and are therefore cut to the
// field's width.
TrmState stateOf(std::initializer_list<std::pair<TrmStateField, int>> fields)
{
    TrmState s;
    for (const auto& f : fields)
        s.setField(f.first, f.second);
    return s;
}

// The complete list of named fields, each once. fieldsCoverEveryBitButReserved fails on a missing
// or repeated entry, so a new field must be added here and, if it takes a reserved bit, to the
// mask expected there as well.
const TrmStateField AllFields[] = {
    TrmState::AntiSkimmer,       TrmState::ShockSensor,       TrmState::ServiceDoor,
    TrmState::SafeDoor,          TrmState::CardReader,        TrmState::CheckPrinter,
    TrmState::JournalPrinter,    TrmState::PinPad,            TrmState::Dispenser,
    TrmState::OtherDev,          TrmState::Depositor,         TrmState::Lcd,
    TrmState::WatchDog,          TrmState::AtmLine,           TrmState::AtmState,
    TrmState::PowerAc,           TrmState::PowerDc,           TrmState::DispenserCassetteOrder,
    TrmState::DispenserC1Num,    TrmState::DispenserC2Num,    TrmState::DispenserC3Num,
    TrmState::DispenserC4Num,    TrmState::DispenserC1Supply, TrmState::DispenserC2Supply,
    TrmState::DispenserC3Supply, TrmState::DispenserC4Supply, TrmState::CheckPrinterPaper,
};

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the slot of the same name without the suffix, which then runs once per row.
class TestTrmState : public QObject
{
    Q_OBJECT
private slots:
    void fieldBytes();
    void fieldsCoverEveryBitButReserved();
    void fieldWritesKeepOtherBits();
    void mostSignificantDevice_data();
    void mostSignificantDevice();
    void firstSetDevice_data();
    void firstSetDevice();
    void streamRoundTrip();
    void changeTimes();
    void readTimesOrder();
    void readTimesShort();
    void tetmask();
    void tetmaskNames();
    void tetmaskKeepsUnknownBits();
    void deviceTexts_data();
    void deviceTexts();
    void stateTexts_data();
    void stateTexts();
    void namesAndCodes();
    void smallTexts();
};

// Fixes the layout against literal bytes. Comparing through setField and field alone would still
// pass if both used the same wrong shift.
void TestTrmState::fieldBytes()
{
    // Every 2-bit level field at 1.
    TrmState devices;
    // Bit 36 parts the two groups of 2-bit fields: 17 device levels lie below it, the four
    // supplies and the paper above it. The width test leaves out the cassette numbers and the
    // order field.
    for (const TrmStateField& f : AllFields) {
        if (f.width == 2 && f.shift < 36)
            devices.setField(f, 1);
    }
    // Bytes go out lowest first. The first is 0x54, not 0x55, because bits 0 and 1 are reserved;
    // 0x05 in byte 4 is the last two levels, at bits 32 and 34.
    QCOMPARE(bytesOf(devices), QByteArray::fromHex("5455555505000000"));
    // The supplies and the paper at 1 add bits 53, 55, 57, 59 and 61.
    TrmState all = devices;
    for (const TrmStateField& f : AllFields) {
        if (f.width == 2 && f.shift > 36)
            all.setField(f, 1);
    }
    // Bits 53 and 55 make byte 6 0xa0, and bits 57, 59 and 61 make byte 7 0x2a.
    QCOMPARE(bytesOf(all), QByteArray::fromHex("545555550500a02a"));

    // Cassette 3's number spans bytes 5 and 6.
    TrmState c3;
    // 9 is binary 1001, so its two set bits land on both sides of the byte boundary: bit 45 is
    // 0x20 in byte 5 and bit 48 is 0x01 in byte 6. A write that handled one byte alone would lose
    // half of it.
    c3.setDispenserCassetteNum(3, 9);
    QCOMPARE(bytesOf(c3), QByteArray::fromHex("0000000000200100"));
    QCOMPARE(c3.field(TrmState::DispenserC3Num), 9);
    QCOMPARE(c3.dispenserCassetteNum(3), 9);
    // The neighbouring slot must stay 0, which shows that the number did not spill downwards.
    QCOMPARE(c3.dispenserCassetteNum(2), 0);
}

// Collects the masks, which are already shifted into place, and checks each against those before
// it. Together the two comparisons prove that the fields neither overlap nor leave a gap.
void TestTrmState::fieldsCoverEveryBitButReserved()
{
    quint64 covered = 0;
    for (const TrmStateField& f : AllFields) {
        QCOMPARE(covered & f.mask(), 0ull);   // no overlap
        covered |= f.mask();
    }
    // Bits 0, 1 and 63 are the ones no field owns.
    QCOMPARE(covered, ~0ull & ~0x3ull & ~(1ull << 63));
}

void TestTrmState::fieldWritesKeepOtherBits()
{
    // The start values catch different slips: all zeros shows a stray set bit, all ones a stray
    // cleared one, the third has just the reserved bits set, and the last mixes both kinds in each
    // byte.
    for (const quint64 start : {0ull, ~0ull, 0x8000000000000003ull, 0x5a5a5a5a5a5a5a5aull}) {
        for (const TrmStateField& f : AllFields) {
            TrmState s(start);
            s.setField(f, 0);
            QCOMPARE(s.value(), start & ~f.mask());
            // The largest value the field holds, 3 for a width of 2, must set its whole mask.
            s.setField(f, (1 << f.width) - 1);
            QCOMPARE(s.value(), start | f.mask());
            // A value wider than the field is cut to it.
            s.setField(f, 1 << f.width);
            // For a width of 2 the value written was 4, binary 100. Its low two bits are 0, so the
            // field is cleared, and the third bit must not reach the next field.
            QCOMPARE(s.value(), start & ~f.mask());
            QCOMPARE(s.value() & 0x8000000000000003ull, start & 0x8000000000000003ull);
        }
    }
    TrmState s(0x8000000000000003ull);
    // Slots count from 1 to 4. A number outside that range must leave the state as it was, with no
    // wrap to another slot.
    s.setDispenserCassetteNum(5, 15);   // no slot 5
    s.setDispenserCassetteSupply(0, 3);
    QCOMPARE(s.value(), 0x8000000000000003ull);
    // The two-part constructor takes the low 32 bits first, then the high 32.
    QCOMPARE(TrmState(0x11223344u, 0x55667788u).value(), 0x5566778811223344ull);
}

// The rows spell out an order of precedence, mostly by pairing two candidates and expecting the
// stronger. The order is: watchdog at 2 or more, anti-skimmer, safe door, service door, shock
// sensor, AC power, DC power, devices at 3, devices at 2, terminal line or state at 2, cassette
// supplies, then terminal state 1 and watchdog 1.
void TestTrmState::mostSignificantDevice_data()
{
    QTest::addColumn<quint64>("state");
    QTest::addColumn<int>("device");
    using S = TrmState;
    // Rows carry the raw 64-bit value, since a quint64 can be a test column without registering
    // TrmState as a metatype.
    auto row = [](const char* name, const TrmState& s, int device) {
        QTest::newRow(name) << s.value() << device;
    };
    row("zero", S(), 0);
    row("WD 2 beats all", stateOf({{S::WatchDog, 2}, {S::SafeDoor, 3}, {S::CardReader, 3}, {S::PowerAc, 3}}), 1);
    row("WD 3", stateOf({{S::WatchDog, 3}}), 1);
    // Devices are searched twice, first for level 3 and then for level 2. The card reader comes
    // earlier in the list, yet its 2 loses to the 3 of a later device.
    row("fatal beats earlier warning", stateOf({{S::CardReader, 2}, {S::OtherDev, 3}}), 15);
    row("AS beats PWAC", stateOf({{S::AntiSkimmer, 3}, {S::PowerAc, 3}}), 16);
    // Among sensors and power the place in the order decides, not the level: a safe door at 2 wins
    // over a service door at 3.
    row("SFD beats SRD", stateOf({{S::SafeDoor, 2}, {S::ServiceDoor, 3}}), 6);
    row("SRD", stateOf({{S::ServiceDoor, 2}, {S::ShockSensor, 2}}), 5);
    row("SHD", stateOf({{S::ShockSensor, 2}, {S::PowerAc, 2}}), 17);
    row("PWAC beats PWDC", stateOf({{S::PowerAc, 2}, {S::PowerDc, 3}}), 3);
    row("PWDC beats devices", stateOf({{S::PowerDc, 2}, {S::CardReader, 3}}), 4);
    row("fatal order CR first", stateOf({{S::Lcd, 3}, {S::CardReader, 3}}), 7);
    row("fatal order PP before DSP", stateOf({{S::Dispenser, 3}, {S::PinPad, 3}}), 10);
    row("fatal order CP before JP", stateOf({{S::JournalPrinter, 3}, {S::CheckPrinter, 3}}), 8);
    row("warning order DPS before OD", stateOf({{S::OtherDev, 2}, {S::Depositor, 2}}), 13);
    row("warning LCD", stateOf({{S::Lcd, 2}, {S::AtmLine, 2}}), 14);
    // A terminal line at 2 wins even over an empty cassette, but a mere terminal state of 1 loses
    // to a low one, as a later row shows.
    row("TRM line beats cassettes", stateOf({{S::AtmLine, 2}, {S::DispenserC1Supply, 3}}), 2);
    row("TRM out of service", stateOf({{S::AtmState, 2}}), 2);
    row("atmState 1 alone", stateOf({{S::AtmState, 1}}), 2);
    // Level 1 counts only as a last resort, and there the terminal goes before the watchdog. This
    // reverses their order at level 2.
    row("WD 1 and atmState 1", stateOf({{S::WatchDog, 1}, {S::AtmState, 1}}), 2);
    row("WD 1 alone", stateOf({{S::WatchDog, 1}}), 1);
    // For an ordinary device 1 is the normal level, so nothing is reported and the result is 0, as
    // for the zero state.
    row("CR 1 alone", stateOf({{S::CardReader, 1}}), 0);
    row("C3 supply 2", stateOf({{S::DispenserC3Supply, 2}}), 12);
    row("C3 supply 2 beats atmState 1", stateOf({{S::DispenserC3Supply, 2}, {S::AtmState, 1}}), 12);
    // Supplies count from 2 upwards. The paper level, the cassette numbers, the order field and
    // the reserved bits do not count at any value.
    row("C3 supply 1", stateOf({{S::DispenserC3Supply, 1}}), 0);
    row("paper 3", stateOf({{S::CheckPrinterPaper, 3}}), 0);
    row("numbers and order", stateOf({{S::DispenserC1Num, 15}, {S::DispenserCassetteOrder, 1}}), 0);
    row("reserved bits", S(0x8000000000000003ull), 0);
}

void TestTrmState::mostSignificantDevice()
{
    QFETCH(quint64, state);
    QFETCH(int, device);
    QCOMPARE(TrmState(state).mostSignificantDevice(), device);
}

// This search asks only whether a field is nonzero, so its level is of no weight. The order
// differs from the one above as well: other devices, for one, come before the check printer.
void TestTrmState::firstSetDevice_data()
{
    QTest::addColumn<quint64>("state");
    QTest::addColumn<int>("device");
    using S = TrmState;
    auto row = [](const char* name, const TrmState& s, int device) {
        QTest::newRow(name) << s.value() << device;
    };
    // The fallback is 2, the terminal, not 0. A result of 2 therefore does not tell that a
    // terminal field is set.
    row("zero", S(), 2);
    row("lcd 1", stateOf({{S::Lcd, 1}}), 14);
    // The anti-skimmer is not searched at all, so even its level 3 ends in the fallback.
    row("antiskimmer 3 only", stateOf({{S::AntiSkimmer, 3}}), 2);
    row("atm fields not examined", stateOf({{S::AtmLine, 2}, {S::AtmState, 2}, {S::CheckPrinterPaper, 3}}), 2);
    row("WD first", stateOf({{S::WatchDog, 1}, {S::SafeDoor, 3}}), 1);
    row("SFD before SRD", stateOf({{S::ServiceDoor, 1}, {S::SafeDoor, 1}}), 6);
    row("SRD before PWAC", stateOf({{S::ServiceDoor, 1}, {S::PowerAc, 1}}), 5);
    row("PWDC before CR", stateOf({{S::PowerDc, 1}, {S::CardReader, 3}}), 4);
    row("CR before PP", stateOf({{S::PinPad, 1}, {S::CardReader, 1}}), 7);
    // Level 1 wins over level 3 here, because the first nonzero field ends the search.
    row("OD before CP", stateOf({{S::CheckPrinter, 3}, {S::OtherDev, 1}}), 15);
    row("JP before LCD", stateOf({{S::Lcd, 3}, {S::JournalPrinter, 1}}), 9);
}

void TestTrmState::firstSetDevice()
{
    QFETCH(quint64, state);
    QFETCH(int, device);
    QCOMPARE(TrmState(state).firstSetDevice(), device);
}

void TestTrmState::streamRoundTrip()
{
    // Eight bytes for one state and a ninth left over for the failing second read.
    MoxFixedBuf buf = wire::bufferOf(QByteArray::fromHex("0102030405060708ff"));
    MoxIStream in(&buf, 0);
    TrmState s;
    QVERIFY(s.readFrom(in));
    // The first byte on the wire is the lowest of the value, so 01 ends up as its last hex pair.
    QCOMPARE(s.value(), 0x0807060504030201ull);
    QCOMPARE(bytesOf(s), QByteArray::fromHex("0102030405060708"));
    // One byte left: nothing is read, the value stays.
    QVERIFY(!s.readFrom(in));
    // A failed read must not move the position, so a caller can still tell where the whole data
    // ended.
    QCOMPARE(in.pos(), 8);
    QCOMPARE(s.value(), 0x0807060504030201ull);
}

// Covers the store of times per terminal, where trmTimes adds an entry if there is none and
// findTrmTimes only looks.
void TestTrmState::changeTimes()
{
    ChangedTrmStateContainer c;
    TrmChangeTimes& times = c.trmTimes(7);
    QCOMPARE(c.size(), 1);
    // Device codes run from 1 to 17. These lie just outside or far off: writing to them is ignored
    // and reading gives 0.
    for (int code : {-1, 0, 18, 1000}) {
        ChangedTrmStateContainer::setChangeTime(times, code, 99);
        QCOMPARE(ChangedTrmStateContainer::changeTime(times, code), 0u);
    }
    // Equality with a fresh object shows that no bad code was folded into a valid slot.
    QCOMPARE(times, TrmChangeTimes());
    ChangedTrmStateContainer::setChangeTime(times, 17, 5);
    ChangedTrmStateContainer::setChangeTime(times, 1, 0xFFFFFFFFu);
    // The times are fetched anew through the container, which proves that the earlier reference
    // pointed at the stored entry and not at a copy.
    QCOMPARE(ChangedTrmStateContainer::changeTime(c.trmTimes(7), 17), 5u);
    QCOMPARE(ChangedTrmStateContainer::changeTime(c.trmTimes(7), 1), 0xFFFFFFFFu);
    QCOMPARE(ChangedTrmStateContainer::changeTime(c.trmTimes(7), 12), 0u);
    // Looking for an unknown terminal must leave the size at 1, whereas trmTimes(8) below raises
    // it to 2 with times of 0.
    QVERIFY(!c.findTrmTimes(8));
    QCOMPARE(c.size(), 1);
    QCOMPARE(ChangedTrmStateContainer::changeTime(c.trmTimes(8), 1), 0u);
    QCOMPARE(c.size(), 2);
}

// The stream order of the times is not the order of the codes. Distinct values from 1001 to 1014
// make a swapped pair show up.
void TestTrmState::readTimesOrder()
{
    MoxFixedBuf buf;
    MoxOStream out(&buf);
    for (quint32 i = 1; i <= 14; ++i)
        out.writeInt32(1000 + i);
    MoxIStream in(&buf, 0);
    TrmChangeTimes times;
    QVERIFY(ChangedTrmStateContainer::readTimes(times, in));
    QCOMPARE(in.remaining(), 0);
    // The terminal, code 2, comes sixth on the wire, so it receives 1006, while code 3 comes
    // second and receives 1002.
    const int expected[] = {1, 3, 4, 5, 6, 2, 7, 8, 9, 10, 11, 13, 14, 15};
    for (int i = 0; i < 14; ++i)
        QCOMPARE(times.at(expected[i]), quint32(1001 + i));
    // The stream carries no time for these three, so they keep their initial 0.
    for (int code : {12, 16, 17})
        QCOMPARE(times.at(code), 0u);
}

void TestTrmState::readTimesShort()
{
    // Five whole times and half of the sixth: codes 1, 3, 4, 5, 6 are stored,
    // device 2 and every later code keep what they held.
    MoxFixedBuf buf;
    MoxOStream out(&buf);
    for (quint32 i = 1; i <= 5; ++i)
        out.writeInt32(i);
    // Two bytes where four are needed. Their bits are all set, so a partial store would differ
    // plainly from the 500 put in beforehand.
    out.writeInt16(quint16(0xFFFF));
    TrmChangeTimes times;
    for (int code = 1; code <= 17; ++code)
        times.set(code, 500);
    MoxIStream in(&buf, 0);
    // The read reports failure but does not undo what it had stored, so a caller must not take
    // false to mean unchanged times.
    QVERIFY(!ChangedTrmStateContainer::readTimes(times, in));
    QCOMPARE(times.at(1), 1u);
    QCOMPARE(times.at(6), 5u);
    for (int code : {2, 7, 11, 15, 12})
        QCOMPARE(times.at(code), 500u);
}

// Only bits 0 to 19 have a name, and setBit and testBit act on no others. The text lists the names
// of the set bits from the lowest up, joined by a comma and a space.
void TestTrmState::tetmask()
{
    Tetmask m;
    QCOMPARE(m.toString(), QString());
    for (unsigned bit = 0; bit < 64; ++bit)
        QVERIFY(!m.testBit(bit));

    m.setBit(1, true);
    m.setBit(4, true);
    m.setBit(13, true);
    QCOMPARE(m.toString(), QStringLiteral("WD ОК, Питание ОК, Устр. ОК"));
    m.setBit(20, true);   // no such type
    m.setBit(63, true);
    // Bits 20 and 63 were refused, so the value holds just the three named ones.
    QCOMPARE(m.value(), (1ull << 1) | (1ull << 4) | (1ull << 13));
    QVERIFY(!m.testBit(20));
    m.setBit(4, false);
    QCOMPARE(m.toString(), QStringLiteral("WD ОК, Устр. ОК"));

    // The lowest and the highest named bit, to catch a range that is off by one at either end.
    Tetmask ends;
    ends.setBit(0, true);
    ends.setBit(19, true);
    QVERIFY(ends.testBit(19));
    QCOMPARE(ends.toString(), QStringLiteral("WD Статус, Расх. предупреждение"));
    Tetmask five;
    five.setBit(5, true);
    QCOMPARE(five.toString(), QStringLiteral("Питание предупреждение"));
    five.clear();
    QCOMPARE(five.value(), 0ull);
}

void TestTrmState::tetmaskNames()
{
    const QStringList names{
        QStringLiteral("WD Статус"),        QStringLiteral("WD ОК"),
        QStringLiteral("WD предупреждение"), QStringLiteral("WD тревога"),
        QStringLiteral("Питание ОК"),       QStringLiteral("Питание предупреждение"),
        QStringLiteral("Питание тревога"),  QStringLiteral("Датчики ОК"),
        QStringLiteral("Датчики тревога"),  QStringLiteral("Терминал Статус"),
        QStringLiteral("Терминал ОК"),      QStringLiteral("Терминал предупреждение"),
        QStringLiteral("Устр. Статус"),     QStringLiteral("Устр. ОК"),
        QStringLiteral("Устр. предупреждение"), QStringLiteral("Устр. ошибка"),
        QStringLiteral("Устр. фатал."),     QStringLiteral("Расх. Статус"),
        QStringLiteral("Расх. ОК"),         QStringLiteral("Расх. предупреждение")};
    for (unsigned bit = 0; bit < 20; ++bit) {
        QCOMPARE(Tetmask::bitName(bit), names.at(int(bit)));
        // Every "ОК" is Cyrillic.
        QVERIFY(!Tetmask::bitName(bit).contains(QLatin1String("OK")));
    }
    // The expected letters are given by code point, U+041E and U+041A, because the Latin pair
    // looks the same in the list above and a mistyped entry could pass unseen.
    QVERIFY(Tetmask::bitName(1).endsWith(QString(QChar(0x041E)) + QChar(0x041A)));
    QCOMPARE(Tetmask::bitName(20), QString());
    // The largest unsigned value would be -1 if turned into an int, so a check of the upper bound
    // alone on a signed index would let it through.
    QCOMPARE(Tetmask::bitName(~0u), QString());
}

// Bits without a name can still arrive from a stream. They are hidden from testBit and toString,
// but must survive a change, a copy and a write, so that passing a mask on loses nothing.
void TestTrmState::tetmaskKeepsUnknownBits()
{
    MoxFixedBuf buf;
    buf.data = QByteArray::fromHex("0200000000010000");   // bits 1 and 40
    // The bytes are assigned to the buffer directly, so its length has to be set to match.
    buf.len = buf.data.size();
    MoxIStream in(&buf, 0);
    Tetmask m;
    QVERIFY(m.readFrom(in));
    QCOMPARE(m.toString(), QStringLiteral("WD ОК"));
    QVERIFY(!m.testBit(40));
    m.setBit(2, true);
    Tetmask copy = m;
    MoxOStream out;
    copy.writeTo(out);
    // Setting bit 2 turns the first byte from 02 into 06, and bit 40 is still there as the 01 in
    // byte 5.
    QCOMPARE(QByteArray(out.buffer()->constData(), out.buffer()->len), QByteArray::fromHex("0600000000010000"));
    // The second argument is the high half: 0x100 is bit 8 there, which is bit 40 of the whole.
    QCOMPARE(Tetmask(0x6u, 0x100u), m);
    // Short input reads nothing.
    MoxIStream shortIn(&buf, 1);
    // Starting at position 1 leaves seven bytes, one too few. Both the mask and the position must
    // stay as they were.
    Tetmask untouched(5u, 0u);
    QVERIFY(!untouched.readFrom(shortIn));
    QCOMPARE(untouched.value(), 5ull);
    QCOMPARE(shortIn.pos(), 1);
}

// Pairs each text with its colour, as the two come from separate functions that have to agree on
// how a level is read.
void TestTrmState::deviceTexts_data()
{
    QTest::addColumn<quint64>("state");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("color");
    using S = TrmState;
    using namespace TrmStateColor;
    auto row = [](const char* name, const TrmState& s, int code, const QString& text, quint32 color) {
        QTest::newRow(name) << s.value() << code << text << color;
    };
    const S zero;
    row("WD 0", zero, 1, "-", White);
    row("WD 1", stateOf({{S::WatchDog, 1}}), 1, "ONLINE", Green);
    row("WD 2", stateOf({{S::WatchDog, 2}}), 1, "OFFLINE", Orange);
    row("WD 3", stateOf({{S::WatchDog, 3}}), 1, "?", White);
    row("TRM zero", zero, 2, "-", White);
    row("TRM line 2 first", stateOf({{S::AtmLine, 2}, {S::AtmState, 1}}), 2, "OFFLINE", Yellow);
    row("TRM inserv", stateOf({{S::AtmLine, 1}, {S::AtmState, 1}}), 2, "INSERV", Green);
    row("TRM outserv", stateOf({{S::AtmState, 2}}), 2, "OUTSERV", Yellow);
    row("TRM state 3", stateOf({{S::AtmState, 3}, {S::AtmLine, 1}}), 2, "?", White);
    row("TRM line 1", stateOf({{S::AtmLine, 1}}), 2, "ONLINE", Yellow);
    row("TRM line 3", stateOf({{S::AtmLine, 3}}), 2, "?", White);
    row("PWAC 2", stateOf({{S::PowerAc, 2}}), 3, "Нет", Yellow);
    row("PWAC 3", stateOf({{S::PowerAc, 3}}), 3, "Ошибка", Red);
    row("PWDC 1", stateOf({{S::PowerDc, 1}}), 4, "OK", Green);
    // DC power has no text for level 3, unlike AC power, and the result is empty rather than "?".
    row("PWDC 3", stateOf({{S::PowerDc, 3}}), 4, "", White);
    row("SRD 1", stateOf({{S::ServiceDoor, 1}}), 5, "Закрыто", Green);
    row("SFD 2", stateOf({{S::SafeDoor, 2}}), 6, "Открыто", Yellow);
    row("SFD 3", stateOf({{S::SafeDoor, 3}}), 6, "Fatal", Red);
    row("CR 3", stateOf({{S::CardReader, 3}}), 7, "Ошибка", Red);
    // The check printer's text is its own level followed by the paper letter, but the colour comes
    // from the printer level alone, as the row with paper 3 shows.
    row("CP 1 paper 1", stateOf({{S::CheckPrinter, 1}, {S::CheckPrinterPaper, 1}}), 8, "OK F", Green);
    row("CP 0 paper 0", zero, 8, "- ?", White);
    row("CP paper does not colour", stateOf({{S::CheckPrinterPaper, 3}}), 8, "- E", White);
    row("JP 2", stateOf({{S::JournalPrinter, 2}}), 9, "Предупреждение", Yellow);
    row("PP 1", stateOf({{S::PinPad, 1}}), 10, "OK", Green);
    // The dispenser text starts with a space, which is part of the expected value.
    row("DSP 1", stateOf({{S::Dispenser, 1}}), 11, " OK", Green);
    row("DSP 0", zero, 11, " -", White);
    row("DSPC zero", zero, 12, " 0?-0?-0?-0?", White);
    row("DPS 3", stateOf({{S::Depositor, 3}}), 13, "Ошибка", Red);
    row("LCD 2", stateOf({{S::Lcd, 2}}), 14, "Предупреждение", Yellow);
    row("OD 1", stateOf({{S::OtherDev, 1}}), 15, "OK", Green);
    row("AS 1", stateOf({{S::AntiSkimmer, 1}}), 16, "ОК", Green);
    row("AS 2 red", stateOf({{S::AntiSkimmer, 2}}), 16, "Тревога", Red);
    row("SHD 3", stateOf({{S::ShockSensor, 3}}), 17, "Fatal", Red);
    // Codes outside 1 to 17 give empty text and white, even though the state itself has a field
    // set.
    row("code 0", stateOf({{S::WatchDog, 2}}), 0, "", White);
    row("code 18", stateOf({{S::WatchDog, 2}}), 18, "", White);
    row("code -1", stateOf({{S::WatchDog, 2}}), -1, "", White);
}

void TestTrmState::deviceTexts()
{
    QFETCH(quint64, state);
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(quint32, color);
    QCOMPARE(trmDeviceText(TrmState(state), code), text);
    QCOMPARE(trmDeviceColor(TrmState(state), code), color);
}

// The text is the name of the most significant device, a colon and a space, then that device's
// text. The log colour is listed apart because it may belong to another device.
void TestTrmState::stateTexts_data()
{
    QTest::addColumn<quint64>("state");
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("color");
    QTest::addColumn<quint32>("logColor");
    using S = TrmState;
    using namespace TrmStateColor;
    auto row = [](const char* name, const TrmState& s, const QString& text, quint32 color, quint32 logColor) {
        QTest::newRow(name) << s.value() << text << color << logColor;
    };
    // With code 0 both the name and the text are empty, which leaves the bare separator.
    row("zero", S(), ": ", White, White);
    // The two picks part here: the text and its colour follow the other devices at 3, red, while
    // the log row follows the card reader, the first one set, at 2 and so yellow.
    row("CR 2 OD 3", stateOf({{S::CardReader, 2}, {S::OtherDev, 3}}), "Другие устройства: Ошибка", Red, Yellow);
    row("WD 2 CR 3", stateOf({{S::WatchDog, 2}, {S::CardReader, 3}}), "WD: OFFLINE", Orange, Orange);
    row("CR 3", stateOf({{S::CardReader, 3}}), "Картридер: Ошибка", Red, Red);
    row("OD 2", stateOf({{S::OtherDev, 2}}), "Другие устройства: Предупреждение", Yellow, Yellow);
    row("atmState 1", stateOf({{S::AtmState, 1}}), "Терминал: INSERV", Green, Green);
    row("WD 1", stateOf({{S::WatchDog, 1}}), "WD: ONLINE", Green, Green);
    // The log row is white because the anti-skimmer is not searched for it. The pick falls back to
    // the terminal, whose fields are 0.
    row("AS 2", stateOf({{S::AntiSkimmer, 2}}), "Антискиммер: Тревога", Red, White);
    row("lcd 3 log", stateOf({{S::Lcd, 3}}), "ЛСД: Ошибка", Red, Red);
    // The text has two spaces after the colon: one from the separator and one that begins the
    // cassette text.
    row("cassettes", stateOf({{S::DispenserC1Num, 8}, {S::DispenserC1Supply, 1}, {S::DispenserC2Num, 9},
                              {S::DispenserC2Supply, 2}}),
        "Дисп кассеты:  1F-2L-0?-0?", LightYellow, White);
}

void TestTrmState::stateTexts()
{
    QFETCH(quint64, state);
    QFETCH(QString, text);
    QFETCH(quint32, color);
    QFETCH(quint32, logColor);
    QCOMPARE(trmStateText(TrmState(state)), text);
    QCOMPARE(trmStateColor(TrmState(state)), color);
    QCOMPARE(trmLogRowColor(TrmState(state)), logColor);
}

void TestTrmState::namesAndCodes()
{
    const QStringList names{"",           "WD",          "Терминал",        "Питание AC",
                            "Питание DC", "Сервисная дверь", "Сейф дверь",    "Картридер",
                            "Чековый принтер", "Журнальный принтер", "EPP клавиатура", "Диспенсер",
                            "Дисп кассеты", "Депозитор",   "ЛСД",             "Другие устройства",
                            "Антискиммер", "Датчик удара"};
    // The entry for 12 is a blank that only keeps the later indexes right. That code ends in a
    // Cyrillic letter and is compared by code point further down.
    const QStringList codes{"",   "WD", "TRM", "PWAC", "PWDC", "SRD", "SFD", "CR", "CP",
                            "JP", "PP", "DSP", "",     "DPS",  "LCD", "OD",  "AS", "SHD"};
    for (int code = 0; code < 18; ++code) {
        QCOMPARE(trmDeviceName(code), names.at(code));
        if (code != 12)
            QCOMPARE(trmDeviceCode(code), codes.at(code));
    }
    // Three Latin letters and the Cyrillic Es.
    QCOMPARE(trmDeviceCode(12), QStringLiteral("DSP") + QChar(0x0421));
    for (int code : {-5, 18, 100}) {
        QCOMPARE(trmDeviceName(code), QString());
        QCOMPARE(trmDeviceCode(code), QString());
    }
    // Only the sensors' "ОК" is Cyrillic.
    QCOMPARE(trmDeviceText(stateOf({{TrmState::ShockSensor, 1}}), 17), QString(QChar(0x041E)) + QChar(0x041A));
    // The general level text uses the Latin letters, so a search for one spelling of "OK" does not
    // find the other.
    QCOMPARE(trmLevelText(1), QLatin1String("OK"));
}

void TestTrmState::smallTexts()
{
    const QStringList levels{"-", "OK", "Предупреждение", "Ошибка"};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(trmLevelText(i), levels.at(i));
    QCOMPARE(trmLevelText(4), QStringLiteral("?"));
    QCOMPARE(trmLevelText(-1), QStringLiteral("?"));
    const QStringList supplies{"?", "F", "L", "E"};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(trmSupplyText(i), supplies.at(i));
    QCOMPARE(trmSupplyText(4), QStringLiteral("?"));
    QCOMPARE(trmCassetteNumText(0), QStringLiteral("0"));
    for (int n = 1; n <= 7; ++n)
        QCOMPARE(trmCassetteNumText(n), QStringLiteral("?"));
    // Numbers from 8 up stand for cassettes 1 to 8: 8 gives "1" and 15 gives "8". Of the lower
    // ones just 0 has a text of its own.
    for (int n = 8; n <= 15; ++n)
        QCOMPARE(trmCassetteNumText(n), QString::number(n - 7));
    QCOMPARE(trmCassetteNumText(16), QStringLiteral("?"));

    // Slots (8, full), (9, low), (0, 0), (0, 0): twelve characters.
    TrmState s;
    s.setDispenserCassetteNum(1, 8);
    s.setDispenserCassetteSupply(1, 1);
    s.setDispenserCassetteNum(2, 9);
    s.setDispenserCassetteSupply(2, 2);
    QCOMPARE(trmCassetteText(s), QStringLiteral(" 1F-2L-0?-0?"));
    // One leading space, four slots of two characters and three hyphens make 12.
    QCOMPARE(trmCassetteText(s).size(), 12);
    // The worst supply sets the colour: levels 1 and 2 together give the colour of 2.
    QCOMPARE(trmSuppliesColor(s), TrmStateColor::LightYellow);
    QCOMPARE(trmDeviceColor(s, 12), TrmStateColor::LightYellow);
    s.setDispenserCassetteNum(3, 3);
    s.setDispenserCassetteSupply(4, 3);
    s.setDispenserCassetteOrder(1);
    // Slot 3 has number 3 and supply 0, both shown as "?". The literal is split between them
    // because two question marks and a hyphen in a row form a trigraph, which older C++ standards
    // replace with "~". Setting the order field leaves the text unchanged.
    QCOMPARE(trmCassetteText(s), QStringLiteral(" 1F-2L-?" "?-0E"));
    QCOMPARE(trmSuppliesColor(s), TrmStateColor::LightRed);
    QCOMPARE(trmSuppliesColor(stateOf({{TrmState::DispenserC4Supply, 1}})), TrmStateColor::Green);
    QCOMPARE(trmSuppliesColor(TrmState()), TrmStateColor::White);
}

// The class is defined in a source file, so moc's output is included after it; without that the
// Q_OBJECT members would have no definition to link.
QTEST_MAIN(TestTrmState)
#include "tst_trmstate.moc"
