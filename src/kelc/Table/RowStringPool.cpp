/*
 * Shares equal texts between the rows of one record. A scope makes its pool current on the thread,
 * and readSharedString then locates the bytes in the stream buffer and asks that pool for the
 * text. The pool hashes the bytes and copies them only when no equal text is held. Without a
 * current pool, or when the bytes don't form a complete string, the stream's own reader does the
 * work.
 */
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
    // The length seeds the hash because the tail is padded with zeros: without it, a text and the
    // same text plus a zero unit could hash alike.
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
    // The high half is folded in because find() picks the slot from the low bits.
    return uint(h ^ (h >> 32));
}

} // namespace

template<class Text>
template<class Same, class Make>
const Text& RowStringPool::TextSet<Text>::find(uint hash, Same same, Make make)
{
    // With 64 slots, 32 texts fit; the next call sees (32 + 1) * 2 = 66 > 64 and doubles the
    // table, even if its text is already held. The free half guarantees that the probe loop ends.
    if (m_slots.isEmpty() || (m_used + 1) * 2 > m_slots.size())
        grow();
    const int mask = m_slots.size() - 1;
    for (int k = int(hash) & mask;; k = (k + 1) & mask) {
        Slot& slot = m_slots[k];
        // A null text marks a free slot, so make() must never return one; take() and takeText()
        // answer empty strings before coming here.
        if (slot.text.isNull()) {
            slot.hash = hash;
            slot.text = make();
            ++m_used;
            return slot.text;
        }
        if (slot.hash == hash && same(slot.text))
            return slot.text;
    }
}

template<class Text>
void RowStringPool::TextSet<Text>::grow()
{
    QVector<Slot> old;
    old.swap(m_slots);
    m_slots.resize(old.isEmpty() ? 64 : old.size() * 2);
    const int mask = m_slots.size() - 1;
    for (Slot& slot : old) {
        if (slot.text.isNull())
            continue;
        // The held texts are distinct, so moving them needs the stored hash and a free slot but no
        // comparison. Positions change because the mask is wider, and references from find() end
        // here.
        int k = int(slot.hash) & mask;
        while (!m_slots.at(k).text.isNull())
            k = (k + 1) & mask;
        m_slots[k].hash = slot.hash;
        m_slots[k].text.swap(slot.text);
    }
}

QString RowStringPool::take(const char* utf16le, int bytes)
{
    const int units = bytes / 2;
    if (units == 0)
        return QString(QLatin1String(""));
    return m_strings.find(
        hashBytes(utf16le, bytes),
        [&](const QString& text) {
            return text.size() == units && std::memcmp(text.constData(), utf16le, size_t(bytes)) == 0;
        },
        [&] {
            QString text(units, Qt::Uninitialized);
            std::memcpy(text.data(), utf16le, size_t(bytes));
            return text;
        });
}

MoxText RowStringPool::takeText(const char* utf16le, int bytes)
{
    const int units = bytes / 2;
    if (units == 0)
        return MoxText::empty();
    return m_texts.find(
        hashBytes(utf16le, bytes), [&](const MoxText& text) { return text.equalsUtf16Le(utf16le, units); },
        [&] { return MoxText::fromUtf16Le(utf16le, units, &m_arena); });
}

RowStringPoolScope::RowStringPoolScope()
    : m_previous(currentPool)
    , m_arenaScope(m_pool.arena())
{
    // m_previous was saved before this line, so a nested scope hands the outer pool back when it
    // ends; scopes must end in reverse order.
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

namespace {

// Where the UTF-16 bytes of the string at the stream's position stand in its
// buffer, when all of them are there; the stream then moves past them.
// Anything else is left to the stream's own reader, failures included.
bool skipStringBytes(MoxIStream& stream, const char*& bytes, int& size)
{
    const int pos = stream.pos();
    const int left = stream.remaining();
    if (pos < 0 || left < 4)
        return false;
    const char* at = stream.buffer()->constData() + pos;
    qint32 count;
    std::memcpy(&count, at, 4);
    count = qFromLittleEndian(count);
    // Comparing with left - 4 avoids an overflow that pos + 4 + count could have. A string "AB"
    // has count 4 and moves the stream by 8; an odd count is not whole UTF-16 units.
    if (count < 0 || count > left - 4 || (count & 1))
        return false;
    bytes = at + 4;
    size = count;
    stream.setPos(pos + 4 + count);
    return true;
}

} // namespace

bool RowIo::readSharedString(MoxIStream& stream, QString& out)
{
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    const char* bytes = nullptr;
    int size = 0;
    if (RowStringPool* pool = currentPool; pool && skipStringBytes(stream, bytes, size)) {
        out = pool->take(bytes, size);
        return true;
    }
#endif
    // skipStringBytes() leaves the position alone when it returns false, so this reads from the
    // length prefix.
    return stream.readString(out);
}

bool RowIo::readSharedString(MoxIStream& stream, MoxText& out)
{
    const char* bytes = nullptr;
    int size = 0;
    if (RowStringPool* pool = currentPool; pool && skipStringBytes(stream, bytes, size)) {
        out = pool->takeText(bytes, size);
        return true;
    }
    return stream.readString(out);
}
