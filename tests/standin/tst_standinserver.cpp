/*
 * Runs a StandinServer inside the test process and talks to it over loopback sockets with
 * hand-built frames; the last cases start the kels-standin program as a child process instead. A
 * typical case connects a RawClient, sends raw bytes, waits until a given total of reply frames
 * has come in, then compares those frames and the server's own log of received messages. The cases
 * on login and on memory build their own server with the demo data and do not switch the login
 * check off. The others share m_server, which is built anew for each case.
 */
#include "StandinConnection.h"
#include "StandinServer.h"

#include "AbstractTable.h"
#include "CommFrameAssembler.h"

#include "StreamTestUtil.h"
#include "WireTestUtil.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTcpServer>
#include <QtTest>

#include <csignal>
#include <memory>

using namespace wire;

namespace {

// Page request for "Region" from row 0, 2000 rows.
const char* const RegionPageRequest = "fe 1a 00 00 00 00 04 05  06 00 00 00 52 65 67 69 6f 6e  00 00 00 00  d0 07 00 00";
// The same for "org", whose rows (with their mail templates) make a reply
// well over 1024 bytes.
const char* const OrgPageRequest = "fe 17 00 00 00 00 04 05  03 00 00 00 6f 72 67  00 00 00 00  d0 07 00 00";

// Two organisations with their mail templates make a page well over 1024
// bytes; the regions one well under.
QByteArray fixture()
{
    // Each text is 276 characters, so the four template fields add about 2200 bytes of UTF-16 to
    // the page. The repetition also makes it compress well, which longRepliesAreCompressed()
    // relies on when it expects fewer bytes on the wire.
    const QString longText =
        QStringLiteral("Новая заявка\nПо терминалу вашей организации зарегистрирована заявка. ").repeated(4);
    QJsonArray orgs;
    for (int id : {1, 2}) {
        orgs.append(QJsonObject{{"id", id}, {"name", QStringLiteral("Банк %1").arg(id)},
                                {"newTaskEmail", longText}, {"taskStateEmail", longText}});
    }
    const QJsonArray regions{QJsonObject{{"id", 1}, {"name", "Москва"}},
                             QJsonObject{{"id", 2}, {"name", "Тверская область"}}};
    return QJsonDocument(QJsonObject{{"tables", QJsonObject{{"org", orgs}, {"Region", regions}}}}).toJson();
}

// Gives the whole region table as the server's own table code writes it, without the table name.
// It matches the reply to a request for 2000 rows because a page announces only the rows there
// are, here 2. Comparing with it checks framing and transport, not the layout of a row.
QByteArray regionRecord(const StandinServer& server)
{
    MoxOStream out;
    server.data().table("Region")->writeList(out, 0, -1, -1);
    return bytesOf(out);
}

} // namespace

// Qt Test runs init() and cleanup() around each test function, and for a data-driven one around
// each of its rows, so no log entry or connection carries over.
class tst_StandinServer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listensOnLoopbackWithFreePort();

    void malformedFrameClosesOnlyThatConnection_data();
    void malformedFrameClosesOnlyThatConnection();
    void severalMessagesInOneWrite();
    void messageSplitByteByByte();
    void compressedRequestIsAccepted();
    void longRepliesAreCompressed();
    void unknownDeviceIsLoggedAndIgnored();
    void recordsAreBoundedInBytes();
    void systemAccountsCannotLogIn_data();
    void systemAccountsCannotLogIn();
    void frameLimitBeforeLogin_data();
    void frameLimitBeforeLogin();

    void buffersGoBackAfterLargeMessage_data();
    void buffersGoBackAfterLargeMessage();
    void programPrintsPortAndStopsOnSignal_data();
    void programPrintsPortAndStopsOnSignal();
    void programRefusesBadData();

private:
    // Holds the two-table fixture and answers device 4 without a login. Cases that need the login
    // check or the demo accounts leave it idle and use a local server.
    std::unique_ptr<StandinServer> m_server;
};

void tst_StandinServer::init()
{
    m_server.reset(new StandinServer);
    m_server->setRequireLogin(false);  // these cases speak to one device directly
    QString error;
    // A failure here or in listen() makes Qt Test skip the test function, so the cases may take
    // the data and the port for granted.
    QVERIFY2(m_server->data().loadJson(fixture(), &error), qPrintable(error));
    QVERIFY(m_server->listen());
}

void tst_StandinServer::cleanup()
{
    // The clients are locals of the test functions, so they are gone before the server is
    // destroyed.
    m_server.reset();
}

