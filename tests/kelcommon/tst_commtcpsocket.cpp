#include "CommTcpSocket.h"
#include "MoxLogFile.h"
#include "MoxModel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// A raw message as the server would put it on the wire (plain body).
QByteArray rawMessage(quint8 dev, quint8 msg, const QByteArray& body, quint8 flags = 0)
{
    QByteArray out(8, '\0');
    out[0] = char(0xfe);
    qToLittleEndian<quint32>(quint32(8 + body.size()), out.data() + 1);
    out[5] = char(flags);
    out[6] = char(dev);
    out[7] = char(msg);
    return out + body;
}

// Text-like bytes that compress, with enough variety that zlib's fast and
// lazy strategies produce different streams.
QByteArray sampleBody(int size)
{
    static const char* const words[] = {"terminal", " ", "cassette", "\n", "kelc", "42", ", ", "status",
                                        "Oo", "request", "x", "7", "zone", "...", "q", "/"};
    QByteArray out;
    quint32 x = 2463534242u;
    while (out.size() < size) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out.append(words[x % 16]);
        if (x % 7 == 0)
            out.append(char('A' + (x >> 8) % 26));
    }
    out.truncate(size);
    return out;
}

QByteArray bufBytes(const MoxFixedBuf& buf)
{
    return QByteArray(buf.data.constData(), buf.len);
}

// A CommTcpSocket in external buffers with counters, connected to a bare
// QTcpSocket peer through a server on 127.0.0.1.
struct Link
{
    MoxRootModel root;
    MoxTModelPtr<MoxUIntModel> txCount{&root, "txCount", 0u};
    MoxTModelPtr<MoxUIntModel> rxCount{&root, "rxCount", 0u};
    MoxTModelPtr<MoxUIntModel> txFullCount{&root, "txFullCount", 0u};
    MoxTModelPtr<MoxUIntModel> rxFullCount{&root, "rxFullCount", 0u};
    MoxFixedBuf rx;
    MoxFixedBuf tx;
    QTcpServer server;
    std::unique_ptr<CommTcpSocket> client;
    QTcpSocket* peer = nullptr;
    QList<QByteArray> received;

    explicit Link(const QString& name = QStringLiteral("KelcTcpClient"), bool log = false)
    {
        client.reset(new CommTcpSocket(nullptr, name, &rx, &tx, log, txCount, rxCount, txFullCount,
                                       rxFullCount));
        QObject::connect(client.get(), &CommTcpSocket::recvPacket, client.get(),
                         [this] { received.append(bufBytes(rx)); });
    }

    unsigned int count(const MoxTModelPtr<MoxUIntModel>& counter) const { return counter->value(); }
};

// QTRY_ macros return from the function they are used in, hence void helpers
// checked with QTest::currentTestFailed() by the caller.
void connectLink(Link& link, int retryInterval = 0)
{
    QVERIFY(link.server.listen(QHostAddress::LocalHost, 0));
    link.client->connectToHost(QStringLiteral("127.0.0.1"), link.server.serverPort(), retryInterval);
    QTRY_VERIFY(link.server.hasPendingConnections());
    link.peer = link.server.nextPendingConnection();
    QTRY_VERIFY(link.client->isConnected());
}

void readPeer(QTcpSocket* peer, int size, QByteArray& out)
{
    QTRY_VERIFY_WITH_TIMEOUT(peer->bytesAvailable() >= size, 10000);
    out = peer->read(size);
}

#define CONNECT_LINK(link, ...)                 \
    do {                                        \
        connectLink(link, ##__VA_ARGS__);       \
        if (QTest::currentTestFailed())         \
            return;                             \
    } while (false)

#define READ_PEER(peer, size, out)              \
    do {                                        \
        readPeer(peer, size, out);              \
        if (QTest::currentTestFailed())         \
            return;                             \
    } while (false)

class AdoptingServer : public QTcpServer
{
public:
    std::unique_ptr<CommTcpSocket> adopted;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        adopted.reset(new CommTcpSocket(nullptr, QStringLiteral("peer"), descriptor, false));
    }
};

} // namespace

