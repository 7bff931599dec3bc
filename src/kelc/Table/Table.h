#ifndef TABLE_H
#define TABLE_H

#include "AbstractTable.h"
#include "RowStringPool.h"
#include "MoxHelpers.h"
#include "MoxStream.h"

#include <QHash>
#include <QList>

#include <limits>
#include <memory>
#include <utility>

// A named, ordered list of owned rows of one type with the list record, the
// cached content hash and an id index built on first use. Row needs a public
// int id, a default constructor, copies and the TableRow operations.
template<class Row>
class Table : public AbstractTable
{
public:
    using RowType = Row;

    explicit Table(const QByteArray& name) : m_name(name) {}
    ~Table() override { clear(); }

    const QByteArray& name() const override { return m_name; }
    int size() const override { return m_rows.size(); }
    int idAt(int index) const override
    {
        return index >= 0 && index < m_rows.size() ? m_rows.at(index)->id : 0;
    }
    bool isEmpty() const { return m_rows.isEmpty(); }

    // Read in place; the table owns the rows.
    const QList<Row*>& rows() const { return m_rows; }
    // Null outside the table.
    Row* row(int index) const
    {
        return index >= 0 && index < m_rows.size() ? m_rows.at(index) : nullptr;
    }

    int checksum() const override;
    bool writeList(MoxOStream& stream, int first, int count, int maxBytes) const override;
    bool readList(MoxIStream& stream, bool* complete = nullptr, int* next = nullptr) override
    {
        return readListHashing(stream, complete, next, true);
    }
    bool loadList(MoxIStream& stream) override { return loadListHashing(stream, true); }
    int cachedHash() const override { return joinedHash(); }
    void invalidateHash() override { setHash(0, false); }
    bool loadListUnhashed(MoxIStream& stream) override { return loadListHashing(stream, false); }
    void setPendingHash(std::shared_future<int> hash) override;
    int recordHash() const override { return m_hashOfRecord ? joinedHash() : 0; }
    bool takeRows(AbstractTable& from) override;
    void removeAllRows() override { clear(); }

    // Appends a copy; the cached hash stays as it is.
    Row* append(const Row& row);
    void clear();

    // Of several rows with one id, the last in table order.
    Row* rowById(int id) const;
    void buildIdIndex() const;
    void releaseIdIndex() const { m_index.reset(); }
    bool hasIdIndex() const { return m_index != nullptr; }

    // Grows with every change of the rows through the table (append, clear,
    // setRow, removeRows, a read list, a reorder), so that caches derived
    // from the rows can tell that they are stale.
    quint64 revision() const { return m_revision; }

    // Assigns the fields to the row object at index, which stays the same
    // object; an index outside the table does nothing.
    void setRow(int index, const Row& row);
    // Nothing unless 0 <= first, 0 < count and first + count <= size.
    void removeRows(int first, int count);

protected:
    // order[k] is the old index of the row that goes to position k.
    void reorder(const QVector<int>& order);

private:
    bool canonical(qint32 total, qint32 first, qint32 count, int read) const
    {
        return first == 0 && count == total && read == total;
    }
    bool readListHashing(MoxIStream& stream, bool* complete, int* next, bool hash);
    bool loadListHashing(MoxIStream& stream, bool hash);

    // ofRecord: the hash is that of the rows as they stand, in this order.
    void setHash(int hash, bool ofRecord) const
    {
        m_pendingHash = std::shared_future<int>();
        m_hash = hash;
        m_hashOfRecord = ofRecord && hash != 0;
    }
    int joinedHash() const
    {
        if (m_pendingHash.valid()) {
            m_hash = m_pendingHash.get();
            m_pendingHash = std::shared_future<int>();
        }
        return m_hash;
    }

    QList<Row*> m_rows;
    quint64 m_revision = 0;
    mutable int m_hash = 0;
    mutable bool m_hashOfRecord = false;
    mutable std::shared_future<int> m_pendingHash;
    mutable std::unique_ptr<QHash<int, Row*>> m_index;
    const QByteArray m_name;
};

