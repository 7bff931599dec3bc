#include "TrmStatusCvdh.h"

#include "CommTcpSocket.h"
#include "MoxApplication.h"
#include "RootModel.h"
#include "StaticTableModel.h"
#include "TestApplication.h"
#include "TrmListModel.h"
#include "TrmTable.h"

#include "WireTestUtil.h"

#include <QTcpServer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace wire;

namespace {

// One status record as the server sends it: id, last connection,
// temperature, state, fourteen change times.
QByteArray record(qint32 id, quint32 lastConnect, qint8 temperature, quint64 state,
                  const QList<quint32>& times = {})
{
    QByteArray out = le32(id) + le32(qint32(lastConnect));
    out.append(char(temperature));
    QByteArray stateBytes(8, '\0');
    qToLittleEndian<quint64>(state, stateBytes.data());
    out += stateBytes;
    for (int i = 0; i < 14; ++i)
        out += le32(qint32(times.value(i)));
    return out;
}

// Records, in order, the announcements a status set makes: the time stamp,
// each terminal's lastConnect, temperature and trmState, the announced id
// and the list. Terminals created while reading are observed as they come.
class Observer : public MoxHandler
{
public:
    explicit Observer(DataModel* data) : m_data(data)
    {
        attach(data->lastTrmStatusDateTime32);
        attach(data->trmIdTrmStateChanged);
        attach(data->trmListModelPtr);
        attach(data->changedTrmStateContainerModel);
        for (const MoxTModelPtr<TrmModel>& trm : data->trmListModelPtr->terminals())
            observe(trm.typed());
    }

    void changeModelEvent(MoxChangeModelEvent* e) override
    {
        sources.append(e->source);
        MoxModel* model = e->model.get();
        if (model == m_data->lastTrmStatusDateTime32.get())
            events.append(QStringLiteral("stamp"));
        else if (model == m_data->trmIdTrmStateChanged.get())
            events.append(QStringLiteral("changed:%1").arg(m_data->trmIdTrmStateChanged->value()));
        else if (model == m_data->trmListModelPtr.get())
            events.append(QStringLiteral("list"));
        else
            events.append(model->name() + QLatin1Char(':') + model->parent()->name());
    }
    void childAddedModelEvent(MoxChangeModelEvent* e) override
    {
        events.append(QStringLiteral("added:") + e->child.get()->name());
        observe(static_cast<TrmModel*>(e->child.get()));
    }

    QStringList events;
    QList<const void*> sources;

private:
    void observe(TrmModel* trm)
    {
        attach(trm->lastConnect);
        attach(trm->temperature);
        attach(trm->trmState);
        attach(trm->trmCmd);
        attach(trm->trmLogCount);
    }

    DataModel* m_data;
};

// Looks at what a status announcement names, the moment it is told: the
// terminal's live values, its first and last change times and the set's
// time stamp. Several of them stand for the windows that follow the feed.
class Looker : public MoxHandler
{
public:
    Looker(DataModel* data, QStringList* log, const QString& name)
        : m_data(data), m_log(log), m_name(name)
    {
        attach(data->trmIdTrmStateChanged);
        attach(data->trmListModelPtr);
    }

    std::function<void(int trmId)> onRecord;

    void changeModelEvent(MoxChangeModelEvent* e) override
    {
        if (e->model == m_data->trmListModelPtr) {
            m_log->append(m_name + QStringLiteral(" list %1").arg(m_data->trmListModelPtr->terminals().size()));
            return;
        }
        const int id = m_data->trmIdTrmStateChanged->value();
        const TrmModel* trm = m_data->trmListModelPtr->findTrm(id);
        const TrmChangeTimes* times = m_data->changedTrmStateContainerModel->container().findTrmTimes(id);
        m_log->append(m_name + QStringLiteral(" %1 %2 %3 %4 %5 %6 @%7")
                                   .arg(id)
                                   .arg(trm ? trm->lastConnect->value().toSecsSinceEpoch() : -1)
                                   .arg(trm ? trm->temperature->value() : -1000)
                                   .arg(trm ? trm->trmState->value().value() : 0, 0, 16)
                                   .arg(times ? ChangedTrmStateContainer::changeTime(*times, 1) : 0u)
                                   .arg(times ? ChangedTrmStateContainer::changeTime(*times, 15) : 0u)
                                   .arg(m_data->lastTrmStatusDateTime32->value()));
        if (onRecord)
            onRecord(id);
    }

private:
    DataModel* m_data;
    QStringList* m_log;
    QString m_name;
};

} // namespace

