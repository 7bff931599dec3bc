// The rule every push of the server goes through: one request in flight,
// the next no sooner than the gap after the one before, the last change
// always read, whether the owner keeps the request in flight or the
// coalescer does.
#include "RequestCoalescer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

class TestRequestCoalescer : public QObject
{
    Q_OBJECT

private:
    // The times of the requests sent, in ms from the start of the test.
    struct Sends
    {
        QElapsedTimer clock;
        QList<qint64> at;
        bool goesOut = true;

        Sends() { clock.start(); }
        bool send()
        {
            at.append(clock.elapsed());
            return goesOut;
        }
        qint64 shortestSpacing() const
        {
            qint64 shortest = std::numeric_limits<qint64>::max();
            for (int i = 1; i < at.size(); ++i)
                shortest = qMin(shortest, at.at(i) - at.at(i - 1));
            return shortest;
        }
    };

    // Notices every millisecond for the given time, and on a loaded machine
    // until enough requests have gone as well (never longer than a test's
    // wait), then one more. How long it lasted.
    static qint64 storm(RequestCoalescer& coalescer, int ms, const std::function<void()>& eachTurn = {},
                        const std::function<bool()>& enough = {})
    {
        QElapsedTimer storm;
        storm.start();
        while (storm.elapsed() < ms || (enough && !enough() && storm.elapsed() < kelctest::stretched(5000))) {
            coalescer.changed();
            if (eachTurn)
                eachTurn();
            QTest::qWait(1);
        }
        coalescer.changed();
        return storm.elapsed();
    }

private slots:
    // However fast the notices come and however quickly each request ends,
    // two requests are never closer than the gap, and the last notice is
    // read by a request sent after it.
    void requestsKeepTheGap_data()
    {
        QTest::addColumn<bool>("ownerKeepsFlight");
        QTest::addColumn<int>("gap");
        QTest::newRow("owner keeps the flight, the default gap") << true << int(RequestCoalescer::MinGap);
        QTest::newRow("owner keeps the flight, a list's gap") << true << int(RequestCoalescer::ReloadGap);
        QTest::newRow("coalescer keeps the flight, the default gap") << false << int(RequestCoalescer::MinGap);
        QTest::newRow("coalescer keeps the flight, the table's gap") << false << 300;
    }

    void requestsKeepTheGap()
    {
        QFETCH(bool, ownerKeepsFlight);
        QFETCH(int, gap);
        Sends sends;
        std::unique_ptr<RequestCoalescer> coalescer;
        if (ownerKeepsFlight) {
            // Every request ends at once.
            coalescer.reset(new RequestCoalescer([] { return false; }, [&] { sends.send(); }, nullptr, gap));
        } else {
            coalescer.reset(new RequestCoalescer([&] { return sends.send(); }, 60000, nullptr, gap));
        }
        // Timers run late on a loaded machine: the storm goes on until four
        // requests have gone, and the gap bounds how many went in the time
        // it took.
        const qint64 stormMs = storm(
            *coalescer, 4 * gap + gap / 2,
            [&] {
                if (!ownerKeepsFlight)
                    coalescer->answered();
                else
                    coalescer->idle();
            },
            [&] { return sends.at.size() >= 4; });
        const qint64 lastNotice = sends.clock.elapsed();
        QTRY_VERIFY_WITH_TIMEOUT(!coalescer->isPending(), 5 * gap);
        QVERIFY2(sends.at.size() >= 4, qPrintable(QString::number(sends.at.size())));
        QVERIFY2(sends.at.size() <= stormMs / gap + 2, qPrintable(QString::number(sends.at.size())));
        QVERIFY2(sends.shortestSpacing() >= gap - 1,
                 qPrintable(QStringLiteral("%1 ms between two requests").arg(sends.shortestSpacing())));
        QVERIFY(sends.at.last() >= lastNotice);
    }

    // A request in flight holds every notice back, however long it takes;
    // its end lets exactly one more go.
    void oneRequestInFlight_data()
    {
        QTest::addColumn<bool>("ownerKeepsFlight");
        QTest::newRow("owner keeps the flight") << true;
        QTest::newRow("coalescer keeps the flight") << false;
    }

