/*
 * Checks how TableDataCvdh keeps the client's replicated tables equal to the server's, over real
 * loopback connections. The usual path is a subscription, a list of table hashes, page requests
 * for the tables that differ, pages applied row by row, and one change announcement when a table
 * is whole; pushes change rows outside that path. Client holds the tables and hands device 4
 * messages to the handler. Its other end is either RawPeer, which lets a test write single frames,
 * broken ones too, or StandinServer with real data. A sentinel message sent after the requests
 * shows that nothing more was asked, without a fixed wait.
 */
#include "TableDataCvdh.h"

#include "CommTcpSocket.h"
#include "MoxApplication.h"
#include "MoxHelpers.h"
#include "ListLoad.h"
#include "MoxModel.h"
#include "RootModel.h"
#include "StaticTableModel.h"
#include "TableCache.h"

#include "StandinServer.h"
#include "StandinTableDataDevice.h"

#include "StreamTestUtil.h"
#include "TestTimeouts.h"
#include "WireTestUtil.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include "StandinTestData.h"

#include <memory>

using namespace wire;

namespace {

// A device number the Client's dispatcher ignores, used as an end mark: TCP keeps the order, so
// once it arrives, all that was sent before it has arrived too.
constexpr quint8 Sentinel = 99;

// One row of the Region table as it travels: the id, then the name.
QByteArray region(int id, const QString& name)
{
    return le32(id) + text(name);
}

// The header is written as given and not derived from the rows, so a test can make the two
// disagree: record(4, 1, 9, r2 + r3) claims nine rows and carries two.
QByteArray record(int total, int first, int count, const QByteArray& rows = QByteArray())
{
    return le32(total) + le32(first) + le32(count) + rows;
}

// The cast to int gives the hash the type it has in checksum() and in the hash list, so the values
// can be compared directly.
int hashOf(const QByteArray& bytes)
{
    return int(tableContentHash(bytes.constData(), bytes.size()));
}

// The bytes a table's checksum stands for. An empty table gives no bytes at all, not a header of
// zeros, which is why the "table now empty" row expects an empty array.
QByteArray wholeRecord(const AbstractTable* table)
{
    MoxOStream out;
    table->writeList(out, 0, -1, -1);
    return bytesOf(out);
}

// Counts the change announcements of every table model by table name.
class ChangeCounter : public MoxHandler
{
public:
    // Counts go by table name, while the source is noted for an event of any model. A test that
    // reads sources by index relies on the watched models being the table models.
    void changeModelEvent(MoxChangeModelEvent* event) override
    {
        if (auto* model = dynamic_cast<TableModel*>(event->model.get()))
            ++counts[model->table()->name()];
        sources.append(event->source);
    }

    int total() const
    {
        int n = 0;
        for (int c : counts)
            n += c;
        return n;
    }

    // A table that was not announced has no entry, so the size of the hash is the number of
    // different tables announced so far.
    QHash<QByteArray, int> counts;
    QList<const void*> sources;
};

// The client side: the replicated tables, the device handler and a socket
// whose device 4 messages go to the handler, as the session controller
// dispatches them.
struct Client
{
    // The order of the members matters: the tables need the root, the handler needs the tables,
    // and the socket, declared after them, is destroyed before the handler its callback uses.
    MoxRootModel root;
    StaticTableModel* tables = new StaticTableModel(&root, QStringLiteral("staticTableModel"));
    TableDataCvdh handler{MoxTModelPtr<StaticTableModel>(tables)};
    ChangeCounter changes;
    std::unique_ptr<CommTcpSocket> socket;
    // Counts run on over reconnections, since the socket is replaced and the Client stays.
    QHash<int, int> handled; // by command
    // What recvMsg returned for each device 4 message, in order of arrival.
    QList<bool> claimed;

    Client()
    {
        for (TableModel* model : tables->tableModels())
            changes.attach(model);
    }

    // Makes a new connection and drops the one before, while tables, handler and counts stay. This
    // is how a test plays a reconnection from a running program. True once the connection stands,
    // false when the wait runs out.
    bool connectTo(quint16 port)
    {
        socket.reset(new CommTcpSocket(nullptr, QStringLiteral("KelcTcpClient"), false));
        // The socket is also the context object, so the callback goes away with the connection it
        // belongs to.
        QObject::connect(socket.get(), &CommTcpSocket::recvPacket, socket.get(), [this] {
            if (socket->rxMsg().devId() != 4)
                return;
            // Counted whether or not the handler claims the message, so a test can wait for a
            // command that is refused as well.
            ++handled[socket->rxMsg().msgId()];
            claimed.append(handler.recvMsg(socket.get()));
        });
        socket->connectToHost(QStringLiteral("127.0.0.1"), port, 0);
        return waitFor([this] { return socket->isConnected(); });
    }

    // Here n is the total since the Client was made, not the number of further messages: the
    // second hash list is waited for with waitHandled(2, 2). More than n also passes, so a test
    // that needs an exact number compares handled itself.
    bool waitHandled(int cmd, int n) { return waitFor([&] { return handled.value(cmd) >= n; }); }

