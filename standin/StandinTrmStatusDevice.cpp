/*
 * Keeps an invented live state for the terminals that have a watchdog unit and sends it to
 * clients, as a full set on request and as small sets of random changes from a timer. The data is
 * read at first use, when seedFromData fills m_live and m_index, which leads from a terminal id to
 * its position in m_live. Changes from simulate and setState meet in store, which stamps times and
 * emits stateChanged; the record is encoded and pushed afterwards. Code that adds or removes a
 * terminal has to keep m_live, m_index and m_offlineUntil in step.
 */
#include "StandinTrmStatusDevice.h"

#include "AbstractTable.h"
#include "StandinBytes.h"
#include "StandinConnection.h"
#include "StandinData.h"
#include "StandinSchema.h"
#include "StandinServer.h"
#include "StandinSessionDevices.h"
#include "StandinTerminalReach.h"

#include "StaticTableModel.h"
#include "TrmTable.h"

#include <QDateTime>
#include <QTimer>
#include <QtEndian>

#include <algorithm>

namespace {

// The state word as the watchdog units report it: bit position, width and
// the device code each field belongs to.
struct Bits
{
    int shift;
    int width;
    int device;
};

// The fields lie side by side from bit 2 to bit 62: ServiceDoor starts at 6 because ShockSensor
// takes bits 4 and 5. Widening one means moving those above it.
constexpr Bits AntiSkimmer{2, 2, 16};
constexpr Bits ShockSensor{4, 2, 17};
constexpr Bits ServiceDoor{6, 2, 5};
constexpr Bits SafeDoor{8, 2, 6};
constexpr Bits CardReader{10, 2, 7};
constexpr Bits CheckPrinter{12, 2, 8};
constexpr Bits JournalPrinter{14, 2, 9};
constexpr Bits PinPad{16, 2, 10};
constexpr Bits Dispenser{18, 2, 11};
constexpr Bits OtherDev{20, 2, 15};
constexpr Bits Depositor{22, 2, 13};
constexpr Bits Lcd{24, 2, 14};
constexpr Bits WatchDog{26, 2, 1};
constexpr Bits AtmLine{28, 2, 2};
constexpr Bits AtmState{30, 2, 2};
constexpr Bits PowerAc{32, 2, 3};
constexpr Bits PowerDc{34, 2, 4};
constexpr Bits CassetteOrder{36, 1, 12};
constexpr Bits CassetteNum[4] = {{37, 4, 12}, {41, 4, 12}, {45, 4, 12}, {49, 4, 12}};
constexpr Bits CassetteSupply[4] = {{53, 2, 12}, {55, 2, 12}, {57, 2, 12}, {59, 2, 12}};
constexpr Bits Paper{61, 2, 8};

// The random picks in seedFromData and simulate index this with % 8, so a change in its length has
// to be made there too.
constexpr Bits DeviceLevels[] = {CardReader, CheckPrinter, JournalPrinter, PinPad,
                                 Dispenser,  OtherDev,     Depositor,      Lcd};
// deviceMasks is built from this list; a field missing here could change without its device's time
// being stamped.
constexpr Bits AllFields[] = {AntiSkimmer, ShockSensor, ServiceDoor, SafeDoor, CardReader, CheckPrinter,
                              JournalPrinter, PinPad, Dispenser, OtherDev, Depositor, Lcd, WatchDog,
                              AtmLine, AtmState, PowerAc, PowerDc, CassetteOrder,
                              CassetteNum[0], CassetteNum[1], CassetteNum[2], CassetteNum[3],
                              CassetteSupply[0], CassetteSupply[1], CassetteSupply[2], CassetteSupply[3],
                              Paper};

// Device codes of the change times in a record, in wire order.
constexpr int TimeCodes[StandinTrmStatusDevice::TimesPerRecord] = {1, 3, 4, 5, 6, 2, 7, 8, 9, 10, 11, 13, 14, 15};

constexpr quint64 mask(const Bits& b)
{
    // AntiSkimmer, with width 2 and shift 2, gives (4 - 1) << 2 = 0xC. The arithmetic is 64-bit
    // because fields reach up to bit 62.
    return ((quint64(1) << b.width) - 1) << b.shift;
}

int get(quint64 state, const Bits& b)
{
    return int((state & mask(b)) >> b.shift);
}

void set(quint64& state, const Bits& b, int value)
{
    // Clears the field, then puts in the new value cut to the field's width, so a value that is
    // too large cannot spill into the neighbour: 5 in a two-bit field is stored as 1.
    state = (state & ~mask(b)) | ((quint64(quint32(value)) << b.shift) & mask(b));
}

// The bits of each device code, 0..17.
const std::array<quint64, 18>& deviceMasks()
{
    // Built once, on the first call. Fields that share a device code are joined, so code 2 covers
    // both AtmLine and AtmState. Codes 12, 16 and 17 have masks but no place in TimeCodes: a
    // change of a cassette, AntiSkimmer or ShockSensor is signalled without stamping a time.
    static const std::array<quint64, 18> masks = [] {
        std::array<quint64, 18> m{};
        for (const Bits& b : AllFields)
            m[size_t(b.device)] |= mask(b);
        return m;
    }();
    return masks;
}

// What a terminal in good order reports: links up, in service, power on,
// doors closed, sensors and devices OK, cassettes 1..4 in place and full.
quint64 healthyState()
{
    quint64 s = 0;
    for (const Bits& b : {WatchDog, AtmLine, AtmState, PowerAc, PowerDc, ServiceDoor, SafeDoor, AntiSkimmer,
                          ShockSensor, Paper, CassetteOrder})
        set(s, b, 1);
    for (const Bits& b : DeviceLevels)
        set(s, b, 1);
    // The number field holds 8 plus the slot counted from 0, so the four slots store 8, 9, 10 and
    // 11, which fit its four bits.
    for (int slot = 0; slot < 4; ++slot) {
        set(s, CassetteNum[slot], 8 + slot);
        set(s, CassetteSupply[slot], 1);
    }
    return s;
}

quint32 nowSeconds()
{
    return quint32(QDateTime::currentSecsSinceEpoch());
}

// Terminals of the data that have a watchdog unit, read from the rows'
// binary form with the stand-in's own field list.
QVector<int> watchedTerminals(const StandinData& data)
{
    QVector<int> ids;
    const AbstractTable* table = data.table(QByteArrayLiteral("Trm"));
    const StandinSchema::Table* schema = StandinSchema::find(QByteArrayLiteral("Trm"));
    if (!table || !schema || table->size() == 0)
        return ids;
    MoxOStream out;
    if (!table->writeList(out, 0, -1, -1))
        return ids;
    MoxIStream in(out.buffer(), 12);   // after total, first and count
    while (in.remaining() > 0) {
        const int start = in.pos();
        qint32 id = 0;
        qint32 wdha = 0;
        for (const StandinSchema::Field& f : schema->fields) {
            if (f.key == QLatin1String("id")) {
                in.readInt32(id);
            } else if (f.key == QLatin1String("wdha")) {
                in.readInt32(wdha);
                break;
            } else {
                // Steps over a field by its fixed width: 1 byte, 8 bytes or 4 bytes. This holds
                // only while no string field stands ahead of wdha in the schema, as a string has
                // no fixed width.
                const int width = f.type == StandinSchema::Type::UInt8 ? 1
                    : (f.type == StandinSchema::Type::DateTime || f.type == StandinSchema::Type::UInt64) ? 8
                                                                                                         : 4;
                in.setPos(in.pos() + width);
            }
        }
        // The loop above stopped at wdha, in the middle of the row. Going back to the row's start
        // lets skipRow pass over the whole row, its strings included, to reach the next one. If
        // that fails, the ids found so far are returned.
        in.setPos(start);
        if (!StandinSchema::skipRow(*schema, in))
            break;
        if (wdha > 0)
            ids.append(id);
    }
    return ids;
}

} // namespace

