#ifndef ABSTRACTTABLE_H
#define ABSTRACTTABLE_H

#include <QByteArray>
#include <QVector>

#include <future>

class MoxIStream;
class MoxOStream;

// Rows per page when a table is fetched from the server.
constexpr int TablePageRows = 2000;

// Row-type-free face of a table: what the table-data device, the cache files
// and the table models need.
//
// The list record: int32 total, int32 first, int32 count, then the rows
// first, first + 1, ... back to back.
class AbstractTable
{
public:
    AbstractTable() = default;
    virtual ~AbstractTable();

    AbstractTable(const AbstractTable&) = delete;
    AbstractTable& operator=(const AbstractTable&) = delete;

    virtual const QByteArray& name() const = 0;
    virtual int size() const = 0;
    // The id of the row at index (every row starts with one); 0 outside the
    // table. Finds rows without encoding them.
    virtual int idAt(int index) const = 0;

    // 28-bit hash of the whole-table record, the value the server's table
    // stamps are compared with; computed when none is cached. 0 for an empty
    // table.
    virtual int checksum() const = 0;

    // maxBytes limits the stream's buffer length (bytes before the record
    // included); 0 or less means no limit. False when nothing was written.
    virtual bool writeList(MoxOStream& stream, int first, int count, int maxBytes) const = 0;

    // Reads one record (a whole table, a page or a pushed change) into the
    // table, rows from first on in place. complete: first + rows read reached
    // total; next: first + rows read. Either pointer may be null.
    virtual bool readList(MoxIStream& stream, bool* complete = nullptr, int* next = nullptr) = 0;

    virtual void sortByColumn(int column, int order);
    virtual void sortByIdOrder(int column, int order, const QVector<int>& idOrder);

    // All or nothing: accepts only a whole-table record (first 0, count equal
    // to total, every row present and readable); on anything else the table
    // is left exactly as it was. Used for data that may be damaged on disk.
    virtual bool loadList(MoxIStream& stream) = 0;

    // The cached hash, 0 when none is cached.
    virtual int cachedHash() const = 0;
    // Drops the cached hash; the next checksum() computes it from the rows.
    virtual void invalidateHash() = 0;

    // For callers that changed the rows behind the table's back.
    int recomputeHash();

    // The cache's load: loadList without hashing the record, then the hash
    // of the record just read handed in from elsewhere (stored beside it, or
    // being computed on another thread). The hash is waited for when it is
    // first asked for; any change of the rows before that drops it.
    virtual bool loadListUnhashed(MoxIStream& stream) = 0;
    virtual void setPendingHash(std::shared_future<int> hash) = 0;

    // The hash of the whole-table record of the rows in their present order
    // when the table knows it without encoding them, else 0. Unlike the
    // cached hash, it is dropped by a sort or a change of a row.
    virtual int recordHash() const = 0;

    // Takes over the rows and the hash of a table of the same row type,
    // which is left empty; rows this table holds keep their objects and get
    // the new contents, as loadList does. False (nothing changed) for a
    // table of another type.
    virtual bool takeRows(AbstractTable& from) = 0;

    // No rows and no cached hash: checksum() is then 0.
    virtual void removeAllRows() = 0;
};

#endif // ABSTRACTTABLE_H
