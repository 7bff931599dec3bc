#ifndef MOXTEXT_H
#define MOXTEXT_H

#include <QChar>
#include <QLatin1String>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>

class MoxTextArena;

// A text kept by a row of a replicated table. The tables hold hundreds of
// thousands of texts that are read far more often than built, and nearly all
// of them are Russian or plain ASCII: a QString spends two bytes on every
// character and a 24-byte header plus a heap block on every text. MoxText is
// one pointer-sized word and keeps its characters in one byte each whenever
// every character is Latin-1, or else fits a fixed Cyrillic code page (the
// Russian alphabet with Ё/ё and the usual typography); other texts stay
// UTF-16. The code page is a function of the characters, so equal texts
// always have equal storage and compare with memcmp.
//
// Storage, by the two low bits of the word:
// - the word 0: the null text (a default QString);
// - 0: a heap block of its own (reference count, size, characters);
// - 1: a text carved from an arena chunk (texts read in bulk); the chunk is
//   reference-counted as a whole and freed with the last text in it;
// - 2: up to seven 8-bit characters kept in the word itself, no heap at all;
//   the empty (not null) text is of this kind.
// Copies share storage; the text never changes once built, so sharing needs
// no detach logic. QString is built only when asked for.
class MoxText
{
public:
    enum Encoding { Latin1 = 0, Cyrillic = 1, Utf16 = 2 };

    MoxText() noexcept = default;
    MoxText(const QString& text) { assign(reinterpret_cast<const ushort*>(text.constData()), text.size(), text.isNull(), nullptr); }
    explicit MoxText(QLatin1String text);
    MoxText(const MoxText& other) noexcept : m_d(other.m_d) { ref(); }
    MoxText(MoxText&& other) noexcept : m_d(other.m_d) { other.m_d = 0; }
    ~MoxText() { deref(); }

    MoxText& operator=(const MoxText& other) noexcept
    {
        if (m_d != other.m_d) {
            other.ref();
            deref();
            m_d = other.m_d;
        }
        return *this;
    }
    MoxText& operator=(MoxText&& other) noexcept
    {
        if (this != &other) {
            deref();
            m_d = other.m_d;
            other.m_d = 0;
        }
        return *this;
    }
    MoxText& operator=(const QString& text) { return *this = MoxText(text); }
    MoxText& operator=(QLatin1String text) { return *this = MoxText(text); }

    // UTF-16 code units; arena, when given, is where the characters go
    // unless the text fits the word or is too long for a chunk.
    static MoxText fromUtf16(const ushort* units, int count, MoxTextArena* arena = nullptr);
    // Little-endian code units as on the wire, at any alignment.
    static MoxText fromUtf16Le(const char* bytes, int count, MoxTextArena* arena = nullptr);
    // The empty text that is not null.
    static MoxText empty() { MoxText t; t.m_d = InlineTag; return t; }

    QString toString() const;
    operator QString() const { return toString(); }
    // Item models hand row texts out as QVariants; a text converts to the
    // QVariant of its QString, as the field did when it was one.
    operator QVariant() const { return QVariant(toString()); }

    bool isNull() const { return m_d == 0; }
    bool isEmpty() const { return size() == 0; }
    int size() const { return view().size; }
    int length() const { return size(); }
    int count() const { return size(); }
    ushort unitAt(int i) const { return view().unit(i); }
    QChar at(int i) const { return QChar(unitAt(i)); }
    QChar operator[](int i) const { return at(i); }
    Encoding encoding() const { return Encoding(view().enc); }
    // Writes size() code units.
    void toUtf16(ushort* out) const;
    bool isSharedWith(const MoxText& other) const { return m_d == other.m_d; }
    // Whether these count little-endian code units are the text's.
    bool equalsUtf16Le(const char* bytes, int count) const;
    void clear() { deref(); m_d = 0; }
    void swap(MoxText& other) noexcept { std::swap(m_d, other.m_d); }

    // QString's answers, for the callers that ask rows' texts.
    QString toLower() const { return toString().toLower(); }
    QString toUpper() const { return toString().toUpper(); }
    QString trimmed() const { return toString().trimmed(); }
    QString simplified() const { return toString().simplified(); }
    QString left(int n) const { return toString().left(n); }
    QString right(int n) const { return toString().right(n); }
    QString mid(int position, int n = -1) const { return toString().mid(position, n); }
    bool contains(const QString& text, Qt::CaseSensitivity cs = Qt::CaseSensitive) const { return toString().contains(text, cs); }
    bool contains(QChar c, Qt::CaseSensitivity cs = Qt::CaseSensitive) const { return toString().contains(c, cs); }
    bool startsWith(const QString& text, Qt::CaseSensitivity cs = Qt::CaseSensitive) const { return toString().startsWith(text, cs); }
    bool endsWith(const QString& text, Qt::CaseSensitivity cs = Qt::CaseSensitive) const { return toString().endsWith(text, cs); }
    int indexOf(const QString& text, int from = 0, Qt::CaseSensitivity cs = Qt::CaseSensitive) const { return toString().indexOf(text, from, cs); }
    int indexOf(QChar c, int from = 0, Qt::CaseSensitivity cs = Qt::CaseSensitive) const { return toString().indexOf(c, from, cs); }
    QStringList split(const QString& sep, Qt::SplitBehavior behavior = Qt::KeepEmptyParts) const { return toString().split(sep, behavior); }
    QStringList split(QChar sep, Qt::SplitBehavior behavior = Qt::KeepEmptyParts) const { return toString().split(sep, behavior); }
    int toInt(bool* ok = nullptr, int base = 10) const { return toString().toInt(ok, base); }
    qlonglong toLongLong(bool* ok = nullptr, int base = 10) const { return toString().toLongLong(ok, base); }
    double toDouble(bool* ok = nullptr) const { return toString().toDouble(ok); }
    QByteArray toUtf8() const { return toString().toUtf8(); }
    QByteArray toLatin1() const { return toString().toLatin1(); }
    QByteArray toLocal8Bit() const { return toString().toLocal8Bit(); }
    std::string toStdString() const { return toString().toStdString(); }
    QString toHtmlEscaped() const { return toString().toHtmlEscaped(); }
    QString arg(const QString& a, int fieldWidth = 0, QChar fill = QLatin1Char(' ')) const { return toString().arg(a, fieldWidth, fill); }
    int compare(const QString& other, Qt::CaseSensitivity cs = Qt::CaseSensitive) const { return toString().compare(other, cs); }
    int localeAwareCompare(const QString& other) const { return toString().localeAwareCompare(other); }

