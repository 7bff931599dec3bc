/*
 * Answers subscriptions with one checksum per table, serves pages of rows and pushes changes to
 * the subscribers. A table is either the same for every connection and sent from its
 * AbstractTable, or a function given to setSessionRows makes its rows per connection. For the
 * second kind m_told keeps the hash, row count and places a connection was last told, so that a
 * push can be left out or narrowed to single rows. Each message is built in the shared m_tx and
 * must be sent before the next is begun.
 */
#include "StandinTableDataDevice.h"

#include "StandinConnection.h"
#include "StandinData.h"
#include "StandinRequestLists.h"
#include "StandinServer.h"

#include "AbstractTable.h"
#include "MoxHelpers.h"
#include "StaticTableModel.h"

#include <QtEndian>

namespace {

// The whole-table record of rows: total, first 0, count, the rows.
QByteArray wholeRecord(const QByteArrayList& rows)
{
    MoxOStream out;
    // Total and count are equal because the record holds the whole table: two rows give 2, 0, 2
    // and then the bytes of both.
    out.writeInt32(qint32(rows.size()));
    out.writeInt32(0);
    out.writeInt32(qint32(rows.size()));
    QByteArray record(out.buffer()->constData(), out.buffer()->len);
    for (const QByteArray& row : rows)
        record += row;
    return record;
}

// As a table hashes itself: 0 when there are no rows.
int hashOfRows(const QByteArrayList& rows)
{
    // Without this an empty table would get the hash of its 12-byte header.
    if (rows.isEmpty())
        return 0;
    const QByteArray record = wholeRecord(rows);
    return int(tableContentHash(record.constData(), record.size()));
}

} // namespace

StandinTableDataDevice::StandinTableDataDevice(StandinData* data)
    : StandinDevice(4)
    , m_data(data)
{
}

const QByteArrayList& StandinTableDataDevice::unsolicitedTables()
{
    // Added to every accepted subscription, whether the client named them or not.
    static const QByteArrayList names = {QByteArrayLiteral("TrmEvent")};
    return names;
}

QByteArrayList StandinTableDataDevice::subscriptions(StandinConnection* connection) const
{
    return m_subscriptions.value(connection);
}

void StandinTableDataDevice::log(const QString& text) const
{
    if (server())
        server()->log(text);
}

void StandinTableDataDevice::handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body)
{
    switch (header.msgId) {
    case ReqSubscribe: subscribe(connection, body); break;
    case ReqRows: sendRows(connection, body); break;
    case ReqTable: sendTable(connection, body); break;
    default:
        log(QStringLiteral("#%1: table data command %2 ignored").arg(connection->id()).arg(header.msgId));
        break;
    }
}

void StandinTableDataDevice::connectionClosed(StandinConnection* connection)
{
    endSubscriptions(connection);
}

void StandinTableDataDevice::endSubscriptions(StandinConnection* connection)
{
    m_subscriptions.remove(connection);
    m_told.remove(connection);
}

void StandinTableDataDevice::setSessionRows(const QByteArray& name, const SessionRows& rows, const SessionRow& row)
{
    m_sessionRows.insert(name, rows);
    // The single-row function is optional. Registering without one removes the earlier one, so it
    // cannot stay paired with a newer function for the whole table.
    if (row)
        m_sessionRow.insert(name, row);
    else
        m_sessionRow.remove(name);
}

void StandinTableDataDevice::noteTold(StandinConnection* connection, const QByteArray& name,
                                      const QByteArrayList& rows)
{
    // Makes the entry when the connection was told nothing of this table before.
    Told& told = m_told[connection][name];
    told.hash = hashOfRows(rows);
    told.rows = rows.size();
    told.placeOfId.clear();
    // Places are looked up only for tables with a single-row function, so the others are spared
    // the work.
    if (!m_sessionRow.contains(name))
        return;
    // A row starts with its id.
    told.placeOfId.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        // The place is the row's index among the session's own rows. A row too short to hold an id
        // gets none and counts later as one the session does not have.
        if (rows.at(i).size() >= 4)
            told.placeOfId.insert(qFromLittleEndian<qint32>(rows.at(i).constData()), i);
    }
}

int StandinTableDataDevice::checksum(StandinConnection* connection, const QByteArray& name) const
{
    // A session table is made in full just to be hashed, and nothing is noted as told. subscribe
    // therefore goes through noteTold for such tables.
    const auto session = m_sessionRows.constFind(name);
    if (session != m_sessionRows.constEnd())
        return hashOfRows(session.value()(connection));
    const AbstractTable* table = m_data->table(name);
    return table ? table->checksum() : 0;
}

