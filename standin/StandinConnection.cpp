#include "StandinConnection.h"

#include <QScopeGuard>
#include <QTcpSocket>
#include <QTimer>

#include <limits>
#include <utility>

namespace {

int s_nextConnectionId = 1;
constexpr qint64 ReadChunk = 64 * 1024;

QString frameErrorText(CommFrameAssembler::Error error)
{
    switch (error) {
    case CommFrameAssembler::BadStartByte: return QStringLiteral("bad start byte");
    case CommFrameAssembler::LengthTooSmall: return QStringLiteral("length below 8");
    case CommFrameAssembler::LengthTooLarge: return QStringLiteral("length above the limit");
    case CommFrameAssembler::BadCompressedBody: return QStringLiteral("body does not decompress");
    case CommFrameAssembler::NoError: break;
    }
    return QStringLiteral("framing error");
}

} // namespace

StandinConnection::StandinConnection(QTcpSocket* socket, QObject* parent)
    : QObject(parent)
    , m_socket(socket)
    , m_assembler(&m_rx)
    , m_id(s_nextConnectionId++)
{
    socket->setParent(this);
    // Bounded, so that a paused connection leaves the client's further
    // requests in the network rather than in memory here.
    socket->setReadBufferSize(ReadChunk);
    connect(socket, &QTcpSocket::readyRead, this, &StandinConnection::readAvailable);
    connect(socket, &QTcpSocket::bytesWritten, this, &StandinConnection::written);
    // Queued, so that closed() never fires inside a caller's stack.
    connect(socket, &QTcpSocket::disconnected, this, &StandinConnection::socketGone, Qt::QueuedConnection);
    // Bytes may have arrived before anybody listened to readyRead.
    QMetaObject::invokeMethod(this, &StandinConnection::readAvailable, Qt::QueuedConnection);
}

StandinConnection::~StandinConnection() = default;

QHostAddress StandinConnection::peerAddress() const
{
    return m_socket->peerAddress();
}

quint16 StandinConnection::peerPort() const
{
    return m_socket->peerPort();
}

void StandinConnection::readAvailable()
{
    // A connection whose next turn is queued waits for it, whatever comes
    // in meanwhile: the others' turns come first.
    if (m_nextTurnQueued || m_closing || m_readingPaused)
        return;
    ++m_turns;
    m_turnMessages = 0;
    m_turnStartBacklog = m_socket->bytesToWrite();
    const qint64 quantumNs = m_turnLimits.ms >= std::numeric_limits<qint64>::max() / 1000000
                                 ? std::numeric_limits<qint64>::max() / 2
                                 : m_turnLimits.ms * 1000000;
    m_workCreditNs = qMin(quantumNs, m_workCreditNs + quantumNs);
    if (m_workCreditNs <= 0 && (!m_unfed.isEmpty() || m_socket->bytesAvailable() > 0)) {
        // Still paying off earlier work: the others go first.
        queueNextTurn();
        return;
    }
    // What the replies cost to send counts as the requests' work too.
    const auto flushed = qScopeGuard([this] {
        if (!m_closing)
            m_socket->flush();
    });
    if (!m_unfed.isEmpty()) {
        const QByteArray unfed = m_unfed;
        m_unfed.clear();
        if (!feed(unfed.constData(), unfed.size()))
            return;
    }
    if (m_readChunk.size() < ReadChunk)
        m_readChunk.resize(int(ReadChunk));
    while (!m_closing && m_socket->bytesAvailable() > 0) {
        const qint64 n = m_socket->read(m_readChunk.data(), ReadChunk);
        if (n <= 0)
            break;
        m_bytesReceived += n;
        if (!feed(m_readChunk.constData(), n))
            return;
    }
    // Everything asked is answered: a debt is paid by the requests that
    // follow it in one burst, never by the next question of a session that
    // once asked something heavy (its login, a large change).
    m_workCreditNs = qMax<qint64>(0, m_workCreditNs);
}

bool StandinConnection::feed(const char* data, qint64 size)
{
    while (size > 0 && !m_closing) {
        if (backlogHigh()) {
            // The replies so far go out first; written() reads on.
            m_readingPaused = true;
            m_unfed = QByteArray(data, int(size));
            return false;
        }
        if (turnOver()) {
            // The other connections' turn; this one goes on after them.
            m_unfed = QByteArray(data, int(size));
            queueNextTurn();
            return false;
        }
        const CommFrameAssembler::Result result = m_assembler.feed(data, size);
        if (result == CommFrameAssembler::NeedMore)
            break;
        if (result == CommFrameAssembler::Failed || !m_assembler.unpack()) {
            close(QStringLiteral("malformed frame: ") + frameErrorText(m_assembler.error()));
            return false;
        }
        ++m_messagesReceived;
        ++m_turnMessages;
        m_workTime.start();
        emit messageReceived(this, m_rx);
        m_workCreditNs -= m_workTime.nsecsElapsed();
        m_assembler.settle();
    }
    return !m_closing;
}

bool StandinConnection::backlogHigh() const
{
    return m_socket->bytesToWrite() > m_writeLimit / PauseShare;
}