    // QString::compare's order and answers without building QStrings:
    // code units, or their simple case folding.
    static int compare(const MoxText& a, const MoxText& b, Qt::CaseSensitivity cs = Qt::CaseSensitive);

    friend bool operator==(const MoxText& a, const MoxText& b) { return a.m_d == b.m_d || equal(a, b); }
    friend bool operator!=(const MoxText& a, const MoxText& b) { return !(a == b); }
    friend bool operator<(const MoxText& a, const MoxText& b) { return compare(a, b) < 0; }
    friend bool operator>(const MoxText& a, const MoxText& b) { return compare(a, b) > 0; }
    friend bool operator<=(const MoxText& a, const MoxText& b) { return compare(a, b) <= 0; }
    friend bool operator>=(const MoxText& a, const MoxText& b) { return compare(a, b) >= 0; }

    // Mixed comparisons, which would otherwise be ambiguous between the two
    // conversions.
    friend bool operator==(const MoxText& a, const QString& b) { return equalUnits(a, b); }
    friend bool operator==(const QString& a, const MoxText& b) { return equalUnits(b, a); }
    friend bool operator!=(const MoxText& a, const QString& b) { return !equalUnits(a, b); }
    friend bool operator!=(const QString& a, const MoxText& b) { return !equalUnits(b, a); }
    friend bool operator==(const MoxText& a, QLatin1String b) { return equalUnits(a, QString(b)); }
    friend bool operator!=(const MoxText& a, QLatin1String b) { return !equalUnits(a, QString(b)); }
    friend bool operator<(const MoxText& a, const QString& b) { return a.toString() < b; }
    friend bool operator<(const QString& a, const MoxText& b) { return a < b.toString(); }
    friend bool operator>(const MoxText& a, const QString& b) { return a.toString() > b; }
    friend bool operator>(const QString& a, const MoxText& b) { return a > b.toString(); }
    friend QString operator+(const MoxText& a, const QString& b) { return a.toString() + b; }
    friend QString operator+(const QString& a, const MoxText& b) { return a + b.toString(); }
    friend QString operator+(const MoxText& a, const MoxText& b) { return a.toString() + b.toString(); }
    friend QString operator+(const MoxText& a, QLatin1String b) { return a.toString() + b; }
    friend QString operator+(QLatin1String a, const MoxText& b) { return a + b.toString(); }
    friend QString operator+(const MoxText& a, QChar b) { return a.toString() + b; }
    friend QString operator+(QChar a, const MoxText& b) { return a + b.toString(); }

    // The storage a text of these characters takes beside the word itself,
    // for the memory tests.
    static int heapBytes(const MoxText& text);

private:
    friend class MoxTextArena;

    enum : quintptr { TagMask = 3, HeapTag = 0, ArenaTag = 1, InlineTag = 2 };
    static constexpr int InlineMax = int(sizeof(quintptr)) - 1;

    struct View
    {
        const uchar* data = nullptr;
        int size = 0;
        int enc = Latin1;
        ushort unit(int i) const;
    };
    View view() const;

    void ref() const noexcept;
    void deref() noexcept;
    void assign(const ushort* units, int count, bool null, MoxTextArena* arena);
    static bool equal(const MoxText& a, const MoxText& b);
    static bool equalUnits(const MoxText& a, const QString& b);

    quintptr m_d = 0;
};

Q_DECLARE_TYPEINFO(MoxText, Q_MOVABLE_TYPE);

uint qHash(const MoxText& text, uint seed = 0) noexcept;

// Chunks that texts read in bulk are carved from: the characters of a table
// load take a few large blocks instead of one heap block each. A chunk lives
// as long as any text in it; the arena itself only fills its current chunk.
// Made current on a thread by a MoxTextArenaScope; MoxIStream::readString
// into a MoxText uses the current one.
class MoxTextArena
{
public:
    MoxTextArena() = default;
    ~MoxTextArena();
    MoxTextArena(const MoxTextArena&) = delete;
    MoxTextArena& operator=(const MoxTextArena&) = delete;

    static MoxTextArena* current();

private:
    friend class MoxText;
    friend class MoxTextArenaScope;

    // Room for a text of bytes characters' storage and its header, or null
    // when the text belongs on the heap; handle receives the text's word.
    uchar* place(int count, int enc, int bytes, quintptr& handle);

    char* m_chunk = nullptr;
    int m_used = 0;
    int m_capacity = 0;
    int m_nextCapacity = 1024; // doubles up to the largest chunk
};

class MoxTextArenaScope
{
public:
    explicit MoxTextArenaScope(MoxTextArena* arena);
    ~MoxTextArenaScope();
    MoxTextArenaScope(const MoxTextArenaScope&) = delete;
    MoxTextArenaScope& operator=(const MoxTextArenaScope&) = delete;

private:
    MoxTextArena* m_previous;
};

#endif // MOXTEXT_H
