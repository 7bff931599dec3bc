// Device 6, the terminal log: the client's sender and handler, and the
// stand-in's logs made on demand, spoken to with hand-cut frames.
#include "KelcClientHandler.h"
#include "RootModel.h"
#include "StandinServer.h"
#include "StandinTrmCmdDevice.h"
#include "StandinTrmLogDevice.h"
#include "StandinTrmStatusDevice.h"
#include "StandinTrmTableDevice.h"
#include "StandinSchema.h"
#include "TestApplication.h"
#include "TrmCmdCvdh.h"
#include "TrmLogCvdh.h"

#include "StreamTestUtil.h"
#include "WireTestUtil.h"

#include <QtTest>

#include <memory>

using namespace wire;

namespace {

// One list answer taken apart. When rowCutShort is set, rows holds only the rows read whole before
// the break, fewer than head.req.count promises.
struct Reply
{
    TrmLogVD::ResListHeader head;
    QList<TrmLogTableRow> rows;
    bool rowCutShort = false;
};

// Trusts the answer's own count for the number of rows and stops at the first one that does not
// read whole. A header cut short also ends the parse, but leaves rowCutShort false: the flag
// speaks of rows only. Bytes left over after the last row go unnoticed.
Reply parse(const QByteArray& body)
{
    Reply r;
    Reader reader(body);
    MoxIStream& in = reader.in;
    if (!r.head.readFrom(in))
        return r;
    for (int i = 0; i < r.head.req.count; ++i) {
        TrmLogTableRow row;
        if (!row.readDataFrom(in)) {
            r.rowCutShort = true;
            break;
        }
        r.rows.append(row);
    }
    return r;
}

// Device 6, command 1. The block is four 32-bit numbers, two single bytes and eight zero bytes: 16
// + 2 + 8 = 26, the length written in front of it. A field added here must change that number too.
// In the tests below, sort 0x40 and 0x41 start with the oldest entry, 0x80 and 0x81 with the
// newest.
QByteArray request(qint32 cookie, qint32 trmId, qint32 first, qint32 count, quint8 sort, quint8 prev = 0)
{
    QByteArray block = le32(cookie) + le32(trmId) + le32(first) + le32(count);
    block += char(sort);
    block += char(prev);
    block += QByteArray(8, '\0');
    return frame(6, 1, le32(26) + block);
}

} // namespace

// Each test gets a fresh server with the demo data loaded, so appended entries, scripts and
// request counts do not carry over from one test to the next.
class tst_TrmLogDevice : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StandinServer> m_server;
    // Found through m_server and usable only as long as that server lives; init() looks it up
    // again for each new one.
    StandinTrmLogDevice* m_log = nullptr;
    int m_trmId = 0;

    // Sends one request and returns the log's answer to it. The cookie is not compared, so only
    // one log request may be under way at a time. Without an answer in time the Reply is a default
    // one with no rows.
    Reply ask(RawClient& client, const QByteArray& message)
    {
        // The stand-in may still owe an earlier request's answer (it sends a
        // turn's replies together): wait for the log's own reply, not for
        // any frame.
        const int before = client.frames().size();
        client.send(message);
        int found = -1;
        // Each poll scans again from the old frame count, since several frames may have come in
        // since the last look.
        waitFor([&] {
            for (int i = before; i < client.frames().size(); ++i) {
                const Frame& f = client.frames().at(i);
                if (f.dev == 6 && f.cmd == 2) {
                    found = i;
                    return true;
                }
            }
            return false;
        });
        if (found < 0)
            return Reply();
        Reply r = parse(client.frames().at(found).body);
        // Only the answer is taken out; pushes and other devices' frames stay in the list for the
        // test to inspect.
        client.frames().removeAt(found);
        return r;
    }

