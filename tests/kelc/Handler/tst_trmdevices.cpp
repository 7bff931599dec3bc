// Devices 7 (terminal table) and 5 (watchdog commands), fed hand-built
// messages as the session controller would hand them over.
#include "CommTcpSocket.h"
#include "KelcClientHandler.h"
#include "MoxApplication.h"
#include "RootModel.h"
#include "StreamTestUtil.h"
#include "TestApplication.h"
#include "TrmCmdCvdh.h"
#include "TrmTable.h"
#include "TrmTableCvdh.h"

#include "WireTestUtil.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTcpServer>
#include <QtTest>

#include <memory>

using namespace wire;

namespace {

// Counts the change events of one model and remembers their sources.
class ChangeCounter : public MoxHandler
{
public:
    void changeModelEvent(MoxChangeModelEvent* event) override { sources.append(event->source); }
    QList<const void*> sources;
};

// A terminal row written field by field from the binary layout of device 7.
QByteArray trmRow(int id, const QString& srnum = QStringLiteral("SN1"))
{
    QByteArray row = le32(id);
    row += QByteArray(8, '\0');                       // cts: none
    row += char(0);                                   // blocked
    row += le32(1) + le32(5000 + id) + le32(2) + le32(3) + le32(110); // crtUserId wdha orgId trmTypeId trmSoftId
    row += text(QStringLiteral("Банкомат"));          // descrip
    row += le32(7) + text(QStringLiteral("ул. Ленина, д. 1")); // cityId cityAddr
    row += QByteArray(8, '\0');                       // lat lon
    row += text(QStringLiteral("ATM%1").arg(id)) + text(srnum) + text(QStringLiteral("0034"));
    row += QByteArray(8, '\0');                       // assignts
    row += le32(4);                                   // liabilityId
    row += QByteArray(8, '\0');                       // permission
    row += le32(1) + text(QStringLiteral("Демидов")) + le32(0); // owner_id owner_name project_id
    row += text(QString());                           // kmxParams
    return row;
}

QByteArray record(int total, int first, int count, const QByteArray& rows = QByteArray())
{
    return le32(total) + le32(first) + le32(count) + rows;
}

QByteArray rows(int firstId, int n)
{
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += trmRow(firstId + i);
    return out;
}

// A socket over caller-owned buffers: a test writes a received message into
// rxBuf and reads what a sender left in txBuf.
struct Wire
{
    MoxFixedBuf rxBuf;
    MoxFixedBuf txBuf;
    CommTcpSocket socket{nullptr, QStringLiteral("test"), &rxBuf, &txBuf, false, {}, {}, {}, {}};

    void receive(const QByteArray& message)
    {
        rxBuf.data = message;
        rxBuf.len = message.size();
    }
    QByteArray sent() const { return txBuf.data.left(txBuf.len); }
};

// The terminal table model with device 7's handler.
struct TableClient
{
    MoxRootModel root;
    TrmTableModel* model = new TrmTableModel(&root, QStringLiteral("trmTableModel"));
    TrmTableCvdh handler{MoxTModelPtr<TrmTableModel>(model)};
    ChangeCounter changes;
    Wire wire;

    TableClient() { changes.attach(model); }
    TrmTable* table() { return model->table(); }
    bool take(const QByteArray& body, quint8 cmd = 8)
    {
        wire.receive(frame(7, cmd, body));
        return handler.recvMsg(&wire.socket);
    }
};

// A client socket of the handler and the server's end of it.
struct Link
{
    Wire wire;
    std::unique_ptr<QTcpSocket> peer;
    QByteArray got;

    bool connect(QTcpServer& server)
    {
        wire.socket.connectToHost(QStringLiteral("127.0.0.1"), server.serverPort(), 0);
        if (!waitFor([&] { return wire.socket.isConnected() && server.hasPendingConnections(); }))
            return false;
        peer.reset(server.nextPendingConnection());
        return true;
    }
    int tableRequests()
    {
        wire.socket.flush();
        got += peer->readAll();
        return got.count(hex("fe 08 00 00 00 00 07 07"));
    }
    bool notice(TrmTableCvdh& handler)
    {
        wire.receive(frame(7, 11, QByteArray()));
        return handler.recvMsg(&wire.socket);
    }
    bool table(TrmTableCvdh& handler, const QByteArray& body)
    {
        wire.receive(frame(7, 8, body));
        return handler.recvMsg(&wire.socket);
    }
};

} // namespace