    AbstractTable* table(const QByteArray& name) const { return tables->findTable(name); }

    // Fills a table as a cache load would.
    void load(const QByteArray& name, const QByteArray& wholeRecord)
    {
        MoxFixedBuf buf = wire::bufferOf(wholeRecord);
        MoxIStream in(&buf, 0);
        // Loading sets the rows and the checksum but announces nothing, so the change counts still
        // start from zero after it.
        QVERIFY(table(name)->loadList(in));
    }
};

// A server played by the test, byte by byte.
struct RawPeer
{
    QTcpServer server;
    QTcpSocket* peer = nullptr;
    // Bytes read but not yet taken as whole frames. They are kept between calls because a read may
    // end in the middle of a frame.
    QByteArray pending;

    // Listens first, since the port is picked by the system and the client needs it. Each step
    // runs only if the one before succeeded, so peer is set whenever this returns true.
    bool start(Client& client)
    {
        return server.listen(QHostAddress::LocalHost) && client.connectTo(server.serverPort())
            && waitFor([this] { return server.hasPendingConnections(); })
            && (peer = server.nextPendingConnection()) != nullptr;
    }

    void send(const QByteArray& bytes)
    {
        peer->write(bytes);
        // Hands the bytes to the system now instead of at the next turn of the event loop.
        peer->flush();
    }

    // Everything the client sent before a sentinel that it sends now.
    QList<Frame> requests(Client& client)
    {
        // Replies to a server message are covered only if the client has handled that message
        // before this call, so tests call waitHandled first. Otherwise the request could leave
        // after the sentinel and be missed.
        client.socket->sendEmptyTxMsg(Sentinel, 0);
        QList<Frame> frames;
        const bool seen = waitFor([&] {
            pending += peer->readAll();
            frames += takeFrames(pending);
            return !frames.isEmpty() && frames.last().dev == Sentinel;
        });
        // If the wait ran out there is no sentinel to drop, and the frames that did come are
        // returned as they are.
        if (seen)
            frames.removeLast();
        return frames;
    }
};

// The request the handler is expected to make for a page: the table, the first row wanted and 2000
// rows at most.
QByteArray pageRequest(const QByteArray& name, int first)
{
    return frame(4, 5, bytes(name) + le32(first) + le32(2000));
}

// Row firsts of the page requests the server got for one table, in order.
QList<int> pageRequests(const StandinServer& server, const QByteArray& name)
{
    // The name is compared together with its length prefix, so "Trm" does not match a request for
    // "TrmEvent": the prefixes 3 and 8 already differ.
    QList<int> firsts;
    for (const StandinServer::Received& r : server.received()) {
        if (r.devId != 4 || r.msgId != 5 || !r.body.startsWith(bytes(name)))
            continue;
        // The first row follows the length and the name: for "Region" it starts at byte 4 + 6 =
        // 10.
        firsts.append(qFromLittleEndian<qint32>(r.body.constData() + 4 + name.size()));
    }
    return firsts;
}

int pageRequestCount(const StandinServer& server)
{
    return server.receivedCount(4, 5);
}

// Waits until the server has seen a sentinel sent after everything the
// client has sent so far.
bool syncWithServer(Client& client, const StandinServer& server)
{
    // Compared with the count before, because sentinels of earlier calls may still be in the
    // server's record.
    const int before = server.receivedCount(Sentinel, 0);
    client.socket->sendEmptyTxMsg(Sentinel, 0);
    return waitFor([&] { return server.receivedCount(Sentinel, 0) > before; });
}

// The demo data with one table's rows replaced and the others kept. Empty when the demo file
// cannot be opened.
QByteArray demoWith(const QString& table, const QJsonArray& rows)
{
    QFile file(StandinData::demoPath());
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QJsonObject top = QJsonDocument::fromJson(file.readAll()).object();
    QJsonObject tables = top.value("tables").toObject();
    tables.insert(table, rows);
    // toObject() gave a copy, so the changed tables must be put back into the top object to have
    // an effect.
    top.insert("tables", tables);
    return QJsonDocument(top).toJson();
}

} // namespace

class tst_TableDataCvdh : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    // Against a server played byte by byte.
    void requestBytes();
    void hashList_data();
    void hashList();
    void commandsClaimed_data();
    void commandsClaimed();
    void pages_data();
    void pages();
    void failedPagesRestartAtMostThreeTimes();
    void pushes_data();
    void pushes();
    void roundAsksAgainWhereItStands();

    // Against the stand-in server.
    void sessionFetchesEveryTableAndReloadsFromCache();
    void paging_data();
    void paging();
    void pushAfterServerChange_data();
    void pushAfterServerChange();
    void stuckPagesDoNotLoop();

private:
    // Lives as long as the test object and is removed with it, so VAR_PATH names an existing
    // directory during every test.
    QTemporaryDir m_varDir;
};