void tst_StandinServer::listensOnLoopbackWithFreePort()
{
    // listen() is called without arguments, so this pins its defaults: loopback only, and a port
    // picked by the system.
    QCOMPARE(m_server->serverAddress(), QHostAddress(QHostAddress::LocalHost));
    QVERIFY(m_server->serverPort() != 0);
    // A second server gets a port of its own.
    StandinServer other;
    QVERIFY(other.listen());
    QVERIFY(other.serverPort() != m_server->serverPort());
}

void tst_StandinServer::malformedFrameClosesOnlyThatConnection_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The number of messages the server must have logged before it met the bad frame.
    QTest::addColumn<int>("handledFirst");

    // A body that qCompress would write for 1000 zero bytes, declared as 4.
    QByteArray bomb = qCompress(QByteArray(1000, '\0'));
    // qCompress writes the uncompressed size big-endian into the first four bytes, ahead of the
    // zlib stream. Overwriting only those (00 00 03 e8 becomes 00 00 00 04) leaves a valid stream
    // that yields 1000 bytes where 4 were promised.
    qToBigEndian<quint32>(4, bomb.data());

    QTest::newRow("bad start byte") << hex("00 10 00 00 00 00 04 05") << 0;
    // The length field counts the 8 header bytes too, so 7 cannot even cover the header.
    QTest::newRow("length 7") << hex("fe 07 00 00 00 00 04 05") << 0;
    // The length is little-endian in bytes 1 to 4: ff ff ff 00 is 16777215.
    QTest::newRow("length 16777215") << hex("fe ff ff ff 00 00 04 05") << 0;
    // Read as a signed number this length would be -1 and pass a check that only has an upper
    // bound.
    QTest::newRow("length 2^32-1") << hex("fe ff ff ff ff 00 04 05") << 0;
    QTest::newRow("body is no zlib stream") << frame(4, 5, hex("00 00 00 10 de ad be ef"), 1) << 0;
    // The stream after the size is a valid empty one, so the declared 2147483647 bytes alone must
    // be enough to refuse it.
    QTest::newRow("declared size above limit") << frame(4, 5, hex("7f ff ff ff 78 9c 03 00 00 00 00 01"), 1) << 0;
    QTest::newRow("inflates past declared size") << frame(4, 5, bomb, 1) << 0;
    // A good message first: what came before the bad frame still counts.
    QTest::newRow("good then bad") << hex(RegionPageRequest) + hex("fe 03 00 00 00 00 04 05") << 1;
}

// Two clients are connected so that the case can tell closing one connection from stopping the
// whole server.
void tst_StandinServer::malformedFrameClosesOnlyThatConnection()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, handledFirst);

    RawClient good;
    RawClient bad;
    QVERIFY(good.connectTo(m_server->serverPort()));
    QVERIFY(bad.connectTo(m_server->serverPort()));
    // Both connections must be on the server's list first. Otherwise the later wait for a size of
    // 1 could be met while the second one was still to be accepted.
    QVERIFY(waitFor([&] { return m_server->connections().size() == 2; }));

    bad.send(bytes);
    QVERIFY(bad.waitClosed());
    QVERIFY(waitFor([&] { return m_server->connections().size() == 1; }));
    // The bad frame itself must leave no record, so the count stays at what was handled before it.
    QCOMPARE(m_server->received().size(), handledFirst);

    // The other client is still served.
    good.send(hex(RegionPageRequest));
    QVERIFY(good.waitFrames(1));
    QCOMPARE(good.frames().at(0).cmd, quint8(6));
    QVERIFY(good.isConnected());
}

void tst_StandinServer::severalMessagesInOneWrite()
{
    RawClient client;
    QVERIFY(client.connectTo(m_server->serverPort()));
    // TCP keeps no message boundaries, so the server has to cut the three requests apart by their
    // length fields and answer them in order.
    client.send(hex(RegionPageRequest) + hex(OrgPageRequest) + hex(RegionPageRequest));
    QVERIFY(client.waitFrames(3));

    const QList<Frame>& frames = client.frames();
    QCOMPARE(frames.size(), 3);
    QCOMPARE(frames.at(0).body, bytes("Region") + regionRecord(*m_server));
    // Seven bytes are the four-byte name length and the three letters of "org".
    QCOMPARE(frames.at(1).body.left(7), bytes("org"));
    QCOMPARE(frames.at(2).body, frames.at(0).body);
    QCOMPARE(m_server->received().size(), 3);
    // The log keeps the body without its header, hence mid(8).
    QCOMPARE(m_server->received().at(1).body, hex(OrgPageRequest).mid(8));
}