class TestTrmStatusCvdh : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_app.reset(newTestApplication());
    }
    void init()
    {
        m_root.reset(new RootModel);
        // The terminals the cases below report; others are strangers.
        listTerminals({2, 3, 4, 5, 7, 8, 9});
        m_handler.reset(new TrmStatusCvdh(m_root->dataModel));
        m_socket.reset(new CommTcpSocket(nullptr, QStringLiteral("KelcTcpClient"), false));
    }
    void cleanup()
    {
        m_socket.reset();
        m_handler.reset();
        m_root.reset();
    }

    void literalSet();
    void commandsFourAndFiveAgree();
    void setWithoutRecords();
    void bodyCutShort();
    void bodyTooShortForStamp();
    void sameIdTwice();
    void repeatedValuesAnnounceOnlyTheId();
    void otherCommands_data();
    void otherCommands();
    void hostileBodies();
    void requestBytes();
    void unknownTerminalsGetNoModel();
    void terminalListedLater();
    void heldRecordsAreBounded();
    void scriptedFeedSeenAsApplied();

private:
    DataModel* data() const { return m_root->dataModel.typed(); }
    TrmTableModel* trmTable() const { return data()->staticTableModel->trmTableModel.typed(); }
    void listTerminals(const QList<int>& ids, bool announce = false)
    {
        for (int id : ids) {
            TrmTableRow row;
            row.id = id;
            trmTable()->table()->append(row);
        }
        if (announce)
            trmTable()->emitChanged(nullptr);
    }
    TrmListModel* list() const { return data()->trmListModelPtr.typed(); }

    // Puts the frame into the socket's receive buffer, as the framing does,
    // and offers it to the handler.
    bool deliver(const QByteArray& frame)
    {
        MoxFixedBuf* buf = m_socket->rxBuf();
        buf->data = frame;
        buf->len = frame.size();
        return m_handler->recvMsg(m_socket.get());
    }
    bool deliverSet(quint8 cmd, qint32 stamp, const QByteArray& records)
    {
        return deliver(frame(3, cmd, le32(stamp) + records));
    }

    std::unique_ptr<MoxApplication> m_app;
    std::unique_ptr<RootModel> m_root;
    std::unique_ptr<TrmStatusCvdh> m_handler;
    std::unique_ptr<CommTcpSocket> m_socket;
};

void TestTrmStatusCvdh::literalSet()
{
    const QByteArray bytes =
        hex("fe 55 00 00 00 00 03 04"
            "00 c9 2c 55"
            "07 00 00 00"
            "00 c9 2c 55"
            "17"
            "54 55 55 55 05 00 00 00"
            "70 c7 2c 55")
        + QByteArray(52, '\0');
    QCOMPARE(bytes.size(), 0x55);
    Observer observer(data());
    QVERIFY(deliver(bytes));

    QCOMPARE(observer.events,
             (QStringList{"stamp", "added:7", "lastConnect:7", "temperature:7", "trmState:7", "changed:7", "list"}));
    for (const void* source : observer.sources)
        QCOMPARE(source, static_cast<const void*>(m_handler.get()));

    QCOMPARE(data()->lastTrmStatusDateTime32->value(), 0x552CC900);
    TrmModel* trm = list()->findTrm(7);
    QVERIFY(trm);
    QCOMPARE(trm->lastConnect->value(), QDateTime::fromSecsSinceEpoch(0x552CC900, Qt::UTC));
    QCOMPARE(trm->temperature->value(), 23);
    QCOMPARE(trm->trmState->value().value(), 0x0000000555555554ull);
    QCOMPARE(data()->trmIdTrmStateChanged->value(), 7);
    const TrmChangeTimes& times = data()->changedTrmStateContainerModel->container().trmTimes(7);
    QCOMPARE(ChangedTrmStateContainer::changeTime(times, 1), 1428998000u);
    for (int code = 2; code <= 17; ++code)
        QCOMPARE(ChangedTrmStateContainer::changeTime(times, code), 0u);
}