StandinTrmStatusDevice::StandinTrmStatusDevice(StandinData* data)
    : StandinDevice(3)
    , m_data(data)
    , m_timer(new QTimer(this))
    , m_random(m_seed)
{
    // The timer is set up here but stays stopped until setStatusRate gets a rate above 0.
    m_timer->setInterval(BatchInterval);
    connect(m_timer, &QTimer::timeout, this, &StandinTrmStatusDevice::feedTick);
}

StandinTrmStatusDevice::~StandinTrmStatusDevice() = default;

StandinTrmStatusDevice* StandinTrmStatusDevice::of(const StandinServer* server)
{
    return server ? dynamic_cast<StandinTrmStatusDevice*>(server->device(3)) : nullptr;
}

void StandinTrmStatusDevice::handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body)
{
    Q_UNUSED(body)
    if (header.msgId != ReqStates) {
        server()->log(QStringLiteral("#%1: status device: command %2 ignored").arg(connection->id()).arg(header.msgId));
        return;
    }
    // A request may be the first use of the states, so they are seeded before the reply is built.
    // The reply is a 4-byte time followed by 73-byte records without a count; the reader gets
    // their number from the body's length.
    ensureSeeded();
    StandinTerminalReach reach = StandinTerminalReach::of(server(), connection);
    MoxOStream out;
    out.writeInt32(qint32(nowSeconds()));
    int sent = 0;
    for (const Live& live : qAsConst(m_live)) {
        if (!reach.reaches(live.id))
            continue;
        out.buffer()->append(encodeRecord(live).constData(), RecordSize);
        ++sent;
    }
    connection->send(3, ResStates, bytesOf(out));
    server()->log(QStringLiteral("#%1: status of %2 terminals").arg(connection->id()).arg(sent));
}

