#ifndef TABLEDATACVDH_H
#define TABLEDATACVDH_H

#include "VirtualDevHandler.h"

#include "MoxModelPtr.h"

#include <QByteArray>
#include <QHash>

class AbstractTable;
class MoxIStream;
class StaticTableModel;
class TableModel;

// Device 4: keeps the replicated tables equal to the server's. After login
// the client subscribes; the server answers with a hash per table; a table
// whose hash differs is fetched in pages; later the server pushes changes.
// Observers of a table model get one change event per completed update.
class TableDataCvdh : public VirtualDevHandler
{
    Q_OBJECT
public:
    enum Command : CommMsgHeader::MsgId {
        ReqSubscribe = 1,
        ResChecksums = 2,
        ReqTable = 3,
        PushChanged = 4,
        ReqRows = 5,
        ResRows = 6
    };

    static constexpr int PageRows = 2000;
    // Restarts from row 0 after failed pages, per table between two hash
    // lists (that is, per login); then the table keeps what it has.
    static constexpr int MaxRestarts = 3;

    explicit TableDataCvdh(const MoxTModelPtr<StaticTableModel>& tables);
    ~TableDataCvdh() override;

    bool recvMsg(CommTcpSocket* socket) override;

    // A null socket means commSocket(); false without one.
    static bool sendReqSubscribe(CommTcpSocket* socket);
    static bool sendReqRows(CommTcpSocket* socket, const QByteArray& name, int first, int count = PageRows);
    static bool sendReqTable(CommTcpSocket* socket, const QByteArray& name);

    // Restarts spent on a table since the last hash list.
    int restartCount(const QByteArray& name) const;

private:
    // What the client asked for last, per table being downloaded.
    struct Download
    {
        int expectedFirst = 0;
        int restarts = 0;
    };

    bool recvTableChecksums(CommTcpSocket* socket);
    bool recvTableRows(CommTcpSocket* socket);
    bool recvTableChanged(CommTcpSocket* socket);

    // Reads the name and resolves it; null for anything that is no table.
    TableModel* readTableModel(MoxIStream& in, QByteArray& name) const;
    void startDownload(CommTcpSocket* socket, const QByteArray& name);
    void failPage(CommTcpSocket* socket, const QByteArray& name, AbstractTable* table);

    MoxTModelPtr<StaticTableModel> m_tables;
    // Only names of real tables get an entry, so it stays small.
    QHash<QByteArray, Download> m_downloads;
};

#endif // TABLEDATACVDH_H
