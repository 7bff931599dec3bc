/*
 * Serves the event log of a terminal as windows of rows: older entries are computed on demand from
 * a seed, later ones are stored as they occur. generatedCount() sets where the computed part ends,
 * and entry() picks the source by index, so both read as one list. Commands, state changes and the
 * flood timer add entries through store(), which gives them their id and time. append() merges the
 * change notices of one event loop turn, while the flood sends one for each entry.
 */
#include "StandinTrmLogDevice.h"

#include "StandinBytes.h"
#include "StandinConnection.h"
#include "StandinData.h"
#include "StandinRandom.h"
#include "StandinServer.h"
#include "StandinTerminalReach.h"
#include "StandinSessionDevices.h"
#include "StandinTrmStatusDevice.h"
#include "StandinTrmTableDevice.h"

#include <QDateTime>
#include <QTimer>
#include <QtEndian>

#include <cstring>
#include <limits>

namespace {

constexpr quint8 TrmLogDev = 6;
constexpr qint64 DayMsecs = 86400000;

// Mixes the seed with the numbers that name an entry, so that every
// (terminal, index) has its own repeatable sequence.
quint64 mix(quint64 seed, quint64 a, quint64 b = 0)
{
    // With b = 0 its term vanishes. The callers keep their sequences for a terminal apart by b: 0
    // for the entry count, 1 for the time span, index + 2 for the entries.
    StandinRandom r(seed ^ (a * 0x9E3779B97F4A7C15ull) ^ (b * 0xC2B2AE3D27D4EB4Full));
    return r.next();
}

// 2-bit device levels of the state word (card reader .. display).
constexpr int DeviceLevelShifts[] = {10, 12, 14, 16, 18, 20, 22, 24};

quint64 withLevel(quint64 state, int shift, int level)
{
    const quint64 mask = quint64(3) << shift;
    return (state & ~mask) | ((quint64(level) << shift) & mask);
}

const char* const CommandTexts[][2] = {
    {"20004", "Уставить ONLINE"},
    {"20005", "Уставить OFFLINE"},
    {"20018", "Перезагрузить KMX"},
    {"20019", "Получить параметры входов KMX"},
    {"21001", "Сброс ошибок устройств"},
    {"21002", "Сброс датчика удара и антискиммера"},
};

QString commandText(int code)
{
    for (const auto& c : CommandTexts) {
        if (QString::number(code) == QLatin1String(c[0]))
            return QString::fromUtf8(c[1]);
    }
    return QStringLiteral("Команда %1").arg(code);
}

} // namespace

// m_endMsecs freezes the end of the generated history at construction, so a generated entry keeps
// its time while the server runs. Without a status device no state changes are logged, but
// commands still can be.
StandinTrmLogDevice::StandinTrmLogDevice(StandinData* data, StandinTrmStatusDevice* status)
    : StandinDevice(TrmLogDev)
    , m_data(data)
    , m_status(status)
    , m_endMsecs(QDateTime::currentMSecsSinceEpoch())
{
    if (status) {
        connect(status, &StandinTrmStatusDevice::stateChanged, this,
                [this](int trmId, quint64 before, quint64 after) { appendStateChange(trmId, before, after); });
    }
    m_flood.setInterval(1);
    connect(&m_flood, &QTimer::timeout, this, &StandinTrmLogDevice::floodTick);
}

StandinTrmLogDevice* StandinTrmLogDevice::of(const StandinServer* server)
{
    return server ? dynamic_cast<StandinTrmLogDevice*>(server->device(TrmLogDev)) : nullptr;
}