void tst_TableDataCvdh::initTestCase()
{
    QVERIFY(m_varDir.isValid());
    MoxApplication::setVariable("VAR_PATH", m_varDir.path());
}

void tst_TableDataCvdh::requestBytes()
{
    Client client;
    RawPeer server;
    QVERIFY(server.start(client));

    QVERIFY(TableDataCvdh::sendReqSubscribe(client.socket.get()));
    QVERIFY(TableDataCvdh::sendReqRows(client.socket.get(), "Region", 2000, 2000));
    QVERIFY(TableDataCvdh::sendReqTable(client.socket.get(), "City"));
    const QList<Frame> sent = server.requests(client);
    QCOMPARE(sent.size(), 3);
    QByteArray all;
    // The flags go into the rebuilt frame too, so that they are compared as well; the other tests
    // leave them out.
    for (const Frame& f : sent)
        all += frame(f.dev, f.cmd, f.body, f.flags);
    // In the second frame, 1a is 26, the length of the whole frame: 8 bytes ahead of the body, 4 +
    // 6 for the name and 4 + 4 for the first row and the count, both 2000 (d0 07). The third is 8
    // + 4 + 4 = 16, or 10 in hex.
    QCOMPARE(all.toHex(' '), (hex(TableSubscription)
                              + hex("fe 1a 00 00 00 00 04 05 06 00 00 00 52 65 67 69 6f 6e d0 07 00 00 d0 07 00 00")
                              + hex("fe 10 00 00 00 00 04 03 04 00 00 00 43 69 74 79"))
                                 .toHex(' '));

    // Without a socket nothing is sent.
    setCommSocket(nullptr);
    // The argument is null and commSocket() has been cleared as well, so there is no socket left
    // to send on, and the calls must report that.
    QVERIFY(!TableDataCvdh::sendReqSubscribe(nullptr));
    QVERIFY(!TableDataCvdh::sendReqRows(nullptr, "Region", 0));
}

void tst_TableDataCvdh::hashList_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArrayList>("fetched");

    // Must be the hash of the very rows hashList() loads: change one and the other has to follow.
    const int regionHash = hashOf(record(2, 0, 2, region(1, "Москва") + region(2, "Тверская область")));
    // City is empty on the client, and 0 is the checksum of an empty table, so it counts as equal.
    QTest::newRow("hashes equal") << bytes("Region") + le32(regionHash) + bytes("City") + le32(0) << QByteArrayList();
    // Flipping the lowest bit gives a value that is certain to differ from the table's hash.
    QTest::newRow("hash differs") << bytes("Region") + le32(regionHash ^ 1) << QByteArrayList{"Region"};
    QTest::newRow("empty table, stamp not 0") << bytes("City") + le32(5) << QByteArrayList{"City"};
    // Names match exactly, by length and by case. An unknown name is passed over together with its
    // hash, and reading goes on: Job, after two of them, is still fetched.
    QTest::newRow("unknown names skipped") << bytes("Regions") + le32(1) + bytes("region") + le32(1) + bytes("Job") + le32(4)
                                           << QByteArrayList{"Job"};
    // Tables outside the subscription are fetched like any other.
    QTest::newRow("Trm and TrmEvent") << bytes("Trm") + le32(7) + bytes("TrmEvent") + le32(8)
                                      << QByteArrayList{"Trm", "TrmEvent"};
    // Only two of the four bytes of Job's hash are there. The pair read before it counts, the
    // broken one is dropped.
    QTest::newRow("ends inside a pair") << bytes("City") + le32(5) + bytes("Job") + hex("01 00") << QByteArrayList{"City"};
    // The length says 16 bytes but two follow, so reading stops there and City alone is fetched.
    QTest::newRow("ends inside a name") << bytes("City") + le32(5) + hex("10 00 00 00 4a 6f") << QByteArrayList{"City"};
    // The second hash differs from the first, and the table is still asked for once.
    QTest::newRow("one table twice") << bytes("City") + le32(5) + bytes("City") + le32(6) << QByteArrayList{"City"};
    QTest::newRow("empty") << QByteArray() << QByteArrayList();
}

void tst_TableDataCvdh::hashList()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArrayList, fetched);

    Client client;
    client.load("Region", record(2, 0, 2, region(1, "Москва") + region(2, "Тверская область")));
    RawPeer server;
    QVERIFY(server.start(client));
    server.send(frame(4, 2, body));
    QVERIFY(client.waitHandled(2, 1));
    QCOMPARE(client.claimed, QList<bool>{true});

    QByteArray expected;
    // The requests are expected in the order of the list, each from row 0.
    for (const QByteArray& name : fetched)
        expected += pageRequest(name, 0);
    QByteArray sent;
    // Comparing all frames joined together checks the order and finds a request too many as well.
    for (const Frame& f : server.requests(client))
        sent += frame(f.dev, f.cmd, f.body);
    QCOMPARE(sent.toHex(' '), expected.toHex(' '));
    // A hash list only leads to requests; tables are announced when their rows have come.
    QCOMPARE(client.changes.total(), 0);
}