    void oneRequestInFlight()
    {
        QFETCH(bool, ownerKeepsFlight);
        Sends sends;
        bool busy = false;
        std::unique_ptr<RequestCoalescer> coalescer;
        if (ownerKeepsFlight) {
            coalescer.reset(new RequestCoalescer([&] { return busy; }, [&] { busy = sends.send(); }, nullptr, 20));
        } else {
            coalescer.reset(new RequestCoalescer([&] { return sends.send(); }, 60000, nullptr, 20));
        }
        coalescer->changed();
        QCOMPARE(sends.at.size(), 1);
        QCOMPARE(coalescer->isInFlight(), !ownerKeepsFlight);
        storm(*coalescer, 200);
        QCOMPARE(sends.at.size(), 1);
        QVERIFY(coalescer->isPending());

        if (ownerKeepsFlight) {
            busy = false;
            coalescer->idle();
        } else {
            coalescer->answered();
        }
        QCOMPARE(sends.at.size(), 2);
        QVERIFY(!coalescer->isPending());
        QTest::qWait(100);
        QCOMPARE(sends.at.size(), 2);
    }

    // A reply that never comes frees the way at the time-out: what was
    // noticed meanwhile is read then, once.
    void lostReplyFreesTheWay()
    {
        Sends sends;
        RequestCoalescer coalescer([&] { return sends.send(); }, 150, nullptr, 10);
        coalescer.changed();
        QCOMPARE(sends.at.size(), 1);
        coalescer.changed();
        QVERIFY(coalescer.isInFlight());
        QTRY_COMPARE_WITH_TIMEOUT(sends.at.size(), 2, 5000);
        // A coarse timer: some percent early at most.
        const qint64 shortest = 150 * 95 / 100 - 1;
        QVERIFY(sends.at.at(1) - sends.at.at(0) >= shortest);
        QVERIFY(!coalescer.isPending());
        // The second is in flight until its own time-out: looked at before
        // that can have passed (a loaded machine may be later), then freed.
        if (sends.clock.elapsed() - sends.at.at(1) < shortest)
            QVERIFY(coalescer.isInFlight());
        QTRY_VERIFY(!coalescer.isInFlight());
        QVERIFY(sends.clock.elapsed() - sends.at.at(1) >= shortest);
        QTest::qWait(400);
        QCOMPARE(sends.at.size(), 2);
    }

    // Another connection: the request of the old one is not waited for,
    // nor its gap, and what was noticed on it is not read again.
    void resetForgetsTheOldConnection()
    {
        Sends sends;
        RequestCoalescer coalescer([&] { return sends.send(); }, 60000, nullptr, 60000);
        coalescer.changed();
        coalescer.changed();
        QVERIFY(coalescer.isInFlight());
        QVERIFY(coalescer.isPending());
        coalescer.reset();
        QVERIFY(!coalescer.isInFlight());
        QVERIFY(!coalescer.isPending());
        QCOMPARE(sends.at.size(), 1);
        coalescer.changed();
        QCOMPARE(sends.at.size(), 2);
    }

