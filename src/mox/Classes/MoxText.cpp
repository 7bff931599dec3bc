#include "MoxText.h"

#include <QHashFunctions>
#include <QtEndian>

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The heap form: the count and the code page beside the characters.
struct Block
{
    std::atomic<int> ref;
    quint32 meta; // size in the low 30 bits, encoding above
};

// A chunk of an arena; its texts follow, each a 4-byte header and its
// characters, at 4-byte steps.
struct Chunk
{
    std::atomic<int> ref;
    quint32 capacity;
};

// An arena text's word holds its chunk and its offset there, so the text
// itself is only a header of one byte (size below 32) or two, size << 2 |
// encoding in 7-bit groups, and its characters, at any alignment: word =
// tag | offset << 2 | (chunk address >> 4) << 18. Chunks stay within the
// 16 bits of offset, and their addresses within the 46 bits left (an
// address above, which no 64-bit system in use hands out, sends the text to
// the heap instead).
constexpr int ArenaMaxCount = 256;
constexpr int ChunkMax = 64 * 1024;
constexpr int ArenaShift = 18;
constexpr int OffsetBits = 16;
constexpr int ArenaTagWord = 1;

inline char* chunkOfWord(quintptr d)
{
    return reinterpret_cast<char*>((d >> ArenaShift) << 4);
}

inline const uchar* arenaTextOfWord(quintptr d)
{
    return reinterpret_cast<const uchar*>(chunkOfWord(d)) + ((d >> 2) & ((quintptr(1) << OffsetBits) - 1));
}
// A longer text gets a heap block of its own rather than the tail of a
// chunk it would mostly leave unused.
constexpr int ArenaMaxBytes = 256;

thread_local MoxTextArena* currentArena = nullptr;

// The upper half of the Cyrillic code page (Windows-1251): 0x80..0xBF here,
// 0xC0..0xFF are А..я. 0x98, unused there, stands for U+0098 so that every
// byte has one character and the mapping goes both ways.
const ushort cyrillicHigh[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

inline ushort cyrillicUnit(uchar b)
{
    if (b < 0x80)
        return b;
    if (b >= 0xC0)
        return ushort(0x0410 + (b - 0xC0));
    return cyrillicHigh[b - 0x80];
}

// The byte of u in the Cyrillic code page, or -1.
inline int cyrillicByte(ushort u)
{
    if (u < 0x80)
        return u;
    if (u >= 0x0410 && u <= 0x044F)
        return 0xC0 + (u - 0x0410);
    for (int k = 0; k < 64; ++k) {
        if (cyrillicHigh[k] == u)
            return 0x80 + k;
    }
    return -1;
}

inline ushort loadLe(const char* p)
{
    ushort u;
    std::memcpy(&u, p, 2);
    return qFromLittleEndian(u);
}

// Latin-1 when every unit is below 0x100, else Cyrillic when every unit has
// a byte there, else UTF-16. Load reads unit i. One pass: the Latin-1
// characters the code page lacks are looked for only when a text turns out
// to need it, which Russian texts seldom make necessary.
template<class Load>
int classify(int count, Load load)
{
    bool cyrillic = false;
    bool latinHigh = false;
    for (int i = 0; i < count; ++i) {
        const ushort u = load(i);
        if (u < 0x80)
            continue;
        if (u < 0x100) {
            latinHigh = true;
            continue;
        }
        if (!(u >= 0x0410 && u <= 0x044F) && cyrillicByte(u) < 0)
            return MoxText::Utf16;
        cyrillic = true;
    }
    if (!cyrillic)
        return MoxText::Latin1;
    if (latinHigh) {
        for (int i = 0; i < count; ++i) {
            if (cyrillicByte(load(i)) < 0)
                return MoxText::Utf16;
        }
    }
    return MoxText::Cyrillic;
}

template<class Load>
void encode(uchar* out, int count, int enc, Load load)
{
    if (enc == MoxText::Latin1) {
        for (int i = 0; i < count; ++i)
            out[i] = uchar(load(i));
    } else if (enc == MoxText::Cyrillic) {
        for (int i = 0; i < count; ++i)
            out[i] = uchar(cyrillicByte(load(i)));
    } else {
        for (int i = 0; i < count; ++i) {
            const ushort u = load(i);
            std::memcpy(out + 2 * i, &u, 2);
        }
    }
}

inline int storageBytes(int count, int enc)
{
    return enc == MoxText::Utf16 ? 2 * count : count;
}

} // namespace

