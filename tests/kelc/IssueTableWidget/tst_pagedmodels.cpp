// The paged core as the three issue models use it: one run of cases over
// the issue table, the issue list and the calendar.

#include "IssueCalendarViewModel.h"
#include "IssueListViewModel.h"
#include "IssueTableViewModel.h"
#include "PagedTestFixture.h"

using namespace IssueWire;

namespace {

enum Kind { TableKind, ListKind, CalendarKind };

struct Subject
{
    Kind kind;
    std::unique_ptr<PagedViewModel> model;
    std::unique_ptr<FetchDriver> driver;
    int filterChanges = 0;

    int dev() const { return kind == CalendarKind ? 33 : 25; }
    int requestCmd() const { return kind == CalendarKind ? 1 : 9; }
    int pushCmd() const { return kind == CalendarKind ? 5 : 15; }
    int headerSize() const { return kind == CalendarKind ? 20 : 40; }

    void changeFilter()
    {
        ++filterChanges;
        if (kind == CalendarKind) {
            CalendarTableVD::Filters filters;
            filters.projects = {filterChanges};
            static_cast<IssueCalendarViewModel*>(model.get())->setFilters(filters);
            return;
        }
        IssueTableVD::Filters filters;
        filters.projects = {filterChanges};
        if (kind == TableKind)
            static_cast<IssueTableViewModel*>(model.get())->setFilters(filters);
        else
            static_cast<IssueListViewModel*>(model.get())->setFilters(filters);
    }

    QByteArray row(int i) const
    {
        return kind == CalendarKind ? calendarRow(i + 1, QStringLiteral("Исполнитель %1").arg(i + 1)) : issueRow(i + 1);
    }
    QByteArray rows(int first, int count) const
    {
        QByteArray out;
        for (int i = first; i < first + count; ++i)
            out += row(i);
        return out;
    }

    QByteArray reply(qint32 error, qint32 total, qint32 cookie, qint32 offset, qint32 count, const QByteArray& rowBytes,
                     int blockSize = 0) const
    {
        if (!blockSize)
            blockSize = headerSize();
        if (kind == CalendarKind)
            return calendarListReply(error, total, cookie, offset, count, rowBytes, blockSize);
        return issueListReply(error, total, cookie, offset, count, rowBytes, blockSize);
    }
    // A full page of count rows from offset on.
    QByteArray page(qint32 total, qint32 cookie, qint32 offset, qint32 count) const
    {
        return reply(0, total, cookie, offset, count, rows(offset, count));
    }
};

} // namespace

class TestPagedModels : public QObject
{
    Q_OBJECT

private:
    PagedTestFixture f;

    std::unique_ptr<Subject> make()
    {
        QFETCH(int, kind);
        auto s = std::make_unique<Subject>();
        s->kind = Kind(kind);
        switch (s->kind) {
        case TableKind:
            s->model.reset(new IssueTableViewModel);
            break;
        case ListKind:
            s->model.reset(new IssueListViewModel);
            break;
        case CalendarKind:
            s->model.reset(new IssueCalendarViewModel);
            break;
        }
        s->model->setPageSize(50);
        s->driver.reset(new FetchDriver(s->model.get()));
        return s;
    }

    int requests(const Subject& s) const { return f.received(s.dev(), s.requestCmd()); }
    QByteArray lastRequest(const Subject& s) const { return f.lastBody(s.dev(), s.requestCmd()); }
    // The request block: count, cookie, offset, page size.
    qint32 lastCookie(const Subject& s) const { return int32At(lastRequest(s), 4); }
    qint32 lastOffset(const Subject& s) const { return int32At(lastRequest(s), 8); }

    // Kicks a fetch and returns the cookie of the request it sent, once the
    // server has it.
    qint32 fetch(Subject& s)
    {
        s.driver->kick();
        const qint32 cookie = s.model->requestCookie();
        if (!cookie || !QTest::qWaitFor([&] { return lastCookie(s) == cookie; }, kelctest::testTimeout(5000)))
            return 0;
        return cookie;
    }

    // Changes the filter and returns the cookie of the first page's
    // request, once the server has it.
    qint32 reload(Subject& s)
    {
        s.changeFilter();
        qint32 cookie = 0;
        if (!QTest::qWaitFor(
                [&] {
                    cookie = s.model->requestCookie();
                    return cookie && !s.model->isReloadPending() && lastCookie(s) == cookie;
                },
                30000))
            return 0;
        return cookie;
    }

    void addKinds()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("table") << int(TableKind);
        QTest::newRow("list") << int(ListKind);
        QTest::newRow("calendar") << int(CalendarKind);
    }