void tst_TableDataCvdh::commandsClaimed_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("claimed");
    // Commands 1, 3 and 5 are the client's own requests, which the handler does not take as
    // replies; 2, 4 and 6 are the hash list, the push and the page.
    for (int cmd : {0, 1, 3, 5, 7, 255})
        QTest::addRow("command %d", cmd) << cmd << false;
    for (int cmd : {2, 4, 6})
        QTest::addRow("command %d", cmd) << cmd << true;
}

void tst_TableDataCvdh::commandsClaimed()
{
    QFETCH(int, command);
    QFETCH(bool, claimed);
    Client client;
    RawPeer server;
    QVERIFY(server.start(client));
    // Empty bodies: claimed or not, nothing happens.
    server.send(frame(4, quint8(command)));
    QVERIFY(client.waitHandled(command, 1));
    QCOMPARE(client.claimed, QList<bool>{claimed});
    QCOMPARE(server.requests(client).size(), 0);
    QCOMPARE(client.changes.total(), 0);
}

void tst_TableDataCvdh::pages_data()
{
    // The page is applied to a Region table that already holds rows 1 and 2.
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("request");   // the follow-up, empty for none
    QTest::addColumn<int>("announced");
    QTest::addColumn<QByteArray>("table");     // the table's record afterwards
    QTest::addColumn<int>("restarts");

    const QByteArray r1 = region(1, "Москва");
    const QByteArray r2 = region(2, "Тверская область");
    const QByteArray r3 = region(3, "Калужская область");
    // The same two rows that pages() loads; the rows expecting "before" need them to stay alike.
    const QByteArray before = record(2, 0, 2, r1 + r2);

    QTest::newRow("whole table") << bytes("Region") + record(3, 0, 3, r1 + r2 + r3) << QByteArray() << 1
                                 << record(3, 0, 3, r1 + r2 + r3) << 0;
    // One row of five came, so the next request starts at 0 + 1 = 1. The old second row stays
    // meanwhile: a table is not cut down to what a partial page has brought.
    QTest::newRow("fewer rows than total") << bytes("Region") + record(5, 0, 1, r1) << pageRequest("Region", 1) << 0
                                           << record(2, 0, 2, r1 + r2) << 0;
    // The rows really read count, not the nine claimed: two rows from row 1 on, so the next
    // request starts at 1 + 2 = 3, still below the total of 4.
    QTest::newRow("count above the rows present") << bytes("Region") + record(4, 1, 9, r2 + r3)
                                                  << pageRequest("Region", 3) << 0 << record(3, 0, 3, r1 + r2 + r3) << 0;
    // The last page of a download completes the table.
    QTest::newRow("last page") << bytes("Region") + record(3, 2, 1, r3) << QByteArray() << 1
                               << record(3, 0, 3, r1 + r2 + r3) << 0;
    // A total of 0 completes the table at once: the old rows go and the change is announced.
    QTest::newRow("table now empty") << bytes("Region") + record(0, 0, 0) << QByteArray() << 1 << QByteArray() << 0;
    // The row whose name ran short is not kept, not even its id.
    QTest::newRow("row cut short") << bytes("Region") + record(3, 0, 3, r1 + r2 + r3.left(9))
                                   << pageRequest("Region", 0) << 0 << record(2, 0, 2, r1 + r2) << 1;
    // The count is missing and the first row is negative. Nothing is applied and the download
    // starts again at row 0.
    QTest::newRow("bad header") << bytes("Region") + le32(3) + le32(-1) << pageRequest("Region", 0) << 0 << before << 1;
    // The table holds two rows, so a page starting at row 5 would leave a gap. It is not applied.
    QTest::newRow("starts past the end") << bytes("Region") + record(9, 5, 1, r1) << pageRequest("Region", 0) << 0
                                         << before << 1;
    // Rows are still due but none came. Asking for the next row would repeat the same request for
    // ever, so this counts as a failure and uses up a restart.
    QTest::newRow("no progress") << bytes("Region") + record(3, 0, 0) << pageRequest("Region", 0) << 0 << before << 1;
    // No table of that name: the page is claimed but starts no request, since there is no download
    // to restart.
    QTest::newRow("unknown table") << bytes("Regio") + record(3, 0, 3, r1 + r2 + r3) << QByteArray() << 0 << before << 0;
    QTest::newRow("name cut short") << hex("09 00 00 00 52 65") << QByteArray() << 0 << before << 0;
}