void TestTrmStatusCvdh::commandsFourAndFiveAgree()
{
    const QList<quint32> times{11, 13, 14, 15, 16, 12, 17, 18, 19, 20, 21, 23, 24, 25};
    const QByteArray records = record(3, 1000, -5, 0x1234, times) + record(9, 2000, 40, 0x8000000000000003ull);
    for (quint8 cmd : {quint8(4), quint8(5)}) {
        init();
        QVERIFY(deliverSet(cmd, 77, records));
        QCOMPARE(list()->terminals().keys(), (QList<int>{3, 9}));
        QCOMPARE(list()->findTrm(3)->temperature->value(), -5);
        QCOMPARE(list()->findTrm(9)->trmState->value().value(), 0x8000000000000003ull);
        QCOMPARE(list()->findTrm(9)->lastConnect->value().toSecsSinceEpoch(), 2000);
        const TrmChangeTimes& t3 = data()->changedTrmStateContainerModel->container().trmTimes(3);
        for (int code = 1; code <= 15; ++code)
            QCOMPARE(t3.at(code), code == 12 ? 0u : quint32(10 + code));
        QCOMPARE(data()->lastTrmStatusDateTime32->value(), 77);
        QCOMPARE(data()->trmIdTrmStateChanged->value(), 9);
        cleanup();
    }
}

void TestTrmStatusCvdh::setWithoutRecords()
{
    Observer observer(data());
    QVERIFY(deliverSet(4, 5, QByteArray()));
    QCOMPARE(observer.events, (QStringList{"stamp", "list"}));
    // The same stamp again is not announced; the list still is.
    QVERIFY(deliverSet(5, 5, QByteArray()));
    QCOMPARE(observer.events, (QStringList{"stamp", "list", "list"}));
    QVERIFY(list()->terminals().isEmpty());
}

void TestTrmStatusCvdh::bodyCutShort()
{
    // 4 + 73 + 10: the second record stops at its state with one byte left.
    const QByteArray second = record(8, 4000, -10, 0x55);
    const QByteArray body = le32(1) + record(7, 3000, 20, 0x4000000) + second.left(10);
    QCOMPARE(body.size(), 4 + 73 + 10);
    Observer observer(data());
    QVERIFY(!deliver(frame(3, 4, body)));
    QCOMPARE(observer.events, (QStringList{"stamp", "added:7", "lastConnect:7", "temperature:7", "trmState:7",
                                           "changed:7", "added:8", "lastConnect:8", "temperature:8"}));
    TrmModel* eight = list()->findTrm(8);
    QVERIFY(eight);
    QCOMPARE(eight->lastConnect->value().toSecsSinceEpoch(), 4000);
    QCOMPARE(eight->temperature->value(), -10);
    QCOMPARE(eight->trmState->value(), TrmState());
    QCOMPARE(data()->trmIdTrmStateChanged->value(), 7);

    // Cut inside the change times: the record counts as read; a body that
    // ends there is claimed, stray bytes after it are not.
    for (int extra : {0, 2}) {
        init();
        Observer timesObserver(data());
        const QByteArray partial = record(4, 1, 1, 1, {100, 200, 300}).left(17 + 3 * 4 + extra);
        QCOMPARE(deliverSet(4, 0, partial), extra == 0);
        QVERIFY(timesObserver.events.contains(QStringLiteral("changed:4")));
        QCOMPARE(timesObserver.events.contains(QStringLiteral("list")), extra == 0);
        const TrmChangeTimes& t = data()->changedTrmStateContainerModel->container().trmTimes(4);
        QCOMPARE(t.at(1), 100u);
        QCOMPARE(t.at(4), 300u);
        QCOMPARE(t.at(5), 0u);
    }
}

void TestTrmStatusCvdh::bodyTooShortForStamp()
{
    Observer observer(data());
    QVERIFY(!deliver(frame(3, 4, hex("01 02 03"))));
    QVERIFY(!deliver(frame(3, 5)));
    QVERIFY(observer.events.isEmpty());
    // A record shorter than its id.
    QVERIFY(!deliverSet(4, 9, hex("07 00")));
    QCOMPARE(observer.events, QStringList{"stamp"});
    QVERIFY(list()->terminals().isEmpty());
}