class TestCommTcpSocket : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void messageOnTheWire();
    void compressionThresholds_data();
    void compressionThresholds();
    void compressedBodiesInARow();
    void sizeLimit();
    void sendWithoutConnection();
    void receivesByteAtATime();
    void severalMessagesInOneRead();
    void protocolErrorsClose_data();
    void protocolErrorsClose();
    void floodYieldsToTheEventLoop();
    void nestedEventLoopDoesNotReenter();
    void nextConnectionIsReadDuringNestedLoop();
    void receiverClosingStopsDelivery();
    void retryAfterDrop();
    void requestSenders();
    void socketLog();
    void adoptsConnectedDescriptor();
};

void TestCommTcpSocket::initTestCase()
{
    qRegisterMetaType<CommTcpSocket::State>();
}

void TestCommTcpSocket::cleanup()
{
    setCommSocket(nullptr);
}

void TestCommTcpSocket::messageOnTheWire()
{
    Link link;
    CONNECT_LINK(link);

    TxCommMsg* msg = link.client->txMsg();
    msg->setMsgHeader(0x05, 0x0a);
    msg->writeInt32(qint32(-1));
    // A new header drops the previous body.
    msg->setMsgHeader(0x18, 0x01);
    QCOMPARE(bufBytes(link.tx).toHex(), QByteArray("fe00000000001801"));
    msg->writeInt32(qint32(0x11223344));
    msg->writeString(QStringLiteral("ab"));
    QVERIFY(link.client->sendTxMsg());

    QByteArray wire;
    READ_PEER(link.peer, 20, wire);
    QCOMPARE(wire.toHex(), hex("fe14000000001801" "44332211" "04000000" "61006200").toHex());
    QCOMPARE(link.count(link.txCount), 20u);
    QCOMPARE(link.count(link.txFullCount), 20u);
}

void TestCommTcpSocket::compressionThresholds_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("level");
    QTest::addColumn<QByteArray>("plainSize");

    QTest::newRow("1024 plain") << 1024 << 0 << QByteArray();
    QTest::newRow("1025 level 3") << 1025 << 3 << hex("000003f9");
    QTest::newRow("10240 level 3") << 10240 << 3 << hex("000027f8");
    QTest::newRow("10241 level 5") << 10241 << 5 << hex("000027f9");
}

void TestCommTcpSocket::compressionThresholds()
{
    QFETCH(int, total);
    QFETCH(int, level);
    QFETCH(QByteArray, plainSize);

    Link link;
    CONNECT_LINK(link);
    const QByteArray plain = sampleBody(total - 8);
    // Otherwise the levels could not be told apart on the wire.
    QVERIFY(qCompress(plain, 3) != qCompress(plain, 5));

    TxCommMsg* msg = link.client->txMsg();
    msg->setMsgHeader(0x18, 0x03);
    link.tx.append(plain.constData(), plain.size());
    QVERIFY(link.client->sendTxMsg());

    if (level == 0) {
        QByteArray wire;
        READ_PEER(link.peer, 1024, wire);
        QCOMPARE(wire.left(8).toHex(), QByteArray("fe00040000001803"));
        QCOMPARE(wire.mid(8), plain);
        QCOMPARE(link.count(link.txCount), 1024u);
    } else {
        const QByteArray body = qCompress(plain, level);
        const int wireSize = 8 + body.size();
        QByteArray wire;
        READ_PEER(link.peer, wireSize, wire);
        QCOMPARE(wire.left(1).toHex(), QByteArray("fe"));
        QCOMPARE(qFromLittleEndian<quint32>(wire.constData() + 1), quint32(wireSize));
        QCOMPARE(wire.mid(5, 3).toHex(), QByteArray("011803"));
        QCOMPARE(wire.mid(8, 4).toHex(), plainSize.toHex());
        QCOMPARE(wire.mid(12, 2).toHex(), QByteArray("785e"));
        QCOMPARE(wire.mid(8), body);
        QCOMPARE(link.count(link.txCount), unsigned(wireSize));
    }
    QCOMPARE(link.count(link.txFullCount), unsigned(total));
}