void StandinTableDataDevice::subscribe(StandinConnection* connection, MoxIStream& body)
{
    // Only names of real tables are kept, once each: a hostile list cannot
    // make the subscription grow.
    QByteArrayList names;
    for (int read = 0; body.remaining() > 0; ++read) {
        // Counts the names read, not those kept, so unknown and repeated names use up the limit
        // too. One name too many drops the whole request: no reply goes out and the earlier
        // subscription stays in force.
        if (read == StandinRequestLists::MaxTableNames) {
            log(QStringLiteral("#%1: subscription to more than %2 tables ignored")
                    .arg(connection->id())
                    .arg(StandinRequestLists::MaxTableNames));
            return;
        }
        QByteArray name;
        // An unreadable name ends the list, but the names before it are still subscribed.
        if (!body.readByteArray(name))
            break;
        if (m_data->table(name) && !names.contains(name))
            names.append(name);
    }
    for (const QByteArray& name : unsolicitedTables()) {
        if (!names.contains(name))
            names.append(name);
    }
    // The new list replaces the old one, and what was told under the old one is forgotten. The
    // loop below notes the session tables again.
    m_subscriptions.insert(connection, names);
    m_told.remove(connection);

    TxCommMsg msg(&m_tx);
    msg.setMsgHeader(devId(), ResChecksums);
    for (const QByteArray& name : names) {
        int hash = 0;
        const auto session = m_sessionRows.constFind(name);
        if (session != m_sessionRows.constEnd()) {
            // The rows behind the checksum count as told although only their hash is sent, so a
            // later change that leaves this session's rows as they are is not pushed.
            noteTold(connection, name, session.value()(connection));
            hash = m_told[connection][name].hash;
        } else {
            hash = checksum(connection, name);
        }
        msg.writeByteArray(name);
        msg.writeInt32(qint32(hash));
    }
    connection->send(m_tx);
    log(QStringLiteral("#%1: subscribed to %2 tables").arg(connection->id()).arg(names.size()));
}

void StandinTableDataDevice::sendRows(StandinConnection* connection, MoxIStream& body)
{
    QByteArray name;
    qint32 first = 0;
    qint32 count = 0;
    if (!body.readByteArray(name) || !body.readInt32(first) || !body.readInt32(count) || first < 0) {
        log(QStringLiteral("#%1: malformed page request ignored").arg(connection->id()));
        return;
    }
    AbstractTable* table = m_data->table(name);
    if (!table) {
        log(QStringLiteral("#%1: page of unknown table ignored").arg(connection->id()));
        return;
    }
    // A negative count becomes 0, which is answered with an empty page. A m_pageRowLimit below 0
    // sets no further limit.
    int rows = qBound(0, count, MaxPageRows);
    if (m_pageRowLimit >= 0)
        rows = qMin(rows, m_pageRowLimit);
    const auto session = m_sessionRows.constFind(name);
    if (session != m_sessionRows.constEnd())
        sendRecord(connection, ResRows, name, session.value()(connection), first, rows, m_pageBytes);
    else
        sendRecord(connection, ResRows, name, table, first, rows, m_pageBytes);
}

void StandinTableDataDevice::sendTable(StandinConnection* connection, MoxIStream& body)
{
    QByteArray name;
    // An unreadable name and an unknown table end the same way, in a log line and no reply.
    AbstractTable* table = body.readByteArray(name) ? m_data->table(name) : nullptr;
    if (!table) {
        log(QStringLiteral("#%1: table request ignored").arg(connection->id()));
        return;
    }
    // As the first page of a download: the client asks for the rest.
    const auto session = m_sessionRows.constFind(name);
    if (session != m_sessionRows.constEnd()) {
        const QByteArrayList rows = session.value()(connection);
        sendRecord(connection, ResRows, name, rows, 0, qMin(rows.size(), int(MaxPageRows)), m_pageBytes);
        return;
    }
    sendRecord(connection, ResRows, name, table, 0, qMin(table->size(), MaxPageRows), m_pageBytes);
}