void TestTrmStatusCvdh::sameIdTwice()
{
    Observer observer(data());
    QVERIFY(deliverSet(4, 0, record(7, 10, 1, 0x4000000) + record(7, 20, 2, 0x8000000)));
    QCOMPARE(observer.events, (QStringList{"added:7", "lastConnect:7", "temperature:7", "trmState:7", "changed:7",
                                           "lastConnect:7", "temperature:7", "trmState:7", "changed:7", "list"}));
    QCOMPARE(list()->findTrm(7)->trmState->value().watchDog(), 2);
    QCOMPARE(list()->findTrm(7)->temperature->value(), 2);
}

void TestTrmStatusCvdh::repeatedValuesAnnounceOnlyTheId()
{
    // A new terminal with lastConnect 0 and the zero state announces only
    // its temperature (which starts at -100).
    Observer observer(data());
    QVERIFY(deliverSet(4, 0, record(5, 0, 0, 0)));
    QCOMPARE(observer.events, (QStringList{"added:5", "temperature:5", "changed:5", "list"}));
    observer.events.clear();
    QVERIFY(deliverSet(4, 0, record(5, 0, 0, 0)));
    QCOMPARE(observer.events, (QStringList{"changed:5", "list"}));
    // Temperature byte F6 is -10.
    QVERIFY(deliver(frame(3, 5, le32(0) + record(5, 0, 0, 0).replace(8, 1, hex("f6")))));
    QCOMPARE(list()->findTrm(5)->temperature->value(), -10);
}

void TestTrmStatusCvdh::otherCommands_data()
{
    QTest::addColumn<int>("cmd");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("claimed");
    const QByteArray aRecord = le32(1) + record(7, 10, 1, 0x4000000);
    QTest::newRow("2 empty") << 2 << QByteArray() << true;
    QTest::newRow("2 with a record") << 2 << aRecord << true;
    QTest::newRow("2 garbage") << 2 << hex("ff") << true;
    QTest::newRow("6") << 6 << aRecord << false;
    QTest::newRow("3") << 3 << aRecord << false;
    QTest::newRow("1") << 1 << QByteArray() << false;
    QTest::newRow("255") << 255 << aRecord << false;
}

void TestTrmStatusCvdh::otherCommands()
{
    QFETCH(int, cmd);
    QFETCH(QByteArray, body);
    QFETCH(bool, claimed);
    Observer observer(data());
    QCOMPARE(deliver(frame(3, quint8(cmd), body)), claimed);
    QVERIFY(observer.events.isEmpty());
    QVERIFY(list()->terminals().isEmpty());
}

void TestTrmStatusCvdh::hostileBodies()
{
    // Random bodies of every length: nothing crashes, nothing reads past
    // the end (the sanitizers watch), and the set is claimed only when the
    // body ends at a record's end or between two of its change times.
    quint32 seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return quint8(seed >> 16);
    };
    for (int size = 0; size < 4 + 3 * TrmStatusCvdh::RecordSize; ++size) {
        QByteArray body(size, '\0');
        for (char& c : body)
            c = char(next());
        const int tail = (size - 4) % TrmStatusCvdh::RecordSize;
        const bool whole = size >= 4 && (tail == 0 || (tail >= 17 && (tail - 17) % 4 == 0));
        QCOMPARE(deliver(frame(3, 5, body)), whole);
    }
    // A frame whose header claims more than the buffer holds is read only
    // as far as the buffer goes.
    QByteArray lying = frame(3, 4, le32(1) + record(2, 3, 4, 5));
    lying[1] = char(0xff);
    QVERIFY(deliver(lying));
    QCOMPARE(list()->findTrm(2)->temperature->value(), 4);
}

