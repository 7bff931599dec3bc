/*
 * Carries length-framed messages over a Qt TCP socket in both directions. Received bytes go from
 * the socket into a chunk, through the assembler into the receive buffer, are unpacked there and
 * announced by recvPacket; a message to send is built in the transmit buffer, sealed by
 * flushHeader and written out. A generation number ties leftover bytes and running loops to one
 * connection, and bumping it makes them stop. Counter updates and signals may end in the
 * destruction of the socket object, so code that goes on after them tests a QPointer first. The
 * free functions at the end work on one published socket and its single transmit buffer, so a
 * request is begun, filled and sent before the next.
 */
#include "CommTcpSocket.h"

#include "MoxLogFile.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QMetaObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimerEvent>

#include <atomic>

namespace {

// Bytes taken off the Qt socket per pass of the reading loop.
const int readChunkSize = 64 * 1024;

CommTcpSocket* g_commSocket = nullptr;
CommSentHook g_sentHook = nullptr;

// Generations are numbered across every socket of the process, so that a
// new socket's connection is never taken for an earlier socket's.
quint32 nextGeneration()
{
    // The increment comes before the value is returned, so the first number handed out is 1, while
    // a socket that has seen no state change still holds 0.
    static std::atomic<quint32> last{0};
    return ++last;
}

// Counters are checked for their type once, when the socket takes them, so
// that counting a message costs no dynamic_cast.
MoxTModelPtr<MoxUIntModel> checkedCounter(const MoxTModelPtr<MoxUIntModel>& counter)
{
    // A counter whose model has another type becomes a null pointer, which addToCounter passes
    // over, so a wrong model counts nothing.
    return counter.typed() ? counter : MoxTModelPtr<MoxUIntModel>();
}

// The static_cast relies on checkedCounter having filtered the pointer. Callers in the socket test
// their QPointer afterwards, as a listener to the new value may delete the socket.
void addToCounter(const MoxTModelPtr<MoxUIntModel>& counter, quint32 n, const void* source)
{
    if (MoxModel* model = counter.get()) {
        auto* uintModel = static_cast<MoxUIntModel*>(model);
        uintModel->setValue(uintModel->value() + n, source);
    }
}

} // namespace

CommTcpSocket::CommTcpSocket(QObject* parent, const QString& name, bool logEnabled)
    : QObject(parent)
    , m_name(name)
{
    createMessages(nullptr, nullptr);
    setLogEnabled(logEnabled);
    createSocket();
    connectSocketSignals();
}

CommTcpSocket::CommTcpSocket(QObject* parent, const QString& name, MoxFixedBuf* rxBuf, MoxFixedBuf* txBuf,
                             bool logEnabled,
                             const MoxTModelPtr<MoxUIntModel>& txCount,
                             const MoxTModelPtr<MoxUIntModel>& rxCount,
                             const MoxTModelPtr<MoxUIntModel>& txFullCount,
                             const MoxTModelPtr<MoxUIntModel>& rxFullCount)
    : QObject(parent)
    , m_txCount(checkedCounter(txCount))
    , m_rxCount(checkedCounter(rxCount))
    , m_txFullCount(checkedCounter(txFullCount))
    , m_rxFullCount(checkedCounter(rxFullCount))
    , m_name(name)
{
    createMessages(rxBuf, txBuf);
    setLogEnabled(logEnabled);
    createSocket();
    connectSocketSignals();
}

// The signals are connected only after the descriptor is adopted, so the change to ConnectedState
// does not reach tcpSocketStateChanged and m_connected is set by hand. When adoption fails the
// object stays unconnected; isConnected() tells the creator which it is.
CommTcpSocket::CommTcpSocket(QObject* parent, const QString& name, qintptr descriptor, bool logEnabled)
    : QObject(parent)
    , m_name(name)
{
    createMessages(nullptr, nullptr);
    setLogEnabled(logEnabled);
    createSocket();
    if (m_socket->setSocketDescriptor(descriptor, QAbstractSocket::ConnectedState, QIODevice::ReadWrite)) {
        m_connected = true;
        if (logs(MOX_LOG_NOTICE))
            log(MOX_LOG_NOTICE, QLatin1String("Connected ") + peerText());
    }
    connectSocketSignals();
}