private slots:
    void init()
    {
        m_server.reset(new StandinServer);
        QString error;
        QVERIFY2(m_server->data().loadFile(StandinData::demoPath(), &error), qPrintable(error));
        // Lets a test ask for logs right after connecting. changesAppendAndPush() logs in by
        // itself, for the command it sends.
        m_server->setRequireLogin(false);
        QVERIFY(m_server->listen());
        m_log = StandinTrmLogDevice::of(m_server.get());
        QVERIFY(m_log);
        const QList<int> ids = StandinTrmStatusDevice::of(m_server.get())->terminalIds();
        QVERIFY(!ids.isEmpty());
        m_trmId = ids.first();
    }

    void cleanup() { m_server.reset(); }

    void clientSideNeedsAConnectionAndClaimsNothing()
    {
        std::unique_ptr<MoxApplication> app(newTestApplication());
        RootModel root;
        rootModelPtr = &root;
        TrmLogVD::ReqListHeader req;
        req.trmId = 5;
        QVERIFY(!TrmLogCvdh::sendReqLog(req));

        KelcClientHandler handler(nullptr, root.commClientModel, root.dataModel);
        int cmdAt = -1;
        int logAt = -1;
        for (int i = 0; i < handler.handlers().size(); ++i) {
            if (qobject_cast<TrmCmdCvdh*>(handler.handlers().at(i)))
                cmdAt = i;
            if (qobject_cast<TrmLogCvdh*>(handler.handlers().at(i)))
                logAt = i;
        }
        // Checked before the order: with the command handler missing, cmdAt would stay -1 and a
        // log handler at index 0 would still satisfy the next comparison.
        QVERIFY(cmdAt >= 0);
        QCOMPARE(logAt, cmdAt + 1);
        // A null socket will do because the handler is expected to decline without reading any
        // message.
        QVERIFY(!handler.handlers().at(logAt)->recvMsg(nullptr));
        rootModelPtr = nullptr;
    }

    void logsAreMadeOnDemandAndSorted()
    {
        RawClient client;
        QVERIFY(client.connectTo(m_server->serverPort()));
        const int total = m_log->total(m_trmId);
        QVERIFY(total >= StandinTrmLogDevice::MinEntries && total <= StandinTrmLogDevice::MaxEntries);

        const Reply up = ask(client, request(77, m_trmId, 0, 5, 0x40));
        QCOMPARE(up.head.error, 0);
        QCOMPARE(up.head.total, total);
        QCOMPARE(up.head.req.cookie, 77);
        QCOMPARE(up.head.req.trmId, m_trmId);
        QCOMPARE(up.head.req.first, 0);
        QCOMPARE(up.head.req.count, 5);
        QCOMPARE(up.rows.size(), 5);
        QCOMPARE(up.rows.at(0).id, 1);
        QCOMPARE(up.rows.at(4).id, 5);
        // The times must rise strictly. Number order and time order are then the same, which is
        // why both descending sorts below can expect the same ids.
        for (int i = 1; i < up.rows.size(); ++i)
            QVERIFY(up.rows.at(i).dateTime > up.rows.at(i - 1).dateTime);
        QSet<qint32> eventIds;
        {
            QVector<StandinSchema::Values> events;
            QVERIFY(standinTableValues(&m_server->data(), QByteArrayLiteral("TrmEvent"), &events));
            const StandinSchema::Table* schema = StandinSchema::find(QByteArrayLiteral("TrmEvent"));
            QVERIFY(schema);
            // The column is found by its name in the schema, so the check does not depend on the
            // order of the table's fields.
            const int idField = StandinSchema::fieldIndex(*schema, QStringLiteral("id"));
            for (const StandinSchema::Values& event : qAsConst(events))
                eventIds.insert(event.value(idField).toInt());
        }
        for (const TrmLogTableRow& row : up.rows) {
            QVERIFY2(eventIds.contains(row.eventTypeId), qPrintable(QString::number(row.eventTypeId)));
            QVERIFY(!row.event.isEmpty());
            QVERIFY(row.dateTime.isValid());
            QVERIFY(row.dateTime.toDateTime() < QDateTime::currentDateTime());
        }
        // Months back.
        const Reply oldest = ask(client, request(1, m_trmId, 0, 1, 0x41));
        QVERIFY(oldest.rows.at(0).dateTime.toDateTime() < QDateTime::currentDateTime().addDays(-50));

        // The same entry again: made from the seed, not stored.
        const Reply again = ask(client, request(78, m_trmId, 3, 1, 0x40));
        // Windows count from 0 and ids from 1: first = 3 is entry 4, held in up.rows at index 3.
        QCOMPARE(again.rows.at(0).id, 4);
        QCOMPARE(again.rows.at(0).dateTime, up.rows.at(3).dateTime);
        QCOMPARE(again.rows.at(0).event, up.rows.at(3).event);

        // Descending by time, and by number: newest first.
        for (quint8 sort : {quint8(0x81), quint8(0x80)}) {
            const Reply down = ask(client, request(79, m_trmId, 0, 3, sort));
            QCOMPARE(down.rows.size(), 3);
            // The newest entry has the highest id, equal to the total; three rows down from there
            // end at total - 2.
            QCOMPARE(down.rows.at(0).id, total);
            QCOMPARE(down.rows.at(2).id, total - 2);
        }

        // count is cut to the log; past the end nothing comes.
        const Reply tail = ask(client, request(80, m_trmId, total - 2, 10, 0x40));
        // The header returns the count really sent, 2 instead of the 10 asked for, and parse()
        // relies on it to know where the rows end.
        QCOMPARE(tail.head.req.count, 2);
        QCOMPARE(tail.rows.size(), 2);
        const Reply past = ask(client, request(81, m_trmId, total + 5, 10, 0x40));
        // A window past the end is no error: it comes back empty and still tells the true total.
        QCOMPARE(past.head.req.count, 0);
        QCOMPARE(past.head.total, total);

        // A terminal without a watchdog unit has no log; a negative window
        // is refused.
        QCOMPARE(ask(client, request(82, 999999, 0, 10, 0x40)).head.total, 0);
        QVERIFY(ask(client, request(83, m_trmId, -1, 10, 0x40)).head.error != 0);
    }

    void twentyThousandTerminalsCostNoMemory()
    {
        QString error;
        // The count is set before the file is loaded again, and reseed() follows the load so that
        // terminalIds() covers the generated terminals.
        m_server->data().setGeneratedTerminalCount(20000);
        QVERIFY2(m_server->data().loadFile(StandinData::demoPath(), &error), qPrintable(error));
        StandinTrmStatusDevice* status = StandinTrmStatusDevice::of(m_server.get());
        status->reseed();
        const QList<int> ids = status->terminalIds();
        QVERIFY(ids.size() > 15000);
        // Each extreme starts at the opposite end of the range, so the first total already moves
        // it.
        int smallest = StandinTrmLogDevice::MaxEntries;
        int largest = 0;
        for (int id : ids) {
            const int total = m_log->total(id);
            smallest = qMin(smallest, total);
            largest = qMax(largest, total);
        }
        // Besides keeping the limits, the totals must spread over the range: some log below 600
        // entries and some above 4900.
        QVERIFY(smallest >= StandinTrmLogDevice::MinEntries && smallest < 600);
        QVERIFY(largest <= StandinTrmLogDevice::MaxEntries && largest > 4900);

        RawClient client;
        QVERIFY(client.connectTo(m_server->serverPort()));
        const Reply r = ask(client, request(9, ids.last(), 100, 40, 0x81));
        QCOMPARE(r.head.total, m_log->total(ids.last()));
        QCOMPARE(r.rows.size(), 40);
        // Newest first, skipping 100: with a total of 500 the window would run from id 400 down to
        // 361.
        QCOMPARE(r.rows.at(0).id, r.head.total - 100);
    }

    void changesAppendAndPush()
    {
        RawClient client;
        QVERIFY(client.connectTo(m_server->serverPort()));
        // Watchdog commands are for users who may send them.
        client.send(frame(2, 1, hex("12 00") + text(QStringLiteral("demo")) + text(QStringLiteral("demo"))));
        QVERIFY(client.waitFrames(1));
        const int total = m_log->total(m_trmId);

        // A state change from the feed.
        StandinTrmStatusDevice* status = StandinTrmStatusDevice::of(m_server.get());
        const quint64 state = status->state(m_trmId);
        // Flipping both bits of the field at bit 8 changes the state whatever it was: 1 becomes 2,
        // 2 becomes 1, 0 becomes 3.
        QVERIFY(status->setState(m_trmId, state ^ (quint64(3) << 8)));
        QVERIFY(waitFor([&] {
            for (const Frame& f : client.frames()) {
                if (f.dev == 6 && f.cmd == 3)
                    return true;
            }
            return false;
        }));
        QCOMPARE(m_log->total(m_trmId), total + 1);
        Frame push;
        for (const Frame& f : client.frames()) {
            if (f.dev == 6 && f.cmd == 3)
                push = f;
        }
        // The push carries the terminal's id alone; the new entry itself has to be asked for, as
        // the next step does.
        QCOMPARE(push.body, le32(m_trmId));
        const Reply newest = ask(client, request(5, m_trmId, 0, 1, 0x81));
        QVERIFY(!newest.rows.isEmpty());
        QCOMPARE(newest.rows.at(0).id, total + 1);
        // The entry records the state after the change, not the one before it.
        QCOMPARE(newest.rows.at(0).trmState, state ^ (quint64(3) << 8));
        // The safe door opened: the event type that says so.
        if (((state ^ (quint64(3) << 8)) >> 8 & 3) == 2) {
            QCOMPARE(newest.rows.at(0).event, QStringLiteral("Открыт сейф"));
            QCOMPARE(newest.rows.at(0).eventTypeId, 9);
        }

        // A watchdog command.
        client.frames().clear();
        client.send(frame(5, 1, le32(8) + le32(m_trmId) + le32(20019)));
        // Polled, because the command still has to travel through the socket. The 2 counts the
        // state change above and this command.
        QTRY_COMPARE(m_log->total(m_trmId), total + 2);
        const Reply cmd = ask(client, request(6, m_trmId, 0, 1, 0x81));
        QVERIFY(!cmd.rows.isEmpty());
        QCOMPARE(cmd.rows.at(0).event, QStringLiteral("Получить параметры входов KMX"));
        QVERIFY(cmd.rows.at(0).description.contains(QStringLiteral("20019")));
    }

    void scripting()
    {
        RawClient client;
        QVERIFY(client.connectTo(m_server->serverPort()));
        const int total = m_log->total(m_trmId);

        m_log->script().error = 7;
        Reply r = ask(client, request(1, m_trmId, 0, 5, 0x40));
        QCOMPARE(r.head.error, 7);
        QCOMPARE(r.head.req.count, 0);

        // A fresh Script drops the previous override, so each case tests one departure at a time.
        m_log->script() = StandinTrmLogDevice::Script();
        m_log->script().totalBias = 3;
        r = ask(client, request(2, m_trmId, 0, 5, 0x40));
        // The bias alters only the total told to the client, not the log itself.
        QCOMPARE(r.head.total, total + 3);

        m_log->script() = StandinTrmLogDevice::Script();
        m_log->script().emptyWindows = true;
        r = ask(client, request(3, m_trmId, 0, 5, 0x40));
        QCOMPARE(r.head.req.count, 0);
        QCOMPARE(r.head.total, total);

        m_log->script() = StandinTrmLogDevice::Script();
        m_log->script().cutLastRow = true;
        r = ask(client, request(4, m_trmId, 0, 3, 0x40));
        // The header still announces the third row; parse() keeps two and fails on the one cut.
        QCOMPARE(r.rows.size(), 2);
        QVERIFY(r.rowCutShort);

        m_log->script() = StandinTrmLogDevice::Script();
        m_log->script().silent = true;
        client.frames().clear();
        client.send(request(5, m_trmId, 0, 3, 0x40));
        // Four ask() calls and this request make 5. Waiting for the count proves that the server
        // got the request, so the silence after it is no mere delay; a request added to this test
        // changes the number.
        QTRY_COMPARE(m_server->receivedCount(6, 1), 5);
        QTest::qWait(100);
        QVERIFY(client.frames().isEmpty());
    }
};

QTEST_MAIN(tst_TrmLogDevice)
#include "tst_trmlogdevice.moc"
