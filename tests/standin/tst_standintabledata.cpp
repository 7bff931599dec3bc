/*
 * Checks how device 4 serves table data: the hashes that answer a subscription, pages of rows, and
 * the pushes that follow a change. Expected bodies are put together by small builders that mirror
 * the wire layout, and one page is also spelled out byte by byte to anchor them. Each case talks
 * to a fresh server over loopback with the login check switched off. Changes are made directly
 * through putRow() and removeRow(), and the subscribed client must already have its answer by then
 * to be sure of the push.
 */
#include "StandinServer.h"
#include "StandinTableDataDevice.h"

#include "AbstractTable.h"
#include "MoxHelpers.h"

#include "WireTestUtil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include "StandinTestData.h"

#include <memory>

using namespace wire;

namespace {

// The header is the start byte fe, the length 1a 00 00 00 (26, itself included), flags 0, device 4
// and command 5. The body is the name length 6, "Region", the first row 0 and the count d0 07 00
// 00, which is 2000.
const char* const RegionPageRequest = "fe 1a 00 00 00 00 04 05  06 00 00 00 52 65 67 69 6f 6e  00 00 00 00  d0 07 00 00";

// Only these two tables have rows; the others a client subscribes to stay empty and so report a
// hash of 0. The masks are strings because JSON has no hexadecimal numbers.
const QByteArray Fixture = R"({"tables": {
    "Region": [{"id": 1, "name": "Москва"}, {"id": 2, "name": "Тверская область"},
               {"id": 3, "name": "Калужская область"}],
    "TrmEvent": [{"id": 1, "code": "WD_OFFLINE", "stateMask": "0x8000000", "subject": "Нет связи с WD", "type": "0x8",
                  "autotask": 1, "sendsms": 1}]}})";

// One row on the wire: the id, then the text as a byte length and UTF-16LE. "Москва" takes 4 + 4 +
// 12 = 20 bytes.
QByteArray region(int id, const QString& name)
{
    return le32(id) + text(name);
}

// The part of a reply after the table name: rows in the table, index of the first row sent, number
// of rows announced, then the rows.
QByteArray record(int total, int first, int count, const QByteArray& rows = QByteArray())
{
    return le32(total) + le32(first) + le32(count) + rows;
}

QByteArray pageRequest(const QByteArray& name, int first, int count)
{
    return frame(4, 5, bytes(name) + le32(first) + le32(count));
}

// total, first, count of a page reply and the number of rows it carries
// (Region rows: id, then a text).
QVector<int> pageShape(const QByteArray& body)
{
    // Skips the table name: for "Region" that is 4 + 6, so the three numbers start at offset 10.
    int pos = 4 + qFromLittleEndian<qint32>(body.constData());
    QVector<int> shape;
    for (int i = 0; i < 3; ++i, pos += 4)
        shape.append(qFromLittleEndian<qint32>(body.constData() + pos));
    int rows = 0;
    // The rows are counted by walking them and not taken from the announced count, as a page cut
    // by size carries fewer. Each step is the id, the text length and the text, 20 bytes for
    // "Москва".
    while (pos + 8 <= body.size()) {
        pos += 8 + qFromLittleEndian<qint32>(body.constData() + pos + 4);
        ++rows;
    }
    shape.append(rows);
    return shape;
}

} // namespace

class tst_StandinTableData : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void subscriptionIsAnsweredWithHashes();
    void pageReplyBytes();
    void pageRanges_data();
    void pageRanges();
    void pushesGoToSubscribers_data();
    void pushesGoToSubscribers();
    void malformedRequestsAreIgnored_data();
    void malformedRequestsAreIgnored();

private:
    // Built anew for each case and data row, so subscriptions, push mode and page limit never leak
    // into the next one.
    std::unique_ptr<StandinServer> m_server;
};

void tst_StandinTableData::init()
{
    m_server.reset(new StandinServer);
    m_server->setRequireLogin(false);  // these cases speak to one device directly
    QString error;
    QVERIFY2(m_server->data().loadJson(Fixture, &error), qPrintable(error));
    QVERIFY(m_server->listen());
}

