#ifndef STANDINCONNECTION_H
#define STANDINCONNECTION_H

#include "CommFrameAssembler.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>

#include <array>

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
    // A client that asks faster than it reads is not read from while this
    // share of the limit waits to be written: its requests wait in the
    // network until the replies before them are out, so that asking fast
    // never counts as reading nothing.
    static constexpr int PauseShare = 8;

    // Connections are served in turn: after this many messages, once this
    // many bytes of replies were added or once its work has used up its
    // share of time, the connection yields to the event loop, so that one
    // client's burst delays the others by a turn at most; the rest of its
    // requests follow in the next turns.
    //
    // The time is counted as work, not per turn: each message's handling
    // is measured and paid from the connection's credit, which each turn
    // tops up by TurnMs (never above it). A request that works longer than
    // a turn leaves a debt that the connection's next turns pay off, doing
    // nothing while the others are served: a burst of heavy requests gets
    // the same share of the server as one of light ones, instead of a
    // heavy request per turn. A connection that has no more requests
    // waiting owes nothing.
    static constexpr int TurnMessages = 16;
    static constexpr qint64 TurnReplyBytes = 256 * 1024;
    static constexpr qint64 TurnMs = 2;
    // The three ends of a turn, whichever comes first.
    struct TurnLimits
    {
        int messages = TurnMessages;
        qint64 replyBytes = TurnReplyBytes;
        qint64 ms = TurnMs;
    };
    // The longest message taken from a client that has not logged in:
    // room for the login and the update check, not for holding the server's
    // memory with frames that never end.
    static constexpr quint32 PreLoginFrameLimit = 64 * 1024;

    // The longest message taken from now on (see PreLoginFrameLimit).
    void setFrameLimit(quint32 bytes) { m_assembler.setMaxLength(bytes); }
    quint32 frameLimit() const { return m_assembler.maxLength(); }

    // Tests lower the limit to reach it with little traffic.
    void setWriteLimit(qint64 bytes) { m_writeLimit = qMax<qint64>(PauseShare, bytes); }
    qint64 writeLimit() const { return m_writeLimit; }
    // Tests leave one end of a turn alone to see that it ends turns by itself.
    void setTurnLimits(const TurnLimits& limits) { m_turnLimits = limits; }
    const TurnLimits& turnLimits() const { return m_turnLimits; }
    // Whether requests wait for the replies before them to go out.
    bool isReadingPaused() const { return m_readingPaused; }
    // Turns begun since the connection opened, those that only paid off
    // work included; and the work not yet paid off, in nanoseconds.
    int turns() const { return m_turns; }
    qint64 workDebtNs() const { return qMax<qint64>(0, -m_workCreditNs); }

    int id() const { return m_id; }
    QHostAddress peerAddress() const;
    quint16 peerPort() const;
    bool isOpen() const { return !m_closing; }
    qint64 bytesReceived() const { return m_bytesReceived; }
    int messagesReceived() const { return m_messagesReceived; }
    // What the connection's own buffers hold between messages (framing,
    // inflating, building replies, reading), the socket's excepted: about
    // the usual size of a message, whatever came before.
    qint64 heldBytes() const;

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

    // An outage of one device, as a relay that loses messages makes it:
    // while on, the device's messages to this client are dropped unsent.
    void setDropped(quint8 devId, bool dropped) { m_dropped[devId] = dropped; }
    bool isDropped(quint8 devId) const { return m_dropped[devId]; }

    // A relay that answers for the server, as one that refuses does: the
    // next count messages of devId/msgId to this client go out with body in
    // place of theirs (count below 0: every one, until cleared with 0).
    void replaceReplies(quint8 devId, quint8 msgId, const QByteArray& body, int count = -1);

    // A relay that lengthens replies: the next count messages of
    // devId/msgId to this client are held back whole, until releaseHeld()
    // sends them, in the order they were held, ahead of what comes later.
    void holdReplies(quint8 devId, quint8 msgId, int count);
    int heldReplies() const { return m_held.size(); }
    void releaseHeld();

    // Closes the connection; closed() follows from the event loop.
    void close(const QString& reason = QString());
    // Sends nothing more and reads nothing more, but lets what was sent
    // reach the client first (a session's last word, as the logout of a
    // removed user); a client that takes longer than ClosingGraceMs to read
    // it is cut off.
    static constexpr int ClosingGraceMs = 5000;
    void closeAfterWriting(const QString& reason);

signals:
    // The message stands in msg (header + plain body) only during the call.
    void messageReceived(StandinConnection* connection, const MoxFixedBuf& msg);
    void closed(StandinConnection* connection, const QString& reason);

private:
    void readAvailable();
    // The next turn, queued when the last one ended with requests left:
    // the only way a busy connection goes on, so that data arriving
    // meanwhile does not give it a second turn in the same round.
    void nextTurn();
    void queueNextTurn();
    // Hands on the complete messages of data; false when reading pauses or
    // the connection closes, with the bytes not yet framed kept for later.
    bool feed(const char* data, qint64 size);
    bool backlogHigh() const;
    bool turnOver() const;
    void written();
    void socketGone();

    QTcpSocket* m_socket;
    MoxFixedBuf m_rx;
    CommFrameAssembler m_assembler;
    MoxFixedBuf m_tx;
    QByteArray m_readChunk;
    // Bytes read but not yet framed while reading is paused or waits for
    // the next turn.
    QByteArray m_unfed;
    qint64 m_writeLimit = MaxPendingWrite;
    bool m_readingPaused = false;
    TurnLimits m_turnLimits;
    // This turn's messages and the bytes waiting to be written at its start.
    int m_turnMessages = 0;
    qint64 m_turnStartBacklog = 0;
    // Work the connection may still do before it yields (below 0: what its
    // next turns pay off first).
    qint64 m_workCreditNs = 0;
    QElapsedTimer m_workTime;
    int m_turns = 0;
    bool m_nextTurnQueued = false;
    std::array<bool, 256> m_dropped{};
    struct Replacement
    {
        QByteArray body;
        int count = 0;
    };
    // By device << 8 | message.
    QHash<quint16, Replacement> m_replaced;
    // By device << 8 | message: how many more to hold.
    QHash<quint16, int> m_toHold;
    QList<QByteArray> m_held;
    QString m_closeReason;
    qint64 m_bytesReceived = 0;
    int m_messagesReceived = 0;
    int m_id;
    bool m_closing = false;
    bool m_closedEmitted = false;
};

#endif // STANDINCONNECTION_H
