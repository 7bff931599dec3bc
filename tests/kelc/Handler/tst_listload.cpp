// The load of a list asked for whole (ListLoad) and the probe of a stalled
// list (PageProbe) on their own: when each asks again and when it stops.
// Every wait for what must not happen is bounded by a twin that must: a
// load or probe with the same time-out, started at the same time, whose
// requests show that the deadlines in question have passed.
#include "ListLoad.h"
#include "PageAttempts.h"
#include "PageProbe.h"
#include "RootModel.h"
#include "SocketToStandin.h"

#include <QElapsedTimer>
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

private:
    QScopedPointer<RootModel> m_root;
    SocketToStandin m_link;
};

QTEST_GUILESS_MAIN(TestListLoad)
#include "tst_listload.moc"