void StandinConnection::nextTurn()
{
    m_nextTurnQueued = false;
    readAvailable();
}

void StandinConnection::queueNextTurn()
{
    if (m_nextTurnQueued)
        return;
    m_nextTurnQueued = true;
    QMetaObject::invokeMethod(this, &StandinConnection::nextTurn, Qt::QueuedConnection);
}

bool StandinConnection::turnOver() const
{
    return m_turnMessages >= m_turnLimits.messages
        || m_socket->bytesToWrite() - m_turnStartBacklog >= m_turnLimits.replyBytes
        || m_workCreditNs <= 0;
}

void StandinConnection::written()
{
    // Half the pause level, so that a client asking without end is read in
    // runs rather than one message per write.
    if (!m_readingPaused || m_closing || m_socket->bytesToWrite() > m_writeLimit / (2 * PauseShare))
        return;
    m_readingPaused = false;
    readAvailable();
}

bool StandinConnection::send(quint8 devId, quint8 msgId, const QByteArray& body)
{
    TxCommMsg msg(&m_tx);
    msg.setMsgHeader(devId, msgId);
    m_tx.append(body.constData(), body.size());
    const bool sent = send(m_tx);
    // The socket holds its own copy: a large reply's room goes back.
    CommFrameAssembler::settle(m_tx);
    return sent;
}

qint64 StandinConnection::heldBytes() const
{
    return m_assembler.heldBytes() + m_tx.data.capacity() + m_readChunk.capacity() + m_unfed.capacity();
}

void StandinConnection::replaceReplies(quint8 devId, quint8 msgId, const QByteArray& body, int count)
{
    const quint16 key = quint16(devId << 8 | msgId);
    if (count == 0) {
        m_replaced.remove(key);
        return;
    }
    m_replaced.insert(key, Replacement{body, count});
}

void StandinConnection::holdReplies(quint8 devId, quint8 msgId, int count)
{
    const quint16 key = quint16(devId << 8 | msgId);
    if (count <= 0)
        m_toHold.remove(key);
    else
        m_toHold.insert(key, count);
}

void StandinConnection::releaseHeld()
{
    const QList<QByteArray> held = std::exchange(m_held, {});
    for (const QByteArray& frame : held) {
        if (!sendRaw(frame))
            return;
    }
}

bool StandinConnection::sendRaw(const QByteArray& bytes)
{
    if (m_closing)
        return false;
    return m_socket->write(bytes) == bytes.size();
}

bool StandinConnection::send(MoxFixedBuf& buf)
{
    if (m_closing)
        return false;
    TxCommMsg msg(&buf);
    if (buf.len >= CommMsgHeader::Size) {
        const quint8 devId = quint8(buf.constData()[CommMsgHeader::DevIdOffset]);
        const quint8 msgId = quint8(buf.constData()[CommMsgHeader::MsgIdOffset]);
        if (m_dropped[devId])
            return true;
        const auto replaced = m_replaced.find(quint16(devId << 8 | msgId));
        if (replaced != m_replaced.end()) {
            const QByteArray body = replaced->body;
            if (replaced->count > 0 && --replaced->count == 0)
                m_replaced.erase(replaced);
            msg.setMsgHeader(devId, msgId);
            buf.append(body.constData(), body.size());
        }
    }
    const quint16 kind = buf.len >= CommMsgHeader::Size
                             ? quint16(quint8(buf.constData()[CommMsgHeader::DevIdOffset]) << 8
                                       | quint8(buf.constData()[CommMsgHeader::MsgIdOffset]))
                             : 0;
    if (!msg.flushHeader())
        return false;
    if (!m_toHold.isEmpty() && kind != 0) {
        const auto hold = m_toHold.find(kind);
        if (hold != m_toHold.end()) {
            if (--*hold <= 0)
                m_toHold.erase(hold);
            m_held.append(QByteArray(buf.constData(), buf.len));
            return true;
        }
    }
    if (m_socket->write(buf.constData(), buf.len) != buf.len) {
        close(QStringLiteral("write failed: ") + m_socket->errorString());
        return false;
    }
    if (m_socket->bytesToWrite() > m_writeLimit) {
        close(QStringLiteral("client reads nothing"));
        return false;
    }
    return true;
}

void StandinConnection::close(const QString& reason)
{
    if (m_closing)
        return;
    m_closing = true;
    m_closeReason = reason;
    m_socket->abort();
    QMetaObject::invokeMethod(this, &StandinConnection::socketGone, Qt::QueuedConnection);
}

void StandinConnection::closeAfterWriting(const QString& reason)
{
    if (m_closing)
        return;
    m_closing = true;
    m_closeReason = reason;
    // disconnected() follows once the bytes are out.
    m_socket->disconnectFromHost();
    QTimer::singleShot(ClosingGraceMs, this, [this] {
        m_socket->abort();
        socketGone();
    });
}

void StandinConnection::socketGone()
{
    if (m_closedEmitted)
        return;
    m_closing = true;
    m_closedEmitted = true;
    emit closed(this, m_closeReason.isEmpty() ? QStringLiteral("peer closed") : m_closeReason);
}