void tst_TableDataCvdh::pages()
{
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, request);
    QFETCH(int, announced);
    QFETCH(QByteArray, table);
    QFETCH(int, restarts);

    const QByteArray before = record(2, 0, 2, region(1, "Москва") + region(2, "Тверская область"));
    Client client;
    client.load("Region", before);
    const int hashBefore = client.table("Region")->checksum();
    RawPeer server;
    QVERIFY(server.start(client));
    server.send(frame(4, 6, page));
    QVERIFY(client.waitHandled(6, 1));
    QCOMPARE(client.claimed, QList<bool>{true});

    QByteArray sent;
    for (const Frame& f : server.requests(client))
        sent += frame(f.dev, f.cmd, f.body);
    QCOMPARE(sent.toHex(' '), request.toHex(' '));
    QCOMPARE(client.handler.restartCount("Region"), restarts);
    QCOMPARE(client.changes.counts.value("Region"), announced);
    // Equal to Region's own count, so no other table was announced.
    QCOMPARE(client.changes.total(), announced);
    // The handler names itself as the source of the change.
    if (announced)
        QCOMPARE(client.changes.sources.value(0), static_cast<const void*>(&client.handler));

    // Whatever the page did, the table's hash stands for its rows as they
    // are: that of the whole-table record.
    AbstractTable* t = client.table("Region");
    const QByteArray now = wholeRecord(t);
    QCOMPARE(now.toHex(' '), table.toHex(' '));
    // Guards against a checksum left over from the old rows.
    if (now != before)
        QVERIFY(t->checksum() != hashBefore);
    QCOMPARE(t->checksum(), hashOf(now));
}

void tst_TableDataCvdh::failedPagesRestartAtMostThreeTimes()
{
    Client client;
    RawPeer server;
    QVERIFY(server.start(client));
    // The second city has its id and nothing more, so the page breaks off inside a row although
    // its header promises two.
    const QByteArray cutPage = frame(4, 6, bytes("City") + record(2, 0, 2, le32(1) + le32(3) + text("Тверь") + le32(2)));

    server.send(frame(4, 2, bytes("City") + le32(77)));
    QVERIFY(client.waitHandled(2, 1));
    for (int i = 1; i <= 5; ++i) {
        server.send(cutPage);
        // Waiting for each page in turn lets the handler deal with one failure before the next
        // page comes.
        QVERIFY(client.waitHandled(6, i));
    }
    // The first request, then one restart after each of three failures; the
    // fourth and fifth failures ask for nothing.
    QList<Frame> sent = server.requests(client);
    QCOMPARE(sent.size(), 4);
    for (const Frame& f : sent)
        QCOMPARE(frame(f.dev, f.cmd, f.body).toHex(' '), pageRequest("City", 0).toHex(' '));
    QCOMPARE(client.handler.restartCount("City"), 3);
    QCOMPARE(client.changes.total(), 0);

    // The next hash list (the next login) tries again.
    server.send(frame(4, 2, bytes("City") + le32(77)));
    QVERIFY(client.waitHandled(2, 2));
    sent = server.requests(client);
    QCOMPARE(sent.size(), 1);
    // A new hash list sets the restart count back to 0, so a table given up earlier gets its full
    // number of attempts again.
    QCOMPARE(client.handler.restartCount("City"), 0);
}

// The login's round: a request unanswered in time is made again, the
// subscription while no hash list came, else the page the download waits
// for; a late copy of a page the download has passed changes nothing; the
// round ends once every table that differed has come.
void tst_TableDataCvdh::roundAsksAgainWhereItStands()
{
    // The session state lets the round ask again.
    RootModel session;
    rootModelPtr = &session;
    setAppState(APPSTATE_LOGIN_SUCCESS, nullptr);
    Client client;
    RawPeer server;
    QVERIFY(server.start(client));
    QList<Frame> sent;
    // Counts the requests of one command since the start of the test. A null body matches any
    // body; otherwise the body must be equal. Frames already taken are kept in sent, so the count
    // only grows.
    const auto received = [&](int cmd, const QByteArray& body) {
        server.pending += server.peer->readAll();
        sent += takeFrames(server.pending);
        int n = 0;
        for (const Frame& f : qAsConst(sent))
            n += f.dev == 4 && f.cmd == cmd && (body.isNull() || f.body == body) ? 1 : 0;
        return n;
    };
    const int timeout = kelctest::testTimeout(200);
    const QByteArray firstPage = bytes("Region") + le32(0) + le32(2000);
    // The first page will bring one row, so the download goes on from row 1.
    const QByteArray secondPage = bytes("Region") + le32(1) + le32(2000);

    // Goes through the handler and not the static sendReqSubscribe, because this call starts the
    // round that keeps the deadline.
    client.handler.subscribe(client.socket.get());
    ListLoad* round = client.handler.round();
    round->setReplyTimeout(timeout);
    QCOMPARE(int(round->state()), int(ListLoad::Loading));
    // Nothing has been answered yet, so a second subscription can only come from the deadline.
    QVERIFY(waitFor([&] { return received(1, QByteArray()) >= 2; }));

    server.send(frame(4, 2, bytes("Region") + le32(77)));
    QVERIFY(client.waitHandled(2, 1));
    // With the hash list in, the round asks for the page at row 0 again and no longer for the
    // subscription.
    QVERIFY(waitFor([&] { return received(5, firstPage) >= 2; }));
    const QByteArray r1 = region(1, "Москва");
    const QByteArray r2 = region(2, "Тверская область");
    server.send(frame(4, 6, bytes("Region") + record(2, 0, 1, r1)));
    QVERIFY(client.waitHandled(6, 1));
    // The copy of the first page, late: passed over.
    server.send(frame(4, 6, bytes("Region") + record(2, 0, 1, r1)));
    QVERIFY(client.waitHandled(6, 2));
    // The download waits for row 1, and the copy starts at row 0. Had it been taken for a failed
    // page, the count would be 1.
    QCOMPARE(client.handler.restartCount("Region"), 0);
    // One request follows the first page, the other comes when the deadline passes without an
    // answer.
    QVERIFY(waitFor([&] { return received(5, secondPage) >= 2; }));
    server.send(frame(4, 6, bytes("Region") + record(2, 1, 1, r2)));
    QVERIFY(client.waitHandled(6, 3));
    // The page ends at 1 + 1 = 2, the total. Region was the one table that differed, so the round
    // ends with it.
    QCOMPARE(int(round->state()), int(ListLoad::Loaded));
    QCOMPARE(client.changes.counts.value("Region"), 1);
    QCOMPARE(wholeRecord(client.table("Region")).toHex(' '), record(2, 0, 2, r1 + r2).toHex(' '));
    QCOMPARE(client.handler.restartCount("Region"), 0);
    // The session is local to this test, so the global pointer must not outlive it.
    rootModelPtr = nullptr;
}

