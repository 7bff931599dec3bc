#ifndef COMMTCPSOCKET_H
#define COMMTCPSOCKET_H

#include "CommFrameAssembler.h"
#include "CommMsg.h"
#include "MoxModelPtr.h"
#include "MoxValueModels.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class MoxLogFile;
class QTcpSocket;

// The framed connection to the server: wraps a QTcpSocket, cuts the stream
// into messages, compresses long bodies, counts traffic into (optional)
// models, keeps its own log file on request and retries a lost connection.
class CommTcpSocket : public QObject
{
    Q_OBJECT
public:
    enum State {
        Connecting = 1,
        Connected = 2,
        Disconnected = 3
    };
    Q_ENUM(State)

    static constexpr int DefaultRetryInterval = 3000;
    // Ms of delivering messages in one turn of the event loop; the rest of
    // what has come is delivered in the next turns.
    static constexpr int TurnBudgetMs = 8;

    // Owns both buffers; no counters.
    CommTcpSocket(QObject* parent, const QString& name, bool logEnabled);
    // Works in the caller's buffers (not owned); counters may be null.
    CommTcpSocket(QObject* parent, const QString& name, MoxFixedBuf* rxBuf, MoxFixedBuf* txBuf,
                  bool logEnabled,
                  const MoxTModelPtr<MoxUIntModel>& txCount,
                  const MoxTModelPtr<MoxUIntModel>& rxCount,
                  const MoxTModelPtr<MoxUIntModel>& txFullCount,
                  const MoxTModelPtr<MoxUIntModel>& rxFullCount);
    // Adopts an already connected descriptor; owns both buffers.
    CommTcpSocket(QObject* parent, const QString& name, qintptr descriptor, bool logEnabled);
    ~CommTcpSocket() override;

    const QString& name() const { return m_name; }
    bool isConnected() const { return m_connected; }
    // Changes with every new connection and every drop, and is never the
    // same for two sockets' connections.
    quint32 generation() const { return m_generation; }
    QTcpSocket* tcpSocket() const { return m_socket; }

    TxCommMsg* txMsg() { return m_txMsg.get(); }
    const RxCommMsg& rxMsg() const { return *m_rxMsg; }
    MoxFixedBuf* rxBuf() const { return m_rxBuf; }
    MoxFixedBuf* txBuf() const { return m_txBuf; }

    // Bytes of the message being received that have arrived so far.
    int receivePosition() const { return m_assembler->position(); }

    void connectToHost(const QString& host, quint16 port, int interval);
    void reconnect();
    void disconnectFromHost();

    bool isReconnectEnabled() const { return m_reconnect.enabled; }
    int retryInterval() const { return m_reconnect.interval; }
    bool isRetryPending() const { return m_reconnect.timerId != 0; }

    void setLogEnabled(bool on);
    bool isLogEnabled() const { return m_log != nullptr; }

public slots:
    bool sendTxMsg();
    bool sendEmptyTxMsg(CommMsgHeader::DevId devId, CommMsgHeader::MsgId msgId);
    void flush();

signals:
    void stateChanged(CommTcpSocket::State state);
    void recvPacket();

protected:
    void timerEvent(QTimerEvent* event) override;

private slots:
    void tcpSocketStateChanged(QAbstractSocket::SocketState socketState);
    void tcpSocketReadyRead();

private:
    struct Reconnect
    {
        bool enabled = false;
        QString host;
        quint16 port = 0;
        int interval = DefaultRetryInterval;
        int timerId = 0;
    };

    void createMessages(MoxFixedBuf* rxBuf, MoxFixedBuf* txBuf);
    void createSocket();
    void connectSocketSignals();
    void killRetryTimer();
    void deliverFrame(const QPointer<CommTcpSocket>& self);
    // Goes on reading in the next turn of the event loop.
    void resumeNextTurn();
    void failStream(const QString& reason);
    void log(int level, const QString& text);
    bool logs(int level) const;
    QString peerText() const;

    MoxTModelPtr<MoxUIntModel> m_txCount;
    MoxTModelPtr<MoxUIntModel> m_rxCount;
    MoxTModelPtr<MoxUIntModel> m_txFullCount;
    MoxTModelPtr<MoxUIntModel> m_rxFullCount;
    QString m_name;
    QTcpSocket* m_socket = nullptr;
    bool m_connected = false;
    std::unique_ptr<MoxLogFile> m_log;
    MoxFixedBuf* m_rxBuf = nullptr;
    std::unique_ptr<RxCommMsg> m_rxMsg;
    bool m_ownsRxBuf = false;
    MoxFixedBuf* m_txBuf = nullptr;
    std::unique_ptr<TxCommMsg> m_txMsg;
    bool m_ownsTxBuf = false;
    std::unique_ptr<CommFrameAssembler> m_assembler;
    Reconnect m_reconnect;

    // A receiver of recvPacket may run a nested event loop (a modal box);
    // the reading loop must not be entered again meanwhile, or the next
    // message would overwrite the one being handled.
    // The guard belongs to one connection: a loop of a connection that is
    // gone must not keep the next one from being read.
    bool m_reading = false;
    quint32 m_readingGeneration = 0;
    // Bumped on every drop and every new connection, so a running reading
    // loop notices that the rest of its chunk belongs to a connection that
    // is gone.
    quint32 m_generation = 0;
    // Bytes taken off the Qt socket; those from m_chunkPos on (m_chunkLeft
    // of them) are not fed to the assembler yet, and belong to the
    // connection of m_chunkGeneration.
    QByteArray m_chunk;
    int m_chunkPos = 0;
    qint64 m_chunkLeft = 0;
    quint32 m_chunkGeneration = 0;
    bool m_resumeQueued = false;
};

// The socket of the living session, published by the session controller;
// null when there is none.
CommTcpSocket* commSocket();
void setCommSocket(CommTcpSocket* socket);
// False without a socket.
bool isCommConnected();

// Steps shared by every request sender: take commSocket() (null: nothing is
// sent) and reset its transmit message to the header of devId/msgId. The
// caller appends the body and finishes with sendCommRequest().
TxCommMsg* beginCommRequest(CommMsgHeader::DevId devId, CommMsgHeader::MsgId msgId);
bool sendCommRequest();
// A request without a body.
bool sendCommHeaderRequest(CommMsgHeader::DevId devId, CommMsgHeader::MsgId msgId);

// Told of every message any socket wrote whole, with the generation of the
// connection it went on: the order requests left in is what matches replies
// that name no request to their requests. Null: nobody is told.
using CommSentHook = void (*)(CommMsgHeader::DevId devId, CommMsgHeader::MsgId msgId, quint32 generation);
void setCommSentHook(CommSentHook hook);

#endif // COMMTCPSOCKET_H
