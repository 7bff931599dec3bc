#include "TableDataCvdh.h"

#include "CommTcpSocket.h"
#include "ListLoad.h"
#include "RequestCoalescer.h"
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

QPointer<ListLoad>& lastRound()
{
    static QPointer<ListLoad> round;
    return round;
}

} // namespace

TableDataCvdh::TableDataCvdh(const MoxTModelPtr<StaticTableModel>& tables)
    : VirtualDevHandler(KelcDev::TableData)
    , m_tables(tables)
    , m_round(new ListLoad([this] { return askRound(); }, this))
{
    m_round->setProbing(true);
    lastRound() = m_round;
}

ListLoad* TableDataCvdh::sessionRound()
{
    return lastRound();
}

void TableDataCvdh::subscribe(CommTcpSocket* socket)
{
    m_socket = socket;
    m_hashesRead = false;
    m_downloads.clear();
    m_round->setReplyTimeout(RequestCoalescer::sessionReplyTimeout());
    m_round->start();
}

bool TableDataCvdh::askRound()
{
    if (!m_socket)
        return false;
    if (!m_hashesRead)
        return sendReqSubscribe(m_socket);
    // A page lost on the way is asked for again where its download stands;
    // a copy of one that was only late is passed over when it comes.
    bool sent = false;
    for (auto it = m_downloads.cbegin(); it != m_downloads.cend(); ++it) {
        if (it->pending)
            sent = sendReqRows(m_socket, it.key(), it->expectedFirst, PageRows) || sent;
    }
    // After a probe's hash list nothing may be left to ask: the
    // subscription asks for the round again.
    return sent || sendReqSubscribe(m_socket);
}

void TableDataCvdh::roundMovedOn()
{
    for (const Download& d : qAsConst(m_downloads)) {
        if (d.pending) {
            m_round->progressed();
            return;
        }
    }
    m_round->answered();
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

TableModel* TableDataCvdh::tableModel(const QByteArray& name) const
{
    StaticTableModel* tables = m_tables.typed();
    TableModel* model = tables ? tables->findTableModel(name).typed() : nullptr;
    return model && model->table() ? model : nullptr;
}

TableModel* TableDataCvdh::readTableModel(MoxIStream& in, QByteArray& name) const
{
    if (in.remaining() <= 0 || !in.readByteArray(name))
        return nullptr;
    return tableModel(name);
}

void TableDataCvdh::askPage(CommTcpSocket* socket, const QByteArray& name, int first)
{
    Download& d = m_downloads[name];
    d.expectedFirst = first;
    d.pending = true;
    sendReqRows(socket, name, first, PageRows);
}

bool TableDataCvdh::recvTableChecksums(CommTcpSocket* socket)
{
    RxCommMsg in = socket->rxMsg();
    // A new hash list starts a new round: earlier failures are forgiven.
    m_downloads.clear();
    m_hashesRead = true;
    QSet<QByteArray> seen;
    while (in.remaining() > 0) {
        QByteArray name;
        if (!in.readByteArray(name))
            break;
        qint32 hash = 0;
        if (!in.readInt32(hash))
            break;
        TableModel* model = tableModel(name);
        if (!model || seen.contains(name))
            continue;
        seen.insert(name);
        if (hash != model->table()->checksum())
            askPage(socket, name, 0);
    }
    roundMovedOn();
    return true;
}

void TableDataCvdh::failPage(CommTcpSocket* socket, const QByteArray& name, AbstractTable* table)
{
    // Whatever the page left in the table, the hash must say so: a later
    // hash list then fetches the table again instead of trusting it.
    table->invalidateHash();
    Download& d = m_downloads[name];
    if (d.restarts >= MaxRestarts) {
        // Given up: the table keeps what it has; the round does not wait.
        d.pending = false;
        return;
    }
    ++d.restarts;
    askPage(socket, name, 0);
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
    const Download awaited = m_downloads.value(name);
    // A copy of a page asked again after its deadline, when the first one
    // came after all: the download has moved past it.
    if (awaited.pending && header.valid && header.first != awaited.expectedFirst)
        return true;
    bool complete = false;
    int next = 0;
    const bool ok = table->readList(in, &complete, &next);
    const int expected = awaited.expectedFirst;
    // A page that brings no row past the one asked for would be asked for
    // again and again.
    if (!ok || (!complete && next <= expected)) {
        failPage(socket, name, table);
        roundMovedOn();
        return true;
    }
    if (!complete) {
        askPage(socket, name, next);
        roundMovedOn();
        return true;
    }
    if (!isWholeTable(header, next))
        table->invalidateHash();
    Download& d = m_downloads[name];
    d.expectedFirst = 0;
    d.pending = false;
    model->emitChanged(this);
    roundMovedOn();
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