ushort MoxText::View::unit(int i) const
{
    if (enc == Latin1)
        return data[i];
    if (enc == Cyrillic)
        return cyrillicUnit(data[i]);
    ushort u;
    std::memcpy(&u, data + 2 * i, 2);
    return u;
}

MoxText::View MoxText::view() const
{
    View v;
    switch (m_d & TagMask) {
    case HeapTag:
        if (m_d) {
            const Block* b = reinterpret_cast<const Block*>(m_d);
            v.data = reinterpret_cast<const uchar*>(b + 1);
            v.size = int(b->meta & 0x3FFFFFFF);
            v.enc = int(b->meta >> 30);
        }
        break;
    case ArenaTag: {
        const uchar* h = arenaTextOfWord(m_d);
        uint meta = h[0];
        if (meta & 0x80) {
            meta = (meta & 0x7F) | (uint(h[1]) << 7);
            v.data = h + 2;
        } else {
            v.data = h + 1;
        }
        v.size = int(meta >> 2);
        v.enc = int(meta & 3);
        break;
    }
    default:
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        v.data = reinterpret_cast<const uchar*>(&m_d) + 1;
#else
        v.data = reinterpret_cast<const uchar*>(&m_d);
#endif
        v.size = int((m_d >> 3) & 7);
        v.enc = int((m_d >> 2) & 1);
        break;
    }
    return v;
}

void MoxText::ref() const noexcept
{
    switch (m_d & TagMask) {
    case HeapTag:
        if (m_d)
            reinterpret_cast<Block*>(m_d)->ref.fetch_add(1, std::memory_order_relaxed);
        break;
    case ArenaTag:
        reinterpret_cast<Chunk*>(chunkOfWord(m_d))->ref.fetch_add(1, std::memory_order_relaxed);
        break;
    default:
        break;
    }
}

void MoxText::deref() noexcept
{
    switch (m_d & TagMask) {
    case HeapTag:
        if (m_d) {
            Block* b = reinterpret_cast<Block*>(m_d);
            if (b->ref.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                b->~Block();
                std::free(b);
            }
        }
        break;
    case ArenaTag: {
        Chunk* c = reinterpret_cast<Chunk*>(chunkOfWord(m_d));
        if (c->ref.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            c->~Chunk();
            std::free(c);
        }
        break;
    }
    default:
        break;
    }
    m_d = 0;
}

namespace {

// classify() and encode() in one pass for the usual text, Latin-1 or Russian:
// writes the 8-bit form to out and returns its encoding; -1 where the
// two-pass path must decide (a text that needs UTF-16, or Latin-1 letters
// beside Cyrillic ones, which the code page may lack).
template<class Load>
int encodeNarrow(uchar* out, int count, Load load)
{
    bool cyrillic = false;
    bool latinHigh = false;
    for (int i = 0; i < count; ++i) {
        const ushort u = load(i);
        if (u < 0x100) {
            latinHigh |= u >= 0x80;
            out[i] = uchar(u);
            continue;
        }
        const int b = u >= 0x0410 && u <= 0x044F ? 0xC0 + (u - 0x0410) : cyrillicByte(u);
        if (b < 0)
            return -1;
        cyrillic = true;
        out[i] = uchar(b);
    }
    if (!cyrillic)
        return MoxText::Latin1;
    return latinHigh ? -1 : int(MoxText::Cyrillic);
}

template<class Load>
quintptr build(int count, bool null, MoxTextArena* arena, Load load,
               uchar* (*place)(MoxTextArena*, int, int, int, quintptr&))
{
    if (count <= 0)
        return null ? 0 : 2; // the empty inline text
    // Texts that fit the arena are read once into their 8-bit form when
    // they have one; the others take the two passes.
    uchar narrow[ArenaMaxCount];
    int enc = count <= ArenaMaxCount ? encodeNarrow(narrow, count, load) : -1;
    const bool narrowed = enc >= 0;
    if (!narrowed)
        enc = classify(count, load);
    const auto write = [&](uchar* out) {
        if (narrowed)
            std::memcpy(out, narrow, size_t(count));
        else
            encode(out, count, enc, load);
    };
    if (enc != MoxText::Utf16 && count <= int(sizeof(quintptr)) - 1) {
        quintptr d = 2 | (quintptr(enc) << 2) | (quintptr(count) << 3);
        uchar bytes[sizeof(quintptr)] = {};
        write(bytes);
        for (int i = 0; i < count; ++i) {
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
            d |= quintptr(bytes[i]) << (8 * (i + 1));
#else
            d |= quintptr(bytes[i]) << (8 * (int(sizeof(quintptr)) - 1 - i));
#endif
        }
        return d;
    }
    const int bytes = storageBytes(count, enc);
    quintptr handle = 0;
    if (arena) {
        if (uchar* out = place(arena, count, enc, bytes, handle)) {
            write(out);
            return handle;
        }
    }
    void* mem = std::malloc(sizeof(Block) + size_t(bytes));
    if (!mem)
        throw std::bad_alloc();
    Block* b = new (mem) Block;
    b->ref.store(1, std::memory_order_relaxed);
    b->meta = quint32(count) | (quint32(enc) << 30);
    write(reinterpret_cast<uchar*>(b + 1));
    return reinterpret_cast<quintptr>(b);
}

} // namespace