void tst_StandinTableData::cleanup()
{
    m_server.reset();
}

void tst_StandinTableData::subscriptionIsAnsweredWithHashes()
{
    RawClient client;
    QVERIFY(client.connectTo(m_server->serverPort()));
    // Checks the request constant itself: 8 header bytes and fifteen names of 111 letters in all,
    // each with a four-byte length, make 8 + 60 + 111 = 179.
    QCOMPARE(hex(TableSubscription).size(), 179);
    client.send(hex(TableSubscription));
    QVERIFY(client.waitFrames(1));
    const Frame reply = client.frames().at(0);
    QCOMPARE(reply.dev, quint8(4));
    QCOMPARE(reply.cmd, quint8(2));

    const QByteArray regionRecord = record(3, 0, 3, region(1, "Москва") + region(2, "Тверская область")
                                                         + region(3, "Калужская область"));
    // The hash covers the whole record, the three leading numbers included, and not just the rows.
    const quint32 regionHash = tableContentHash(regionRecord.constData(), regionRecord.size());
    QByteArray expected;
    // The order matters, since the reply is compared as one run of bytes. Tables without rows are
    // listed too, with 0.
    for (const char* name : {"User", "Group", "org", "branchorg", "TrmType", "Region", "City", "TaskType", "TaskState",
                             "Job", "IssueProject", "Contract", "LiabilityType", "Liability", "settlements"})
        expected += bytes(name) + le32(qstrcmp(name, "Region") == 0 ? qint32(regionHash) : 0);
    // The terminal event dictionary comes unasked.
    expected += bytes("TrmEvent") + le32(m_server->data().table("TrmEvent")->checksum());
    // Without this a checksum of 0 would make the dictionary look just like an empty table, and
    // the comparison would show little.
    QVERIFY(m_server->data().table("TrmEvent")->checksum() != 0);
    QCOMPARE(reply.body.toHex(' '), expected.toHex(' '));
}

void tst_StandinTableData::pageReplyBytes()
{
    RawClient client;
    QVERIFY(client.connectTo(m_server->serverPort()));
    client.send(hex(RegionPageRequest));
    QVERIFY(client.waitFrames(1));
    const Frame reply = client.frames().at(0);
    // The first row is written out by hand: id 1, then 0c for the 12 bytes of six UTF-16LE
    // characters. It pins the layout without help from text() or region().
    const QByteArray body = hex("06 00 00 00 52 65 67 69 6f 6e  03 00 00 00  00 00 00 00  03 00 00 00"
                                "01 00 00 00  0c 00 00 00 1c 04 3e 04 41 04 3a 04 32 04 30 04")
        + region(2, "Тверская область") + region(3, "Калужская область");
    // The frame is as long as the plain body and its header, 8 + 124 = 132 bytes, so it was sent
    // uncompressed.
    QCOMPARE(reply.wireLength, 8 + body.size());
    QCOMPARE(reply.flags, quint8(0));
    QCOMPARE(reply.cmd, quint8(6));
    QCOMPARE(reply.body.toHex(' '), body.toHex(' '));
}