CommTcpSocket::~CommTcpSocket()
{
    if (g_commSocket == this)
        g_commSocket = nullptr;
    // The signals are still connected here, so receivers can hear Disconnected while the close
    // runs. Retrying is switched off first, so no timer is started by it.
    disconnectFromHost();
    // Nothing of the Qt socket may reach this half-destroyed object.
    disconnect(m_socket, nullptr, this, nullptr);
    // Deleted here and not left to the QObject parent, so that the Qt socket is gone before the
    // buffers are.
    delete m_socket;
    m_socket = nullptr;
    if (m_ownsRxBuf)
        delete m_rxBuf;
    if (m_ownsTxBuf)
        delete m_txBuf;
}

// A null buffer means the socket allocates its own and the flag makes the destructor delete it; a
// caller's buffer is left alone. The assembler and m_rxMsg share m_rxBuf: one fills it, the other
// reads it. The closing setMsgHeader gives the transmit buffer a header at once, dropping whatever
// a caller's buffer held.
void CommTcpSocket::createMessages(MoxFixedBuf* rxBuf, MoxFixedBuf* txBuf)
{
    m_ownsRxBuf = rxBuf == nullptr;
    m_rxBuf = rxBuf ? rxBuf : new MoxFixedBuf;
    m_rxMsg.reset(new RxCommMsg(m_rxBuf));
    m_assembler.reset(new CommFrameAssembler(m_rxBuf));
    m_ownsTxBuf = txBuf == nullptr;
    m_txBuf = txBuf ? txBuf : new MoxFixedBuf;
    m_txMsg.reset(new TxCommMsg(m_txBuf));
    m_txMsg->setMsgHeader(0, 0);
}

void CommTcpSocket::createSocket()
{
    m_socket = new QTcpSocket(this);
}

void CommTcpSocket::connectSocketSignals()
{
    connect(m_socket, &QTcpSocket::readyRead, this, &CommTcpSocket::tcpSocketReadyRead);
    connect(m_socket, &QAbstractSocket::stateChanged, this, &CommTcpSocket::tcpSocketStateChanged);
}

// Asked before a log text is built, so that a silent socket does not pay for formatting.
bool CommTcpSocket::logs(int level) const
{
    return m_log && (logLevelMask() & level);
}

void CommTcpSocket::log(int level, const QString& text)
{
    if (m_log)
        m_log->write(level, text);
}

QString CommTcpSocket::peerText() const
{
    return m_socket->peerAddress().toString();
}

void CommTcpSocket::setLogEnabled(bool on)
{
    if (!on) {
        m_log.reset();
        return;
    }
    m_log.reset(new MoxLogFile(m_name.isEmpty() ? QStringLiteral("CommTcpSocket") : m_name));
}

// The target is stored before reconnect() because later retries read it from there. While a
// connection exists or is being made, only the stored values change, and they take effect at the
// next attempt.
void CommTcpSocket::connectToHost(const QString& host, quint16 port, int interval)
{
    m_reconnect.host = host;
    m_reconnect.port = port;
    m_reconnect.interval = interval;
    m_reconnect.enabled = true;
    reconnect();
}

void CommTcpSocket::reconnect()
{
    // Already on its way: a second connect would only make Qt complain.
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        return;
    QHostAddress address;
    if (address.setAddress(m_reconnect.host))
        m_socket->connectToHost(address, m_reconnect.port, QIODevice::ReadWrite);
    else
        m_socket->connectToHost(m_reconnect.host, m_reconnect.port, QIODevice::ReadWrite,
                                QAbstractSocket::AnyIPProtocol);
}