void StandinTrmLogDevice::loadEventTypes() const
{
    if (!m_eventTypes.isEmpty())
        return;
    QVector<StandinSchema::Values> rows;
    standinTableValues(m_data, QByteArrayLiteral("TrmEvent"), &rows);
    const StandinSchema::Table* schema = StandinSchema::find(QByteArrayLiteral("TrmEvent"));
    for (const StandinSchema::Values& row : qAsConst(rows)) {
        if (!schema || row.size() != schema->fields.size())
            continue;
        EventType t;
        t.id = row.value(StandinSchema::fieldIndex(*schema, QStringLiteral("id"))).toInt();
        t.subject = row.value(StandinSchema::fieldIndex(*schema, QStringLiteral("subject"))).toString();
        t.descrip = row.value(StandinSchema::fieldIndex(*schema, QStringLiteral("descrip"))).toString();
        t.type = row.value(StandinSchema::fieldIndex(*schema, QStringLiteral("type"))).toULongLong();
        t.stateMask = row.value(StandinSchema::fieldIndex(*schema, QStringLiteral("stateMask"))).toULongLong();
        m_eventTypes.append(t);
    }
    // Keeps the list from being empty, which eventType() needs for its modulo. Type 2 matches none
    // of the masks in statusText(), so such events read as normal.
    if (m_eventTypes.isEmpty()) {
        EventType t;
        t.id = 1;
        t.subject = QStringLiteral("Событие");
        t.type = 2;
        m_eventTypes.append(t);
    }
}

const StandinTrmLogDevice::EventType& StandinTrmLogDevice::eventType(int index) const
{
    loadEventTypes();
    // The unsigned casts keep the position in range for a negative index as well; with 5 types,
    // index 7 gives entry 2.
    return m_eventTypes.at(int(quint32(index) % quint32(m_eventTypes.size())));
}

QString StandinTrmLogDevice::statusText(quint64 type)
{
    if (type & 0x10000)
        return QStringLiteral("Ошибка");
    if (type & 0x948)
        return QStringLiteral("Тревога");
    if (type & 0x100)
        return QStringLiteral("Предупреждение");
    return QStringLiteral("Норма");
}

int StandinTrmLogDevice::generatedCount(int trmId) const
{
    StandinTrmStatusDevice* status = StandinTrmStatusDevice::of(server());
    if (!status || !status->live(trmId))
        return 0;
    // Depends on nothing but the seed and the terminal, so repeated calls agree on where generated
    // entries end and appended ones begin; entry() and store() rely on that. The + 1 makes
    // MaxEntries itself a possible result.
    return MinEntries + int(mix(m_seed, quint64(quint32(trmId))) % quint64(MaxEntries - MinEntries + 1));
}

int StandinTrmLogDevice::total(int trmId) const
{
    const int generated = generatedCount(trmId);
    return generated == 0 ? 0 : generated + m_appended.value(trmId).size();
}

StandinTrmLogDevice::Entry StandinTrmLogDevice::generated(int trmId, int index) const
{
    const int count = generatedCount(trmId);
    // Two to six months back, spread evenly with some jitter inside each
    // step, so that time and record number sort alike.
    const qint64 span = (60 + qint64(mix(m_seed, quint64(quint32(trmId)), 1) % 121)) * DayMsecs;
    // A span of 60 days with 1000 entries gives steps of 5184000 ms, about 86 minutes. The inner
    // qMax prevents a division by zero, the outer one a step of 0.
    const qint64 step = qMax<qint64>(1, span / qMax(1, count));
    // The fields below draw from r in turn, so adding, removing or moving a draw changes the later
    // fields of the generated entries.
    StandinRandom r(mix(m_seed, quint64(quint32(trmId)), quint64(index) + 2));

    Entry e;
    e.id = index + 1;
    // Index 0 is the oldest. The jitter is at most half a step, so an entry cannot overtake the
    // next one, and the cap at 2^30 keeps the argument within int. Dividing and multiplying by
    // 1000 cuts the time to whole seconds.
    e.msecs = (m_endMsecs - span + step * index + qint64(r.below(int(qMin<qint64>(step / 2, 1 << 30)) + 1))) / 1000 * 1000;
    const EventType& type = eventType(r.below(1 << 20));
    e.eventTypeId = type.id;
    // Most entries come from the unit itself (the system account), some
    // from the people working on it.
    e.sourceUserId = r.below(10) == 0 ? 10 + r.below(22) : 1;
    e.tempOut = r.below(10) == 0 ? qint8(-100) : qint8(-20 + r.below(56));
    e.tempIn = qint8(8 + r.below(30));
    e.battery = qint8(60 + r.below(41));
    e.rssi = r.below(8) == 0 ? qint8(-100) : qint8(r.below(32));
    e.dc1 = qint16(1150 + r.below(240));
    e.dc2 = r.below(4) == 0 ? qint16(-1) : qint16(1150 + r.below(240));
    e.ac = r.below(20) == 0 ? qint16(-1) : qint16(200 + r.below(41));
    // The counter grows with the index: entry 10 gets 70 to 76, entry 11 gets 77 to 83, apart from
    // the one in 15 that carries the fixed value.
    e.trn = r.below(15) == 0 ? qint32(0x80000000u) : qint32(index * 7 + r.below(7));
    e.trnd = r.below(15) == 0 ? qint32(0x80000000u) : qint32(index * 3 + r.below(3));
    for (int c = 0; c < 4; ++c)
        e.cassettes[c] = qint16(r.below(2501));
    e.asValue = r.below(3) == 0 ? qint16(-1) : qint16(r.below(500));
    e.sfValue = r.below(3) == 0 ? qint8(-1) : qint8(r.below(100));
    e.srValue = r.below(3) == 0 ? qint8(-1) : qint8(r.below(100));
    e.shdValue = r.below(3) == 0 ? qint8(-1) : qint8(r.below(100));
    StandinTrmStatusDevice* status = StandinTrmStatusDevice::of(server());
    // Starts from the terminal's present state, so this field of an old entry follows live
    // changes. About a third of the entries then get one device level replaced by 2 or 3.
    quint64 state = status ? status->state(trmId) : 0;
    if (r.below(3) == 0)
        state = withLevel(state, DeviceLevelShifts[r.below(8)], 2 + r.below(2));
    e.state = state;
    e.status = statusText(type.type);
    e.event = type.subject;
    e.description = type.descrip;
    return e;
}

