// A hostile server keeping the replicated tables (device 4): the table
// stamps after a subscription (4/2), the pages of a download (4/6) and the
// pushed changes (4/4), read by the session's table handler into the
// client's seventeen tables. Each record of the input (uint8 operation,
// uint16 length, body) becomes one message; the named operations put the
// name of a real table (picked by the body's first byte) before the rest of
// the body, so that the list records reach the tables. Every input starts
// from empty tables. No table may hold more rows than the replies carried,
// and no table may be fetched again and again.

#include "FuzzReplies.h"
#include "StaticTableModel.h"
#include "TableDataCvdh.h"

#include <QCoreApplication>

namespace {

enum Operation {
    Stamps,     // 4/2 as it stands
    Page,       // 4/6 as it stands
    Push,       // 4/4 as it stands
    NamedPage,  // 4/6 of the table the first byte picks
    NamedPush,  // 4/4 of the table the first byte picks
    OperationCount
};

// Every row carries at least its 4-byte id.
constexpr int MinRowBytes = 4;

using fuzz::check;

QByteArray emptyRecord()
{
    MoxOStream out;
    out.writeInt32(0);
    out.writeInt32(0);
    out.writeInt32(0);
    return QByteArray(out.buffer()->constData(), out.buffer()->len);
}

struct Environment : fuzz::ModelTree<QCoreApplication>
{
    Environment()
        : ModelTree("fuzz_tabledata")
    {
        // Never connected: what the handler asks for goes nowhere, and the
        // input says what comes back.
        socket = std::make_unique<CommTcpSocket>(nullptr, QStringLiteral("fuzz"), false);
        tables = root->dataModel->staticTableModel.typed();
        clearTables();
    }

    // An empty whole-table record, then no hash: as a table starts.
    void clearTables()
    {
        const QByteArray empty = emptyRecord();
        for (int i = 0; i < StaticTableModel::TableCount; ++i) {
            AbstractTable* table = tables->tableModelAt(i)->table();
            if (table->size() == 0 && table->cachedHash() == 0)
                continue;
            MoxFixedBuf buf;
            buf.data = empty;
            buf.len = empty.size();
            MoxIStream in(&buf, 0);
            check(table->readList(in));
            table->invalidateHash();
        }
    }

    std::unique_ptr<CommTcpSocket> socket;
    StaticTableModel* tables = nullptr;
};

QByteArray named(const QByteArray& body)
{
    const QByteArrayList& names = StaticTableModel::tableNames();
    if (body.isEmpty() || names.isEmpty())
        return body;
    MoxOStream out;
    out.writeByteArray(names.at(quint8(body.at(0)) % names.size()));
    return QByteArray(out.buffer()->constData(), out.buffer()->len) + body.mid(1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Environment& env = *new Environment;
    if (size > (1u << 20))
        return 0;
    CommTcpSocket* socket = env.socket.get();
    TableDataCvdh handler(env.root->dataModel->staticTableModel);

    fuzz::Records records(data, size);
    quint8 operation = 0;
    QByteArray body;
    while (records.next(&operation, &body)) {
        switch (operation % OperationCount) {
        case Stamps:
            fuzz::putMessage(*socket->rxBuf(), KelcDev::TableData, TableDataCvdh::ResChecksums, body);
            break;
        case Page:
            fuzz::putMessage(*socket->rxBuf(), KelcDev::TableData, TableDataCvdh::ResRows, body);
            break;
        case Push:
            fuzz::putMessage(*socket->rxBuf(), KelcDev::TableData, TableDataCvdh::PushChanged, body);
            break;
        case NamedPage:
            fuzz::putMessage(*socket->rxBuf(), KelcDev::TableData, TableDataCvdh::ResRows, named(body));
            break;
        case NamedPush:
            fuzz::putMessage(*socket->rxBuf(), KelcDev::TableData, TableDataCvdh::PushChanged, named(body));
            break;
        }
        handler.recvMsg(socket);
        for (int i = 0; i < StaticTableModel::TableCount; ++i) {
            AbstractTable* table = env.tables->tableModelAt(i)->table();
            check(qint64(table->size()) * MinRowBytes <= qint64(size));
            check(handler.restartCount(table->name()) <= TableDataCvdh::MaxRestarts);
        }
    }
    // The stamps a later hash list would be compared with.
    for (int i = 0; i < StaticTableModel::TableCount; ++i)
        env.tables->tableModelAt(i)->table()->checksum();
    env.clearTables();
    return 0;
}
