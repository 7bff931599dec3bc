#include "AbstractTable.h"
#include "StandinConnection.h"
#include "StandinServer.h"
#include "StandinTrmStatusDevice.h"

#include "WireTestUtil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <memory>

using namespace wire;

namespace {

// Five terminals, two of them without a watchdog unit.
QByteArray fixture()
{
    QJsonArray trms;
    for (int id : {11, 12, 13, 14, 15})
        trms.append(QJsonObject{{"id", id}, {"wdha", id % 2 ? 5000 + id : 0}, {"intnum", QStringLiteral("ATM%1").arg(id)}});
    // A negative wdha counts as no watchdog unit, just like 0: terminal 16 must be missing from
    // the ids the device reports, which are 11, 13 and 15.
    trms.append(QJsonObject{{"id", 16}, {"wdha", -1}});
    return QJsonDocument(QJsonObject{{"tables", QJsonObject{{"Trm", trms}}}}).toJson();
}

struct Record
{
    // The fields follow wire order without padding: 4 + 4 + 1 + 8 bytes, then 14 times of 4 bytes,
    // 73 in all. The struct itself may be padded, so parseSet() reads field by field instead of
    // copying memory.
    qint32 id;
    quint32 lastConnect;
    qint8 temperature;
    quint64 state;
    QList<quint32> times;
};

// Splits a status set into its records; false when the body is not one.
bool parseSet(const QByteArray& body, qint32* stamp, QList<Record>* records)
{
    // Four bytes of stamp come first, then whole records. A body of 77 bytes holds one record and
    // a body of 4 none, which is still valid; 87 bytes fail because 83 % 73 is 10. On failure the
    // outputs stay untouched.
    if (body.size() < 4 || (body.size() - 4) % 73 != 0)
        return false;
    *stamp = qFromLittleEndian<qint32>(body.constData());
    for (int at = 4; at < body.size(); at += 73) {
        const char* p = body.constData() + at;
        Record r;
        r.id = qFromLittleEndian<qint32>(p);
        r.lastConnect = qFromLittleEndian<quint32>(p + 4);
        r.temperature = qint8(p[8]);
        r.state = qFromLittleEndian<quint64>(p + 9);
        for (int i = 0; i < 14; ++i)
            r.times.append(qFromLittleEndian<quint32>(p + 17 + 4 * i));
        // Records are added to what the list already holds, so callers pass an empty one.
        records->append(r);
    }
    return true;
}

// The status device's frames among what the client received.
QList<Frame> statusFrames(RawClient& client)
{
    QList<Frame> out;
    for (const Frame& f : client.frames()) {
        if (f.dev == 3)
            out.append(f);
    }
    return out;
}

int field(quint64 state, int shift, int width)
{
    // The mask is built from the width: field(state, 26, 2) moves bit 26 down to bit 0 and keeps
    // two bits, giving 0 to 3. The width must stay below 32, as the mask is shifted as an unsigned
    // int.
    return int((state >> shift) & ((1u << width) - 1));
}

} // namespace

class TestStandinTrmStatus : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_server.reset(new StandinServer);
        QString error;
        QVERIFY2(m_server->data().loadJson(fixture(), &error), qPrintable(error));
        m_server->setRequireLogin(false);
        QVERIFY(m_server->listen());
        // Looked up again for every test, because cleanup() destroys the server it came from.
        m_status = StandinTrmStatusDevice::of(m_server.get());
        QVERIFY(m_status);
    }
    void cleanup() { m_server.reset(); }

    void allStatesAnswerCommandThree();
    void seededStatesAreRepeatable();
    void demoFleetIsMostlyHealthy();
    void terminalCountOverride();
    void stateSetterStampsChangedDevices();
    void scriptedPushes();
    void feedPushesAtItsRate();
    void feedIsRepeatableWithASeed();

private:
    std::unique_ptr<StandinServer> m_server;
    StandinTrmStatusDevice* m_status = nullptr;
};

void TestStandinTrmStatus::allStatesAnswerCommandThree()
{
    RawClient client;
    QVERIFY(client.connectTo(m_server->serverPort()));
    // The second byte equals the number of bytes in the message, and the last two here are device
    // 3 and command 3. The 9-byte message further down carries one body byte after its command.
    client.send(hex("fe 08 00 00 00 00 03 03"));
    QVERIFY(client.waitFrames(1));
    const Frame& f = client.frames().at(0);
    QCOMPARE(f.dev, quint8(3));
    QCOMPARE(f.cmd, quint8(4));
    qint32 stamp = 0;
    QList<Record> records;
    QVERIFY(parseSet(f.body, &stamp, &records));
    QVERIFY(qAbs(qint64(stamp) - QDateTime::currentSecsSinceEpoch()) < 60);
    QList<int> ids;
    for (const Record& r : records) {
        ids.append(r.id);
        QVERIFY(r.temperature >= 5 && r.temperature <= 40);
        QVERIFY(r.state != 0);
        // Bits 0-1 and 63 are never set.
        QCOMPARE(r.state & 0x8000000000000003ull, 0ull);
    }
    QCOMPARE(ids, (QList<int>{11, 13, 15}));
    QCOMPARE(m_status->terminalIds(), ids);

    // Other commands get no answer.
    client.send(hex("fe 08 00 00 00 00 03 01") + hex("fe 09 00 00 00 00 03 06 00") + hex("fe 08 00 00 00 00 03 03"));
    // Command 3 is sent last as a marker: its answer arriving as the second frame shows that the
    // two messages before it produced nothing.
    QVERIFY(client.waitFrames(2));
    QCOMPARE(client.frames().at(1).cmd, quint8(4));
}