void tst_TableDataCvdh::pushes_data()
{
    QTest::addColumn<QByteArray>("push");
    QTest::addColumn<int>("announced");
    QTest::addColumn<QByteArray>("table");

    const QByteArray r1 = region(1, "Москва");
    const QByteArray r2 = region(2, "Тверская область");
    const QByteArray r3 = region(3, "Калужская область");
    const QByteArray n2 = region(2, "Тульская область");

    // One row in the middle: applied, but the table is not complete yet.
    QTest::newRow("middle row") << record(3, 1, 1, n2) << 0 << record(3, 0, 3, r1 + n2 + r3);
    // Announced because the push reaches the end of the table: 1 + 2 = 3, the total.
    QTest::newRow("to the end") << record(3, 1, 2, n2 + r3) << 1 << record(3, 0, 3, r1 + n2 + r3);
    QTest::newRow("whole table") << record(3, 0, 3, r1 + n2 + r3) << 1 << record(3, 0, 3, r1 + n2 + r3);
    // Starts right after the last row held, 3, and so adds a row without a gap.
    QTest::newRow("appended") << record(4, 3, 1, region(4, "Тульская область")) << 1
                              << record(4, 0, 4, r1 + r2 + r3 + region(4, "Тульская область"));
    // No rows, but a total of 2: the table is cut to two rows. The push starts at the total, so it
    // counts as complete and is announced.
    QTest::newRow("last row removed") << record(2, 2, 0) << 1 << record(2, 0, 2, r1 + r2);
    // A row cut short leaves the row it would have replaced whole.
    QTest::newRow("row cut short") << record(3, 1, 1, region(5, "Тульская область").left(10)) << 0
                                   << record(3, 0, 3, r1 + r2 + r3);
    // Only the total is there. The table stays as it was.
    QTest::newRow("bad header") << le32(3) << 0 << record(3, 0, 3, r1 + r2 + r3);
}

void tst_TableDataCvdh::pushes()
{
    QFETCH(QByteArray, push);
    QFETCH(int, announced);
    QFETCH(QByteArray, table);

    const QByteArray before = record(3, 0, 3, region(1, "Москва") + region(2, "Тверская область")
                                                  + region(3, "Калужская область"));
    Client client;
    client.load("Region", before);
    const int hashBefore = client.table("Region")->checksum();
    RawPeer server;
    QVERIFY(server.start(client));
    server.send(frame(4, 4, bytes("Region") + push));
    QVERIFY(client.waitHandled(4, 1));
    QCOMPARE(client.claimed, QList<bool>{true});
    // Unlike a page, a push asks for nothing, even when it is partial or broken.
    QCOMPARE(server.requests(client).size(), 0);
    QCOMPARE(client.changes.total(), announced);

    AbstractTable* t = client.table("Region");
    const QByteArray now = wholeRecord(t);
    QCOMPARE(now.toHex(' '), table.toHex(' '));
    if (now != before)
        QVERIFY(t->checksum() != hashBefore);
    // Never the hash of the pushed record: the next login compares the
    // whole table's.
    QCOMPARE(t->checksum(), hashOf(now));
}