void TestTrmStatusCvdh::requestBytes()
{
    // No session socket: nothing to send on.
    QVERIFY(!TrmStatusCvdh::sendReqStates(nullptr));

    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    m_socket->connectToHost(QStringLiteral("127.0.0.1"), server.serverPort(), 0);
    QVERIFY(waitFor([&] { return server.hasPendingConnections() && m_socket->isConnected(); }));
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
    QVERIFY(TrmStatusCvdh::sendReqStates(m_socket.get()));
    QByteArray received;
    QVERIFY(waitFor([&] {
        received += peer->readAll();
        return received.size() >= 8;
    }));
    QCOMPARE(received, hex("fe 08 00 00 00 00 03 03"));
}

void TestTrmStatusCvdh::unknownTerminalsGetNoModel()
{
    // A set naming 100,000 terminals the table does not list, with two
    // listed ones among them: only those two get models and announcements.
    // What skipping costs is measured by bench_trmstatus (BM_UnknownIdsSet).
    QByteArray records;
    records.reserve(100002 * TrmStatusCvdh::RecordSize);
    records += record(3, 1000, 12, 0x1234);
    for (int id = 100000; id < 200000; ++id)
        records += record(id, 5, 6, 7);
    records += record(9, 2000, -3, 0x8000000000000003ull);
    const QByteArray bytes = frame(3, 5, le32(77) + records);
    Observer observer(data());

    QVERIFY(deliver(bytes));

    QCOMPARE(list()->terminals().keys(), (QList<int>{3, 9}));
    QCOMPARE(list()->findTrm(3)->temperature->value(), 12);
    QCOMPARE(list()->findTrm(9)->trmState->value().value(), 0x8000000000000003ull);
    QCOMPARE(observer.events.count(QStringLiteral("changed:3")), 1);
    QCOMPARE(observer.events.count(QStringLiteral("changed:9")), 1);
    QCOMPARE(observer.events.last(), QStringLiteral("list"));
    QCOMPARE(data()->changedTrmStateContainerModel->container().size(), 2);
}

void TestTrmStatusCvdh::terminalListedLater()
{
    // Reported a moment before the table that lists it arrives: applied
    // when the table does.
    QVERIFY(deliverSet(5, 1, record(11, 3000, 21, 0x4000000, {42})));
    QVERIFY(!list()->findTrm(11));
    QCOMPARE(m_handler->heldCount(), 1);

    Observer observer(data());
    listTerminals({11}, true);
    TrmModel* trm = list()->findTrm(11);
    QVERIFY(trm);
    QCOMPARE(trm->temperature->value(), 21);
    QCOMPARE(trm->lastConnect->value().toSecsSinceEpoch(), 3000);
    QCOMPARE(trm->trmState->value().value(), 0x4000000ull);
    QCOMPARE(ChangedTrmStateContainer::changeTime(data()->changedTrmStateContainerModel->container().trmTimes(11), 1),
             42u);
    QVERIFY(observer.events.contains(QStringLiteral("changed:11")));
    QCOMPARE(observer.events.last(), QStringLiteral("list"));
    QCOMPARE(m_handler->heldCount(), 0);

    // From now on its records apply directly.
    QVERIFY(deliverSet(5, 2, record(11, 3000, 30, 0x4000000)));
    QCOMPARE(trm->temperature->value(), 30);
}

void TestTrmStatusCvdh::heldRecordsAreBounded()
{
    QByteArray records;
    for (int id = 1000; id < 1000 + 4 * TrmStatusCvdh::HeldLimit; ++id)
        records += record(id, 1, 2, 3);
    QVERIFY(deliverSet(5, 1, records));
    QCOMPARE(m_handler->heldCount(), TrmStatusCvdh::HeldLimit);
    // A table that still lacks them ends the wait.
    listTerminals({50}, true);
    QCOMPARE(m_handler->heldCount(), 0);
    QVERIFY(list()->terminals().isEmpty());
}