void TestStandinTrmStatus::seededStatesAreRepeatable()
{
    QString error;
    QVERIFY2(m_server->data().loadFile(StandinData::demoPath(), &error), qPrintable(error));
    auto snapshot = [this] {
        QList<QPair<quint64, int>> out;
        for (int id : m_status->terminalIds())
            out.append({m_status->live(id)->state, m_status->live(id)->temperature});
        return out;
    };
    m_status->reseed();
    const auto first = snapshot();
    // No reseed() follows, so setSeed() has to rebuild the states by itself for the next snapshot
    // to differ.
    m_status->setSeed(99);
    const auto other = snapshot();
    // The first snapshot was taken without choosing a seed, so this also pins 4243 as the default.
    m_status->setSeed(4243);
    QCOMPARE(snapshot(), first);
    // Equal sizes make sure the difference checked next lies in the values and not in the number
    // of terminals.
    QCOMPARE(other.size(), first.size());
    QVERIFY(other != first);
}

void TestStandinTrmStatus::demoFleetIsMostlyHealthy()
{
    QString error;
    QVERIFY2(m_server->data().loadFile(StandinData::demoPath(), &error), qPrintable(error));
    m_status->reseed();
    const QList<int> ids = m_status->terminalIds();
    QVERIFY(ids.size() > 200);
    int healthy = 0;
    int offline = 0;
    for (int id : ids) {
        const quint64 s = m_status->live(id)->state;
        if (field(s, 26, 2) == 2)
            ++offline;
        // WD ONLINE, in service, cassettes 8..11 full.
        if (field(s, 26, 2) == 1 && field(s, 30, 2) == 1 && field(s, 37, 4) == 8 && field(s, 49, 4) == 11
            && field(s, 53, 2) == 1 && field(s, 10, 2) == 1)
            ++healthy;
    }
    // Integer arithmetic, multiplied before dividing: with 205 terminals more than 164 must be
    // healthy, and fewer than 20 offline.
    QVERIFY2(healthy > ids.size() * 8 / 10, qPrintable(QString::number(healthy)));
    QVERIFY(healthy < ids.size());
    QVERIFY(offline < ids.size() / 10);
}

void TestStandinTrmStatus::terminalCountOverride()
{
    QString error;
    // The count takes effect when the file is loaded, so it has to be set first.
    m_server->data().setGeneratedTerminalCount(2000);
    QVERIFY2(m_server->data().loadFile(StandinData::demoPath(), &error), qPrintable(error));
    QCOMPARE(m_server->data().table("Trm")->size(), 2000);
    m_status->reseed();
    // About nine in ten have a watchdog unit.
    QVERIFY(m_status->terminalIds().size() > 1600 && m_status->terminalIds().size() < 2000);
    // Too large a count is reported by the load that follows, not by the setter.
    m_server->data().setGeneratedTerminalCount(100001);
    QVERIFY(!m_server->data().loadFile(StandinData::demoPath(), &error));
}

void TestStandinTrmStatus::stateSetterStampsChangedDevices()
{
    RawClient client;
    QVERIFY(client.connectTo(m_server->serverPort()));
    // The client can be connected before the server has registered it, and a push made in that gap
    // would not reach it.
    QTRY_COMPARE(m_server->connections().size(), 1);

    // A copy, since setState() changes the live entry and the old times are needed for comparison
    // below.
    const StandinTrmStatusDevice::Live before = *m_status->live(13);
    // Card reader (bits 10-11) to 3 and watchdog (26-27) to 2; the
    // antiskimmer (bits 2-3) has no change time.
    quint64 state = before.state;
    state = (state & ~(3ull << 10)) | (3ull << 10);
    state = (state & ~(3ull << 26)) | (2ull << 26);
    // Flipping both bits changes the field whatever it held, for example 1 becomes 2.
    state ^= 3ull << 2;
    QVERIFY(m_status->setState(13, state));
    QVERIFY(!m_status->setState(12, state));   // no watchdog unit
    // Starts as true so that the false checked below can only come from the call.
    bool found = true;
    QCOMPARE(m_status->state(12, &found), 0ull);
    QVERIFY(!found);
    QCOMPARE(m_status->state(13), state);

    QVERIFY(client.waitFrames(1));
    const Frame& f = client.frames().at(0);
    QCOMPARE(f.cmd, quint8(5));
    qint32 stamp = 0;
    QList<Record> records;
    QVERIFY(parseSet(f.body, &stamp, &records));
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.at(0).id, 13);
    QCOMPARE(records.at(0).state, state);
    // Wire order 1, 3, 4, 5, 6, 2, 7, ...: WD is first, CR seventh.
    for (int i = 0; i < 14; ++i) {
        // One second of slack covers the clock ticking over between stamping the device and
        // stamping the set.
        if (i == 0 || i == 6)
            QVERIFY(records.at(0).times.at(i) >= quint32(stamp) - 1);
        else
            QCOMPARE(records.at(0).times.at(i), before.times.at(size_t(i)));
    }
}