bool StandinTableDataDevice::sendRecord(StandinConnection* connection, CommMsgHeader::MsgId msgId,
                                        const QByteArray& name, const QByteArrayList& rows, int first, int count,
                                        int maxBytes)
{
    const int total = rows.size();
    first = qMax(0, first);
    // Of 5 rows, first 3 and count 10 give 2 rows, while first 7 gives none but is still sent back
    // as 7.
    count = first >= total ? 0 : qBound(0, count, total - first);
    // As many whole rows as the page's bytes hold, but always one.
    QByteArray carried;
    int carriedRows = 0;
    for (int i = first; i < first + count; ++i) {
        // The first row goes even when it alone is over the limit, or a client asking page after
        // page would never get past it. With maxBytes 100 and rows of 60 bytes, one is carried,
        // since two would make 120.
        if (carriedRows > 0 && carried.size() + rows.at(i).size() > maxBytes)
            break;
        carried += rows.at(i);
        ++carriedRows;
    }
    TxCommMsg msg(&m_tx);
    msg.setMsgHeader(devId(), msgId);
    msg.writeByteArray(name);
    msg.writeInt32(qint32(total));
    msg.writeInt32(qint32(first));
    msg.writeInt32(qint32(carriedRows));
    msg.buffer()->append(carried.constData(), carried.size());
    return connection->send(m_tx);
}

bool StandinTableDataDevice::sendRecord(StandinConnection* connection, CommMsgHeader::MsgId msgId,
                                        const QByteArray& name, AbstractTable* table, int first, int count,
                                        int maxBytes)
{
    TxCommMsg msg(&m_tx);
    msg.setMsgHeader(devId(), msgId);
    msg.writeByteArray(name);
    const int start = m_tx.len;
    // The limit is a length of the whole buffer, so it includes what is already written and the 12
    // bytes of the record's three numbers. The sum is made in 64 bits to keep it from overflowing
    // before it is capped.
    const qint64 limit = qMin<qint64>(qint64(start) + 12 + maxBytes, CommMsgHeader::MaxMsgSize);
    // A count of -1 asks for all rows from first on. If writeList fails, the buffer is cut back to
    // start, so the empty record replaces anything it wrote.
    if (count == 0 || !table->writeList(msg, first, count, int(limit))) {
        // Nothing to carry: past the end, or asked for no rows.
        m_tx.len = start;
        msg.writeInt32(qint32(table->size()));
        msg.writeInt32(qint32(first));
        msg.writeInt32(qint32(0));
    }
    return connection->send(m_tx);
}

int StandinTableDataDevice::tableRewritten(const QByteArray& name)
{
    AbstractTable* table = m_data->table(name);
    if (!table)
        return 0;
    int sent = 0;
    const auto session = m_sessionRows.constFind(name);
    // A push may change m_told but must not touch m_subscriptions, which is being walked here. The
    // push mode plays no part: a shared table goes out from row 0.
    for (auto it = m_subscriptions.cbegin(); it != m_subscriptions.cend(); ++it) {
        if (!it.value().contains(name))
            continue;
        if (session != m_sessionRows.constEnd() ? pushSessionRows(it.key(), name, session.value())
                                                : sendRecord(it.key(), PushChanged, name, table, 0, -1,
                                                             CommMsgHeader::MaxMsgSize))
            ++sent;
    }
    return sent;
}

int StandinTableDataDevice::tableChanged(const QByteArray& name, int index, bool removed, int removedId)
{
    AbstractTable* table = m_data->table(name);
    if (!table)
        return 0;
    const int size = table->size();
    // After the last of five rows is removed, index and size are both 4: the record has no rows,
    // but its total of 4 tells of the removal.
    int first = qBound(0, index, size);
    int count = -1;
    switch (m_pushMode) {
    case PushMode::WholeTable:
        first = 0;
        break;
    case PushMode::ChangedRowOnly:
        // A removal leaves no row there: the rows after it moved.
        if (!removed && index < size)
            count = 1;
        break;
    case PushMode::FromChangedRow:
        break;
    }
    int sent = 0;
    const auto session = m_sessionRows.constFind(name);
    const bool alone = m_sessionRow.contains(name);
    for (auto it = m_subscriptions.cbegin(); it != m_subscriptions.cend(); ++it) {
        if (!it.value().contains(name))
            continue;
        if (session != m_sessionRows.constEnd()) {
            // The index is a place in the server's table, which pushSessionRowsAt turns into the
            // session's own. The first and count worked out above do not apply to session tables.
            if (alone && !removed) {
                if (pushSessionRowsAt(it.key(), name, {index}))
                    ++sent;
                continue;
            }
            // A row removed that the session never had changes nothing of
            // its rows.
            const Told* told = alone ? toldOf(it.key(), name) : nullptr;
            // The id has to come from the caller, as the removed row can no longer be asked for
            // it. If nothing was noted for this connection, the whole table is compared instead.
            if (told && !told->placeOfId.contains(removedId))
                continue;
            // The session's whole table, when the change reached it.
            if (pushSessionRows(it.key(), name, session.value()))
                ++sent;
            continue;
        }
        if (sendRecord(it.key(), PushChanged, name, table, first, count, CommMsgHeader::MaxMsgSize))
            ++sent;
    }
    return sent;
}