// The codec keeps its zlib stream between messages: every body in a row,
// across levels and after one that does not compress, is what a fresh
// stream (qCompress) writes.
void TestCommTcpSocket::compressedBodiesInARow()
{
    QByteArray noise(10240, Qt::Uninitialized);
    quint32 x = 88172645u;
    for (char& c : noise) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x);
    }
    const QList<QPair<QByteArray, int>> bodies = {
        {sampleBody(10240), 3}, {sampleBody(1025), 3}, {noise, 3},     {sampleBody(10241), 5},
        {sampleBody(5000), 3},  {sampleBody(70000), 9}, {sampleBody(2000), 3},
    };
    QByteArray scratch;
    for (const auto& body : bodies) {
        MoxFixedBuf buf;
        TxCommMsg msg(&buf);
        msg.setMsgHeader(0x1d, 0x03);
        buf.append(body.first.constData(), body.first.size());
        QVERIFY(CommMsgCodec::compressBody(buf, body.second, scratch));
        QCOMPARE(bufBytes(buf).mid(CommMsgHeader::Size), qCompress(body.first, body.second));
        QVERIFY(CommMsgCodec::uncompressBody(buf, scratch));
        QCOMPARE(bufBytes(buf).mid(CommMsgHeader::Size), body.first);

        // A corrupt body, a truncated one and one longer than declared are
        // refused, and the next good body still reads.
        const QByteArray good = qCompress(body.first, body.second);
        QByteArray corrupt = good;
        corrupt[corrupt.size() / 2] = char(corrupt.at(corrupt.size() / 2) ^ 0x55);
        QByteArray understated = good;
        qToBigEndian<quint32>(quint32(qMax(0, body.first.size() - 1)), understated.data());
        for (const QByteArray& bad : {corrupt, good.left(good.size() - 3), understated}) {
            MoxFixedBuf in;
            TxCommMsg rx(&in);
            rx.setMsgHeader(0x1d, 0x03);
            in.append(bad.constData(), bad.size());
            // The stream's checksum catches the flipped bits.
            QVERIFY(!CommMsgCodec::uncompressBody(in, scratch));
        }
    }
}

// 16777215 bytes are refused before anything reaches the wire, yet counted
// in txFullCount; 16777214 bytes go out (compressed).
void TestCommTcpSocket::sizeLimit()
{
    Link link;
    CONNECT_LINK(link);

    link.tx.data.fill('\0', 16777215);
    link.client->txMsg()->setMsgHeader(0x1b, 0x05);
    link.tx.len = 16777215;
    QVERIFY(!link.client->sendTxMsg());
    QCOMPARE(link.count(link.txFullCount), 16777215u);
    QCOMPARE(link.count(link.txCount), 0u);
    QCOMPARE(link.tx.data.mid(1, 4).toHex(), QByteArray("00000000"));
    QCOMPARE(link.client->tcpSocket()->bytesToWrite(), qint64(0));

    // The next message is the first thing the peer sees.
    bool sent = false;
    QVERIFY(QMetaObject::invokeMethod(link.client.get(), "sendEmptyTxMsg", Q_RETURN_ARG(bool, sent),
                                      Q_ARG(CommMsgHeader::DevId, 0x01),
                                      Q_ARG(CommMsgHeader::MsgId, 0x0a)));
    QVERIFY(sent);
    QByteArray wire;
    READ_PEER(link.peer, 8, wire);
    QCOMPARE(wire.toHex(), QByteArray("fe0800000000010a"));

    link.tx.data.fill('\0', 16777214);
    link.client->txMsg()->setMsgHeader(0x1b, 0x06);
    link.tx.len = 16777214;
    QVERIFY(link.client->sendTxMsg());
    const int wireSize = link.tx.len;
    READ_PEER(link.peer, wireSize, wire);
    QCOMPARE(wire.left(1).toHex(), QByteArray("fe"));
    QCOMPARE(wire.mid(5, 7).toHex(), QByteArray("011b0600fffff6"));
    QCOMPARE(qUncompress(wire.mid(8)).size(), 16777206);
}

