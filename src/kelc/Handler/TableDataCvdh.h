#ifndef TABLEDATACVDH_H
#define TABLEDATACVDH_H

#include "VirtualDevHandler.h"

#include "MoxModelPtr.h"

#include <QByteArray>
#include <QHash>
#include <QPointer>

class AbstractTable;
class ListLoad;
class MoxIStream;
class StaticTableModel;
class TableModel;

// Device 4: keeps the replicated tables equal to the server's. After login
// the client subscribes; the server answers with a hash per table; a table
// whose hash differs is fetched in pages; later the server pushes changes.
// Observers of a table model get one change event per completed update.
//
// The login's round (the subscription, its hash list and the downloads it
// starts) is one ListLoad: each request of it has a deadline and three
// tries, the subscription again while no hash list came, else the page
// each unfinished download waits for; then the round says NoAnswer and
// probes with the subscription now and then, so that the tables come back
// by themselves once the server answers again.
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

    // The session's round: subscribes on this socket and follows the
    // replies until every table that differed has come.
    void subscribe(CommTcpSocket* socket);
    const ListLoad* round() const { return m_round; }
    ListLoad* round() { return m_round; }
    // The round of the table handler alive last; null without one.
    static ListLoad* sessionRound();

private:
    // What the client asked for last, per table being downloaded.
    struct Download
    {
        int expectedFirst = 0;
        int restarts = 0;
        // A page of it is asked for and not yet come.
        bool pending = false;
    };

    bool recvTableChecksums(CommTcpSocket* socket);
    bool recvTableRows(CommTcpSocket* socket);
    bool recvTableChanged(CommTcpSocket* socket);

    // The model of the table of this name; null for anything that is no table.
    TableModel* tableModel(const QByteArray& name) const;
    // Reads the name and resolves it as tableModel() does.
    TableModel* readTableModel(MoxIStream& in, QByteArray& name) const;
    // Asks for the page of the table from row first on and waits for it.
    void askPage(CommTcpSocket* socket, const QByteArray& name, int first);
    void failPage(CommTcpSocket* socket, const QByteArray& name, AbstractTable* table);
    // Sends what the round waits for now; false when nothing went out.
    bool askRound();
    // A reply of the round came: the round ends once nothing is awaited.
    void roundMovedOn();

    MoxTModelPtr<StaticTableModel> m_tables;
    // Only names of real tables get an entry, so it stays small.
    QHash<QByteArray, Download> m_downloads;
    ListLoad* m_round;
    QPointer<CommTcpSocket> m_socket;
    // The hash list of the round came.
    bool m_hashesRead = false;
};

#endif // TABLEDATACVDH_H