void StandinTableDataDevice::rowsChanged(const QByteArray& name, const QVector<int>& indexes)
{
    // All indexes go in one call per connection, so several rows gained or lost lead to one push
    // of the whole table, not one for each.
    if (m_sessionRow.contains(name)) {
        for (auto it = m_subscriptions.cbegin(); it != m_subscriptions.cend(); ++it) {
            if (it.value().contains(name))
                pushSessionRowsAt(it.key(), name, indexes);
        }
        return;
    }
    if (m_sessionRows.contains(name)) {
        // One index stands for all of them: without a single-row function the session's whole
        // table is compared whichever row changed.
        if (!indexes.isEmpty())
            tableChanged(name, indexes.first());
        return;
    }
    for (int index : indexes)
        tableChanged(name, index);
}

int StandinTableDataDevice::sessionRowsChanged(const QByteArray& name, const QList<StandinConnection*>& connections)
{
    const auto session = m_sessionRows.constFind(name);
    if (session == m_sessionRows.constEnd())
        return 0;
    int sent = 0;
    for (StandinConnection* connection : connections) {
        // A connection without a subscription yields an empty list here and is passed over.
        if (m_subscriptions.value(connection).contains(name) && pushSessionRows(connection, name, session.value()))
            ++sent;
    }
    return sent;
}

bool StandinTableDataDevice::pushSessionRows(StandinConnection* connection, const QByteArray& name,
                                             const SessionRows& sessionRows)
{
    const QByteArrayList rows = sessionRows(connection);
    const Told* told = toldOf(connection, name);
    // Equal hashes count as equal rows, and the result is false because nothing was sent.
    if (told && told->hash == hashOfRows(rows))
        return false;
    noteTold(connection, name, rows);
    return sendRecord(connection, PushChanged, name, rows, 0, rows.size(), CommMsgHeader::MaxMsgSize);
}

const StandinTableDataDevice::Told* StandinTableDataDevice::toldOf(StandinConnection* connection,
                                                                   const QByteArray& name) const
{
    // Looks up without making entries. The pointer leads into m_told, so it is good only until an
    // entry is added or removed there.
    const auto ofConnection = m_told.constFind(connection);
    if (ofConnection == m_told.constEnd())
        return nullptr;
    const auto told = ofConnection->constFind(name);
    return told == ofConnection->constEnd() ? nullptr : &told.value();
}

bool StandinTableDataDevice::pushSessionRowsAt(StandinConnection* connection, const QByteArray& name,
                                               const QVector<int>& indexes)
{
    const auto session = m_sessionRows.constFind(name);
    const auto rowOf = m_sessionRow.constFind(name);
    AbstractTable* table = m_data->table(name);
    if (session == m_sessionRows.constEnd() || !table)
        return false;
    const Told* told = toldOf(connection, name);
    // Without noted places or a single-row function there is nothing to compare a row with, so the
    // whole table is tried.
    if (!told || rowOf == m_sessionRow.constEnd())
        return pushSessionRows(connection, name, session.value());
    // Each row the session had and has, at its place; nothing for one it
    // neither had nor has.
    QVector<QPair<int, QByteArray>> alone;
    for (int index : indexes) {
        if (index < 0 || index >= table->size())
            continue;
        // In a table with ids 7, 8 and 9, a session that has only 7 and 9 keeps 9 at place 1,
        // though its index is 2. A place of -1 means the session did not have the row.
        const int place = told->placeOfId.value(table->idAt(index), -1);
        const std::optional<QByteArray> row = rowOf.value()(connection, index);
        if (!row && place < 0)
            continue;
        // Gained or lost: the rows after it moved.
        if (!row || place < 0)
            return pushSessionRows(connection, name, session.value());
        alone.append({place, *row});
    }
    if (alone.isEmpty())
        return false;
    // The whole is not worked out: the next whole push goes whatever.
    m_told[connection][name].hash = NoHash;
    const int total = told->rows;
    bool sent = false;
    // Each row gets its own message with a count of 1, because the changed places need not lie
    // side by side.
    for (const auto& row : qAsConst(alone)) {
        TxCommMsg msg(&m_tx);
        msg.setMsgHeader(devId(), PushChanged);
        msg.writeByteArray(name);
        msg.writeInt32(qint32(total));
        msg.writeInt32(qint32(row.first));
        msg.writeInt32(1);
        msg.buffer()->append(row.second.constData(), row.second.size());
        // send stands before the or, so it runs for every row even after an earlier one went out.
        sent = connection->send(m_tx) || sent;
    }
    return sent;
}