StandinTrmLogDevice::Entry StandinTrmLogDevice::entry(int trmId, int index) const
{
    const int generatedEntries = generatedCount(trmId);
    if (index < generatedEntries)
        return generated(trmId, index);
    const QVector<Entry> appended = m_appended.value(trmId);
    // With 500 generated entries, index 502 is the third appended one. An index past the end
    // yields a default entry.
    return index - generatedEntries < appended.size() ? appended.at(index - generatedEntries) : Entry();
}

QByteArray StandinTrmLogDevice::encodeEntry(const Entry& e)
{
    // The order of the writes is the row format. handle() joins rows with no length or separator
    // between them, so a reader finds the next row just by reading each field of this one.
    MoxOStream out;
    out.writeInt32(e.id);
    out.writeInt64(e.msecs);
    out.writeInt32(e.eventTypeId);
    out.writeInt32(e.sourceUserId);
    for (qint8 v : {e.tempOut, e.tempIn, e.battery, e.rssi})
        out.writeInt8(v);
    for (qint16 v : {e.dc1, e.dc2, e.ac})
        out.writeInt16(v);
    out.writeInt32(e.trn);
    out.writeInt32(e.trnd);
    for (qint16 c : e.cassettes)
        out.writeInt16(c);
    out.writeInt16(e.asValue);
    for (qint8 v : {e.sfValue, e.srValue, e.shdValue})
        out.writeInt8(v);
    out.writeInt64(e.state);
    out.writeString(e.status);
    out.writeString(e.event);
    out.writeString(e.description);
    return bytesOf(out);
}