void tst_StandinTableData::pageRanges_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    // 0 leaves the device's own limit in place.
    QTest::addColumn<int>("byteLimit");
    QTest::addColumn<QVector<int>>("shape"); // total, first, count, rows carried

    QTest::newRow("first page") << 0 << 2000 << 0 << QVector<int>{2001, 0, 2000, 2000};
    // Index 2000 is the last of 2001 rows, so the announced count is cut from 2000 to 1.
    QTest::newRow("last row") << 2000 << 2000 << 0 << QVector<int>{2001, 2000, 1, 1};
    QTest::newRow("just past the end") << 2001 << 2000 << 0 << QVector<int>{2001, 2001, 0, 0};
    // A start beyond the end is echoed as asked and not pulled back to the table's size; the total
    // still tells the client where the end is.
    QTest::newRow("far past the end") << 7000 << 2000 << 0 << QVector<int>{2001, 7000, 0, 0};
    QTest::newRow("no rows asked") << 0 << 0 << 0 << QVector<int>{2001, 0, 0, 0};
    // A negative count is answered as an empty page, whereas a negative start gets no answer at
    // all.
    QTest::newRow("negative count") << 5 << -3 << 0 << QVector<int>{2001, 5, 0, 0};
    QTest::newRow("more than the table") << 0 << 5000 << 0 << QVector<int>{2001, 0, 2001, 2001};
    // A page cut by size keeps the count it announced and carries fewer rows:
    // the rows may fill 1000 bytes, nine of 22 bytes and 33 of 24.
    QTest::newRow("cut at 1000 bytes") << 0 << 2000 << 1000 << QVector<int>{2001, 0, 2000, 42};
}

void tst_StandinTableData::pageRanges()
{
    QFETCH(int, first);
    QFETCH(int, count);
    QFETCH(int, byteLimit);
    QFETCH(QVector<int>, shape);

    // Puts 2001 regions in place of the fixture's three, one more than a page of 2000 can hold.
    QVERIFY(m_server->data().loadJson(regionTableData(2001)));
    // For the cut page, 9 * 22 + 33 * 24 = 990 bytes fit into 1000, and one more row of 24 would
    // not. The numbers in front of the rows are not counted.
    if (byteLimit)
        m_server->tableData()->setPageByteLimit(byteLimit);
    RawClient client;
    QVERIFY(client.connectTo(m_server->serverPort()));
    client.send(pageRequest("Region", first, count));
    QVERIFY(client.waitFrames(1));
    QCOMPARE(pageShape(client.frames().at(0).body), shape);
}

void tst_StandinTableData::pushesGoToSubscribers_data()
{
    using Mode = StandinTableDataDevice::PushMode;
    // The enum travels as an int, which needs no metatype of its own, and is cast back in the
    // test.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("putId"); // 0: remove
    QTest::addColumn<int>("removeId");
    QTest::addColumn<QByteArray>("pushed");

    const QByteArray r1 = region(1, "Москва");
    const QByteArray r2 = region(2, "Тульская область");
    const QByteArray r3 = region(3, "Калужская область");
    const QByteArray r4 = region(4, "Тульская область");
    // Row 2 sits at index 1, so the push starts there and runs to the end of the table: two of
    // three rows.
    QTest::newRow("changed row on") << int(Mode::FromChangedRow) << 2 << 0 << record(3, 1, 2, r2 + r3);
    QTest::newRow("changed row only") << int(Mode::ChangedRowOnly) << 2 << 0 << record(3, 1, 1, r2);
    QTest::newRow("whole table") << int(Mode::WholeTable) << 2 << 0 << record(3, 0, 3, r1 + r2 + r3);
    // A new id goes to the end, so the total rises to 4 and the push holds just the row at index
    // 3.
    QTest::newRow("appended row") << int(Mode::FromChangedRow) << 4 << 0 << record(4, 3, 1, r4);
    // Removing the first row moves all the others up, so they are sent again from index 0 with the
    // new total of 2.
    QTest::newRow("removed first row") << int(Mode::FromChangedRow) << 0 << 1
                                       << record(2, 0, 2, region(2, "Тверская область") + r3);
    // What is pushed is the row that now stands at the removed one's index, here row 3 at index 1.
    QTest::newRow("removed, row only") << int(Mode::ChangedRowOnly) << 0 << 2 << record(2, 1, 1, r3);
    // Nothing stands at index 2 any more, so the push carries no rows and only tells the new
    // total.
    QTest::newRow("removed last row") << int(Mode::ChangedRowOnly) << 0 << 3 << record(2, 2, 0);
}