void StandinTrmStatusDevice::setStatusRate(int recordsPerSecond)
{
    m_rate = qMax(0, recordsPerSecond);
    // Drops the fraction of a record left over from the old rate, so a new rate starts from zero.
    m_carry = 0;
    if (m_rate > 0)
        m_timer->start();
    else
        m_timer->stop();
}

void StandinTrmStatusDevice::setSeed(quint64 seed)
{
    m_seed = seed;
    reseed();
}

void StandinTrmStatusDevice::reseed()
{
    // Clears the states but reads nothing yet; ensureSeeded does that at the next use. Until then
    // terminalAdded ignores new terminals, which the seeding will find in the rows.
    m_seeded = false;
    m_live.clear();
    m_index.clear();
    m_offlineUntil.clear();
}

void StandinTrmStatusDevice::ensureSeeded()
{
    if (!m_seeded)
        seedFromData();
}

void StandinTrmStatusDevice::seedFromData()
{
    m_seeded = true;
    // Starting the generator again from the seed gives the same states for the same rows, however
    // far the feed had advanced it before.
    m_random.seed(m_seed);
    m_live.clear();
    m_index.clear();
    m_offlineUntil.clear();
    const quint32 now = nowSeconds();
    const QVector<int> ids = watchedTerminals(*m_data);
    m_live.reserve(ids.size());
    for (int id : ids) {
        Live live;
        live.id = id;
        quint64 s = healthyState();
        // One roll out of 1000 chooses at most one fault: below 30 a device at level 2, 30 to 44 a
        // device at level 3, 45 to 69 a cassette, and so on up to 114. From 115 on, 885 cases in
        // 1000, the terminal stays healthy. The paper level is drawn separately and can come on
        // top of a fault.
        const int roll = int(m_random() % 1000);
        if (roll < 30) {
            // A warning on one device.
            set(s, DeviceLevels[m_random() % 8], 2);
        } else if (roll < 45) {
            set(s, DeviceLevels[m_random() % 8], 3);
        } else if (roll < 70) {
            set(s, CassetteSupply[m_random() % 4], 2 + int(m_random() % 2));
        } else if (roll < 80) {
            set(s, m_random() % 3 ? ServiceDoor : SafeDoor, 2);
        } else if (roll < 90) {
            set(s, PowerAc, 2);
        } else if (roll < 100) {
            set(s, AtmState, 2);
        } else if (roll < 115) {
            set(s, WatchDog, 2);
            // An OFFLINE watchdog gets a time to come back, 30 to 629 seconds ahead; feedTick and
            // simulate read it from this map.
            m_offlineUntil.insert(id, now + 30 + quint32(m_random() % 600));
        }
        if (m_random() % 50 == 0)
            set(s, Paper, 2);
        live.state = s;
        live.temperature = qint8(5 + int(m_random() % 36));
        live.lastConnect = get(s, WatchDog) == 1 ? now - quint32(m_random() % 120)
                                                   : now - 600 - quint32(m_random() % 86400);
        for (quint32& t : live.times)
            t = now - quint32(m_random() % (30 * 86400));
        // The size before the append is the position the new entry will take, so this line has to
        // come first.
        m_index.insert(id, m_live.size());
        m_live.append(live);
    }
}