void StandinTrmLogDevice::handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body)
{
    char block[ReqBlockSize];
    if (header.msgId != ReqLog || !body.readData(block, ReqBlockSize)) {
        server()->log(QStringLiteral("#%1: log device ignores command %2").arg(connection->id()).arg(header.msgId));
        return;
    }
    if (m_script.silent)
        return;
    const qint32 trmId = qFromLittleEndian<qint32>(block + 4);
    qint32 first = qFromLittleEndian<qint32>(block + 8);
    qint32 count = qFromLittleEndian<qint32>(block + 12);
    const quint8 sort = quint8(block[16]);
    // A terminal the user does not reach has no log for the user.
    const int totalEntries = StandinTerminalReach::of(server(), connection).reaches(trmId) ? total(trmId) : 0;

    qint32 error = m_script.error;
    if (!error && (first < 0 || count < 0))
        error = 3;
    QByteArray rows;
    if (error) {
        count = 0;
    } else {
        // Testing first against the total keeps the difference from going negative. With 120
        // entries, first 100 and count 50 leave 20 rows.
        count = first >= totalEntries ? 0 : qMin(qMin(count, totalEntries - first), qint32(MaxWindow));
        if (m_script.maxCount > 0)
            count = qMin(count, m_script.maxCount);
        if (m_script.emptyWindows)
            count = 0;
        const bool descending = (sort & 0x80) != 0;
        for (int i = 0; i < count; ++i) {
            const int position = first + i;
            // Index 0 is the oldest entry, so a descending window counts back from the end: of 120
            // entries, position 0 is index 119.
            const int index = descending ? totalEntries - 1 - position : position;
            QByteArray row = encodeEntry(entry(trmId, index));
            if (m_script.cutLastRow && i == count - 1)
                row.truncate(10);
            rows += row;
        }
    }

    char head[ResBlockSize];
    qToLittleEndian<qint32>(error, head);
    qToLittleEndian<qint32>(0, head + 4);
    // Computed in 64 bits and clamped below, so the scripted additions cannot overflow the 32-bit
    // field. A total of 120 with bias 5 and step 2 reads 131 after three replies.
    const qint64 reported = qint64(totalEntries) + m_script.totalBias + qint64(m_script.totalStep) * m_replies;
    qToLittleEndian<qint32>(error ? 0 : qint32(qBound<qint64>(std::numeric_limits<qint32>::min(), reported, std::numeric_limits<qint32>::max())), head + 8);
    m_replies = m_replies == std::numeric_limits<qint32>::max() ? 0 : m_replies + 1;
    // The request block is echoed first and then partly overwritten, so the changes to cookie,
    // first and count must come after this copy. The count sent back is the number of rows, not
    // the number asked for.
    std::memcpy(head + 12, block, ReqBlockSize);
    if (m_script.foreignCookie)
        qToLittleEndian<qint32>(qFromLittleEndian<qint32>(block) ^ 0x5A5A5A5A, head + 12);
    qToLittleEndian<qint32>(first + m_script.firstShift, head + 12 + 8);
    qToLittleEndian<qint32>(count, head + 12 + 12);
    MoxOStream out;
    out.writeData(head, ResBlockSize);
    connection->send(TrmLogDev, ResLog, bytesOf(out) + rows);
    server()->log(QStringLiteral("#%1: log of terminal %2, %3 rows from %4").arg(connection->id()).arg(trmId)
                      .arg(count).arg(first));
}

void StandinTrmLogDevice::appendCommand(int trmId, int code, int userId)
{
    Entry e;
    e.eventTypeId = 0;
    e.sourceUserId = userId;
    StandinTrmStatusDevice* status = StandinTrmStatusDevice::of(server());
    e.state = status ? status->state(trmId) : 0;
    e.status = QStringLiteral("Команда");
    e.event = commandText(code);
    e.description = QStringLiteral("Команда %1 отправлена на контроллер").arg(code);
    append(trmId, e);
}

void StandinTrmLogDevice::appendStateChange(int trmId, quint64 before, quint64 after)
{
    // The 2-bit fields that changed.
    quint64 changed = 0;
    // A field counts as a whole even when one of its bits differs: going from 1 to 3 flips a
    // single bit, yet both bits of the new value take part in the match.
    for (int shift = 0; shift < 64; shift += 2) {
        if (((before ^ after) >> shift) & 3)
            changed |= quint64(3) << shift;
    }
    // The event type whose state mask matches most of the new values of
    // those fields; a plain status event when none does.
    loadEventTypes();
    const EventType* best = nullptr;
    int bestScore = 0;
    for (const EventType& t : qAsConst(m_eventTypes)) {
        // Counts the set bits of the new value that the type's mask covers, so a field that went
        // to 0 adds nothing. The strict comparison lets the earlier type win a tie.
        const int score = int(qPopulationCount(t.stateMask & after & changed));
        if (score > bestScore) {
            best = &t;
            bestScore = score;
        }
    }
    Entry e;
    e.sourceUserId = 1;
    e.state = after;
    e.tempIn = qint8(20);
    if (best) {
        e.eventTypeId = best->id;
        e.status = statusText(best->type);
        e.event = best->subject;
        e.description = best->descrip;
    } else {
        e.status = statusText(0);
        e.event = QStringLiteral("Изменение состояния");
        e.description = QStringLiteral("Слово состояния 0x%1").arg(after, 16, 16, QLatin1Char('0'));
    }
    append(trmId, e);
}

