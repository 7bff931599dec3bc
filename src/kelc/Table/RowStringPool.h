#ifndef ROWSTRINGPOOL_H
#define ROWSTRINGPOOL_H

#include "MoxText.h"

#include <QString>
#include <QVector>

class MoxIStream;

// Texts that repeat from row to row (owners, user names, parameter sets) are
// built once per distinct value while a table reads a record, and the rows
// share that one string: fewer allocations on a load, less memory after it.
class RowStringPool
{
public:
    RowStringPool() = default;
    RowStringPool(const RowStringPool&) = delete;
    RowStringPool& operator=(const RowStringPool&) = delete;

    // The string of these UTF-16 code units (little-endian, as on the wire).
    QString take(const char* utf16le, int bytes);
    // The same for a row's compact text; new texts go to the arena.
    MoxText takeText(const char* utf16le, int bytes);

    // Where the texts of the record's rows are carved from.
    MoxTextArena* arena() { return &m_arena; }

    int distinctCount() const { return m_strings.size(); }

private:
    // The distinct texts of one kind met so far, found by their hash: open
    // addressing with linear probing, the table at most half full.
    template<class Text>
    class TextSet
    {
    public:
        // The text held for this hash that same() accepts; else make()'s
        // text, held from now on.
        template<class Same, class Make>
        const Text& find(uint hash, Same same, Make make);
        int size() const { return m_used; }

    private:
        struct Slot
        {
            uint hash = 0;
            Text text;
        };
        void grow();

        QVector<Slot> m_slots;
        int m_used = 0;
    };

    TextSet<QString> m_strings;
    TextSet<MoxText> m_texts;
    MoxTextArena m_arena;
};

// Makes a pool current on this thread for as long as it lives; a table
// opens one around each record it reads. Scopes nest.
class RowStringPoolScope
{
public:
    RowStringPoolScope();
    ~RowStringPoolScope();
    RowStringPoolScope(const RowStringPoolScope&) = delete;
    RowStringPoolScope& operator=(const RowStringPoolScope&) = delete;

    static RowStringPool* current();

private:
    RowStringPool m_pool;
    RowStringPool* m_previous;
    MoxTextArenaScope m_arenaScope;
};

namespace RowIo {

// MoxIStream::readString for fields whose values repeat: same result, same
// failures, with the string taken from the current pool when there is one.
bool readSharedString(MoxIStream& stream, QString& out);
bool readSharedString(MoxIStream& stream, MoxText& out);

} // namespace RowIo

#endif // ROWSTRINGPOOL_H