void CommTcpSocket::disconnectFromHost()
{
    // Must come before close(): that can reach UnconnectedState at once, and its handler would
    // start a retry timer if this were still true.
    m_reconnect.enabled = false;
    killRetryTimer();
    m_socket->close();
}

void CommTcpSocket::killRetryTimer()
{
    if (m_reconnect.timerId != 0) {
        killTimer(m_reconnect.timerId);
        m_reconnect.timerId = 0;
    }
}

void CommTcpSocket::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_reconnect.timerId || m_reconnect.timerId == 0) {
        QObject::timerEvent(event);
        return;
    }
    // QObject timers repeat, so the timer is killed to make it fire once. If the attempt fails,
    // UnconnectedState starts a new one.
    killRetryTimer();
    if (m_reconnect.enabled)
        reconnect();
}

void CommTcpSocket::flush()
{
    m_socket->flush();
}

bool CommTcpSocket::sendEmptyTxMsg(CommMsgHeader::DevId devId, CommMsgHeader::MsgId msgId)
{
    m_txMsg->setMsgHeader(devId, msgId);
    return sendTxMsg();
}

// True means Qt took the whole message for sending, not that the peer has it. Both counters are
// raised before the write, so they include messages that then fail to go out, and the plain
// counter also those flushHeader refuses.
bool CommTcpSocket::sendTxMsg()
{
    QPointer<CommTcpSocket> self(this);
    // Taken before flushHeader, which may compress the body and shorten the buffer. A 5000-byte
    // body gives 5008 here, and wireLength below is what remains after compression.
    const quint32 plainLength = quint32(qMax(m_txBuf->len, 0));
    addToCounter(m_txFullCount, plainLength, this);
    if (!self)
        return false;

    // Read before the header is sealed for the wire.
    const CommMsgHeader::DevId devId = m_txMsg->devId();
    const CommMsgHeader::MsgId msgId = m_txMsg->msgId();
    if (!m_txMsg->flushHeader()) {
        // Written through a log object of its own, so the warning appears even when this socket's
        // log is off.
        if (plainLength > CommMsgHeader::MaxMsgSize && (logLevelMask() & MOX_LOG_WARNING)) {
            MoxLogFile().write(MOX_LOG_WARNING, QStringLiteral("unlimit size of message %1 > %2")
                                                    .arg(plainLength).arg(CommMsgHeader::MaxMsgSize));
        }
        if (logs(MOX_LOG_CRITICAL))
            log(MOX_LOG_CRITICAL, QStringLiteral("txMsg->flushHeader() == false"));
        return false;
    }

    const int wireLength = m_txBuf->len;
    if (logs(MOX_LOG_DEBUG)) {
        log(MOX_LOG_DEBUG, QStringLiteral("Tx %1:%2  %3 / %4 bytes")
                               .arg(m_txMsg->devId()).arg(m_txMsg->msgId())
                               .arg(wireLength).arg(plainLength));
    }
    addToCounter(m_txCount, quint32(wireLength), this);
    if (!self)
        return false;

    if (!m_socket->isOpen())
        return false;
    // A short write counts as failure, and the hook is then not told.
    if (m_socket->write(m_txBuf->data.constData(), wireLength) != wireLength)
        return false;
    if (g_sentHook)
        g_sentHook(devId, msgId, m_generation);
    return true;
}

