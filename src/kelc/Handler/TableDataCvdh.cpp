#include "TableDataCvdh.h"

#include "CommTcpSocket.h"
#include "StaticTableModel.h"

#include <QSet>

namespace {

// The list header of a record, looked at before the table reads it.
struct RecordHeader
{
    qint32 total = 0;
    qint32 first = 0;
    qint32 count = 0;
    bool valid = false;
};

RecordHeader peekHeader(MoxIStream& in)
{
    RecordHeader h;
    const int pos = in.pos();
    h.valid = in.readInt32(h.total) && in.readInt32(h.first) && in.readInt32(h.count)
        && h.total >= 0 && h.first >= 0 && h.count >= 0;
    in.setPos(pos);
    return h;
}

// Only a record of the whole table leaves the table's own hash behind.
bool isWholeTable(const RecordHeader& h, int next)
{
    return h.valid && h.first == 0 && h.count == h.total && next == h.total;
}

CommTcpSocket* socketOrDefault(CommTcpSocket* socket)
{
    return socket ? socket : commSocket();
}

} // namespace

TableDataCvdh::TableDataCvdh(const MoxTModelPtr<StaticTableModel>& tables)
    : VirtualDevHandler(KelcDev::TableData)
    , m_tables(tables)
{
}

TableDataCvdh::~TableDataCvdh() = default;

bool TableDataCvdh::recvMsg(CommTcpSocket* socket)
{
    if (!socket)
        return false;
    switch (socket->rxMsg().msgId()) {
    case ResChecksums: return recvTableChecksums(socket);
    case ResRows: return recvTableRows(socket);
    case PushChanged: return recvTableChanged(socket);
    default: return false;
    }
}

bool TableDataCvdh::sendReqSubscribe(CommTcpSocket* socket)
{
    socket = socketOrDefault(socket);
    if (!socket)
        return false;
    TxCommMsg* msg = socket->txMsg();
    msg->setMsgHeader(KelcDev::TableData, ReqSubscribe);
    for (const QByteArray& name : StaticTableModel::subscribedTableNames())
        msg->writeByteArray(name);
    return socket->sendTxMsg();
}

bool TableDataCvdh::sendReqRows(CommTcpSocket* socket, const QByteArray& name, int first, int count)
{
    socket = socketOrDefault(socket);
    if (!socket)
        return false;
    TxCommMsg* msg = socket->txMsg();
    msg->setMsgHeader(KelcDev::TableData, ReqRows);
    msg->writeByteArray(name);
    msg->writeInt32(qint32(first));
    msg->writeInt32(qint32(count));
    return socket->sendTxMsg();
}

bool TableDataCvdh::sendReqTable(CommTcpSocket* socket, const QByteArray& name)
{
    socket = socketOrDefault(socket);
    if (!socket)
        return false;
    TxCommMsg* msg = socket->txMsg();
    msg->setMsgHeader(KelcDev::TableData, ReqTable);
    msg->writeByteArray(name);
    return socket->sendTxMsg();
}

int TableDataCvdh::restartCount(const QByteArray& name) const
{
    return m_downloads.value(name).restarts;
}

TableModel* TableDataCvdh::readTableModel(MoxIStream& in, QByteArray& name) const
{
    if (in.remaining() <= 0 || !in.readByteArray(name))
        return nullptr;
    StaticTableModel* tables = m_tables.typed();
    if (!tables)
        return nullptr;
    TableModel* model = tables->findTableModel(name).typed();
    return model && model->table() ? model : nullptr;
}

void TableDataCvdh::startDownload(CommTcpSocket* socket, const QByteArray& name)
{
    Download& d = m_downloads[name];
    d.expectedFirst = 0;
    sendReqRows(socket, name, 0, PageRows);
}

bool TableDataCvdh::recvTableChecksums(CommTcpSocket* socket)
{
    RxCommMsg in = socket->rxMsg();
    // A new hash list starts a new round: earlier failures are forgiven.
    m_downloads.clear();
    QSet<QByteArray> seen;
    while (in.remaining() > 0) {
        QByteArray name;
        if (!in.readByteArray(name))
            break;
        qint32 hash = 0;
        if (!in.readInt32(hash))
            break;
        StaticTableModel* tables = m_tables.typed();
        TableModel* model = tables ? tables->findTableModel(name).typed() : nullptr;
        AbstractTable* table = model ? model->table() : nullptr;
        if (!table || seen.contains(name))
            continue;
        seen.insert(name);
        if (hash != table->checksum())
            startDownload(socket, name);
    }
    return true;
}

void TableDataCvdh::failPage(CommTcpSocket* socket, const QByteArray& name, AbstractTable* table)
{
    // Whatever the page left in the table, the hash must say so: a later
    // hash list then fetches the table again instead of trusting it.
    table->invalidateHash();
    Download& d = m_downloads[name];
    if (d.restarts >= MaxRestarts)
        return;
    ++d.restarts;
    d.expectedFirst = 0;
    sendReqRows(socket, name, 0, PageRows);
}

bool TableDataCvdh::recvTableRows(CommTcpSocket* socket)
{
    RxCommMsg in = socket->rxMsg();
    QByteArray name;
    TableModel* model = readTableModel(in, name);
    if (!model)
        return true;
    AbstractTable* table = model->table();

    const RecordHeader header = peekHeader(in);
    bool complete = false;
    int next = 0;
    const bool ok = table->readList(in, &complete, &next);
    const int expected = m_downloads.value(name).expectedFirst;
    // A page that brings no row past the one asked for would be asked for
    // again and again.
    if (!ok || (!complete && next <= expected)) {
        failPage(socket, name, table);
        return true;
    }
    if (!complete) {
        m_downloads[name].expectedFirst = next;
        sendReqRows(socket, name, next, PageRows);
        return true;
    }
    if (!isWholeTable(header, next))
        table->invalidateHash();
    m_downloads[name].expectedFirst = 0;
    model->emitChanged(this);
    return true;
}

bool TableDataCvdh::recvTableChanged(CommTcpSocket* socket)
{
    RxCommMsg in = socket->rxMsg();
    QByteArray name;
    TableModel* model = readTableModel(in, name);
    if (!model)
        return true;
    AbstractTable* table = model->table();

    const RecordHeader header = peekHeader(in);
    bool complete = false;
    int next = 0;
    const bool ok = table->readList(in, &complete, &next);
    if (!ok || !isWholeTable(header, next))
        table->invalidateHash();
    if (ok && complete)
        model->emitChanged(this);
    return true;
}