void tst_StandinServer::messageSplitByteByByte()
{
    RawClient client;
    QVERIFY(client.connectTo(m_server->serverPort()));
    // The connection has to be accepted before at(0) may be used on the list.
    QVERIFY(waitFor([&] { return m_server->connections().size() == 1; }));
    StandinConnection* connection = m_server->connections().at(0);

    // Each byte travels on its own: the next goes only once the server has
    // read the previous one.
    const QByteArray message = hex(RegionPageRequest);
    for (int i = 0; i < message.size(); ++i) {
        client.send(message.mid(i, 1));
        QVERIFY(waitFor([&] { return connection->bytesReceived() == i + 1; }));
        // The request is 26 bytes long: after 25 of them nothing may count as a message, and the
        // 26th completes exactly one.
        QCOMPARE(connection->messagesReceived(), i + 1 == message.size() ? 1 : 0);
    }
    QVERIFY(client.waitFrames(1));
    QCOMPARE(client.frames().at(0).body, bytes("Region") + regionRecord(*m_server));
    QCOMPARE(m_server->receivedCount(4, 5), 1);
}

void tst_StandinServer::compressedRequestIsAccepted()
{
    RawClient client;
    QVERIFY(client.connectTo(m_server->serverPort()));
    // Only the body is compressed. mid(8) drops the plain header, and frame() writes a new one
    // with flag 1 and the compressed length.
    client.send(frame(4, 5, qCompress(hex(RegionPageRequest).mid(8)), 1));
    QVERIFY(client.waitFrames(1));
    QCOMPARE(client.frames().at(0).body, bytes("Region") + regionRecord(*m_server));
}

void tst_StandinServer::longRepliesAreCompressed()
{
    RawClient client;
    QVERIFY(client.connectTo(m_server->serverPort()));
    // Both replies travel on one connection, so a compressed one must not affect the plain one
    // that follows it.
    client.send(hex(OrgPageRequest) + hex(RegionPageRequest));
    QVERIFY(client.waitFrames(2));

    MoxOStream org;
    org.writeByteArray("org");
    m_server->data().table("org")->writeList(org, 0, -1, -1);
    const QByteArray orgBody = bytesOf(org);
    // Guards the premise of the case: if the fixture shrank below the limit, the test would stop
    // here and not at the flag. The 8 is the header, which counts towards the 1024 bytes.
    QVERIFY(orgBody.size() + 8 > 1024);

    const Frame& big = client.frames().at(0);
    QCOMPARE(big.flags, quint8(1));
    // wireLength is the size as sent, while body is already inflated, so both the saving and the
    // content can be checked.
    QVERIFY(big.wireLength < orgBody.size() + 8);
    QCOMPARE(big.body, orgBody);

    const Frame& small = client.frames().at(1);
    // With its header the region reply is only 90 bytes: 8 + 10 for the name + 12 for the three
    // counts + rows of 20 and 40.
    QVERIFY(small.wireLength <= 1024);
    QCOMPARE(small.flags, quint8(0));
}

void tst_StandinServer::unknownDeviceIsLoggedAndIgnored()
{
    RawClient client;
    QVERIFY(client.connectTo(m_server->serverPort()));
    // First a device the server does not know, then a command that device 4 does not know, then a
    // valid request.
    client.send(frame(99, 1, hex("01 02 03")) + frame(4, 77) + hex(RegionPageRequest));
    QVERIFY(client.waitFrames(1));
    // Replies come in the order of the requests, so an answer to either of the first two would
    // have arrived before this frame.
    QCOMPARE(client.frames().size(), 1);
    QCOMPARE(client.frames().at(0).cmd, quint8(6));
    QVERIFY(client.isConnected());

    // Messages nobody handles are logged as well, with their device, command and body.
    QCOMPARE(m_server->received().size(), 3);
    QCOMPARE(m_server->received().at(0).devId, quint8(99));
    QCOMPARE(m_server->received().at(0).body, hex("01 02 03"));
    QCOMPARE(m_server->received().at(1).msgId, quint8(77));
}