    // A request that could not be written is not waited for: the next
    // notice goes once the gap has passed.
    void unsentRequestIsNotWaitedFor()
    {
        Sends sends;
        sends.goesOut = false;
        RequestCoalescer coalescer([&] { return sends.send(); }, 60000, nullptr, 50);
        coalescer.changed();
        QVERIFY(!coalescer.isInFlight());
        QVERIFY(!coalescer.isPending());
        sends.goesOut = true;
        coalescer.changed();
        QCOMPARE(sends.at.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(sends.at.size(), 2, 5000);
        QVERIFY(coalescer.isInFlight());
    }

    // Four windows follow one kind of push (four cards open), each with
    // its own gap: together their requests keep the kind's gap, each is
    // read in turn, and a window of another kind is not held back by them.
    void windowsOfOneKindShareItsBudget()
    {
        Sends sends;
        std::vector<std::unique_ptr<RequestCoalescer>> cards;
        QList<int> sentBy;
        for (int i = 0; i < 4; ++i) {
            cards.emplace_back(new RequestCoalescer([] { return false; }, [&, i] {
                sends.send();
                sentBy.append(i);
            }, nullptr, RequestCoalescer::ReloadGap));
            cards.back()->setPushKind(RequestCoalescer::pushKind(90, 1));
        }
        Sends others;
        RequestCoalescer other([] { return false; }, [&] { others.send(); }, nullptr, RequestCoalescer::ReloadGap);
        other.setPushKind(RequestCoalescer::pushKind(91, 1));

        // Until the other kind has asked twice as well: its timers run late
        // on a loaded machine.
        const int stormMs = 3 * RequestCoalescer::ReloadGap;
        QElapsedTimer storm;
        storm.start();
        while (storm.elapsed() < stormMs || (others.at.size() < 2 && storm.elapsed() < kelctest::stretched(5000))) {
            for (auto& card : cards)
                card->changed();
            other.changed();
            QTest::qWait(1);
        }
        const qint64 lastNotice = sends.clock.elapsed();
        for (auto& card : cards)
            card->changed();
        other.changed();
        QTRY_VERIFY_WITH_TIMEOUT(std::none_of(cards.begin(), cards.end(),
                                              [](const std::unique_ptr<RequestCoalescer>& c) { return c->isPending(); }),
                                 5 * stormMs);
        QTRY_VERIFY(!other.isPending());

        QVERIFY2(sends.shortestSpacing() >= RequestCoalescer::KindGap - 1,
                 qPrintable(QStringLiteral("%1 ms between two requests of the kind").arg(sends.shortestSpacing())));
        // Each card read the last notice.
        for (int i = 0; i < 4; ++i) {
            qint64 last = -1;
            for (int k = 0; k < sentBy.size(); ++k) {
                if (sentBy.at(k) == i)
                    last = sends.at.at(k);
            }
            QVERIFY2(last >= lastNotice, qPrintable(QStringLiteral("card %1 last asked at %2").arg(i).arg(last)));
        }
        // The other kind kept its own pace.
        QVERIFY(others.at.size() >= 3);
        QVERIFY(others.shortestSpacing() >= RequestCoalescer::ReloadGap - 1);
    }

    // Which windows share a kind's budget: those that follow one push, and
    // for a push of the replicated tables, one table. A window of another
    // table (the users page beside the organisations) keeps its own pace.
    void kindsOfPushes_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("shared");
        QTest::newRow("one push") << RequestCoalescer::pushKind(92, 1) << RequestCoalescer::pushKind(92, 1) << true;
        QTest::newRow("another push") << RequestCoalescer::pushKind(93, 1) << RequestCoalescer::pushKind(93, 2)
                                      << false;
        QTest::newRow("one table") << RequestCoalescer::pushKind(94, 5, "User")
                                   << RequestCoalescer::pushKind(94, 5, "User") << true;
        QTest::newRow("another table") << RequestCoalescer::pushKind(95, 5, "User")
                                       << RequestCoalescer::pushKind(95, 5, "org") << false;
        QTest::newRow("a table and none") << RequestCoalescer::pushKind(96, 5)
                                          << RequestCoalescer::pushKind(96, 5, "org") << false;
    }

    void kindsOfPushes()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, shared);
        Sends sends;
        QList<int> sentBy;
        RequestCoalescer a([] { return false; }, [&] {
            sends.send();
            sentBy.append(0);
        });
        RequestCoalescer b([] { return false; }, [&] {
            sends.send();
            sentBy.append(1);
        });
        a.setPushKind(first);
        b.setPushKind(second);
        a.changed();
        QCOMPARE(sentBy, QList<int>{0});
        // Both asked in one turn of the event loop: a kind of its own goes
        // at once, a shared one after the kind's gap.
        b.changed();
        QCOMPARE(sentBy.size(), shared ? 1 : 2);
        QTRY_COMPARE(sentBy, (QList<int>{0, 1}));
        if (shared)
            QVERIFY2(sends.shortestSpacing() >= RequestCoalescer::KindGap - 1,
                     qPrintable(QStringLiteral("%1 ms apart").arg(sends.shortestSpacing())));
    }
};

QTEST_GUILESS_MAIN(TestRequestCoalescer)
#include "tst_requestcoalescer.moc"
