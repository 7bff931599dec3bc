#ifndef STANDINCONNECTION_H
#define STANDINCONNECTION_H

#include "CommFrameAssembler.h"

#include <QHostAddress>
#include <QObject>

class QTcpSocket;

// One client connection of the stand-in server: frames what the client
// sends, hands each message on, and sends replies in the same framing.
class StandinConnection : public QObject
{
    Q_OBJECT
public:
    // Takes over the socket (becomes its Qt parent).
    StandinConnection(QTcpSocket* socket, QObject* parent = nullptr);
    ~StandinConnection() override;

    // A client that reads nothing while replies pile up is dropped once this
    // many bytes wait to be written.
    static constexpr qint64 MaxPendingWrite = 64 * 1024 * 1024;

    int id() const { return m_id; }
    QHostAddress peerAddress() const;
    quint16 peerPort() const;
    bool isOpen() const { return !m_closing; }
    qint64 bytesReceived() const { return m_bytesReceived; }
    int messagesReceived() const { return m_messagesReceived; }

    // Sends one message; a body that makes the message longer than 1024
    // bytes is compressed. False when the message is too long or the
    // connection is closing.
    bool send(quint8 devId, quint8 msgId, const QByteArray& body = QByteArray());
    // The same for a message already built in buf (header included); the
    // buffer is compressed and its length written in place.
    bool send(MoxFixedBuf& buf);
    // Writes bytes as they are, framing or not: tests script broken peers
    // with it (a frame cut short, a bad start byte, a hostile length).
    bool sendRaw(const QByteArray& bytes);

    // Closes the connection; closed() follows from the event loop.
    void close(const QString& reason = QString());

signals:
    // The message stands in msg (header + plain body) only during the call.
    void messageReceived(StandinConnection* connection, const MoxFixedBuf& msg);
    void closed(StandinConnection* connection, const QString& reason);

private:
    void readAvailable();
    void socketGone();

    QTcpSocket* m_socket;
    MoxFixedBuf m_rx;
    CommFrameAssembler m_assembler;
    MoxFixedBuf m_tx;
    QByteArray m_readChunk;
    QString m_closeReason;
    qint64 m_bytesReceived = 0;
    int m_messagesReceived = 0;
    int m_id;
    bool m_closing = false;
    bool m_closedEmitted = false;
};

#endif // STANDINCONNECTION_H