void StandinTrmStatusDevice::terminalAdded(int trmId)
{
    // A second call for the same terminal is ignored, as another entry in m_live would leave the
    // first one outside m_index.
    if (!m_seeded || m_index.contains(trmId))
        return;
    const StaticTableModel* set = m_data->tableSet();
    const TrmTableRow* row = set && set->trmTableModel ? set->trmTableModel->table()->rowById(trmId) : nullptr;
    if (!row || row->wdha <= 0)
        return;
    const quint32 now = nowSeconds();
    Live live;
    live.id = trmId;
    live.state = healthyState();
    live.temperature = 20;
    live.lastConnect = now;
    for (quint32& t : live.times)
        t = now;
    m_index.insert(trmId, m_live.size());
    m_live.append(live);
}

void StandinTrmStatusDevice::terminalRemoved(int trmId)
{
    const int at = m_index.value(trmId, -1);
    m_offlineUntil.remove(trmId);
    if (at < 0)
        return;
    m_live.remove(at);
    m_index.remove(trmId);
    // Taking an entry out of the vector moves the later ones down by one, so their positions are
    // written again. With five entries and position 2 removed, those at 3 and 4 are now found at 2
    // and 3.
    for (int i = at; i < m_live.size(); ++i)
        m_index[m_live.at(i).id] = i;
}

QList<int> StandinTrmStatusDevice::terminalIds()
{
    ensureSeeded();
    QList<int> ids = m_index.keys();
    std::sort(ids.begin(), ids.end());
    return ids;
}

const StandinTrmStatusDevice::Live* StandinTrmStatusDevice::live(int trmId)
{
    ensureSeeded();
    const int i = m_index.value(trmId, -1);
    // The pointer leads into m_live and holds only until a terminal is added or removed or the
    // states are seeded again.
    return i < 0 ? nullptr : &m_live.at(i);
}

quint64 StandinTrmStatusDevice::state(int trmId, bool* found)
{
    const Live* l = live(trmId);
    if (found)
        *found = l != nullptr;
    return l ? l->state : 0;
}

void StandinTrmStatusDevice::store(Live& live, quint64 state, quint32 now)
{
    const quint64 before = live.state;
    // The exclusive or leaves just the bits that differ. An unchanged word returns early, with no
    // time stamped and no signal. For a change of PowerAc, only the time whose code is 3 has a
    // mask that meets the changed bits.
    const quint64 changed = before ^ state;
    live.state = state;
    if (!changed)
        return;
    for (int i = 0; i < TimesPerRecord; ++i) {
        if (changed & deviceMasks()[size_t(TimeCodes[i])])
            live.times[size_t(i)] = now;
    }
    // The new state is already stored, so a slot that asks state() sees it. feedTick goes on using
    // its reference into m_live after this signal, so a directly connected slot must not add or
    // remove terminals.
    emit stateChanged(live.id, before, state);
}

bool StandinTrmStatusDevice::setState(int trmId, quint64 state)
{
    ensureSeeded();
    const int i = m_index.value(trmId, -1);
    if (i < 0)
        return false;
    store(m_live[i], state, nowSeconds());
    // The record is pushed even when the state was the same as before; only the stamps and the
    // signal depend on a change.
    pushRecords({trmId});
    return true;
}