void tst_TableDataCvdh::sessionFetchesEveryTableAndReloadsFromCache()
{
    // Enough settlement lines for three pages.
    QJsonArray lines;
    for (int i = 1; i <= 4500; ++i) {
        lines.append(QJsonObject{{"id", i}, {"userId", 12}, {"userName", "Кузнецов Игорь Сергеевич"},
                                 {"taskId", 1000 + i % 300}, {"hours", 1 + i % 8}, {"ratePerHour", 520},
                                 {"paidAmount", 520 * (1 + i % 8)}, {"createDate", "2024-03-01T18:00:00+03:00"},
                                 {"paidUp", i % 2}});
    }
    StandinServer server;
    server.setRequireLogin(false);  // the table device alone, without a login
    QString error;
    QVERIFY2(server.data().loadJson(demoWith("settlements", lines), &error), qPrintable(error));
    QVERIFY(server.listen());

    // TrmEvent is not among the subscribed names, but the server's hash list leads to its download
    // as well.
    QByteArrayList expected = StaticTableModel::subscribedTableNames();
    expected.append("TrmEvent");

    // First login: every table differs and is fetched, each announced once.
    Client first;
    QVERIFY(first.connectTo(server.serverPort()));
    QVERIFY(TableDataCvdh::sendReqSubscribe(first.socket.get()));
    // Waits for the number of different tables announced; the sentinel afterwards brings in any
    // request too many before the counts are compared.
    QVERIFY(waitFor([&] { return first.changes.counts.size() == expected.size(); }));
    QVERIFY(syncWithServer(first, server));
    for (const QByteArray& name : expected) {
        QCOMPARE(first.changes.counts.value(name), 1);
        const AbstractTable* mine = first.table(name);
        const AbstractTable* theirs = server.data().table(name);
        // Two empty tables would be equal without proving a download.
        QVERIFY(mine->size() > 0);
        QCOMPARE(wholeRecord(mine), wholeRecord(theirs));
        QCOMPARE(mine->checksum(), theirs->checksum());
        const QList<int> firsts = name == "settlements" ? QList<int>{0, 2000, 4000} : QList<int>{0};
        QCOMPARE(pageRequests(server, name), firsts);
    }
    QCOMPARE(first.table("Trm")->size(), 0);
    QCOMPARE(server.receivedCount(4, 1), 1);
    // One request for each table and two more for the settlements, whose 4500 rows need pages from
    // 0, 2000 and 4000.
    QCOMPARE(pageRequestCount(server), expected.size() + 2);
    // These files are what the second client loads further down, so they must be written before it
    // is made.
    QVERIFY(Cache(first.tables).saveAll(0));

    // The connection drops and is made again from the open main window: the
    // tables in memory are current, nothing is fetched.
    server.clearReceived();
    QVERIFY(first.connectTo(server.serverPort()));
    QVERIFY(TableDataCvdh::sendReqSubscribe(first.socket.get()));
    // The second hash list for this client, counted over both connections.
    QVERIFY(first.waitHandled(2, 2));
    QVERIFY(syncWithServer(first, server));
    QCOMPARE(server.receivedCount(4, 1), 1);
    QCOMPARE(pageRequestCount(server), 0);

    // Next run of the program: the tables come from the cache files.
    server.clearReceived();
    Client second;
    // The terminal table is empty and has no file to load, so loadAll
    // reports false; the other tables load.
    Cache(second.tables).loadAll();
    // Equal before any connection, so the hash list will find nothing to fetch.
    for (const QByteArray& name : expected)
        QCOMPARE(second.table(name)->checksum(), server.data().table(name)->checksum());
    QVERIFY(second.connectTo(server.serverPort()));
    QVERIFY(TableDataCvdh::sendReqSubscribe(second.socket.get()));
    QVERIFY(second.waitHandled(2, 1));
    QVERIFY(syncWithServer(second, server));
    QCOMPARE(pageRequestCount(server), 0);
    QCOMPARE(second.changes.total(), 0);
}

void tst_TableDataCvdh::paging_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pageLimit");
    QTest::addColumn<QList<int>>("firsts");

    // A full page that reaches the total ends the download: no further request for an empty page.
    QTest::newRow("2000 rows") << 2000 << -1 << QList<int>{0};
    QTest::newRow("2001 rows") << 2001 << -1 << QList<int>{0, 2000};
    QTest::newRow("4001 rows") << 4001 << -1 << QList<int>{0, 2000, 4000};
    // The next request starts after the rows that came, not after the 2000 asked for: 1500, then
    // 3000, where the last 1001 rows follow.
    QTest::newRow("pages shorter than asked") << 4001 << 1500 << QList<int>{0, 1500, 3000};
    QTest::newRow("table emptied") << 0 << -1 << QList<int>{0};
}