void CommTcpSocket::tcpSocketStateChanged(QAbstractSocket::SocketState socketState)
{
    switch (socketState) {
    case QAbstractSocket::HostLookupState:
        emit stateChanged(Connecting);
        break;
    case QAbstractSocket::ConnectingState:
        if (logs(MOX_LOG_NOTICE))
            log(MOX_LOG_NOTICE, QStringLiteral("Connecting %1:%2").arg(m_reconnect.host).arg(m_reconnect.port));
        emit stateChanged(Connecting);
        break;
    case QAbstractSocket::ConnectedState:
        if (logs(MOX_LOG_NOTICE))
            log(MOX_LOG_NOTICE, QLatin1String("Connected ") + peerText());
        // A new connection starts with a clean frame and a generation of its
        // own, whatever the last one left behind.
        m_generation = nextGeneration();
        m_assembler->reset();
        // Set before the signal, so a receiver that asks isConnected() from its slot already gets
        // true.
        m_connected = true;
        emit stateChanged(Connected);
        break;
    case QAbstractSocket::UnconnectedState: {
        m_generation = nextGeneration();
        m_assembler->reset();
        // A failed attempt also ends here without ever having been connected. It logs no
        // disconnect but still emits Disconnected and is retried.
        if (m_connected) {
            if (logs(MOX_LOG_NOTICE))
                log(MOX_LOG_NOTICE, QLatin1String("Disconnected ") + peerText());
            m_connected = false;
        }
        QPointer<CommTcpSocket> self(this);
        emit stateChanged(Disconnected);
        // A receiver that disconnects on purpose has switched retrying off.
        if (!self || !m_reconnect.enabled)
            break;
        killRetryTimer();
        // An interval of 0 or less means no automatic retry. With 3000 the next attempt starts
        // three seconds after the drop.
        if (m_reconnect.interval > 0)
            m_reconnect.timerId = startTimer(m_reconnect.interval);
        break;
    }
    default:
        break;
    }
}

// Gives up a connection whose framing can no longer be followed. The generation is bumped here
// because close() may wait for unsent data, and the reading loop has to stop now. Retrying stays
// enabled, unlike in disconnectFromHost(). Receivers may delete the socket during close(), so
// nothing is touched after it.
void CommTcpSocket::failStream(const QString& reason)
{
    if (logs(MOX_LOG_WARNING))
        log(MOX_LOG_WARNING, reason);
    m_generation = nextGeneration();
    m_assembler->reset();
    m_socket->close();
}

void CommTcpSocket::tcpSocketReadyRead()
{
    // Bytes that arrive while a receiver runs a nested event loop stay in the
    // Qt socket; the running loop below takes them once the receiver returns.
    if (m_reading && m_readingGeneration == m_generation)
        return;
    QPointer<CommTcpSocket> self(this);
    m_reading = true;
    m_readingGeneration = m_generation;
    if (m_chunk.size() < readChunkSize)
        m_chunk.resize(readChunkSize);
    QElapsedTimer turn;
    turn.start();

    for (;;) {
        // What an earlier turn left of its chunk comes first, unless its
        // connection is gone.
        if (m_chunkLeft > 0 && m_chunkGeneration != m_generation)
            m_chunkLeft = 0;
        if (m_chunkLeft == 0) {
            const qint64 available = m_socket->bytesAvailable();
            if (available <= 0)
                break;
            // With 100000 bytes waiting, the first pass takes 65536 and the next 34464.
            const qint64 read = m_socket->read(m_chunk.data(), qMin<qint64>(available, m_chunk.size()));
            if (read <= 0)
                break;
            m_chunkPos = 0;
            m_chunkLeft = read;
            m_chunkGeneration = m_generation;
        }
        // Delivering or failing can change m_generation; comparing with this copy ends the inner
        // loop, and the outer one then drops the stale rest.
        const quint32 generation = m_generation;
        // This loop now serves whatever connection is current.
        m_readingGeneration = generation;
        while (m_chunkLeft > 0 && generation == m_generation) {
            const char* data = m_chunk.constData() + m_chunkPos;
            qint64 left = m_chunkLeft;
            const CommFrameAssembler::Result result = m_assembler->feed(data, left);
            // If feed takes 100 of 300 bytes, the position moves to 100 and 200 are left. This is
            // stored before delivery, so that a later turn can go on from here.
            m_chunkPos += int(m_chunkLeft - left);
            m_chunkLeft = left;
            if (result == CommFrameAssembler::NeedMore)
                break;
            if (result == CommFrameAssembler::Failed) {
                switch (m_assembler->error()) {
                case CommFrameAssembler::BadStartByte:
                    failStream(QStringLiteral("Rx bad start byte"));
                    break;
                case CommFrameAssembler::LengthTooSmall:
                case CommFrameAssembler::LengthTooLarge:
                    failStream(QStringLiteral("Rx bad message length"));
                    break;
                default:
                    failStream(QStringLiteral("Rx broken stream"));
                    break;
                }
                if (!self)
                    return;
                break;
            }
            deliverFrame(self);
            if (!self)
                return;
            // A flood of messages must not hold the event loop: after a
            // turn's worth the rest waits for the next turn, when input,
            // timers and painting have had theirs.
            if (turn.elapsed() >= TurnBudgetMs && (m_chunkLeft > 0 || m_socket->bytesAvailable() > 0)) {
                // Cleared before queueing, or the guard at the top would turn the queued call
                // away. The queueing is needed because readyRead is not repeated for bytes that
                // have already arrived.
                m_reading = false;
                resumeNextTurn();
                return;
            }
        }
    }
    m_reading = false;
}