template<class Row>
int Table<Row>::checksum() const
{
    if (joinedHash() != 0)
        return m_hash;
    MoxOStream scratch;
    writeList(scratch, 0, -1, -1);
    return m_hash;
}

template<class Row>
bool Table<Row>::writeList(MoxOStream& stream, int first, int count, int maxBytes) const
{
    MoxFixedBuf* buf = stream.buffer();
    const int start = buf->len;
    const int total = m_rows.size();
    if (first < 0 || first >= total)
        return false;
    if (count < 0 || count > total - first)
        count = total - first;
    if (count <= 0)
        return false;

    stream.writeInt32(qint32(total));
    stream.writeInt32(qint32(first));
    stream.writeInt32(qint32(count));
    int written = 0;
    for (int i = first; i < first + count; ++i) {
        const int before = buf->len;
        m_rows.at(i)->writeDataTo(stream);
        if (maxBytes > 0 && buf->len >= maxBytes) {
            buf->len = before;
            break;
        }
        ++written;
    }
    // Only the whole-table record stands for the table; a page or a cut
    // record would leave a hash the server's never matches.
    if (joinedHash() == 0 && canonical(total, first, count, written))
        setHash(int(tableContentHash(buf->constData() + start, buf->len - start)), true);
    return true;
}

template<class Row>
void Table<Row>::setPendingHash(std::shared_future<int> hash)
{
    setHash(0, true);
    m_pendingHash = std::move(hash);
    m_hashOfRecord = m_pendingHash.valid();
}

template<class Row>
bool Table<Row>::readListHashing(MoxIStream& stream, bool* complete, int* next, bool hash)
{
    const RowStringPoolScope sharedTexts;
    const int start = stream.pos();
    qint32 total = 0;
    qint32 first = 0;
    qint32 count = 0;
    if (!stream.readInt32(total) || total < 0)
        return false;
    if (!stream.readInt32(first) || first < 0)
        return false;
    if (!stream.readInt32(count) || count < 0)
        return false;

    int read = 0;
    if (count > 0 && stream.remaining() > 0) {
        if (first > m_rows.size())
            return false;
        ++m_revision;
        // The header is untrusted: grow by what the bytes present can hold
        // (every row is at least its 4-byte id), never by count.
        const qint64 fits = qMin<qint64>(count, stream.remaining() / 4);
        const qint64 grow = qint64(first) + fits - m_rows.size();
        if (grow > 0)
            m_rows.reserve(m_rows.size() + int(grow));
        for (int i = first;; ++i) {
            // Read aside: a row cut off by the end of the message must
            // neither stay half-read in the table nor overwrite a good one.
            Row row;
            if (!row.readDataFrom(stream)) {
                // Earlier rows of the page have changed by now: neither the
                // index nor the hash describes them any more.
                releaseIdIndex();
                setHash(0, false);
                return false;
            }
            if (i < m_rows.size())
                *m_rows[i] = std::move(row);
            else
                m_rows.append(new Row(std::move(row)));
            ++read;
            if (read == count || stream.remaining() <= 0)
                break;
        }
    }

    while (m_rows.size() > total)
        delete m_rows.takeLast();
    ++m_revision;
    releaseIdIndex();
    // A page or a partial push leaves no hash: checksum() then computes the
    // whole table's, which is what the server's stamp is compared with.
    setHash(hash && canonical(total, first, count, read)
                ? int(tableContentHash(stream.buffer()->constData() + start, stream.pos() - start))
                : 0,
            true);
    if (complete)
        *complete = qint64(first) + read >= total;
    if (next)
        *next = int(qMin<qint64>(qint64(first) + read, std::numeric_limits<int>::max()));
    return true;
}