void tst_TableDataCvdh::paging()
{
    QFETCH(int, rows);
    QFETCH(int, pageLimit);
    QFETCH(QList<int>, firsts);

    StandinServer server;
    server.setRequireLogin(false);  // the table device alone, without a login
    QVERIFY(server.data().loadJson(regionTableData(rows)));
    server.tableData()->setPageRowLimit(pageLimit);
    QVERIFY(server.listen());

    Client client;
    // Rows the server no longer has.
    client.load("Region", record(3, 0, 3, region(1, "Москва") + region(2, "Тверская область")
                                              + region(3, "Калужская область")));
    QVERIFY(client.connectTo(server.serverPort()));
    QVERIFY(TableDataCvdh::sendReqSubscribe(client.socket.get()));
    QVERIFY(waitFor([&] { return client.changes.counts.value("Region") == 1; }));
    QVERIFY(syncWithServer(client, server));

    QCOMPARE(pageRequests(server, "Region"), firsts);
    // Announced once, however many pages it took.
    QCOMPARE(client.changes.total(), 1);
    QCOMPARE(client.table("Region")->size(), rows);
    QCOMPARE(wholeRecord(client.table("Region")), wholeRecord(server.data().table("Region")));
    QCOMPARE(client.table("Region")->checksum(), server.data().table("Region")->checksum());
}

void tst_TableDataCvdh::pushAfterServerChange_data()
{
    using Mode = StandinTableDataDevice::PushMode;
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("announced");
    QTest::newRow("from the changed row") << int(Mode::FromChangedRow) << 1;
    // The row is stored but the push ends before the last row, so no change is announced.
    QTest::newRow("changed row only") << int(Mode::ChangedRowOnly) << 0;
    QTest::newRow("whole table") << int(Mode::WholeTable) << 1;
}

void tst_TableDataCvdh::pushAfterServerChange()
{
    QFETCH(int, mode);
    QFETCH(int, announced);

    StandinServer server;
    server.setRequireLogin(false);  // the table device alone, without a login
    QVERIFY(server.data().loadFile(StandinData::demoPath()));
    server.tableData()->setPushMode(StandinTableDataDevice::PushMode(mode));
    QVERIFY(server.listen());

    Client client;
    QVERIFY(client.connectTo(server.serverPort()));
    QVERIFY(TableDataCvdh::sendReqSubscribe(client.socket.get()));
    QVERIFY(waitFor([&] { return client.changes.counts.value("City") == 1; }));
    QVERIFY(syncWithServer(client, server));
    const int oldHash = client.table("City")->checksum();

    QVERIFY(server.putRow("City", QJsonObject{{"id", 8}, {"region", 3}, {"name", "Колпино (Санкт-Петербург)"}}));
    QVERIFY(client.waitHandled(4, 1));
    QCOMPARE(client.changes.counts.value("City"), 1 + announced);
    // The new name is in place in all three modes, announced or not.
    const CityTableRow* row = client.tables->cityTableModel->table()->rowById(8);
    QVERIFY(row);
    QCOMPARE(row->name, QStringLiteral("Колпино (Санкт-Петербург)"));
    QCOMPARE(wholeRecord(client.table("City")), wholeRecord(server.data().table("City")));
    QVERIFY(client.table("City")->checksum() != oldHash);
    // The checksum must be that of the whole table even after a push of one row; otherwise the
    // next login would fetch the table again.
    QCOMPARE(client.table("City")->checksum(), server.data().table("City")->checksum());

    // The next login finds the table current.
    server.clearReceived();
    QVERIFY(TableDataCvdh::sendReqSubscribe(client.socket.get()));
    QVERIFY(client.waitHandled(2, 2));
    QVERIFY(syncWithServer(client, server));
    QCOMPARE(pageRequestCount(server), 0);
}

void tst_TableDataCvdh::stuckPagesDoNotLoop()
{
    StandinServer server;
    server.setRequireLogin(false);  // the table device alone, without a login
    QVERIFY(server.data().loadFile(StandinData::demoPath()));
    // Pages that carry no row.
    server.tableData()->setPageRowLimit(0);
    QVERIFY(server.listen());

    Client client;
    QVERIFY(client.connectTo(server.serverPort()));
    QVERIFY(TableDataCvdh::sendReqSubscribe(client.socket.get()));
    // The subscribed tables and TrmEvent.
    const int tables = StaticTableModel::subscribedTableNames().size() + 1;
    // Each table: the first page and three restarts, then it gives up.
    QVERIFY(client.waitHandled(6, 4 * tables));
    QVERIFY(syncWithServer(client, server));
    QCOMPARE(pageRequestCount(server), 4 * tables);
    QCOMPARE(pageRequests(server, "City"), (QList<int>{0, 0, 0, 0}));
    QCOMPARE(client.handler.restartCount("City"), TableDataCvdh::MaxRestarts);
    QCOMPARE(client.changes.total(), 0);
    // The wait above is content with more pages than this; here the number is exact, so no page
    // came after the tables gave up.
    QCOMPARE(client.handled.value(6), 4 * tables);

    // Once the server behaves, the next login fetches everything.
    server.tableData()->setPageRowLimit(-1);
    // The same connection will do: it is the new hash list that clears the restart counts.
    QVERIFY(TableDataCvdh::sendReqSubscribe(client.socket.get()));
    QVERIFY(waitFor([&] { return client.changes.counts.size() == tables; }));
    QCOMPARE(client.table("City")->checksum(), server.data().table("City")->checksum());
}

QTEST_GUILESS_MAIN(tst_TableDataCvdh)
#include "tst_tabledatacvdh.moc"