bool StandinTrmLogDevice::store(int trmId, Entry e)
{
    const int generatedEntries = generatedCount(trmId);
    if (generatedEntries == 0)
        return false;
    QVector<Entry>& entries = m_appended[trmId];
    if (entries.size() >= MaxAppendedPerTerminal || m_appendedCount >= MaxAppended)
        return false;
    // Continues the numbering of the generated part, where id is index + 1: after 500 generated
    // and 2 appended entries the next id is 503. The time stays later than the generated history
    // even if the system clock was set back.
    e.id = generatedEntries + entries.size() + 1;
    e.msecs = qMax(QDateTime::currentMSecsSinceEpoch(), m_endMsecs + 1);
    entries.append(e);
    ++m_appendedCount;
    return true;
}

void StandinTrmLogDevice::terminalRemoved(int trmId)
{
    // m_appendedCount must stay the sum of the list sizes, as store() checks it against the
    // overall limit. A terminal without appended entries subtracts 0.
    m_appendedCount -= m_appended.take(trmId).size();
    m_changed.remove(trmId);
    if (m_floodTrmId == trmId)
        floodChanges(0, 0, 1);
}

void StandinTrmLogDevice::append(int trmId, Entry e)
{
    if (!store(trmId, e))
        return;
    m_changed.insert(trmId);
    // One push per terminal per turn of the event loop: the feed changes
    // many terminals at once.
    if (!m_pushPending) {
        m_pushPending = true;
        QTimer::singleShot(0, this, &StandinTrmLogDevice::pushChanged);
    }
}

void StandinTrmLogDevice::pushChanged()
{
    // The flag and the set are reset before sending, so an entry appended during the push
    // schedules a new one instead of being lost.
    m_pushPending = false;
    const QSet<int> changed = m_changed;
    m_changed.clear();
    pushTo(changed);
}

void StandinTrmLogDevice::pushTo(const QSet<int>& changed)
{
    StandinServer* s = server();
    if (!s)
        return;
    StandinTrmStatusDevice* status = StandinTrmStatusDevice::of(s);
    if (!status)
        return;
    for (StandinConnection* c : status->loggedIn()) {
        StandinTerminalReach reach = StandinTerminalReach::of(s, c);
        for (int trmId : changed) {
            if (!reach.reaches(trmId))
                continue;
            char body[4];
            qToLittleEndian<qint32>(trmId, body);
            c->send(TrmLogDev, LogChanged, QByteArray(body, sizeof body));
        }
    }
}

void StandinTrmLogDevice::floodChanges(int trmId, int changes, int perTick)
{
    // Replaces a flood that is still running, and 0 changes stop it. At least one entry per tick
    // is needed, or m_floodLeft would never reach 0.
    m_floodTrmId = trmId;
    m_floodLeft = qMax(0, changes);
    m_floodPerTick = qMax(1, perTick);
    if (m_floodLeft > 0)
        m_flood.start();
    else
        m_flood.stop();
}

void StandinTrmLogDevice::floodTick()
{
    StandinTrmStatusDevice* status = StandinTrmStatusDevice::of(server());
    for (int i = 0; i < m_floodPerTick && m_floodLeft > 0; ++i) {
        Entry e;
        e.sourceUserId = 1;
        e.state = status ? status->state(m_floodTrmId) : 0;
        e.status = statusText(0);
        e.event = QStringLiteral("Изменение состояния");
        // Goes through store() and pushTo() rather than append(), which would merge the notices of
        // one tick. A refusal, such as a full log, ends the flood early.
        if (!store(m_floodTrmId, e)) {
            m_floodLeft = 0;
            break;
        }
        --m_floodLeft;
        pushTo({m_floodTrmId});
    }
    if (m_floodLeft == 0)
        m_flood.stop();
}