template<class Row>
bool Table<Row>::loadListHashing(MoxIStream& stream, bool hash)
{
    if (!m_rows.isEmpty()) {
        // Read aside so that a damaged record leaves the rows untouched, then
        // move the contents into the existing row objects.
        Table<Row> staging(m_name);
        return staging.loadListHashing(stream, hash) && takeRows(staging);
    }

    const int start = stream.pos();
    qint32 total = 0;
    qint32 first = 0;
    qint32 count = 0;
    const bool header = stream.readInt32(total) && stream.readInt32(first) && stream.readInt32(count);
    stream.setPos(start);
    if (!header || total < 0 || !canonical(total, first, count, count))
        return false;
    bool complete = false;
    int next = 0;
    if (!readListHashing(stream, &complete, &next, hash) || !complete || next != total) {
        clear();
        stream.setPos(start);
        return false;
    }
    return true;
}

template<class Row>
bool Table<Row>::takeRows(AbstractTable& other)
{
    Table<Row>* from = dynamic_cast<Table<Row>*>(&other);
    if (!from || from == this)
        return false;
    if (m_rows.isEmpty()) {
        m_rows.swap(from->m_rows);
    } else {
        const int n = from->m_rows.size();
        for (int i = 0; i < n; ++i) {
            if (i < m_rows.size()) {
                std::swap(*m_rows[i], *from->m_rows[i]);
            } else {
                m_rows.append(from->m_rows.at(i));
                from->m_rows[i] = nullptr;
            }
        }
        while (m_rows.size() > n)
            delete m_rows.takeLast();
    }
    ++m_revision;
    releaseIdIndex();
    m_hash = from->m_hash;
    m_hashOfRecord = from->m_hashOfRecord;
    m_pendingHash = std::move(from->m_pendingHash);
    from->clear();
    return true;
}

template<class Row>
Row* Table<Row>::append(const Row& row)
{
    Row* copy = new Row(row);
    m_rows.append(copy);
    m_hashOfRecord = false;
    ++m_revision;
    if (m_index)
        m_index->insert(copy->id, copy);
    return copy;
}

template<class Row>
void Table<Row>::clear()
{
    qDeleteAll(m_rows);
    m_rows.clear();
    ++m_revision;
    releaseIdIndex();
    setHash(0, false);
}

template<class Row>
Row* Table<Row>::rowById(int id) const
{
    if (!m_index)
        buildIdIndex();
    return m_index->value(id, nullptr);
}

template<class Row>
void Table<Row>::buildIdIndex() const
{
    if (m_index)
        m_index->clear();
    else
        m_index.reset(new QHash<int, Row*>);
    m_index->reserve(m_rows.size());
    for (Row* row : m_rows)
        m_index->insert(row->id, row);
}

template<class Row>
void Table<Row>::setRow(int index, const Row& row)
{
    if (index < 0 || index >= m_rows.size())
        return;
    Row* target = m_rows.at(index);
    if (m_index && target->id != row.id)
        releaseIdIndex();
    *target = row;
    m_hashOfRecord = false;
    ++m_revision;
}

template<class Row>
void Table<Row>::removeRows(int first, int count)
{
    if (count <= 0 || first < 0 || qint64(first) + count > m_rows.size())
        return;
    for (int i = first; i < first + count; ++i)
        delete m_rows.at(i);
    m_rows.erase(m_rows.begin() + first, m_rows.begin() + first + count);
    ++m_revision;
    // Another row may share a removed id; rebuilding on the next lookup
    // keeps "last in table order" right.
    releaseIdIndex();
    setHash(0, false);
}

template<class Row>
void Table<Row>::reorder(const QVector<int>& order)
{
    if (order.size() != m_rows.size())
        return;
    QList<Row*> sorted;
    sorted.reserve(order.size());
    bool moved = false;
    for (int k = 0; k < order.size(); ++k) {
        sorted.append(m_rows.at(order.at(k)));
        moved = moved || order.at(k) != k;
    }
    m_rows.swap(sorted);
    ++m_revision;
    // The cached hash stays the server's; the record's is another now.
    if (moved)
        m_hashOfRecord = false;
}

#endif // TABLE_H