// A long transfer keeps only the newer records once their bodies pass the
// bound; the last message is always there.
void tst_StandinServer::recordsAreBoundedInBytes()
{
    RawClient client;
    QVERIFY(client.connectTo(m_server->serverPort()));
    // The bound divided by the body size is the number of records that fit, so at least some of
    // the extra 1000 must push older ones out.
    const int count = int(StandinServer::MaxRecordedBytes / StandinServer::MaxLoggedBody) + 1000;
    QByteArray batch;
    for (int i = 0; i < count; ++i) {
        // The letter changes with each message, so the newest record can be told from its
        // neighbours.
        batch += frame(4, 77, QByteArray(StandinServer::MaxLoggedBody, char('a' + i % 26)));
        // Sending in pieces of a little over 1 MB avoids holding the whole transfer in one array.
        if (batch.size() > 1024 * 1024) {
            client.send(batch);
            batch.clear();
        }
    }
    // The rest of the batch goes out with a marker message behind it. As order is kept, once the
    // marker is logged everything before it has been handled too.
    client.send(batch + frame(4, 78, hex("0a 0b")));
    QTRY_COMPARE_WITH_TIMEOUT(m_server->receivedCount(4, 78), 1, 30000);

    qint64 bytes = 0;
    for (const StandinServer::Received& r : m_server->received())
        bytes += r.body.size();
    QVERIFY(bytes <= StandinServer::MaxRecordedBytes);
    // Trimming may drop older records in bulk, but must leave about half the bound. One body is
    // allowed for, since records are dropped whole.
    QVERIFY(bytes >= StandinServer::MaxRecordedBytes / 2 - StandinServer::MaxLoggedBody);
    QVERIFY(m_server->received().size() < count);
    QCOMPARE(m_server->lastReceived(4, 78).body, hex("0a 0b"));
    // The last filler message has index count - 1, which gives its letter. This shows that the
    // newest records survive and the oldest go.
    QCOMPARE(m_server->lastReceived(4, 77).body, QByteArray(StandinServer::MaxLoggedBody, char('a' + (count - 1) % 26)));
}

void tst_StandinServer::systemAccountsCannotLogIn_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    // The id expected in the reply, or 0 when the login must be refused.
    QTest::addColumn<int>("userId");
    // Ids 1 to 9 are the system's own accounts: no password matches them.
    QTest::newRow("system, empty") << QStringLiteral("system") << QString() << 0;
    // "demo" is the password that works for the people below, so the refusal comes from the
    // account and not from a wrong password.
    QTest::newRow("system, demo") << QStringLiteral("system") << QStringLiteral("demo") << 0;
    QTest::newRow("system9, demo") << QStringLiteral("system9") << QStringLiteral("demo") << 0;
    // The people start at 10.
    QTest::newRow("demo") << QStringLiteral("demo") << QStringLiteral("demo") << 10;
    QTest::newRow("asmirnova") << QStringLiteral("asmirnova") << QStringLiteral("demo") << 11;
}

void tst_StandinServer::systemAccountsCannotLogIn()
{
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(int, userId);
    // A separate server is needed because the accounts come from the demo data, which m_server
    // does not load.
    StandinServer server;
    QString error;
    QVERIFY2(server.data().loadFile(StandinData::demoPath(), &error), qPrintable(error));
    QVERIFY(server.listen());
    RawClient client;
    QVERIFY(client.connectTo(server.serverPort()));
    // The login is command 1 of device 2. Its body starts with two fixed bytes, followed by the
    // login and the password as texts.
    client.send(frame(2, 1, hex("1200") + text(login) + text(password)));
    QVERIFY(client.waitFrames(1));
    const Frame reply = client.frames().first();
    QCOMPARE(int(reply.dev), 2);
    if (userId == 0) {
        // Command 3 refuses a login and command 2 accepts it. An accepted one starts with the
        // user's id, so 10 arrives as 0a 00 00 00.
        QCOMPARE(int(reply.cmd), 3);
    } else {
        QCOMPARE(int(reply.cmd), 2);
        QCOMPARE(reply.body.left(4), le32(userId));
    }
}

