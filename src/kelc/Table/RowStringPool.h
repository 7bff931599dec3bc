#ifndef ROWSTRINGPOOL_H
#define ROWSTRINGPOOL_H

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

    int distinctCount() const { return m_used; }

private:
    struct Slot
    {
        uint hash = 0;
        QString text;
    };
    void grow();

    QVector<Slot> m_slots;
    int m_used = 0;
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
};

namespace RowIo {

// MoxIStream::readString for fields whose values repeat: same result, same
// failures, with the string taken from the current pool when there is one.
bool readSharedString(MoxIStream& stream, QString& out);

} // namespace RowIo

#endif // ROWSTRINGPOOL_H
