#include "RowStringPool.h"

#include "MoxStream.h"

#include <QtEndian>

#include <cstring>

namespace {

thread_local RowStringPool* currentPool = nullptr;

// Eight bytes at a step: the texts are short, and the pool only needs the
// values of one record spread over its slots, not a hash that resists
// chosen collisions (a collision costs a comparison, never a wrong text).
uint hashBytes(const char* p, int n)
{
    quint64 h = quint64(n) * 0x9E3779B97F4A7C15ull;
    const auto mix = [&h](quint64 v) {
        h = (h ^ v) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    };
    for (; n >= 8; p += 8, n -= 8) {
        quint64 v;
        std::memcpy(&v, p, 8);
        mix(v);
    }
    if (n > 0) {
        quint64 v = 0;
        std::memcpy(&v, p, size_t(n));
        mix(v);
    }
    return uint(h ^ (h >> 32));
}

} // namespace

QString RowStringPool::take(const char* utf16le, int bytes)
{
    const int units = bytes / 2;
    if (units == 0)
        return QString(QLatin1String(""));
    if (m_slots.isEmpty() || (m_used + 1) * 2 > m_slots.size())
        grow();
    const uint hash = hashBytes(utf16le, bytes);
    const int mask = m_slots.size() - 1;
    for (int k = int(hash) & mask;; k = (k + 1) & mask) {
        Slot& slot = m_slots[k];
        if (slot.text.isNull()) {
            slot.hash = hash;
            slot.text = QString(units, Qt::Uninitialized);
            std::memcpy(slot.text.data(), utf16le, size_t(bytes));
            ++m_used;
            return slot.text;
        }
        if (slot.hash == hash && slot.text.size() == units
            && std::memcmp(slot.text.constData(), utf16le, size_t(bytes)) == 0)
            return slot.text;
    }
}

MoxText RowStringPool::takeText(const char* utf16le, int bytes)
{
    const int units = bytes / 2;
    if (units == 0)
        return MoxText::empty();
    if (m_textSlots.isEmpty() || (m_textsUsed + 1) * 2 > m_textSlots.size())
        growTexts();
    const uint hash = hashBytes(utf16le, bytes);
    const int mask = m_textSlots.size() - 1;
    for (int k = int(hash) & mask;; k = (k + 1) & mask) {
        TextSlot& slot = m_textSlots[k];
        if (slot.text.isNull()) {
            slot.hash = hash;
            slot.text = MoxText::fromUtf16Le(utf16le, units, &m_arena);
            ++m_textsUsed;
            return slot.text;
        }
        if (slot.hash == hash && slot.text.equalsUtf16Le(utf16le, units))
            return slot.text;
    }
}

void RowStringPool::growTexts()
{
    QVector<TextSlot> old;
    old.swap(m_textSlots);
    m_textSlots.resize(old.isEmpty() ? 64 : old.size() * 2);
    const int mask = m_textSlots.size() - 1;
    for (TextSlot& slot : old) {
        if (slot.text.isNull())
            continue;
        int k = int(slot.hash) & mask;
        while (!m_textSlots.at(k).text.isNull())
            k = (k + 1) & mask;
        m_textSlots[k].hash = slot.hash;
        m_textSlots[k].text.swap(slot.text);
    }
}

void RowStringPool::grow()
{
    QVector<Slot> old;
    old.swap(m_slots);
    m_slots.resize(old.isEmpty() ? 64 : old.size() * 2);
    const int mask = m_slots.size() - 1;
    for (Slot& slot : old) {
        if (slot.text.isNull())
            continue;
        int k = int(slot.hash) & mask;
        while (!m_slots.at(k).text.isNull())
            k = (k + 1) & mask;
        m_slots[k].hash = slot.hash;
        m_slots[k].text.swap(slot.text);
    }
}

RowStringPoolScope::RowStringPoolScope()
    : m_previous(currentPool)
    , m_arenaScope(m_pool.arena())
{
    currentPool = &m_pool;
}

RowStringPoolScope::~RowStringPoolScope()
{
    currentPool = m_previous;
}

RowStringPool* RowStringPoolScope::current()
{
    return currentPool;
}

bool RowIo::readSharedString(MoxIStream& stream, QString& out)
{
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    RowStringPool* pool = currentPool;
    const int pos = stream.pos();
    const int left = stream.remaining();
    if (pool && pos >= 0 && left >= 4) {
        const char* at = stream.buffer()->constData() + pos;
        qint32 count;
        std::memcpy(&count, at, 4);
        count = qFromLittleEndian(count);
        if (count >= 0 && count <= left - 4 && !(count & 1)) {
            out = pool->take(at + 4, count);
            stream.setPos(pos + 4 + count);
            return true;
        }
    }
#endif
    return stream.readString(out);
}

bool RowIo::readSharedString(MoxIStream& stream, MoxText& out)
{
    RowStringPool* pool = currentPool;
    const int pos = stream.pos();
    const int left = stream.remaining();
    if (pool && pos >= 0 && left >= 4) {
        const char* at = stream.buffer()->constData() + pos;
        qint32 count;
        std::memcpy(&count, at, 4);
        count = qFromLittleEndian(count);
        if (count >= 0 && count <= left - 4 && !(count & 1)) {
            out = pool->takeText(at + 4, count);
            stream.setPos(pos + 4 + count);
            return true;
        }
    }
    return stream.readString(out);
}