// A connection that has not logged in gets room for the login and the
// update check, not for a frame of many megabytes it never ends: a longer
// frame, or a compressed body claiming more, closes it before the bytes
// are taken. A login opens the protocol's whole limit; a refused login
// closes it again.
void tst_StandinServer::frameLimitBeforeLogin_data()
{
    QTest::addColumn<QString>("login");     // empty: none; "refused": a wrong password
    QTest::addColumn<QByteArray>("bytes");
    // Whether the connection must survive the bytes and go on answering.
    QTest::addColumn<bool>("kept");

    const quint32 limit = StandinConnection::PreLoginFrameLimit;
    // A keepalive carrying a body of its own: device 1 ignores the body.
    const auto keepalive = [](quint32 length) {
        // Builds a complete frame of exactly the given length, header included: the length goes in
        // after the start byte, and length - 8 filler bytes follow. The length must be at least 8.
        QByteArray bytes = hex("fe 00 00 00 00 00 01 0a");
        qToLittleEndian<quint32>(length, bytes.data() + 1);
        return bytes + QByteArray(int(length) - 8, 'x');
    };
    // Only the start of a 16 MB frame: the rest would never come.
    const QByteArray headerOfHuge = hex("fe fe ff ff 00 00 01 0a") + QByteArray(1000, 'x');
    // A small compressed body that claims 1 MB uncompressed.
    QByteArray claimsMore = qCompress(QByteArray(1000, '\0'));
    // The stream still holds only 1000 bytes; just the claim is raised to 1048576. Before a login
    // the claim alone closes the connection. After one the frame is accepted, as yielding less
    // than claimed is no error.
    qToBigEndian<quint32>(1024 * 1024, claimsMore.data());
    const QByteArray compressedHuge = frame(1, 10, claimsMore, 1);

    // The limit is inclusive: a frame of exactly this length is still answered.
    QTest::newRow("no login, at the limit") << QString() << keepalive(limit) << true;
    QTest::newRow("no login, one byte more") << QString() << keepalive(limit + 1) << false;
    // Only 1008 of the announced 16777214 bytes are sent, so the server must decide from the
    // header and not wait for the body.
    QTest::newRow("no login, the start of 16 MB") << QString() << headerOfHuge << false;
    QTest::newRow("no login, compressed, claiming 1 MB") << QString() << compressedHuge << false;
    QTest::newRow("logged in, 1 MB") << QStringLiteral("demo") << keepalive(1024 * 1024) << true;
    QTest::newRow("logged in, compressed, claiming 1 MB") << QStringLiteral("demo") << compressedHuge << true;
    QTest::newRow("login refused, one byte more") << QStringLiteral("refused") << keepalive(limit + 1) << false;
}

void tst_StandinServer::frameLimitBeforeLogin()
{
    QFETCH(QString, login);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, kept);
    StandinServer server;
    QString error;
    QVERIFY2(server.data().loadFile(StandinData::demoPath(), &error), qPrintable(error));
    QVERIFY(server.listen());
    RawClient client;
    QVERIFY(client.connectTo(server.serverPort()));
    // waitFrames() takes the total since connecting, so this counter grows by one for each reply
    // expected.
    int replies = 0;
    if (!login.isEmpty()) {
        // "refused" is a marker and not an account: it sends the valid login "demo" with a wrong
        // password.
        const bool refused = login == QLatin1String("refused");
        client.send(frame(2, 1, hex("1200") + text(refused ? QStringLiteral("demo") : login)
                                    + text(refused ? QStringLiteral("wrong") : QStringLiteral("demo"))));
        QVERIFY(client.waitFrames(++replies));
        QCOMPARE(int(client.frames().last().cmd), refused ? 3 : 2);
    }
    client.send(bytes);
    if (!kept) {
        QVERIFY(client.waitClosed());
        // The client can notice the close before the server has dropped the connection from its
        // list, so this check is retried.
        QTRY_VERIFY(server.connections().isEmpty());
        // The frame was rejected before it became a message, so the log holds no keepalive.
        QCOMPARE(server.receivedCount(1, 10), 0);
        return;
    }
    // Answered, and still served afterwards.
    QVERIFY(client.waitFrames(++replies));
    // A plain keepalive after the large one shows that the stream is still in step; with it the
    // log holds two.
    client.send(frame(1, 10));
    QVERIFY(client.waitFrames(++replies));
    QVERIFY(client.isConnected());
    QTRY_COMPARE(server.receivedCount(1, 10), 2);
}

// One large message leaves its connection holding about a usual message's
// room, not its own size until the connection closes: a compressed body of
// some 16 KB claiming 16 MB, a plain message of 1 MB, a request whose reply
// is far longer than the usual room (the whole terminal table).
void tst_StandinServer::buffersGoBackAfterLargeMessage_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("largeReply");

    // The largest body that still fits the protocol's limit once the 8 header bytes and 4 more are
    // taken off.
    const int claimed = int(CommMsgHeader::MaxMsgSize) - CommMsgHeader::Size - 4;
    QTest::newRow("compressed, claiming 16 MB") << frame(1, 10, qCompress(QByteArray(claimed, '\0')), 1) << false;
    QTest::newRow("plain, 1 MB") << frame(1, 10, QByteArray(1024 * 1024, 'x')) << false;
    // The request is tiny and has no body. Here it is the outgoing side that grows.
    QTest::newRow("a reply of the whole terminal table") << frame(7, 7) << true;
}

