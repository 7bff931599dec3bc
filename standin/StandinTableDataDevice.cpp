#include "StandinTableDataDevice.h"

#include "StandinConnection.h"
#include "StandinData.h"
#include "StandinServer.h"

#include "AbstractTable.h"
#include "StaticTableModel.h"

StandinTableDataDevice::StandinTableDataDevice(StandinData* data)
    : StandinDevice(4)
    , m_data(data)
{
}

const QByteArrayList& StandinTableDataDevice::unsolicitedTables()
{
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
    m_subscriptions.remove(connection);
}

void StandinTableDataDevice::subscribe(StandinConnection* connection, MoxIStream& body)
{
    // Only names of real tables are kept, once each: a hostile list cannot
    // make the subscription grow.
    QByteArrayList names;
    while (body.remaining() > 0) {
        QByteArray name;
        if (!body.readByteArray(name))
            break;
        if (m_data->table(name) && !names.contains(name))
            names.append(name);
    }
    for (const QByteArray& name : unsolicitedTables()) {
        if (!names.contains(name))
            names.append(name);
    }
    m_subscriptions.insert(connection, names);

    TxCommMsg msg(&m_tx);
    msg.setMsgHeader(devId(), ResChecksums);
    for (const QByteArray& name : names) {
        msg.writeByteArray(name);
        msg.writeInt32(qint32(m_data->table(name)->checksum()));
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
    int rows = qBound(0, count, MaxPageRows);
    if (m_pageRowLimit >= 0)
        rows = qMin(rows, m_pageRowLimit);
    sendRecord(connection, ResRows, name, table, first, rows, m_pageBytes);
}

void StandinTableDataDevice::sendTable(StandinConnection* connection, MoxIStream& body)
{
    QByteArray name;
    AbstractTable* table = body.readByteArray(name) ? m_data->table(name) : nullptr;
    if (!table) {
        log(QStringLiteral("#%1: table request ignored").arg(connection->id()));
        return;
    }
    // As the first page of a download: the client asks for the rest.
    sendRecord(connection, ResRows, name, table, 0, qMin(table->size(), MaxPageRows), m_pageBytes);
}

bool StandinTableDataDevice::sendRecord(StandinConnection* connection, CommMsgHeader::MsgId msgId,
                                        const QByteArray& name, AbstractTable* table, int first, int count,
                                        int maxBytes)
{
    TxCommMsg msg(&m_tx);
    msg.setMsgHeader(devId(), msgId);
    msg.writeByteArray(name);
    const int start = m_tx.len;
    const qint64 limit = qMin<qint64>(qint64(start) + 12 + maxBytes, CommMsgHeader::MaxMsgSize);
    if (count == 0 || !table->writeList(msg, first, count, int(limit))) {
        // Nothing to carry: past the end, or asked for no rows.
        m_tx.len = start;
        msg.writeInt32(qint32(table->size()));
        msg.writeInt32(qint32(first));
        msg.writeInt32(qint32(0));
    }
    return connection->send(m_tx);
}

int StandinTableDataDevice::tableChanged(const QByteArray& name, int index, bool removed)
{
    AbstractTable* table = m_data->table(name);
    if (!table)
        return 0;
    const int size = table->size();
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
    for (auto it = m_subscriptions.cbegin(); it != m_subscriptions.cend(); ++it) {
        if (!it.value().contains(name))
            continue;
        if (sendRecord(it.key(), PushChanged, name, table, first, count, CommMsgHeader::MaxMsgSize))
            ++sent;
    }
    return sent;
}