void TestCommTcpSocket::sendWithoutConnection()
{
    Link link;
    QVERIFY(!link.client->sendEmptyTxMsg(0x01, 0x0a));
    // Counted before the write was tried.
    QCOMPARE(link.count(link.txFullCount), 8u);
    QCOMPARE(link.count(link.txCount), 8u);

    CommTcpSocket own(nullptr, QString(), false);
    QCOMPARE(bufBytes(*own.txBuf()).toHex(), QByteArray("fe00000000000000"));
    QVERIFY(!own.sendEmptyTxMsg(0x01, 0x0a));
}

void TestCommTcpSocket::receivesByteAtATime()
{
    Link link;
    CONNECT_LINK(link);
    const QByteArray message = hex("fe0d000000001803" "0102030405");

    for (int i = 0; i < message.size(); ++i) {
        link.peer->write(message.constData() + i, 1);
        link.peer->flush();
        if (i + 1 < message.size()) {
            QTRY_COMPARE(link.client->receivePosition(), i + 1);
            QVERIFY(link.received.isEmpty());
        }
    }
    QTRY_COMPARE(link.received.size(), 1);
    QCOMPARE(link.received.first(), message);
    QCOMPARE(link.client->receivePosition(), 0);
    QCOMPARE(link.client->rxMsg().devId(), CommMsgHeader::DevId(0x18));
    QCOMPARE(link.client->rxMsg().msgId(), CommMsgHeader::MsgId(0x03));
    qint32 first = 0;
    RxCommMsg reader = link.client->rxMsg();
    QVERIFY(reader.readInt32(first));
    QCOMPARE(first, qint32(0x04030201));
    QCOMPARE(link.client->rxMsg().pos(), 8);
}

// Header-only with the compressed flag set is delivered empty; a compressed
// body arrives plain, counted on the wire and after uncompressing.
void TestCommTcpSocket::severalMessagesInOneRead()
{
    Link link;
    CONNECT_LINK(link);
    const QByteArray plain = sampleBody(5000);
    const QByteArray packedBody = qCompress(plain, 3);
    const QByteArray first = hex("fe0a000000000101" "aabb");
    const QByteArray second = hex("fe08000000011a02");
    const QByteArray third = rawMessage(0x19, 0x04, packedBody, 0x01);

    link.peer->write(first + second + third);
    QTRY_COMPARE(link.received.size(), 3);
    QCOMPARE(link.received.at(0), first);
    QCOMPARE(link.received.at(1), second);
    QCOMPARE(link.received.at(2).left(8), third.left(8));
    QCOMPARE(link.received.at(2).mid(8), plain);
    QCOMPARE(link.count(link.rxCount), unsigned(10 + 8 + third.size()));
    QCOMPARE(link.count(link.rxFullCount), unsigned(10 + 8 + 8 + plain.size()));
    QVERIFY(link.client->isConnected());
}

void TestCommTcpSocket::protocolErrorsClose_data()
{
    QTest::addColumn<QByteArray>("stream");

    const QByteArray valid = hex("fe09000000000101" "00");
    QTest::newRow("first byte 0x00") << hex("00") + valid;
    QTest::newRow("length 7") << hex("fe07000000000101") + valid;
    QTest::newRow("declared length 0x10000000") << hex("fe00000010000101") + valid;
    QTest::newRow("corrupt compressed body")
        << rawMessage(0x0b, 0x02, hex("00000400" "789c0102030405060708"), 0x01) + valid;
}