void StandinTrmStatusDevice::simulate(Live& live, quint32 now)
{
    quint64 s = live.state;

    if (get(s, WatchDog) == 2) {
        // An OFFLINE watchdog reports nothing else until it is back.
        const quint32 until = m_offlineUntil.value(live.id, 0);
        // Returning here leaves the record as it was, though feedTick still sends it. A watchdog
        // set to 2 through setState has no entry in the map, reads as 0 and so comes back at its
        // next event.
        if (now < until)
            return;
        m_offlineUntil.remove(live.id);
        set(s, WatchDog, 1);
    } else {
        // The roll splits the events by percent: 35 for temperature, 20 for a device level, 10 for
        // a door, 15 for cash, and the rest for paper, power, AtmState, the sensors and going
        // OFFLINE. A temperature event leaves the state word alone, so it causes no stateChanged.
        const int roll = int(m_random() % 100);
        if (roll < 35) {
            const int drift = int(m_random() % 3) - 1;
            live.temperature = qint8(qBound(5, live.temperature + drift, 40));
        } else if (roll < 55) {
            // A device level rises or clears.
            const Bits& b = DeviceLevels[m_random() % 8];
            set(s, b, get(s, b) > 1 ? 1 : (m_random() % 4 == 0 ? 3 : 2));
        } else if (roll < 65) {
            const Bits& b = m_random() % 3 ? ServiceDoor : SafeDoor;
            set(s, b, get(s, b) == 2 ? 1 : 2);
        } else if (roll < 80) {
            // Cash runs low, then out; a collector refills all cassettes.
            const int slot = int(m_random() % 4);
            const int level = get(s, CassetteSupply[slot]);
            // A cassette at 1 goes to 2. At 2 it either goes on to 3 or, half of the time, brings
            // the refill; at 3 the refill is certain and sets all four cassettes back to 1.
            if (level >= 3 || (level == 2 && m_random() % 2)) {
                for (const Bits& b : CassetteSupply)
                    set(s, b, 1);
            } else {
                set(s, CassetteSupply[slot], level + 1);
            }
        } else if (roll < 85) {
            set(s, Paper, get(s, Paper) == 1 ? 2 : 1);
        } else if (roll < 90) {
            set(s, PowerAc, get(s, PowerAc) == 1 ? 2 : 1);
        } else if (roll < 95) {
            set(s, AtmState, get(s, AtmState) == 1 ? 2 : 1);
        } else if (roll < 97) {
            set(s, m_random() % 2 ? AntiSkimmer : ShockSensor, 2);
        } else if (roll < 98) {
            set(s, AntiSkimmer, 1);
            set(s, ShockSensor, 1);
        } else {
            set(s, WatchDog, 2);
            m_offlineUntil.insert(live.id, now + 20 + quint32(m_random() % 300));
        }
    }
    if (get(s, WatchDog) == 1)
        live.lastConnect = now;
    store(live, s, now);
}

void StandinTrmStatusDevice::feedTick()
{
    ensureSeeded();
    if (m_live.isEmpty())
        return;
    // Adds this tick's share of the rate and keeps the fraction for later. A rate of 20 gives 2
    // records per tick of 100 ms; a rate of 25 gives 2.5, sent as 2 and 3 in turn; a rate of 5
    // sends one record at every second tick.
    m_carry += double(m_rate) * BatchInterval / 1000.0;
    const int count = int(m_carry);
    m_carry -= count;
    if (count <= 0)
        return;
    const quint32 now = nowSeconds();

    MoxOStream out;
    out.writeInt32(qint32(now));
    int records = 0;
    // Watchdogs whose time OFFLINE is over come back first.
    while (!m_offlineUntil.isEmpty() && records < count) {
        // If the earliest return lies ahead, so do all the others, and the loop can stop. The
        // entry is erased before simulate runs, which then reads 0 for it and brings the watchdog
        // back.
        auto it = std::min_element(m_offlineUntil.begin(), m_offlineUntil.end());
        if (it.value() > now)
            break;
        const int i = m_index.value(it.key(), -1);
        m_offlineUntil.erase(it);
        if (i < 0)
            continue;
        simulate(m_live[i], now);
        out.buffer()->append(encodeRecord(m_live.at(i)).constData(), RecordSize);
        ++records;
    }
    while (records < count) {
        // Picks are independent, so a terminal can appear more than once in a set; its later
        // record is the newer one.
        Live& live = m_live[int(m_random() % quint64(m_live.size()))];
        simulate(live, now);
        out.buffer()->append(encodeRecord(live).constData(), RecordSize);
        ++records;
    }
    m_feedRecords += records;
    pushStates(bytesOf(out));
}