void TestStandinTrmStatus::scriptedPushes()
{
    RawClient client;
    QVERIFY(client.connectTo(m_server->serverPort()));
    QTRY_COMPARE(m_server->connections().size(), 1);

    // Terminal 12 is dropped and the requested order kept. Two records go out, so the returned 1
    // is not a record count.
    QCOMPARE(m_status->pushRecords({15, 12, 11}), 1);
    QCOMPARE(m_status->pushCutShort(11, 13), 1);
    QCOMPARE(m_status->pushMessage(5, hex("01 00 00 00")), 1);
    QCOMPARE(m_status->pushMessage(2, hex("de ad")), 1);
    QCOMPARE(m_status->pushMessage(6, QByteArray()), 1);
    QVERIFY(client.waitFrames(5));
    const QList<Frame> frames = client.frames();
    qint32 stamp = 0;
    QList<Record> records;
    QVERIFY(parseSet(frames.at(0).body, &stamp, &records));
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(0).id, 15);
    QCOMPARE(records.at(1).id, 11);
    QCOMPARE(frames.at(0).body.mid(4, 73), StandinTrmStatusDevice::encodeRecord(*m_status->live(15)));
    // The stamp, all of terminal 11 and the first 10 bytes of terminal 13, whose id is still
    // readable in them.
    QCOMPARE(frames.at(1).body.size(), 4 + 73 + 10);
    QCOMPARE(frames.at(1).body.mid(4 + 73, 4), le32(13));
    QCOMPARE(frames.at(2).body, hex("01 00 00 00"));
    QCOMPARE(frames.at(3).cmd, quint8(2));
    QCOMPARE(frames.at(4).cmd, quint8(6));
}

void TestStandinTrmStatus::feedPushesAtItsRate()
{
    RawClient client;
    QVERIFY(client.connectTo(m_server->serverPort()));
    QTRY_COMPARE(m_server->connections().size(), 1);

    m_status->setStatusRate(100);   // ten records per 100 ms batch
    // The log device tells of the changed logs (device 6) in between.
    QVERIFY(waitFor([&] { return statusFrames(client).size() >= 3; }));
    // Stops the feed before the received frames are examined.
    m_status->setStatusRate(0);
    for (const Frame& f : statusFrames(client)) {
        QCOMPARE(f.cmd, quint8(5));
        qint32 stamp = 0;
        QList<Record> records;
        QVERIFY(parseSet(f.body, &stamp, &records));
        QCOMPARE(records.size(), 10);
        for (const Record& r : records) {
            QVERIFY(m_status->terminalIds().contains(r.id));
            // Online terminals were seen just now.
            if (field(r.state, 26, 2) == 1)
                QVERIFY(r.lastConnect >= quint32(stamp) - 1);
        }
    }
    // At least three frames of ten records were received; the counter may be higher if more
    // batches went out before the stop.
    QVERIFY(m_status->feedRecordCount() >= 30);
}

void TestStandinTrmStatus::feedIsRepeatableWithASeed()
{
    // Two servers with the same data and seed push the same changes to the
    // same terminals; the times they stamp may differ.
    QList<QList<QPair<int, quint64>>> runs;
    for (int run = 0; run < 2; ++run) {
        StandinServer server;
        QString error;
        QVERIFY2(server.data().loadFile(StandinData::demoPath(), &error), qPrintable(error));
        server.setRequireLogin(false);
        QVERIFY(server.listen());
        StandinTrmStatusDevice* status = StandinTrmStatusDevice::of(&server);
        // Seeded before the feed starts, so both runs begin from the same point.
        status->setSeed(777);
        RawClient client;
        QVERIFY(client.connectTo(server.serverPort()));
        QTRY_COMPARE(server.connections().size(), 1);
        status->setStatusRate(200);
        QVERIFY(waitFor([&] { return statusFrames(client).size() >= 2; }));
        status->setStatusRate(0);
        QList<QPair<int, quint64>> seen;
        const QList<Frame> frames = statusFrames(client);
        // Only the first two frames are compared, because the number pushed before the feed stops
        // can vary. At 200 a second a 100 ms batch holds 20 records, hence 40 in total.
        for (int i = 0; i < 2; ++i) {
            qint32 stamp = 0;
            QList<Record> records;
            QVERIFY(parseSet(frames.at(i).body, &stamp, &records));
            for (const Record& r : records)
                seen.append({r.id, r.state});
        }
        QCOMPARE(seen.size(), 40);
        runs.append(seen);
    }
    QCOMPARE(runs.at(0), runs.at(1));
}

// Generates a main() that runs the private slots as tests. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestStandinTrmStatus)
#include "tst_standintrmstatus.moc"