void CommTcpSocket::resumeNextTurn()
{
    if (m_resumeQueued)
        return;
    m_resumeQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before reading, so that this turn can queue another when its budget runs out
            // too.
            m_resumeQueued = false;
            tcpSocketReadyRead();
        },
        Qt::QueuedConnection);
}

// Reports nothing back: the caller learns of a deleted socket from self and of a failed stream
// from the changed generation. The wire length is taken before unpack() replaces a compressed body
// by its plain form, so the two receive counters can differ for one message.
void CommTcpSocket::deliverFrame(const QPointer<CommTcpSocket>& self)
{
    const quint32 wireLength = m_assembler->wireLength();
    addToCounter(m_rxCount, wireLength, this);
    if (!self)
        return;
    if (!m_assembler->unpack()) {
        failStream(QStringLiteral("Rx cannot uncompress %1:%2")
                       .arg(m_rxMsg->devId()).arg(m_rxMsg->msgId()));
        return;
    }
    addToCounter(m_rxFullCount, quint32(m_rxBuf->len), this);
    if (!self)
        return;
    if (logs(MOX_LOG_DEBUG)) {
        log(MOX_LOG_DEBUG, QStringLiteral("Rx %1:%2  %3 / %4 bytes")
                               .arg(m_rxMsg->devId()).arg(m_rxMsg->msgId())
                               .arg(wireLength).arg(m_rxBuf->len));
    }
    emit recvPacket();
}

CommTcpSocket* commSocket()
{
    return g_commSocket;
}

void setCommSocket(CommTcpSocket* socket)
{
    g_commSocket = socket;
}

void setCommSentHook(CommSentHook hook)
{
    g_sentHook = hook;
}

bool isCommConnected()
{
    return g_commSocket && g_commSocket->isConnected();
}

// Returns the socket's one transmit message, so a body begun earlier and not yet sent is lost.
TxCommMsg* beginCommRequest(CommMsgHeader::DevId devId, CommMsgHeader::MsgId msgId)
{
    CommTcpSocket* socket = commSocket();
    if (!socket)
        return nullptr;
    TxCommMsg* msg = socket->txMsg();
    msg->setMsgHeader(devId, msgId);
    return msg;
}

// Looks the socket up again, so the socket published at beginCommRequest() must still be in place
// for the filled message to be the one sent.
bool sendCommRequest()
{
    CommTcpSocket* socket = commSocket();
    return socket && socket->sendTxMsg();
}

bool sendCommHeaderRequest(CommMsgHeader::DevId devId, CommMsgHeader::MsgId msgId)
{
    if (!beginCommRequest(devId, msgId))
        return false;
    return sendCommRequest();
}