// The connection closes at once; nothing behind the fault is delivered and
// the declared length is never allocated.
void TestCommTcpSocket::protocolErrorsClose()
{
    QFETCH(QByteArray, stream);
    Link link;
    CONNECT_LINK(link);
    QSignalSpy states(link.client.get(), &CommTcpSocket::stateChanged);

    link.peer->write(stream);
    QTRY_COMPARE(states.count(), 1);
    QCOMPARE(states.first().first().value<CommTcpSocket::State>(), CommTcpSocket::Disconnected);
    QVERIFY(!link.client->isConnected());
    QVERIFY(link.received.isEmpty());
    QCOMPARE(link.client->receivePosition(), 0);
    QVERIFY(link.rx.data.size() < 4096);
    QTRY_COMPARE(link.peer->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(!link.client->isRetryPending());
}

// A flood that has come in one read, each message of which takes its
// receiver a while: the messages are delivered whole and in order, a turn's
// worth at a time, and the event loop runs between the turns (a zero timer
// fires, as input and painting would be handled).
void TestCommTcpSocket::floodYieldsToTheEventLoop()
{
    Link link;
    CONNECT_LINK(link);
    const int count = 200;
    QByteArray flood;
    QList<QByteArray> sent;
    for (int i = 0; i < count; ++i) {
        // Sizes that leave messages split across the turns' ends.
        QByteArray body(4 + i % 37, char(i));
        qToLittleEndian<qint32>(i, body.data());
        sent.append(rawMessage(0x04, 0x04, body));
        flood += sent.last();
    }

    int sinceTick = 0;
    int mostBetweenTicks = 0;
    QObject::connect(link.client.get(), &CommTcpSocket::recvPacket, link.client.get(), [&] {
        mostBetweenTicks = qMax(mostBetweenTicks, ++sinceTick);
        QElapsedTimer busy;
        busy.start();
        while (busy.elapsed() < 1) {
        }
    });
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] { sinceTick = 0; });

    // Written whole before the client reads anything.
    link.peer->write(flood);
    link.peer->flush();
    QTRY_VERIFY(link.client->tcpSocket()->bytesAvailable() > 0 || !link.received.isEmpty());
    ticker.start();
    QTRY_COMPARE_WITH_TIMEOUT(link.received.size(), count, 30000);
    QCOMPARE(link.received, sent);
    // Each message takes a millisecond: a turn holds a few of them, never
    // the whole flood.
    QVERIFY2(mostBetweenTicks < count / 4, qPrintable(QString::number(mostBetweenTicks)));
    QCOMPARE(link.client->receivePosition(), 0);
    QVERIFY(link.client->isConnected());
}

// A receiver runs a nested event loop (a modal box) while more data comes
// in: the message it handles stays intact, nothing is delivered inside, and
// the rest follows in order once it returns.
void TestCommTcpSocket::nestedEventLoopDoesNotReenter()
{
    Link link;
    CONNECT_LINK(link);
    const QByteArray first = rawMessage(0x01, 0x05, "first");
    const QByteArray second = rawMessage(0x0b, 0x08, sampleBody(200000));
    const QByteArray third = rawMessage(0x02, 0x03, "third");

    int depth = 0;
    int maxDepth = 0;
    bool intact = false;
    bool arrivedInside = false;
    QObject::connect(link.client.get(), &CommTcpSocket::recvPacket, link.client.get(), [&] {
        maxDepth = qMax(maxDepth, ++depth);
        if (link.received.size() == 1) {
            QTcpSocket* tcp = link.client->tcpSocket();
            const qint64 rest = second.size() + third.size();
            link.peer->write(second + third);
            QEventLoop loop;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
                if (tcp->bytesAvailable() >= rest)
                    loop.quit();
            });
            poll.start(5);
            QTimer::singleShot(10000, &loop, &QEventLoop::quit);
            loop.exec();
            arrivedInside = tcp->bytesAvailable() >= rest;
            // Qt happens to keep readyRead from recursing; the socket must
            // not depend on that.
            emit tcp->readyRead();
            intact = bufBytes(link.rx) == first;
        }
        --depth;
    });

    link.peer->write(first);
    QTRY_COMPARE(link.received.size(), 3);
    QVERIFY(arrivedInside);
    QVERIFY(intact);
    QCOMPARE(maxDepth, 1);
    QCOMPARE(link.received.at(0), first);
    QCOMPARE(link.received.at(1), second);
    QCOMPARE(link.received.at(2), third);
    QVERIFY(link.client->isConnected());
}