class TestTrmDevices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_app.reset(newTestApplication());
    }

    void cleanup() { setCommSocket(nullptr); }

    void emptyTableClearsAndNotifiesOnce()
    {
        TableClient client;
        QVERIFY(client.take(record(3, 0, 3, rows(1, 3))));
        QCOMPARE(client.table()->size(), 3);
        client.changes.sources.clear();

        QVERIFY(client.take(QByteArray()));
        QCOMPARE(client.table()->size(), 0);
        QCOMPARE(client.table()->rowById(1), nullptr);
        QCOMPARE(client.table()->cachedHash(), 0);
        QCOMPARE(client.changes.sources.size(), 1);
        QCOMPARE(client.changes.sources.first(), static_cast<const void*>(&client.handler));
    }

    void onlyACompleteListNotifies()
    {
        TableClient client;
        QVERIFY(client.take(record(3, 0, 2, rows(1, 2))));
        QCOMPARE(client.table()->size(), 2);
        QCOMPARE(client.changes.sources.size(), 0);

        QVERIFY(client.take(record(3, 2, 1, rows(3, 1))));
        QCOMPARE(client.table()->size(), 3);
        QCOMPARE(client.changes.sources.size(), 1);
        QCOMPARE(client.table()->rowById(3)->srnum, QStringLiteral("SN1"));
        QCOMPARE(client.table()->row(2)->cityAddr, QStringLiteral("ул. Ленина, д. 1"));
    }

    void shorterTotalDropsTheRest()
    {
        TableClient client;
        QVERIFY(client.take(record(5, 0, 5, rows(1, 5))));
        QCOMPARE(client.table()->size(), 5);
        QVERIFY(client.take(record(1, 0, 1, rows(9, 1))));
        QCOMPARE(client.table()->size(), 1);
        QCOMPARE(client.table()->row(0)->id, 9);
        QCOMPARE(client.changes.sources.size(), 2);
    }

    // Hostile or broken pages: claimed, nobody notified, the table never
    // grows beyond what the bytes hold.
    void badPagesAreClaimedSilently_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("sizeAfter");
        QTest::newRow("page beyond the rows held") << record(10, 5, 1, rows(6, 1)) << 2;
        QTest::newRow("count far above the bytes") << record(2000000000, 0, 2000000000, rows(1, 3)) << 3;
        QTest::newRow("row cut short") << record(4, 0, 2, rows(1, 1) + trmRow(2).left(30)) << 2;
        QTest::newRow("header cut short") << le32(3) + le32(0) << 2;
        QTest::newRow("negative total") << record(-1, 0, 1, rows(1, 1)) << 2;
    }

    void badPagesAreClaimedSilently()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, sizeAfter);
        TableClient client;
        QVERIFY(client.take(record(2, 0, 2, rows(1, 2))));
        client.changes.sources.clear();

        QVERIFY(client.take(body));
        QCOMPARE(client.changes.sources.size(), 0);
        QCOMPARE(client.table()->size(), sizeAfter);
    }

    void otherCommandsAreLeftToTheWindows_data()
    {
        QTest::addColumn<int>("cmd");
        for (int cmd : {1, 2, 3, 4, 5, 6, 7, 9, 10, 12})
            QTest::newRow(qPrintable(QString::number(cmd))) << cmd;
    }

    void otherCommandsAreLeftToTheWindows()
    {
        QFETCH(int, cmd);
        TableClient client;
        QVERIFY(!client.take(le32(0), quint8(cmd)));
    }

    // With no way to ask for the table, the notice is not claimed.
    void changeNoticeUnsentIsNotClaimed()
    {
        TableClient client;
        QVERIFY(!client.take(QByteArray(), 11));
        QCOMPARE(client.wire.sent(), hex("fe 08 00 00 00 00 07 07"));
    }

    // Notices that come while the table asked for is on its way make one
    // request more once it has come whole, not one each; a page that
    // leaves the table incomplete is not the end of it.
    void noticesWhileAskingAskOnceMore()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        TableClient client;
        client.wire.socket.connectToHost(QStringLiteral("127.0.0.1"), server.serverPort(), 0);
        QVERIFY(waitFor([&] { return client.wire.socket.isConnected() && server.hasPendingConnections(); }));
        std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
        QByteArray got;
        const auto requests = [&] {
            client.wire.socket.flush();
            got += peer->readAll();
            return got.count(hex("fe 08 00 00 00 00 07 07"));
        };
        const QByteArray request = hex("fe 08 00 00 00 00 07 07");

        QVERIFY(client.take(QByteArray(), 11));
        QVERIFY(waitFor([&] { return requests() == 1; }));
        for (int i = 0; i < 50; ++i)
            QVERIFY(client.take(QByteArray(), 11));
        QVERIFY(client.handler.isReloadPending());
        QVERIFY(client.take(record(2, 0, 1, rows(1, 1))));
        QVERIFY(client.handler.isReloadPending());
        QTest::qWait(TrmTableCvdh::MinReloadInterval + 100);
        QCOMPARE(requests(), 1);

        // The table is whole and the interval long past: asked again at once.
        QVERIFY(client.take(record(2, 1, 1, rows(2, 1))));
        QVERIFY(client.handler.isReloadPending());
        QVERIFY(waitFor([&] { return requests() == 2; }));
        QVERIFY(client.handler.isReloadPending());
        QVERIFY(client.take(record(2, 0, 2, rows(1, 2))));
        QTest::qWait(TrmTableCvdh::MinReloadInterval + 100);
        QCOMPARE(requests(), 2);
        QCOMPARE(got, request + request);
    }

    // A table asked for and lost holds the notices back until its time-out
    // only; a notice on a new connection asks there at once, the table
    // asked on the old one never coming.
    void lostTablesAndNewConnections()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        MoxRootModel root;
        auto* model = new TrmTableModel(&root, QStringLiteral("trmTableModel"));
        const int replyTimeout = 1500;
        TrmTableCvdh handler(MoxTModelPtr<TrmTableModel>(model), replyTimeout);
        Link first;
        Link second;
        QVERIFY(first.connect(server));
        QVERIFY(second.connect(server));

        QElapsedTimer clock;
        clock.start();
        QVERIFY(first.notice(handler));
        QVERIFY(waitFor([&] { return first.tableRequests() == 1; }));
        // Notices while the table is out, well past the interval: none asks.
        while (clock.elapsed() < replyTimeout / 2) {
            QVERIFY(first.notice(handler));
            QTest::qWait(5);
        }
        QCOMPARE(first.tableRequests(), 1);
        QVERIFY(handler.isReloadPending());
        // The table never comes: the notices are read after the time-out.
        QVERIFY(waitFor([&] { return first.tableRequests() == 2; }));
        QVERIFY(clock.elapsed() >= replyTimeout * 95 / 100);

        // Another connection, the second table still out on the first.
        clock.restart();
        QVERIFY(second.notice(handler));
        QVERIFY(waitFor([&] { return second.tableRequests() == 1; }, replyTimeout / 2));
        QVERIFY(clock.elapsed() < replyTimeout);
        QCOMPARE(first.tableRequests(), 2);
    }

    // Tables answered at once, notices without a pause: the requests keep
    // the least interval between them, and the last notice is read.
    void reloadsKeepTheInterval()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        TableClient client;
        Link link;
        QVERIFY(link.connect(server));
        QElapsedTimer clock;
        clock.start();
        const int stormMs = 5 * TrmTableCvdh::MinReloadInterval;
        while (clock.elapsed() < stormMs) {
            QVERIFY(link.notice(client.handler));
            if (client.handler.isReloadPending())
                QVERIFY(link.table(client.handler, record(1, 0, 1, rows(1, 1))));
            QTest::qWait(1);
        }
        QVERIFY(link.notice(client.handler));
        const int afterStorm = link.tableRequests();
        QVERIFY(link.table(client.handler, record(1, 0, 1, rows(1, 1))));
        // The last notice is read by one request more.
        QVERIFY(waitFor([&] { return link.tableRequests() == afterStorm + 1 || client.handler.isReloadPending(); }));
        QVERIFY2(link.tableRequests() <= stormMs / TrmTableCvdh::MinReloadInterval + 2,
                 qPrintable(QStringLiteral("%1 tables in %2 ms").arg(link.tableRequests()).arg(stormMs)));
    }

    void sendersNeedASocket()
    {
        QVERIFY(!TrmTableCvdh::sendReqTable());
        QVERIFY(!TrmTableCvdh::sendReqAdd(TrmTableRow()));
        QVERIFY(!TrmTableCvdh::sendReqEdit(TrmTableRow()));
        QVERIFY(!TrmTableCvdh::sendReqDelete(7));
        QVERIFY(!TrmCmdCvdh::sendTrmCmd(7, 20018));
    }

    void senderBytes()
    {
        Wire wire;
        setCommSocket(&wire.socket);

        TrmTableCvdh::sendReqDelete(7);
        QCOMPARE(wire.sent().toHex(' '), hex("fe 0c 00 00 00 00 07 05 07 00 00 00").toHex(' '));

        TrmTableCvdh::sendReqTable();
        QCOMPARE(wire.sent().toHex(' '), hex("fe 08 00 00 00 00 07 07").toHex(' '));

        // The row goes out exactly as the hand-built layout, project name
        // left out.
        MoxFixedBuf buf = bufferOf(trmRow(12));
        MoxIStream in(&buf, 0);
        TrmTableRow row;
        QVERIFY(row.readDataFrom(in));
        row.project_name = QStringLiteral("не передаётся");
        TrmTableCvdh::sendReqAdd(row);
        QCOMPARE(wire.sent().toHex(' '), frame(7, 1, trmRow(12)).toHex(' '));
        TrmTableCvdh::sendReqEdit(row);
        QCOMPARE(wire.sent().toHex(' '), frame(7, 3, trmRow(12)).toHex(' '));

        TrmCmdCvdh::sendTrmCmd(7, 20018);
        QCOMPARE(wire.sent().toHex(' '),
                 hex("fe 14 00 00 00 00 05 01 08 00 00 00 07 00 00 00 32 4e 00 00").toHex(' '));
    }

    void commandAnswers_data()
    {
        QTest::addColumn<int>("cmd");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("claimed");
        QTest::newRow("12-byte block") << 2 << le32(12) + QByteArray(12, '\x5a') << true;
        QTest::newRow("8-byte block") << 2 << le32(8) + QByteArray(8, '\x5a') << false;
        QTest::newRow("block cut short") << 2 << le32(12) + QByteArray(8, '\x5a') << false;
        QTest::newRow("no body") << 2 << QByteArray() << false;
        QTest::newRow("other command") << 3 << le32(12) + QByteArray(12, '\x5a') << false;
        QTest::newRow("command 1") << 1 << le32(12) + QByteArray(12, '\x5a') << false;
    }

    void commandAnswers()
    {
        QFETCH(int, cmd);
        QFETCH(QByteArray, body);
        QFETCH(bool, claimed);
        Wire wire;
        TrmCmdCvdh handler;
        wire.receive(frame(5, quint8(cmd), body));
        QCOMPARE(handler.recvMsg(&wire.socket), claimed);
    }

    void commandTable()
    {
        const QVector<TrmCmdItem>& items = TrmCmdCvdh::items();
        QCOMPARE(items.size(), 20);
        const QVector<int> menuOrder = {20005, 20004, 20002, 20009, 20008, 20012, 20016, 20014, 20013, 20017,
                                        20015, 20006, 20007, 20010, 20011, 21001, 21002, 20018, 20019, 20020};
        QSet<int> groups;
        int groupChanges = 0;
        for (int i = 0; i < items.size(); ++i) {
            QCOMPARE(items.at(i).code, menuOrder.at(i));
            groups.insert(items.at(i).group);
            if (i > 0 && items.at(i).group != items.at(i - 1).group)
                ++groupChanges;
            const QString caption = QString::fromUtf8(items.at(i).caption);
            // Power lines in Latin letters, the alarm captions in Cyrillic.
            if (items.at(i).group == TrmCmdItem::GuardAndAlarm && caption.contains(QStringLiteral("при тревоге"))) {
                QVERIFY(caption.contains(QString::fromUtf8("\xd0\x90\xd0\xa1")));
                QVERIFY(!caption.contains(QLatin1String("AC")));
            }
            if (items.at(i).group == TrmCmdItem::CommonAcLine || items.at(i).group == TrmCmdItem::MainAcLine
                || items.at(i).group == TrmCmdItem::SecondaryAcLine)
                QVERIFY(caption.contains(QLatin1String("(AC ")));
        }
        QCOMPARE(groups.size(), 7);
        QCOMPARE(groupChanges, 6);
        QCOMPARE(QString::fromUtf8(items.at(17).caption), QStringLiteral("Перезагрузить KMX"));
        QCOMPARE(QString::fromUtf8(items.at(13).caption), QStringLiteral("Выключать питание \u0410\u0421 при тревоге"));
    }

    void handlerOrder()
    {
        RootModel root;
        rootModelPtr = &root;
        {
            KelcClientHandler controller(nullptr, root.commClientModel, root.dataModel);
            QList<int> order;
            for (VirtualDevHandler* handler : controller.handlers())
                order.append(handler->devId());
            QCOMPARE(order, (QList<int>{7, 3, 4, 1, 2, 5, 6}));
        }
        rootModelPtr = nullptr;
    }

private:
    std::unique_ptr<MoxApplication> m_app;
};

QTEST_GUILESS_MAIN(TestTrmDevices)
#include "tst_trmdevices.moc"