QByteArray StandinTrmStatusDevice::encodeRecord(const Live& live)
{
    // The sizes add up to RecordSize: 4 + 4 + 1 + 8 + 14 times 4 = 73. The id has to stay first,
    // because pushStates reads it from the start of a record.
    MoxOStream out;
    out.writeInt32(live.id);
    out.writeInt32(live.lastConnect);
    out.writeInt8(live.temperature);
    out.writeInt64(live.state);
    for (quint32 t : live.times)
        out.writeInt32(t);
    return bytesOf(out);
}

QByteArray StandinTrmStatusDevice::encodeSet(qint32 stamp, const QList<int>& trmIds)
{
    QByteArray body(4, '\0');
    qToLittleEndian<qint32>(stamp, body.data());
    for (int id : trmIds) {
        if (const Live* l = live(id))
            body += encodeRecord(*l);
    }
    return body;
}

int StandinTrmStatusDevice::pushRecords(const QList<int>& trmIds)
{
    return pushStates(encodeSet(qint32(nowSeconds()), trmIds));
}

int StandinTrmStatusDevice::pushStates(const QByteArray& set)
{
    int reached = 0;
    for (StandinConnection* c : loggedIn()) {
        StandinTerminalReach reach = StandinTerminalReach::of(server(), c);
        if (reach.reachesAll()) {
            // A user who reaches everything gets the set as it stands, even if it holds just the
            // time and no records.
            if (c->send(3, PushStates, set))
                ++reached;
            continue;
        }
        QByteArray own = set.left(4);
        // Cuts the set into 73-byte records and copies those whose leading id the user reaches,
        // behind the same 4-byte time.
        for (int at = 4; at + RecordSize <= set.size(); at += RecordSize) {
            if (reach.reaches(qFromLittleEndian<qint32>(set.constData() + at)))
                own.append(set.constData() + at, RecordSize);
        }
        // A set of none of the user's terminals is not sent at all.
        if (own.size() > 4 && c->send(3, PushStates, own))
            ++reached;
    }
    return reached;
}

int StandinTrmStatusDevice::pushCutShort(int firstId, int secondId)
{
    const QByteArray whole = encodeSet(qint32(nowSeconds()), {firstId, secondId});
    // Two whole records make 4 + 146 = 150 bytes, of which 87 are kept. Both ids need a live
    // state: with one unknown the set has 77 bytes and nothing is cut. The body goes out
    // unfiltered by reach.
    return pushBody(PushStates, whole.left(4 + RecordSize + 10));
}

int StandinTrmStatusDevice::pushMessage(quint8 cmd, const QByteArray& body)
{
    return pushBody(cmd, body);
}

int StandinTrmStatusDevice::pushBody(quint8 cmd, const QByteArray& body)
{
    int reached = 0;
    for (StandinConnection* c : loggedIn()) {
        if (c->send(3, cmd, body))
            ++reached;
    }
    return reached;
}

QList<StandinConnection*> StandinTrmStatusDevice::loggedIn() const
{
    QList<StandinConnection*> out;
    StandinServer* s = server();
    if (!s)
        return out;
    StandinAuthDevice* auth = s->authDevice();
    for (StandinConnection* c : s->connections()) {
        // Where login is required and the server has no auth device, no connection counts as
        // logged in.
        if (c->isOpen() && (!s->requireLogin() || (auth && auth->isLoggedIn(c))))
            out.append(c);
    }
    return out;
}