void TestTrmStatusCvdh::scriptedFeedSeenAsApplied()
{
    // Every announcement is looked at before the next record is read: a
    // terminal reported twice in one set is seen with each record's values
    // in turn, strangers are never announced, a terminal listed between
    // sets is announced when the table arrives, and an observer gone or
    // added while a record is announced misses that record only.
    QStringList log;
    auto a = std::make_unique<Looker>(data(), &log, QStringLiteral("a"));
    auto b = std::make_unique<Looker>(data(), &log, QStringLiteral("b"));
    auto c = std::make_unique<Looker>(data(), &log, QStringLiteral("c"));
    std::unique_ptr<Looker> d;
    a->onRecord = [&](int id) {
        if (id == 5 && c)   // c goes while a record is announced...
            c.reset();
        if (id == 9 && !d)  // ...and d comes
            d = std::make_unique<Looker>(data(), &log, QStringLiteral("d"));
    };
    const auto rec = [](qint32 id, quint32 seen, qint8 degrees, quint64 state, quint32 t1, quint32 t15) {
        QList<quint32> times;
        for (int i = 0; i < 14; ++i)
            times.append(i == 0 ? t1 : i == 13 ? t15 : 0u);
        return record(id, seen, degrees, state, times);
    };

    // Terminal 2 twice, 99 unknown (held), 4 after it.
    QVERIFY(deliverSet(5, 100,
                       rec(2, 1000, 10, 0x11, 7, 8) + rec(3, 1001, 11, 0x22, 9, 10) + rec(2, 1002, 12, 0x33, 11, 12)
                           + rec(99, 1003, 13, 0x44, 13, 14) + rec(4, 1004, 14, 0x55, 15, 16)));
    // 99 is listed: its held record is applied when the table arrives.
    listTerminals({99}, true);
    // 5 twice with the same values, 100 never listed, then 3 again.
    QVERIFY(deliverSet(5, 101,
                       rec(5, 2000, -5, 0x66, 17, 18) + rec(100, 2001, 1, 0x77, 19, 20)
                           + rec(5, 2000, -5, 0x66, 17, 18) + rec(3, 2002, 20, 0x88, 21, 22)));
    // 3 leaves the table (its live model stays), 8 leaves before it ever
    // had one: 3 is still applied, 8 waits and is dropped with the next
    // table.
    trmTable()->table()->clear();
    listTerminals({2, 4, 5, 7, 9, 99}, true);
    QVERIFY(deliverSet(4, 101, rec(3, 3000, 30, 0x99, 23, 24) + rec(8, 3001, 31, 0xaa, 25, 26)
                                   + rec(9, 3002, 32, 0xbb, 27, 28) + rec(9, 3003, 33, 0xcc, 29, 30)));
    listTerminals({50}, true);
    QCOMPARE(m_handler->heldCount(), 0);

    const QStringList expected{
        "a 2 1000 10 11 7 8 @100",  "b 2 1000 10 11 7 8 @100",  "c 2 1000 10 11 7 8 @100",
        "a 3 1001 11 22 9 10 @100", "b 3 1001 11 22 9 10 @100", "c 3 1001 11 22 9 10 @100",
        "a 2 1002 12 33 11 12 @100", "b 2 1002 12 33 11 12 @100", "c 2 1002 12 33 11 12 @100",
        "a 4 1004 14 55 15 16 @100", "b 4 1004 14 55 15 16 @100", "c 4 1004 14 55 15 16 @100",
        "a list 3", "b list 3", "c list 3",
        "a 99 1003 13 44 13 14 @100", "b 99 1003 13 44 13 14 @100", "c 99 1003 13 44 13 14 @100",
        "a list 4", "b list 4", "c list 4",
        "a 5 2000 -5 66 17 18 @101", "b 5 2000 -5 66 17 18 @101",
        "a 5 2000 -5 66 17 18 @101", "b 5 2000 -5 66 17 18 @101",
        "a 3 2002 20 88 21 22 @101", "b 3 2002 20 88 21 22 @101",
        "a list 5", "b list 5",
        "a 3 3000 30 99 23 24 @101", "b 3 3000 30 99 23 24 @101",
        "a 9 3002 32 bb 27 28 @101", "b 9 3002 32 bb 27 28 @101",
        "a 9 3003 33 cc 29 30 @101", "b 9 3003 33 cc 29 30 @101", "d 9 3003 33 cc 29 30 @101",
        "a list 6", "b list 6", "d list 6",
    };
    QCOMPARE(log, expected);
    QVERIFY(!list()->findTrm(8));
    QVERIFY(!list()->findTrm(100));
}

QTEST_MAIN(TestTrmStatusCvdh)
#include "tst_trmstatuscvdh.moc"