// A receiver runs a nested event loop (a modal box) while its connection
// drops and the next one is made: the reading guard belongs to the dropped
// connection, so the new one's messages are delivered at once, not only
// after the box is closed.
void TestCommTcpSocket::nextConnectionIsReadDuringNestedLoop()
{
    Link link;
    CONNECT_LINK(link);
    const QByteArray first = rawMessage(0x01, 0x05, "first");
    const QByteArray second = rawMessage(0x02, 0x03, "second");

    bool arrivedInside = false;
    QObject::connect(link.client.get(), &CommTcpSocket::recvPacket, link.client.get(), [&] {
        if (link.received.size() != 1)
            return;
        link.peer->close();
        enum { Dropping, Connecting, Sent } step = Dropping;
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (step == Dropping && !link.client->isConnected()) {
                step = Connecting;
                link.client->connectToHost(QStringLiteral("127.0.0.1"), link.server.serverPort(), 0);
            } else if (step == Connecting && link.client->isConnected() && link.server.hasPendingConnections()) {
                step = Sent;
                link.peer = link.server.nextPendingConnection();
                link.peer->write(second);
            } else if (step == Sent && link.received.size() >= 2) {
                loop.quit();
            } else if (step == Sent && link.client->tcpSocket()->bytesAvailable() > 0) {
                // Qt keeps one socket's readyRead from recursing, also
                // across a new connection; the socket must not depend on
                // that, so it is announced as a newer Qt might.
                emit link.client->tcpSocket()->readyRead();
            }
        });
        poll.start(5);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        arrivedInside = link.received.size() >= 2;
    });

    link.peer->write(first);
    QTRY_COMPARE_WITH_TIMEOUT(link.received.size(), 2, 10000);
    QVERIFY(arrivedInside);
    QCOMPARE(link.received.at(0), first);
    QCOMPARE(link.received.at(1), second);
    QVERIFY(link.client->isConnected());
}

