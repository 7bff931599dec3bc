// The load of a list asked for whole (ListLoad) and the probe of a stalled
// list (PageProbe) on their own: when each asks again and when it stops.
// Every wait for what must not happen is bounded by a twin that must: a
// load or probe with the same time-out, started at the same time, whose
// requests show that the deadlines in question have passed.
#include "AwaitedReply.h"
#include "CommClientModel.h"
#include "CommTcpSocket.h"
#include "ListLoad.h"
#include "PageAttempts.h"
#include "PageProbe.h"
#include "ReceiveTestUtil.h"
#include "RootModel.h"
#include "SocketToStandin.h"

#include <QElapsedTimer>
#include <QMap>
#include <QStringList>
#include <QtTest>

#include <memory>

namespace {

// A load whose requests are counted.
struct CountedLoad
{
    explicit CountedLoad(bool leaves = true)
        : load([this, leaves] {
            ++sent;
            return leaves;
        },
               nullptr)
    {
    }
    int sent = 0;
    ListLoad load;
};

constexpr int ShortTimeout = 60;

// The connection replies are counted on, as the socket tells them.
quint32 connectionGeneration()
{
    const CommTcpSocket* socket = commSocket();
    return socket ? socket->generation() : 0;
}

// Loads of one reply kind whose requests leave as the socket tells them.
struct KindLoad
{
    KindLoad(quint8 dev, int timeout)
        : load(
            [dev] {
                AwaitedReply::messageSent(dev, RequestId, connectionGeneration());
                return true;
            },
            nullptr)
    {
        load.setReplyKind(dev, RequestId + 1, &AwaitedReply::namesNothing);
        load.setReplyTimeout(timeout);
    }
    static constexpr quint8 RequestId = 7;
    ListLoad load;
};

QString stateName(int state)
{
    switch (state) {
    case ListLoad::Loading:
        return QStringLiteral("Loading");
    case ListLoad::NoAnswer:
        return QStringLiteral("NoAnswer");
    case ListLoad::Loaded:
        return QStringLiteral("Loaded");
    case ListLoad::Refused:
        return QStringLiteral("Refused");
    }
    return QString::number(state);
}

} // namespace

class TestListLoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_root.reset(new RootModel);
        rootModelPtr = m_root.data();
        setAppState(APPSTATE_LOGIN_SUCCESS, nullptr);
    }

    void cleanupTestCase()
    {
        m_link.close();
        rootModelPtr = nullptr;
        m_root.reset();
    }

    // A list answered or refused is done: its deadline no longer runs, so
    // that it neither asks twice more nor says "Не отвечает" afterwards.
    void endedLoadAsksNoMore_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("state");
        QTest::newRow("answered") << false << int(ListLoad::Loaded);
        QTest::newRow("refused") << true << int(ListLoad::Refused);
    }

    void endedLoadAsksNoMore()
    {
        QFETCH(bool, refused);
        QFETCH(int, state);
        CountedLoad ended;
        CountedLoad unanswered;
        ended.load.setReplyTimeout(ShortTimeout);
        unanswered.load.setReplyTimeout(ShortTimeout);
        ended.load.start();
        unanswered.load.start();
        QCOMPARE(ended.sent, 1);
        QCOMPARE(ended.load.state(), ListLoad::Loading);
        if (refused)
            ended.load.refused(7);
        else
            ended.load.answered();
        QCOMPARE(int(ended.load.state()), state);
        // Its twin has waited out all its deadlines.
        QTRY_COMPARE(unanswered.load.state(), ListLoad::NoAnswer);
        QCOMPARE(unanswered.sent, PageAttempts::Max);
        QCOMPARE(ended.sent, 1);
        QCOMPARE(int(ended.load.state()), state);
        if (refused)
            QCOMPARE(ended.load.error(), 7);
    }

    // A request that could not be written is not waited for: the load asks
    // again and says "Не отвечает" at once, whatever the reply time-out,
    // also one set while the request was awaited.
    void requestNotSentIsNotWaitedFor_data()
    {
        QTest::addColumn<bool>("timeoutWhileWaiting");
        QTest::newRow("time-out set before") << false;
        QTest::newRow("time-out set while waiting") << true;
    }

    void requestNotSentIsNotWaitedFor()
    {
        QFETCH(bool, timeoutWhileWaiting);
        CountedLoad lost(false);
        const int hour = 3600 * 1000;
        if (!timeoutWhileWaiting)
            lost.load.setReplyTimeout(hour);
        lost.load.start();
        if (timeoutWhileWaiting)
            lost.load.setReplyTimeout(hour);
        QCOMPARE(lost.load.state(), ListLoad::Loading);
        QTRY_COMPARE(lost.load.state(), ListLoad::NoAnswer);
        QCOMPARE(lost.sent, PageAttempts::Max);
    }

    // A probe asks only for a list still stalled when it is due.
    void probeAsksOnlyAStalledList()
    {
        QVERIFY(m_link.connect());
        int stalledAsked = 0;
        int recoveredAsked = 0;
        PageProbe recovered([] { return ShortTimeout; }, [] { return false; }, [&] { ++recoveredAsked; });
        PageProbe stalled([] { return ShortTimeout; }, [] { return true; }, [&] { ++stalledAsked; });
        recovered.start();
        stalled.start();
        QTRY_COMPARE(stalledAsked, 1);
        QCOMPARE(recoveredAsked, 0);
    }

    // A probe waits as long as a list's whole round of requests.
    void probeWaitsThreeTimeouts()
    {
        QVERIFY(m_link.connect());
        const int timeout = 200;
        QElapsedTimer clock;
        qint64 askedAfter = -1;
        PageProbe probe([&] { return timeout; }, [] { return true; }, [&] { askedAfter = clock.elapsed(); });
        clock.start();
        probe.start();
        QTRY_VERIFY(askedAfter >= 0);
        // A coarse timer may fire up to 5 % early.
        QVERIFY2(askedAfter >= qint64(PageAttempts::Max * timeout * 0.9), qPrintable(QString::number(askedAfter)));
    }

    // A list names no request: the replies answer the requests of the kind
    // in the order they came. A late answer to an earlier request (the
    // load's own, asked again; another load's; a push's reload) leaves the
    // load waiting for the answer to its latest, whose refusal is then its
    // own.
    // Steps: A or B asks, p a request no load awaits, g a list comes
    // (every load reads it), r a refusal comes.
    void repliesAnswerRequestsInOrder_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a late answer to the load's earlier request") << "A A g" << "A=Loading B=Loaded";
        QTest::newRow("then the refusal of its latest") << "A A g r" << "A=Refused B=Loaded";
        QTest::newRow("then the answer to its latest") << "A A g g" << "A=Loaded B=Loaded";
        QTest::newRow("its earlier request refused") << "A A r" << "A=Refused B=Loaded";
        QTest::newRow("another load asked first") << "A B g" << "A=Loaded B=Loading";
        QTest::newRow("the earlier load refused") << "A B r" << "A=Refused B=Loading";
        QTest::newRow("the later load refused") << "A B g r" << "A=Loaded B=Refused";
        // The refusal said is the load's own answer: another load's list
        // after it leaves it said (and the load asking again by its probe).
        QTest::newRow("the earlier load refused, the later answered") << "A B r g" << "A=Refused B=Loaded";
        QTest::newRow("a push's reload ahead") << "p A g" << "A=Loading B=Loaded";
        QTest::newRow("a push's reload ahead, then the answer") << "p A g g" << "A=Loaded B=Loaded";
        QTest::newRow("a reply nobody asked for") << "g A g" << "A=Loaded B=Loaded";
    }

    void repliesAnswerRequestsInOrder()
    {
        QFETCH(QString, steps);
        QFETCH(QString, expected);
        // A kind of its own per row: the numbering is the process's.
        static quint8 dev = 200;
        ++dev;
        CommClientModel* comm = commClientModel();
        QVERIFY(comm);
        KindLoad a(dev, 600000);
        KindLoad b(dev, 600000);
        const QMap<QString, ListLoad*> loads{{QStringLiteral("A"), &a.load}, {QStringLiteral("B"), &b.load}};
        for (const QString& step : steps.split(QLatin1Char(' '))) {
            if (loads.contains(step)) {
                loads.value(step)->start();
            } else if (step == QLatin1String("p")) {
                AwaitedReply::messageSent(dev, KindLoad::RequestId, connectionGeneration());
            } else if (step == QLatin1String("g")) {
                // What the list holds is its model's to read.
                wire::announceReply(comm, dev, KindLoad::RequestId + 1, QByteArray());
                for (ListLoad* load : loads)
                    load->answered();
            } else if (step == QLatin1String("r")) {
                wire::announceReply(comm, dev, KindLoad::RequestId + 1, QByteArray());
                for (ListLoad* load : loads) {
                    if (load->takesRefusal())
                        load->refused(5);
                }
            } else {
                QFAIL(qPrintable(step));
            }
        }
        const QString states = QStringLiteral("A=%1 B=%2").arg(stateName(a.load.state()), stateName(b.load.state()));
        QCOMPARE(states, expected);
    }

    // A load that gave up counts its requests as answered: a reply lost on
    // the way does not hand the next answer to the request before it.
    void givenUpRequestsCountAsAnswered()
    {
        static const quint8 dev = 199;
        CommClientModel* comm = commClientModel();
        QVERIFY(comm);
        KindLoad a(dev, ShortTimeout);
        a.load.start();
        QTRY_COMPARE(a.load.state(), ListLoad::NoAnswer);
        a.load.setReplyTimeout(600000);
        a.load.start();
        wire::announceReply(comm, dev, KindLoad::RequestId + 1, QByteArray());
        a.load.answered();
        QCOMPARE(a.load.state(), ListLoad::Loaded);
    }

private:
    QScopedPointer<RootModel> m_root;
    SocketToStandin m_link;
};

QTEST_GUILESS_MAIN(TestListLoad)
#include "tst_listload.moc"