void MoxText::assign(const ushort* units, int count, bool null, MoxTextArena* arena)
{
    MoxText fresh;
    if (!null)
        fresh = fromUtf16(units, count, arena);
    *this = std::move(fresh);
}

MoxText::MoxText(QLatin1String text)
{
    const char* p = text.data();
    if (!p)
        return;
    m_d = build(text.size(), false, nullptr, [p](int i) { return ushort(uchar(p[i])); },
                [](MoxTextArena* a, int c, int e, int b, quintptr& h) { return a->place(c, e, b, h); });
}

MoxText MoxText::fromUtf16(const ushort* units, int count, MoxTextArena* arena)
{
    MoxText t;
    t.m_d = build(count, false, arena, [units](int i) { return units[i]; },
                  [](MoxTextArena* a, int c, int e, int b, quintptr& h) { return a->place(c, e, b, h); });
    return t;
}

MoxText MoxText::fromUtf16Le(const char* bytes, int count, MoxTextArena* arena)
{
    MoxText t;
    t.m_d = build(count, false, arena, [bytes](int i) { return loadLe(bytes + 2 * i); },
                  [](MoxTextArena* a, int c, int e, int b, quintptr& h) { return a->place(c, e, b, h); });
    return t;
}

QString MoxText::toString() const
{
    if (m_d == 0)
        return QString();
    const View v = view();
    if (v.size == 0)
        return QString(QLatin1String(""));
    if (v.enc == Latin1)
        return QString::fromLatin1(reinterpret_cast<const char*>(v.data), v.size);
    QString s(v.size, Qt::Uninitialized);
    ushort* out = reinterpret_cast<ushort*>(s.data());
    if (v.enc == Utf16) {
        std::memcpy(out, v.data, size_t(v.size) * 2);
    } else {
        for (int i = 0; i < v.size; ++i)
            out[i] = cyrillicUnit(v.data[i]);
    }
    return s;
}

void MoxText::toUtf16(ushort* out) const
{
    const View v = view();
    if (v.enc == Utf16) {
        if (v.size)
            std::memcpy(out, v.data, size_t(v.size) * 2);
    } else if (v.enc == Latin1) {
        for (int i = 0; i < v.size; ++i)
            out[i] = v.data[i];
    } else {
        for (int i = 0; i < v.size; ++i)
            out[i] = cyrillicUnit(v.data[i]);
    }
}

bool MoxText::equal(const MoxText& a, const MoxText& b)
{
    const View x = a.view();
    const View y = b.view();
    if (x.size != y.size)
        return false;
    if (x.size == 0)
        return true;
    // The encoding follows from the characters: equal texts share it.
    return x.enc == y.enc && std::memcmp(x.data, y.data, size_t(storageBytes(x.size, x.enc))) == 0;
}

bool MoxText::equalsUtf16Le(const char* bytes, int count) const
{
    const View x = view();
    if (x.size != count)
        return false;
    if (x.enc == Utf16) {
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        return count == 0 || std::memcmp(x.data, bytes, size_t(count) * 2) == 0;
#endif
    }
    for (int i = 0; i < count; ++i) {
        if (x.unit(i) != loadLe(bytes + 2 * i))
            return false;
    }
    return true;
}

bool MoxText::equalUnits(const MoxText& a, const QString& b)
{
    const View x = a.view();
    if (x.size != b.size())
        return false;
    const ushort* u = b.utf16();
    if (x.enc == Utf16)
        return x.size == 0 || std::memcmp(x.data, u, size_t(x.size) * 2) == 0;
    for (int i = 0; i < x.size; ++i) {
        if (x.unit(i) != u[i])
            return false;
    }
    return true;
}