private slots:
    void initTestCase() { f.start(); }
    void cleanupTestCase() { f.stop(); }
    void init() { f.setUser(1); }

    void changesWithinTheDelayCostOneRequest_data() { addKinds(); }
    void changesWithinTheDelayCostOneRequest()
    {
        auto s = make();
        QSignalSpy resets(s->model.get(), &QAbstractItemModel::modelReset);
        const int before = requests(*s);
        s->changeFilter();
        // The views hear of the empty model at once, the request waits.
        QCOMPARE(resets.count(), 1);
        QCOMPARE(s->model->rowCount(), 0);
        QVERIFY(s->model->isReloadPending());
        QVERIFY(!s->model->canFetchMore(QModelIndex()));
        // The fetches the reset queued run; a timer of the delay's length
        // can only run late, not early.
        QCoreApplication::processEvents();
        QVERIFY(s->model->isReloadPending());
        s->changeFilter();
        QTRY_COMPARE(requests(*s), before + 1);
        QTest::qWait(150);
        QCOMPARE(requests(*s), before + 1);
        QCOMPARE(lastOffset(*s), 0);
        QCOMPARE(int32At(lastRequest(*s), 12), 50);
    }

    void foreignRepliesLeaveTheWait_data() { addKinds(); }
    void foreignRepliesLeaveTheWait()
    {
        auto s = make();
        const qint32 cookie = fetch(*s);
        QVERIFY(cookie > 0);
        QSignalSpy states(s->model.get(), &PagedViewModel::stateChaged);
        const int block = s->headerSize();
        for (const QByteArray& message :
             {s->page(10, cookie + 1, 0, 1), s->reply(0, 10, cookie, 0, 1, s->row(0), block - 1),
              s->reply(0, 10, cookie, 0, 1, s->row(0), block + 1)}) {
            f.deliver(message);
            QCOMPARE(s->model->rowCount(), 0);
            QCOMPARE(s->model->total(), -1);
            QVERIFY(s->model->isRequestPending());
        }
        QCOMPARE(states.count(), 0);
        // The own page still counts afterwards.
        f.deliver(s->page(10, cookie, 0, 1));
        QCOMPARE(s->model->rowCount(), 1);
        QCOMPARE(s->model->total(), 10);
        QVERIFY(!s->model->isRequestPending());
        QCOMPARE(states.count(), 1);
        QCOMPARE(states.first().first().value<PagedViewModel::State>(), PagedViewModel::Loaded);
    }

    // A refusal is said with its code, never left as "Загрузка ...".
    void errorCodeIsSaidAndEndsTheWait_data() { addKinds(); }
    void errorCodeIsSaidAndEndsTheWait()
    {
        auto s = make();
        const qint32 cookie = fetch(*s);
        QSignalSpy resets(s->model.get(), &QAbstractItemModel::modelReset);
        QSignalSpy states(s->model.get(), &PagedViewModel::stateChaged);
        f.deliver(s->reply(7, 10, cookie, 0, 1, s->row(0)));
        QVERIFY(!s->model->isRequestPending());
        QCOMPARE(s->model->rowCount(), 0);
        QCOMPARE(s->model->total(), -1);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(states.count(), 1);
        QCOMPARE(states.first().first().value<PagedViewModel::State>(), PagedViewModel::Refused);
        QCOMPARE(s->model->refusal(), 7);
        // A view asks no more at its next layout.
        QVERIFY(!s->model->canFetchMore(QModelIndex()));
    }

    void emptyTailAndEmptyResult_data() { addKinds(); }
    void emptyTailAndEmptyResult()
    {
        auto s = make();
        qint32 cookie = fetch(*s);
        QSignalSpy resets(s->model.get(), &QAbstractItemModel::modelReset);
        f.deliver(s->page(60, cookie, 0, 50));
        QCOMPARE(s->model->rowCount(), 50);
        QCOMPARE(resets.count(), 1);
        QVERIFY(s->model->canFetchMore(QModelIndex()));

        cookie = fetch(*s);
        QCOMPARE(lastOffset(*s), 50);
        f.deliver(s->reply(0, 50, cookie, 50, 0, QByteArray()));
        QCOMPARE(s->model->rowCount(), 50);
        QCOMPARE(s->model->total(), 50);
        QCOMPARE(resets.count(), 1);
        QVERIFY(!s->model->canFetchMore(QModelIndex()));

        // No issue at all: fetching ends, nothing is announced but the state.
        s->changeFilter();
        QTRY_VERIFY(s->model->isRequestPending());
        cookie = lastCookie(*s);
        resets.clear();
        QSignalSpy states(s->model.get(), &PagedViewModel::stateChaged);
        f.deliver(s->reply(0, 0, cookie, 0, 0, QByteArray()));
        QCOMPARE(s->model->total(), 0);
        QCOMPARE(s->model->rowCount(), 0);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(states.count(), 1);
        QVERIFY(!s->model->canFetchMore(QModelIndex()));
    }

    void pageAskedBeforeAChangeIsDropped_data() { addKinds(); }
    void pageAskedBeforeAChangeIsDropped()
    {
        auto s = make();
        const qint32 stale = fetch(*s);
        s->changeFilter();
        f.deliver(s->page(10, stale, 0, 5));
        QCOMPARE(s->model->rowCount(), 0);
        QCOMPARE(s->model->total(), -1);

        QTRY_VERIFY(lastCookie(*s) != stale);
        const qint32 fresh = lastCookie(*s);
        // Even once the new request is out, the old page stays dropped.
        f.deliver(s->page(10, stale, 0, 5));
        QCOMPARE(s->model->rowCount(), 0);
        f.deliver(s->page(3, fresh, 0, 3));
        QCOMPARE(s->model->rowCount(), 3);
        QCOMPARE(s->model->total(), 3);
    }

    // A page whose numbers do not fit the request is asked for again, a
    // bounded number of times, and then the model says so and asks no more
    // until it is reset.
    void refusedPagesAreAskedAgainThenSaid_data() { addKinds(); }
    void refusedPagesAreAskedAgainThenSaid()
    {
        auto s = make();
        struct Bad
        {
            qint32 total, offset, count;
        };
        for (const Bad& bad : {Bad{10, -1, 1}, Bad{10, 1, 1}, Bad{100, 0, 51}, Bad{100, 0, -1}, Bad{-5, 0, 1},
                               Bad{-1, 0, 1}, Bad{2147483647, 2147483600, 50}}) {
            qint32 cookie = reload(*s);
            QVERIFY(cookie > 0);
            const int before = requests(*s);
            QSignalSpy states(s->model.get(), &PagedViewModel::stateChaged);
            for (int attempt = 1; attempt <= PageAttempts::Max; ++attempt) {
                f.deliver(s->reply(0, bad.total, cookie, bad.offset, bad.count, s->rows(0, 1)));
                QCOMPARE(s->model->rowCount(), 0);
                QCOMPARE(s->model->total(), -1);
                if (attempt < PageAttempts::Max) {
                    QVERIFY(s->model->isRequestPending());
                    QVERIFY(s->model->requestCookie() != cookie);
                    cookie = s->model->requestCookie();
                }
            }
            QVERIFY(!s->model->isRequestPending());
            QVERIFY(!s->model->canFetchMore(QModelIndex()));
            QTRY_COMPARE(requests(*s), before + PageAttempts::Max - 1);
            QCOMPARE(states.count(), 1);
            QCOMPARE(states.first().first().value<PagedViewModel::State>(), PagedViewModel::NoAnswer);
        }
        const qint32 cookie = reload(*s);
        f.deliver(s->page(10, cookie, 0, 2));
        QCOMPARE(s->model->rowCount(), 2);
        QCOMPARE(s->model->total(), 10);
    }

    // The total told never falls below the rows held.
    void totalIsNeverBelowTheRows_data() { addKinds(); }
    void totalIsNeverBelowTheRows()
    {
        auto s = make();
        qint32 cookie = fetch(*s);
        f.deliver(s->page(3, cookie, 0, 5));
        QCOMPARE(s->model->rowCount(), 5);
        QCOMPARE(s->model->total(), 5);
        QVERIFY(!s->model->canFetchMore(QModelIndex()));
    }

    void unansweredPagesAreAskedAgainThenSaid_data() { addKinds(); }
    void unansweredPagesAreAskedAgainThenSaid()
    {
        auto s = make();
        s->model->setReplyTimeout(30);
        QSignalSpy states(s->model.get(), &PagedViewModel::stateChaged);
        // Looked at as NoAnswer is said, before any timer can run again: the
        // list waits for nothing, a fetch asks nothing, and its later
        // request waits long for its reply (the probe after NoAnswer comes
        // a few time-outs of 30 ms later, sooner than a loaded machine may
        // look).
        struct Said
        {
            bool seen = false;
            bool pending = true;
            bool fetches = true;
            bool kickAsked = true;
            qint32 cookie = 0;
        } said;
        connect(s->model.get(), &PagedViewModel::stateChaged, s->model.get(), [&s, &said](PagedViewModel::State state) {
            if (state != PagedViewModel::NoAnswer || said.seen)
                return;
            said.seen = true;
            s->model->setReplyTimeout(60000);
            said.pending = s->model->isRequestPending();
            said.fetches = s->model->canFetchMore(QModelIndex());
            said.cookie = s->model->requestCookie();
            s->driver->kick();
            said.kickAsked = s->model->requestCookie() != said.cookie;
        });
        const int before = requests(*s);
        const qint32 first = fetch(*s);
        QVERIFY(first > 0);
        QTRY_COMPARE(states.count(), 2);
        QCOMPARE(states.at(0).first().value<PagedViewModel::State>(), PagedViewModel::Loading);
        QCOMPARE(states.at(1).first().value<PagedViewModel::State>(), PagedViewModel::NoAnswer);
        QVERIFY(said.seen);
        QVERIFY(!said.pending);
        QVERIFY(!said.fetches);
        QVERIFY(!said.kickAsked);
        // Later it asks once more by itself, so that it comes back once the
        // server answers again; the tip keeps saying NoAnswer meanwhile. The
        // attempts before NoAnswer and that one request are all.
        QTRY_COMPARE(requests(*s), before + PageAttempts::Max + 1);
        QVERIFY(lastCookie(*s) != said.cookie);
        QTest::qWait(100);
        QCOMPARE(requests(*s), before + PageAttempts::Max + 1);
        QCOMPARE(states.count(), 2);

        // A late answer to the newest request still counts; an older one's not.
        const qint32 newest = lastCookie(*s);
        QVERIFY(newest != first);
        f.deliver(s->page(10, first, 0, 4));
        QCOMPARE(s->model->rowCount(), 0);
        f.deliver(s->page(10, newest, 0, 4));
        QCOMPARE(s->model->rowCount(), 4);

        // Once a newer request is out, a late answer to the old one is not.
        s->model->setReplyTimeout(60000);
        const qint32 next = fetch(*s);
        QVERIFY(next != newest);
        f.deliver(s->page(10, newest, 4, 4));
        QCOMPARE(s->model->rowCount(), 4);
        f.deliver(s->page(10, next, 4, 4));
        QCOMPARE(s->model->rowCount(), 8);
    }

    void onlyRowsReadCount_data() { addKinds(); }
    void onlyRowsReadCount()
    {
        auto s = make();
        const qint32 cookie = fetch(*s);
        const QByteArray third = s->row(2);
        f.deliver(s->reply(0, 10, cookie, 0, 3, s->rows(0, 2) + third.left(third.size() - 3)));
        QCOMPARE(s->model->rowCount(), 2);
        QCOMPARE(s->model->total(), 10);
        QVERIFY(s->model->index(1, 0).isValid());
        QVERIFY(!s->model->index(2, 0).isValid());
        // Asking again would read the same broken row: fetching waits for a reload.
        QVERIFY(!s->model->canFetchMore(QModelIndex()));
        s->changeFilter();
        QTRY_VERIFY(s->model->isRequestPending());
    }

    void pushRefetchesFromTheFirstRow_data() { addKinds(); }
    void pushRefetchesFromTheFirstRow()
    {
        auto s = make();
        qint32 cookie = fetch(*s);
        f.deliver(s->page(100, cookie, 0, 50));
        QCOMPARE(s->model->rowCount(), 50);
        cookie = fetch(*s);
        QCOMPARE(lastOffset(*s), 50);
        const int before = requests(*s);

        QSignalSpy resets(s->model.get(), &QAbstractItemModel::modelReset);
        QSignalSpy states(s->model.get(), &PagedViewModel::stateChaged);
        f.deliver(message(quint8(s->dev()), quint8(s->pushCmd()), QByteArray()));
        // The rows and the count stay on show; the page out is awaited first.
        QCOMPARE(resets.count(), 0);
        QCOMPARE(s->model->rowCount(), 50);
        QCOMPARE(s->model->total(), 100);
        QVERIFY(s->model->isPushReloadPending());
        QCOMPARE(requests(*s), before);
        f.deliver(s->page(100, cookie, 50, 50));
        QCOMPARE(s->model->rowCount(), 100);
        // Then the first page again, the rows on show until it is in.
        QTRY_COMPARE(requests(*s), before + 1);
        QCOMPARE(lastOffset(*s), 0);
        QCOMPARE(s->model->rowCount(), 100);
        QCOMPARE(s->model->total(), 100);
        resets.clear();
        f.deliver(s->page(101, lastCookie(*s), 0, 50));
        QCOMPARE(resets.count(), 1);
        QCOMPARE(s->model->rowCount(), 50);
        QCOMPARE(s->model->total(), 101);
        QVERIFY(!s->model->isPushReloadPending());
        // Nothing said "loading" meanwhile.
        for (const QList<QVariant>& state : qAsConst(states))
            QVERIFY(state.at(0).value<PagedViewModel::State>() != PagedViewModel::Loading);
    }

    // A push while a change of filters waits out its delay is read by the
    // reload's own request: nothing goes before it, and the reload says it
    // loads over the emptied list.
    void pushDuringAReloadDelayWaitsForIt_data() { addKinds(); }
    void pushDuringAReloadDelayWaitsForIt()
    {
        auto s = make();
        const qint32 cookie = fetch(*s);
        f.deliver(s->page(100, cookie, 0, 50));
        QCOMPARE(s->model->rowCount(), 50);
        QSignalSpy states(s->model.get(), &PagedViewModel::stateChaged);
        s->changeFilter();
        QVERIFY(s->model->isReloadPending());
        f.deliver(message(quint8(s->dev()), quint8(s->pushCmd()), QByteArray()));
        QVERIFY(!s->model->isRequestPending());
        QCOMPARE(s->model->rowCount(), 0);
        QTRY_VERIFY(!s->model->isReloadPending());
        QVERIFY(s->model->isRequestPending());
        QCOMPARE(states.count(), 1);
        QCOMPARE(states.first().at(0).value<PagedViewModel::State>(), PagedViewModel::Loading);
    }

    void hostileRepliesAreSurvived_data() { addKinds(); }
    void hostileRepliesAreSurvived()
    {
        auto s = make();
        quint32 seed = 20261214;
        const auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return seed >> 8;
        };
        // The cookie's place in the message: header, block count, words before it.
        const int cookieAt = 8 + 4 + (s->kind == CalendarKind ? 8 : 24);
        qint32 cookie = fetch(*s);
        int stored = 0;
        int restarts = 0;
        for (int round = 0; round < 120; ++round) {
            QByteArray bad = s->page(100, cookie, 0, 3);
            if (round % 2)
                bad.truncate(cookieAt + 4 + int(next() % quint32(bad.size() - cookieAt - 4)));
            for (int flips = int(next() % 4); flips >= 0; --flips) {
                const int at = 8 + int(next() % quint32(bad.size() - 8));
                if (at < cookieAt || at >= cookieAt + 4)
                    bad[at] = char(next());
            }
            f.deliver(bad);
            // A refused page is asked for again under a new cookie.
            if (s->model->isRequestPending())
                cookie = s->model->requestCookie();
            QVERIFY(s->model->rowCount() <= 3);
            for (int row = 0; row < s->model->rowCount(); ++row)
                QVERIFY(s->model->index(row, 0).isValid());
            if (!s->model->isRequestPending()) {
                stored += s->model->rowCount() > 0;
                // Now and then a push asks for the first page again, the rows
                // on show; it waits out its gap, a new filter starts sooner.
                if (++restarts % 4 == 0) {
                    f.deliver(message(quint8(s->dev()), quint8(s->pushCmd()), QByteArray()));
                    QVERIFY(QTest::qWaitFor([&] { return s->model->isRequestPending(); }, kelctest::testTimeout(5000)));
                    cookie = s->model->requestCookie();
                    QVERIFY(QTest::qWaitFor([&] { return lastCookie(*s) == cookie; }, kelctest::testTimeout(5000)));
                } else {
                    cookie = reload(*s);
                }
                QVERIFY(cookie > 0);
            }
        }
        // Some mutations leave a readable page.
        QVERIFY(stored > 0);
    }

    void nothingIsSentOutsideASession_data() { addKinds(); }
    void nothingIsSentOutsideASession()
    {
        auto s = make();
        QSignalSpy states(s->model.get(), &PagedViewModel::stateChaged);
        const int before = requests(*s);
        setAppState(APPSTATE_NOT_AUTHORISE, nullptr);
        s->driver->kick();
        setCommSocket(nullptr);
        setAppState(APPSTATE_LOGIN_SUCCESS, nullptr);
        s->driver->kick();
        // Let the fetches the reset queued run while there is no socket.
        QTest::qWait(50);
        setCommSocket(f.socket.get());
        QTest::qWait(100);
        QCOMPARE(requests(*s), before);
        QCOMPARE(states.count(), 0);
        QVERIFY(!s->model->isRequestPending());
        QVERIFY(s->model->canFetchMore(QModelIndex()));
        s->driver->kick();
        QTRY_COMPARE(requests(*s), before + 1);
    }
};

QTEST_MAIN(TestPagedModels)
#include "tst_pagedmodels.moc"