void tst_StandinServer::buffersGoBackAfterLargeMessage()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, largeReply);
    StandinServer server;
    QString error;
    QVERIFY2(server.data().loadFile(StandinData::demoPath(), &error), qPrintable(error));
    QVERIFY(server.listen());
    RawClient client;
    QVERIFY(client.connectTo(server.serverPort()));
    client.send(frame(2, 1, hex("1200") + text(QStringLiteral("demo")) + text(QStringLiteral("demo"))));
    QVERIFY(client.waitFrames(1));
    QCOMPARE(int(client.frames().last().cmd), 2);
    QTRY_COMPARE(server.connections().size(), 1);
    const StandinConnection* connection = server.connections().first();
    // The baseline is taken after the login reply, so the buffers a normal exchange leaves behind
    // are not blamed on the large message.
    const qint64 afterLogin = connection->heldBytes();

    client.send(bytes);
    QVERIFY(client.waitFrames(2));
    QVERIFY(client.isConnected());
    // Guards the premise: a reply within the usual room would prove nothing about giving memory
    // back.
    if (largeReply)
        QVERIFY(client.frames().last().body.size() > CommFrameAssembler::UsualCapacity);
    // At most one usual room more than a login left.
    const qint64 held = connection->heldBytes();
    QVERIFY2(held <= afterLogin + CommFrameAssembler::UsualCapacity,
             qPrintable(QStringLiteral("%1 bytes held, %2 after the login").arg(held).arg(afterLogin)));
}

void tst_StandinServer::programPrintsPortAndStopsOnSignal_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
}

void tst_StandinServer::programPrintsPortAndStopsOnSignal()
{
    QFETCH(int, signalNumber);
    // The program is expected one directory above the test binary. Where it has not been built the
    // case is skipped, not failed.
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../kels-standin");
    if (!QFileInfo::exists(program))
        QSKIP("kels-standin is not built");

    QProcess process;
    // Port 0 lets the system pick a free port, so the real one has to be read from the line the
    // program prints.
    process.start(program, {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--quiet")});
    QVERIFY(process.waitForStarted());
    QVERIFY(waitFor([&] { return process.canReadLine(); }));
    const QString line = QString::fromLatin1(process.readLine());
    // The pattern is anchored at both ends, so any extra text on the line fails the match. The
    // captured group is the port.
    const QRegularExpression pattern(QStringLiteral("^listening on 127\\.0\\.0\\.1:(\\d+)\\n$"));
    const QRegularExpressionMatch match = pattern.match(line);
    QVERIFY2(match.hasMatch(), qPrintable(line));

    // The program asks for a login before device 4; the update file needs none.
    RawClient client;
    QVERIFY(client.connectTo(quint16(match.captured(1).toUInt())));
    client.send(frame(19, 3, text(QStringLiteral("kelc-win32-1.lastver")) + le32(0)));
    QVERIFY(client.waitFrames(1));

    ::kill(pid_t(process.processId()), signalNumber);
    QVERIFY(process.waitForFinished(kelctest::stretched(10000)));
    // A process killed by the default action of the signal would be reported as CrashExit.
    // NormalExit with code 0 shows that the program caught it and shut down by itself.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(client.waitClosed());
    // The listening line has already been read, so nothing else may have been printed, neither
    // while serving nor at the stop.
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
}

void tst_StandinServer::programRefusesBadData()
{
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../kels-standin");
    if (!QFileInfo::exists(program))
        QSKIP("kels-standin is not built");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The name is a number where a text is expected, in an otherwise well-formed file.
    file.write(R"({"tables": {"City": [{"id": 1, "name": 5}]}})");
    // Closing flushes the text to disk, so the program started next reads the whole file.
    file.close();

    QProcess process;
    process.start(program, {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), path});
    QVERIFY(process.waitForFinished(kelctest::stretched(10000)));
    QCOMPARE(process.exitCode(), 1);
    // With bad data the program must end before it announces a port; the reason goes to standard
    // error, naming table, row and field.
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
    QVERIFY(process.readAllStandardError().contains("City[0]: field \"name\""));
}

// The sockets and the child process need an event loop but no display, so a QCoreApplication is
// enough.
QTEST_GUILESS_MAIN(tst_StandinServer)
#include "tst_standinserver.moc"