int MoxText::compare(const MoxText& a, const MoxText& b, Qt::CaseSensitivity cs)
{
    const View x = a.view();
    const View y = b.view();
    if (cs == Qt::CaseInsensitive && (x.enc == Utf16 || y.enc == Utf16)) {
        // Surrogate pairs fold as pairs: QString's own rules then.
        return a.toString().compare(b.toString(), cs);
    }
    const int n = qMin(x.size, y.size);
    if (cs == Qt::CaseSensitive && x.enc == Latin1 && y.enc == Latin1) {
        for (int i = 0; i < n; ++i) {
            if (x.data[i] != y.data[i])
                return int(x.data[i]) - int(y.data[i]);
        }
        return x.size - y.size;
    }
    for (int i = 0; i < n; ++i) {
        ushort u = x.unit(i);
        ushort w = y.unit(i);
        if (u == w)
            continue;
        if (cs == Qt::CaseInsensitive) {
            u = QChar::toCaseFolded(u);
            w = QChar::toCaseFolded(w);
            if (u == w)
                continue;
        }
        return int(u) - int(w);
    }
    if (cs == Qt::CaseInsensitive)
        return x.size == y.size ? 0 : (n == x.size ? -1 : 1);
    return x.size - y.size;
}

int MoxText::heapBytes(const MoxText& text)
{
    switch (text.m_d & TagMask) {
    case HeapTag:
        return text.m_d ? int(sizeof(Block)) + storageBytes(text.size(), text.encoding()) : 0;
    case ArenaTag:
        return (text.size() < 32 ? 1 : 2) + storageBytes(text.size(), text.encoding());
    default:
        return 0;
    }
}

uint qHash(const MoxText& text, uint seed) noexcept
{
    // As QString's, so that a text and its QString land alike.
    const QString s = text.toString();
    return qHash(s, seed);
}

namespace {

void releaseChunk(char* chunk)
{
    Chunk* c = reinterpret_cast<Chunk*>(chunk);
    if (c && c->ref.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        c->~Chunk();
        std::free(c);
    }
}

} // namespace

MoxTextArena::~MoxTextArena()
{
    releaseChunk(m_chunk);
}

MoxTextArena* MoxTextArena::current()
{
    return currentArena;
}

uchar* MoxTextArena::place(int count, int enc, int bytes, quintptr& handle)
{
    if (sizeof(quintptr) < 8 || count > ArenaMaxCount || bytes > ArenaMaxBytes)
        return nullptr;
    const uint meta = (uint(count) << 2) | uint(enc);
    const int header = meta < 0x80 ? 1 : 2;
    const int need = header + bytes;
    if (!m_chunk || m_used + need > m_capacity) {
        // The chunks grow with the load so that a short list of a message
        // does not hold a large one.
        const int capacity = m_nextCapacity;
        void* mem = std::malloc(size_t(capacity));
        if (!mem)
            throw std::bad_alloc();
        if ((quintptr(mem) & 15) || (quint64(quintptr(mem)) >> (64 - ArenaShift + 4))) {
            std::free(mem);
            return nullptr;
        }
        m_nextCapacity = qMin(ChunkMax, m_nextCapacity * 2);
        Chunk* c = new (mem) Chunk;
        c->ref.store(1, std::memory_order_relaxed);
        c->capacity = quint32(capacity);
        releaseChunk(m_chunk);
        m_chunk = static_cast<char*>(mem);
        m_used = int(sizeof(Chunk));
        m_capacity = capacity;
    }
    uchar* h = reinterpret_cast<uchar*>(m_chunk + m_used);
    if (header == 1) {
        h[0] = uchar(meta);
    } else {
        h[0] = uchar(0x80 | (meta & 0x7F));
        h[1] = uchar(meta >> 7);
    }
    reinterpret_cast<Chunk*>(m_chunk)->ref.fetch_add(1, std::memory_order_relaxed);
    handle = quintptr(ArenaTagWord) | (quintptr(m_used) << 2)
        | ((quintptr(m_chunk) >> 4) << ArenaShift);
    m_used += need;
    return h + header;
}

MoxTextArenaScope::MoxTextArenaScope(MoxTextArena* arena)
    : m_previous(currentArena)
{
    currentArena = arena;
}

MoxTextArenaScope::~MoxTextArenaScope()
{
    currentArena = m_previous;
}