void tst_StandinTableData::pushesGoToSubscribers()
{
    QFETCH(int, mode);
    QFETCH(int, putId);
    QFETCH(int, removeId);
    QFETCH(QByteArray, pushed);

    m_server->tableData()->setPushMode(StandinTableDataDevice::PushMode(mode));
    RawClient subscriber;
    RawClient other;
    QVERIFY(subscriber.connectTo(m_server->serverPort()));
    QVERIFY(other.connectTo(m_server->serverPort()));
    subscriber.send(hex(TableSubscription));
    // The answer shows that the server knows the subscriber. A change made earlier could go by
    // without a push.
    QVERIFY(subscriber.waitFrames(1));

    if (putId)
        QVERIFY(m_server->putRow("Region", QJsonObject{{"id", putId}, {"name", "Тульская область"}}));
    else
        QVERIFY(m_server->removeRow("Region", removeId));
    QVERIFY(subscriber.waitFrames(2));
    const Frame push = subscriber.frames().at(1);
    // Command 4 marks a push; the answer to a page request is command 6, though the bodies are
    // laid out alike.
    QCOMPARE(push.cmd, quint8(4));
    QCOMPARE(push.body.toHex(' '), (bytes("Region") + pushed).toHex(' '));

    // A change of the event dictionary reaches the subscriber unasked.
    QVERIFY(m_server->putRow("TrmEvent", QJsonObject{{"id", 2}, {"code", "WD_ONLINE"}}));
    QVERIFY(subscriber.waitFrames(3));
    // Twelve bytes are the name length and the eight letters of "TrmEvent", a table the
    // subscription did not name.
    QCOMPARE(subscriber.frames().at(2).body.left(12), bytes("TrmEvent"));

    // A client that never subscribed got nothing: its first frame is the
    // answer to its own request.
    other.send(hex(RegionPageRequest));
    QVERIFY(other.waitFrames(1));
    QCOMPARE(other.frames().size(), 1);
    QCOMPARE(other.frames().at(0).cmd, quint8(6));
}

void tst_StandinTableData::malformedRequestsAreIgnored_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply"); // empty: none

    // The body ends after the first row, four bytes short of a full request.
    QTest::newRow("page without count") << frame(4, 5, bytes("Region") + le32(0)) << QByteArray();
    QTest::newRow("page from -1") << pageRequest("Region", -1, 2000) << QByteArray();
    QTest::newRow("page of unknown table") << pageRequest("Regions", 0, 2000) << QByteArray();
    // The name claims 2147483647 bytes and two follow. Adding the length to an offset in 32-bit
    // signed arithmetic would overflow, so it has to be compared with what is left.
    QTest::newRow("name longer than body") << frame(4, 5, hex("ff ff ff 7f 52 65")) << QByteArray();
    QTest::newRow("empty table request") << frame(4, 3) << QByteArray();
    QTest::newRow("unknown command") << frame(4, 9, hex("01")) << QByteArray();
    // Names that break off or are unknown are dropped; the rest is answered.
    QTest::newRow("subscription of junk") << frame(4, 1, bytes("Nope") + bytes("City") + hex("40 00 00 00 41"))
                                          << bytes("City") + le32(0) + bytes("TrmEvent");
}

void tst_StandinTableData::malformedRequestsAreIgnored()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);

    RawClient client;
    QVERIFY(client.connectTo(m_server->serverPort()));
    // The valid request behind the bad one marks the end of the wait: answers keep their order, so
    // once its page is here, a missing reply is known to be missing.
    client.send(request + hex(RegionPageRequest));
    const int expected = reply.isEmpty() ? 1 : 2;
    QVERIFY(client.waitFrames(expected));
    QCOMPARE(client.frames().size(), expected);
    // Only the start is compared, as the expected bytes stop at the name "TrmEvent" and leave out
    // the checksum behind it.
    if (!reply.isEmpty())
        QCOMPARE(client.frames().at(0).body.left(reply.size()), reply);
    QCOMPARE(client.frames().last().cmd, quint8(6));
    QVERIFY(client.isConnected());
}

// Sockets and waits need an event loop but no GUI.
QTEST_GUILESS_MAIN(tst_StandinTableData)
#include "tst_standintabledata.moc"
