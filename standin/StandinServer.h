#ifndef STANDINSERVER_H
#define STANDINSERVER_H

#include "StandinData.h"
#include "StandinDevice.h"

#include <QHostAddress>
#include <QObject>
#include <QVector>

#include <map>
#include <memory>

class QTcpServer;
class StandinConnection;
class StandinTableDataDevice;
class StandinSystemDevice;
class StandinAuthDevice;
class StandinUpdateDevice;

// A stand-in for the kels server, good enough to run the client against:
// frames messages, dispatches them to devices by number and serves the
// replicated tables from demo data. Single-threaded and event driven.
class StandinServer : public QObject
{
    Q_OBJECT
public:
    // One received message, for assertions and the console log.
    struct Received
    {
        int connectionId = 0;
        CommMsgHeader::DevId devId = 0;
        CommMsgHeader::MsgId msgId = 0;
        // The plain body, cut at MaxLoggedBody bytes.
        QByteArray body;
    };
    static constexpr int MaxLoggedBody = 4096;
    // Bodies kept at most, in bytes: past it the older half goes, so that a
    // long transfer recycles the memory of its records instead of taking
    // fresh memory for every chunk.
    static constexpr qint64 MaxRecordedBytes = 16 * 1024 * 1024;

    explicit StandinServer(QObject* parent = nullptr);
    ~StandinServer() override;

    StandinData& data() { return m_data; }
    const StandinData& data() const { return m_data; }

    // Binds loopback unless told otherwise; port 0 takes a free one.
    bool listen(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
    void close();
    bool isListening() const;
    quint16 serverPort() const;
    QHostAddress serverAddress() const;
    QString errorString() const;

    // Takes ownership; replaces a device registered under the same number.
    StandinDevice* registerDevice(std::unique_ptr<StandinDevice> device);
    StandinDevice* device(CommMsgHeader::DevId devId) const;
    StandinTableDataDevice* tableData() const { return m_tableData; }
    StandinSystemDevice* systemDevice() const { return m_system; }
    StandinAuthDevice* authDevice() const { return m_auth; }
    StandinUpdateDevice* updateDevice() const { return m_update; }

    // Devices other than system, login and update answer only a connection
    // that has logged in; tests of a single device may switch that off.
    void setRequireLogin(bool on);
    bool requireLogin() const { return m_requireLogin; }

    // Gives the connection the room for messages its state allows: little
    // before a login (StandinConnection::PreLoginFrameLimit), the protocol's
    // limit after it. The login device calls it as sessions begin and end.
    void updateFrameLimit(StandinConnection* connection) const;

    QList<StandinConnection*> connections() const;
    StandinConnection* connection(int id) const;

    const QVector<Received>& received() const { return m_received; }
    int receivedCount(CommMsgHeader::DevId devId, CommMsgHeader::MsgId msgId) const;
    // The latest message of this device and command; an empty record when none came.
    Received lastReceived(CommMsgHeader::DevId devId, CommMsgHeader::MsgId msgId) const;
    void clearReceived()
    {
        m_received.clear();
        m_receivedBytes = 0;
    }
    // The log keeps the newest entries up to this count (default 100000).
    void setReceivedLimit(int limit) { m_receivedLimit = qMax(1, limit); }

    // Changes a table on the server and pushes the change to the clients
    // subscribed to it (table-data device). False for an unknown table or a
    // row that does not fit the table.
    bool putRow(const QByteArray& table, const QByteArray& rowBytes);
    bool putRow(const QByteArray& table, const QJsonObject& row, QString* error = nullptr);
    template<class Row>
    bool putRow(const QByteArray& table, const Row& row)
    {
        MoxOStream out;
        row.writeDataTo(out);
        return putRow(table, QByteArray(out.buffer()->constData(), out.buffer()->len));
    }
    // Many rows of one table changed at once: the table is searched once and
    // its readers are told once, whatever the number of rows.
    bool putRows(const QByteArray& table, const QByteArrayList& rows);
    bool removeRow(const QByteArray& table, int id);

    // Emits logLine.
    void log(const QString& text);

signals:
    void connectionOpened(int connectionId);
    void connectionClosed(int connectionId, const QString& reason);
    void messageReceived(int connectionId, quint8 devId, quint8 msgId);
    // Human-readable events for the console.
    void logLine(const QString& text);
    // A change that may change which terminals users reach has been made:
    // one of rights, teams, bindings, groups, a user or a removal
    // (StandinReachChange::tell, before it works out the reach anew), or of
    // the terminals' rows (putRow, removeRow). What keeps a user's reach
    // lets go of it here.
    void reachMayHaveChanged();
    // The terminals' rows of the data are the one list of terminals: a
    // device that keeps something of its own per terminal (live states,
    // appended log entries, service requests) follows these two, emitted
    // by putRow when a row of a new id comes and by removeRow.
    void terminalAdded(int trmId);
    void terminalRemoved(int trmId);

private:
    void acceptConnections();
    void dispatch(StandinConnection* connection, const MoxFixedBuf& msg);
    void dropConnection(StandinConnection* connection, const QString& reason);
    void record(StandinConnection* connection, const CommMsgHeader& header, const MoxFixedBuf& msg);

    StandinData m_data;
    QTcpServer* m_tcpServer;
    std::map<CommMsgHeader::DevId, std::unique_ptr<StandinDevice>> m_devices;
    StandinTableDataDevice* m_tableData = nullptr;
    QList<StandinConnection*> m_connections;
    StandinSystemDevice* m_system = nullptr;
    StandinAuthDevice* m_auth = nullptr;
    StandinUpdateDevice* m_update = nullptr;
    bool m_requireLogin = true;
    QVector<Received> m_received;
    qint64 m_receivedBytes = 0;
    int m_receivedLimit = 100000;
};

#endif // STANDINSERVER_H