// A receiver that closes the connection gets nothing more, not even the
// rest of the read it came in.
void TestCommTcpSocket::receiverClosingStopsDelivery()
{
    Link link;
    CONNECT_LINK(link);
    QObject::connect(link.client.get(), &CommTcpSocket::recvPacket, link.client.get(),
                     [&] { link.client->disconnectFromHost(); });
    link.peer->write(hex("fe08000000000101") + hex("fe08000000000102"));
    QTRY_VERIFY(!link.client->isConnected());
    QTRY_COMPARE(link.peer->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(link.received, QList<QByteArray>{hex("fe08000000000101")});
    QCOMPARE(link.client->receivePosition(), 0);
}

void TestCommTcpSocket::retryAfterDrop()
{
    Link link;
    CONNECT_LINK(link, 500);
    QCOMPARE(link.client->retryInterval(), 500);
    QList<bool> pendingAfterDrop;
    // Queued: the retry is armed after the signal has been delivered.
    QObject::connect(link.client.get(), &CommTcpSocket::stateChanged, link.client.get(),
                     [&](CommTcpSocket::State state) {
                         if (state == CommTcpSocket::Disconnected)
                             pendingAfterDrop.append(link.client->isRetryPending());
                     }, Qt::QueuedConnection);

    // Each drop arms one retry, which connects again.
    link.peer->close();
    QTRY_COMPARE(pendingAfterDrop, QList<bool>{true});
    QTRY_VERIFY(link.server.hasPendingConnections());
    link.peer = link.server.nextPendingConnection();
    QTRY_VERIFY(link.client->isConnected());
    QVERIFY(!link.client->isRetryPending());

    // A receiver that disconnects on the drop keeps the retry from being armed.
    QObject::connect(link.client.get(), &CommTcpSocket::stateChanged, link.client.get(),
                     [&](CommTcpSocket::State state) {
                         if (state == CommTcpSocket::Disconnected)
                             link.client->disconnectFromHost();
                     });
    link.peer->close();
    QTRY_COMPARE(pendingAfterDrop.size(), 2);
    QCOMPARE(pendingAfterDrop.last(), false);
    QVERIFY(!link.client->isReconnectEnabled());
}

void TestCommTcpSocket::requestSenders()
{
    QVERIFY(!commSocket());
    QVERIFY(!isCommConnected());
    QVERIFY(!beginCommRequest(0x18, 0x01));
    QVERIFY(!sendCommRequest());
    QVERIFY(!sendCommHeaderRequest(0x01, 0x0a));

    Link link;
    CONNECT_LINK(link);
    setCommSocket(link.client.get());
    QVERIFY(isCommConnected());

    TxCommMsg* msg = beginCommRequest(0x18, 0x05);
    QVERIFY(msg);
    msg->writeInt32(qint32(7));
    QVERIFY(sendCommRequest());
    QVERIFY(sendCommHeaderRequest(0x01, 0x0a));
    QByteArray wire;
    READ_PEER(link.peer, 20, wire);
    QCOMPARE(wire.toHex(), hex("fe0c000000001805" "07000000" "fe0800000000010a").toHex());

    link.client.reset();
    QVERIFY(!commSocket());
    QVERIFY(!sendCommHeaderRequest(0x01, 0x0a));
}

void TestCommTcpSocket::socketLog()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString oldDir = logDir();
    const int oldMask = logLevelMask();
    setLogDir(dir.path());
    setLogLevelMask(31);
    {
        Link link(QStringLiteral("KelcTcpClient"), true);
        CONNECT_LINK(link);
        QVERIFY(link.client->isLogEnabled());
        link.client->txMsg()->setMsgHeader(0x18, 0x01);
        link.client->txMsg()->writeInt32(qint32(1));
        QVERIFY(link.client->sendTxMsg());
        link.peer->write(hex("fe0a000000000203" "0102"));
        QTRY_COMPARE(link.received.size(), 1);
        link.client->setLogEnabled(false);
        link.client->txMsg()->setMsgHeader(0x18, 0x02);
        QVERIFY(link.client->sendTxMsg());
    }
    setLogDir(oldDir);
    setLogLevelMask(oldMask);

    const QStringList files = QDir(dir.path()).entryList({QStringLiteral("KelcTcpClient-*.log")});
    QCOMPARE(files.size(), 1);
    QFile file(dir.filePath(files.first()));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromLocal8Bit(file.readAll());
    QVERIFY2(text.contains(QLatin1String("[N]: Connecting 127.0.0.1:")), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("[N]: Connected 127.0.0.1")), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("[D]: Tx 24:1  12 / 12 bytes")), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("[D]: Rx 2:3  10 / 10 bytes")), qPrintable(text));
    QVERIFY2(!text.contains(QLatin1String("Tx 24:2")), qPrintable(text));
}

void TestCommTcpSocket::adoptsConnectedDescriptor()
{
    AdoptingServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    QTRY_VERIFY(server.adopted);
    CommTcpSocket* adopted = server.adopted.get();
    QVERIFY(adopted->isConnected());

    QSignalSpy packets(adopted, &CommTcpSocket::recvPacket);
    client.write(hex("fe09000000000304" "2a"));
    QTRY_COMPARE(packets.count(), 1);
    QCOMPARE(bufBytes(*adopted->rxBuf()).toHex(), QByteArray("fe090000000003042a"));

    QVERIFY(adopted->sendEmptyTxMsg(0x03, 0x05));
    QTRY_COMPARE(client.bytesAvailable(), qint64(8));
    QCOMPARE(client.readAll().toHex(), QByteArray("fe08000000000305"));
}

QTEST_GUILESS_MAIN(TestCommTcpSocket)
#include "tst_commtcpsocket.moc"
