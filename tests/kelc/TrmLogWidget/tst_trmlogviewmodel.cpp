/*
 * Checks how the log model turns visible ranges, sorts and pushes into requests, and which replies
 * it accepts. A case builds a paused model, resumes it, waits until the request has arrived at the
 * server, then delivers a reply carrying that request's cookie and looks at rows, total, signals
 * and problem text. One session serves all cases, so request counts are compared with a count
 * taken just before the step and not with fixed numbers. The view and model are made anew in each
 * case and dropped in cleanup().
 */
#include "TrmLogViewModel.h"

#include "TrmLogSessionFixture.h"
#include "TrmStateText.h"

#include <QSignalSpy>
#include <QToolTip>

#include <limits>
#include <memory>

using namespace wire;

// Lets the state travel in a QVariant, which is how QSignalSpy keeps signal arguments and how the
// cases read them back with value().
Q_DECLARE_METATYPE(TipLabel::State)

// The log model against the logged-in session; the stand-in's log device
// stays silent, so every reply is cut by hand and delivered to the client's
// receive buffer, and requests are read where the server received them.
class tst_TrmLogViewModel : public QObject
{
    Q_OBJECT

private:
    TrmLogSessionFixture m_fixture;
    int m_trmId = 0;
    std::unique_ptr<RTableView> m_view;
    // Not deleted here: cleanup() destroys the view and then only clears this pointer, which is
    // valid from makeModel() until then.
    TrmLogViewModel* m_model = nullptr;

    // A paused model over a shown view that reports no ranges itself.
    void makeModel(int trmId = 0)
    {
        m_view.reset(new RTableView);
        m_view->resize(400, 300);
        m_view->show();
        m_model = new TrmLogViewModel(m_view.get(), m_fixture.session.root->commClientModel, trmId ? trmId : m_trmId);
    }

    // Resumes (or reloads) and waits for the request to reach the server.
    bool sendAndWait(const std::function<void()>& action)
    {
        // Counted before the action, because delivering a reply can lead to the next request at
        // once. The wait ends at the first new request, so it shows that one came but not that it
        // was the only one; cases that care compare the exact count themselves.
        const int before = m_fixture.logRequests();
        action();
        return QTest::qWaitFor([&] { return m_fixture.logRequests() > before; }, 5000);
    }

    // Takes the cookie from the model's latest request, so it has to be called after that request
    // was made; inside sendAndWait() it is therefore built within the action. With rows left at -1
    // the body carries as many rows as count says, while reply(60, 0, 0, 0, 5) carries none and
    // error 5.
    QByteArray reply(qint32 first, qint32 count, qint32 total, int rows = -1, qint32 error = 0)
    {
        return TrmLogSessionFixture::replyBody(m_model->lastRequest().cookie, m_trmId, first, count, total,
                                               TrmLogSessionFixture::rowsFrom(first, rows < 0 ? count : rows),
                                               error);
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<TipLabel::State>();
        QString error;
        QVERIFY2(m_fixture.start(&error), qPrintable(error));
        m_trmId = m_fixture.watchedTerminal();
        QVERIFY(m_trmId > 0);
        m_fixture.logDevice()->script().silent = true;
    }

    void cleanupTestCase() { m_fixture.stop(); }

    void cleanup()
    {
        m_view.reset();
        m_model = nullptr;
    }

    void pausedUntilResumedThenAsksForTheFirstWindow()
    {
        makeModel();
        QCOMPARE(m_model->columnCount(), 27);
        QCOMPARE(m_model->rowCount(), 0);
        QCOMPARE(m_model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("#"));
        QCOMPARE(m_model->headerData(26, Qt::Horizontal).toString(), QStringLiteral("SR"));
        // Column 26 is the last with a title; past it the header falls back to the section number
        // plus one, here 27 + 1.
        QCOMPARE(m_model->headerData(27, Qt::Horizontal).toString(), QStringLiteral("28"));
        QCOMPARE(m_model->headerData(3, Qt::Vertical).toString(), QStringLiteral("4"));
        // 33 is Qt::ItemIsSelectable (1) plus Qt::ItemIsEnabled (32). The model has no row yet, so
        // the flags do not depend on loaded data.
        QCOMPARE(int(m_model->flags(m_model->index(0, 0))), 33);

        const int before = m_fixture.logRequests();
        m_model->setVisibleRange(0, 10);
        // Long enough for a delayed request to show up, as the absence of one can only be seen by
        // waiting.
        QTest::qWait(120);
        QCOMPARE(m_fixture.logRequests(), before);

        // Both the range and the sort are set while paused, and the single request after resume()
        // has to carry them.
        m_model->sort(1, Qt::DescendingOrder);
        QVERIFY(sendAndWait([this] { m_model->resume(); }));
        const QByteArray body = m_fixture.session.server->lastReceived(6, 1).body;
        const qint32 cookie = m_model->lastRequest().cookie;
        QVERIFY(cookie > 0);
        // The 26-byte block is cookie, terminal, first 0, count 0x0b for the 11 rows 0..10, sort
        // byte 0x81, previous sort byte 0x00, and 8 zero bytes: 4 * 4 + 2 + 8 = 26.
        QCOMPARE(body, le32(26) + le32(cookie) + le32(m_trmId) + hex("00000000" "0b000000" "8100")
                     + QByteArray(8, '\0'));
    }

    void logShorterThanTheWindowIsAskedAgain()
    {
        // The view shows 0..50, the log has 30 entries: the first reply
        // does not cover the range, so it is dropped and 0..29 asked.
        makeModel();
        QSignalSpy states(m_model, &TrmLogViewModel::stateChaged);
        QVERIFY(sendAndWait([this] { m_model->resume(); }));
        QCOMPARE(m_model->lastRequest().first, 0);
        // Without a range from the view the model asks for 0..50, both ends included, which is 51
        // rows. Many cases below rely on this window.
        QCOMPARE(m_model->lastRequest().count, 51);
        QVERIFY(sendAndWait([this] { m_fixture.deliverReply(reply(0, 30, 30)); }));
        QCOMPARE(m_model->loadedCount(), 0);
        QCOMPARE(m_model->rowCount(), 0);
        QCOMPARE(m_fixture.lastRequest().first, 0);
        QCOMPARE(m_fixture.lastRequest().count, 30);

        const int before = m_fixture.logRequests();
        // The same window again, but reply() now picks up the cookie of the second request, and 30
        // rows are all that was asked.
        m_fixture.deliverReply(reply(0, 30, 30));
        QCOMPARE(m_model->loadedCount(), 30);
        QCOMPARE(m_model->rowCount(), 30);
        QCOMPARE(m_model->total(), 30);
        // Ids are position plus one, so row 29 shows 30.
        QCOMPARE(m_model->index(29, 0).data().toInt(), 30);
        QCOMPARE(states.last().at(0).value<TipLabel::State>(), TipLabel::Loaded);
        QVERIFY(!m_model->isRequestPending());
        QTest::qWait(100);
        // The view's range still reaches to 50, yet rows 30..50 do not exist and must not set off
        // another request.
        QCOMPARE(m_fixture.logRequests(), before);
    }

    void emptyLogResetsAndWaitsForAReload()
    {
        makeModel();
        QVERIFY(sendAndWait([this] { m_model->resume(); }));
        QSignalSpy resets(m_model, &QAbstractItemModel::modelReset);
        QSignalSpy states(m_model, &TrmLogViewModel::stateChaged);
        // Taken after the first request, so that the scroll below can be shown to send nothing:
        // with a known total of 0 there is no row to ask for, and only reload() asks anew.
        const int before = m_fixture.logRequests();
        m_fixture.deliverReply(reply(0, 0, 0));
        QCOMPARE(resets.count(), 1);
        QCOMPARE(states.count(), 1);
        QCOMPARE(states.at(0).at(0).value<TipLabel::State>(), TipLabel::Loaded);
        QCOMPARE(m_model->rowCount(), 0);
        m_model->setVisibleRange(0, 20);
        QTest::qWait(120);
        QCOMPARE(m_fixture.logRequests(), before);
        QVERIFY(sendAndWait([this] { m_model->reload(); }));
    }

    void visibleRangeIsTrimmedOfLoadedRows_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("askedFirst");
        QTest::addColumn<int>("askedCount");
        // Rows 40..60 are loaded.
        QTest::newRow("front missing") << 30 << 60 << 30 << 10;
        QTest::newRow("back missing") << 40 << 70 << 61 << 10;
        QTest::newRow("both ends, middle asked again") << 30 << 70 << 30 << 41;
        // A first of -1 tells the test that no request is expected.
        QTest::newRow("inside: nothing") << 45 << 55 << -1 << 0;
        // The log has 100 rows, so 90..120 shrinks to 90..99.
        QTest::newRow("past the end: cut to the log") << 90 << 120 << 90 << 10;
    }

    void visibleRangeIsTrimmedOfLoadedRows()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(int, askedFirst);
        QFETCH(int, askedCount);
        makeModel();
        // Set before resume(), so the first request is already for 40..60, which is 21 rows with
        // both ends counted.
        m_model->setVisibleRange(40, 60);
        QVERIFY(sendAndWait([this] { m_model->resume(); }));
        QCOMPARE(m_model->lastRequest().first, 40);
        QCOMPARE(m_model->lastRequest().count, 21);
        m_fixture.deliverReply(reply(40, 21, 100));
        QCOMPARE(m_model->loadedCount(), 21);
        // The row count follows the total from the reply, not the number of rows held, so the view
        // can scroll over rows still to be read.
        QCOMPARE(m_model->rowCount(), 100);

        const int before = m_fixture.logRequests();
        m_model->setVisibleRange(first, last);
        if (askedFirst < 0) {
            QTest::qWait(120);
            QCOMPARE(m_fixture.logRequests(), before);
            return;
        }
        // The request may follow the range change with a delay, hence the retry; comparing with
        // before + 1 also catches a second request for the same range.
        QTRY_COMPARE(m_fixture.logRequests(), before + 1);
        QCOMPARE(m_fixture.lastRequest().first, askedFirst);
        QCOMPARE(m_fixture.lastRequest().count, askedCount);
    }

    void repliesOfOthersAreIgnored_data()
    {
        QTest::addColumn<int>("cookieDelta");
        QTest::addColumn<int>("trmDelta");
        QTest::newRow("another cookie") << 1 << 0;
        QTest::newRow("another terminal") << 0 << 1;
    }

    void repliesOfOthersAreIgnored()
    {
        QFETCH(int, cookieDelta);
        QFETCH(int, trmDelta);
        makeModel();
        QVERIFY(sendAndWait([this] { m_model->resume(); }));
        const qint32 cookie = m_model->lastRequest().cookie;
        // Window, count and total would all be acceptable for the request in flight, so only the
        // changed cookie or terminal can be the reason for ignoring the reply.
        m_fixture.deliverReply(TrmLogSessionFixture::replyBody(cookie + cookieDelta, m_trmId + trmDelta, 0, 51, 100,
                                                               TrmLogSessionFixture::rowsFrom(0, 51)));
        QCOMPARE(m_model->loadedCount(), 0);
        // -1 means that no total has been read yet, as distinct from 0 for an empty log.
        QCOMPARE(m_model->total(), -1);
        QVERIFY(m_model->isRequestPending());
        // A push for another terminal changes nothing either.
        const int before = m_fixture.logRequests();
        m_fixture.deliverPush(m_trmId + 1);
        QVERIFY(m_model->isRequestPending());
        QCOMPARE(m_model->lastRequest().cookie, cookie);
        QTest::qWait(50);
        QCOMPARE(m_fixture.logRequests(), before);
    }

    void errorAndTimeOutShowTheirCode()
    {
        makeModel();
        // Short, so that the unanswered requests further down run out quickly.
        m_model->setReplyTimeout(200);
        QVERIFY(sendAndWait([this] { m_model->resume(); }));
        m_fixture.deliverReply(reply(0, 51, 100));
        QCOMPARE(m_model->loadedCount(), 51);

        // Error 5: rows and total stay.
        QVERIFY(sendAndWait([this] { m_model->setVisibleRange(60, 70); }));
        // The error reply carries a total of 0; the total of 100 checked below shows that the
        // numbers of a failed reply are not taken over.
        m_fixture.deliverReply(reply(60, 0, 0, 0, 5));
        QCOMPARE(QToolTip::text(), QStringLiteral("Error code: 5"));
        QCOMPARE(m_model->problem(), QStringLiteral("Error code: 5"));
        QCOMPARE(m_model->loadedCount(), 51);
        QCOMPARE(m_model->total(), 100);
        QVERIFY(!m_model->isRequestPending());

        // No answer: asked again, then "Не отвечает", and the next range
        // asks again.
        QToolTip::hideText();
        const int before = m_fixture.logRequests();
        QVERIFY(sendAndWait([this] { m_model->setVisibleRange(61, 71); }));
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Не отвечает"));
        QCOMPARE(m_model->problem(), QStringLiteral("Не отвечает"));
        QVERIFY(!m_model->isRequestPending());
        // The first request counts as an attempt too, so an unanswered range costs
        // PageAttempts::Max requests in all.
        QCOMPARE(m_fixture.logRequests(), before + PageAttempts::Max);
        QCOMPARE(m_model->lastRequest().first, 61);
        // The problem stays while asking again, and goes once rows are read.
        QVERIFY(sendAndWait([this] { m_model->setVisibleRange(62, 72); }));
        QCOMPARE(m_model->problem(), QStringLiteral("Не отвечает"));
        m_fixture.deliverReply(reply(62, 11, 100));
        // 51 rows from 0..50 plus 11 from 62..72. Rows 51..61 stay unread, so the model holds
        // pieces that do not touch.
        QCOMPARE(m_model->loadedCount(), 62);
        QVERIFY(m_model->problem().isEmpty());
    }

    void sortBytes()
    {
        makeModel();
        struct Step
        {
            int column;
            Qt::SortOrder order;
            quint8 sort;
            quint8 prev;
        };
        // The low bits hold the column, and 0x80 or 0x40 is added for descending or ascending:
        // column 1 gives 0x81 or 0x41, column 0 gives 0x80 or 0x40. The previous byte changes only
        // when the column does, as in the step to column 0, where 0x81 moves into it; turning the
        // order of the same column leaves it alone. Columns 5 and -1 cannot be sorted by and
        // change neither byte.
        const Step steps[] = {
            {1, Qt::DescendingOrder, 0x81, 0x00}, {1, Qt::AscendingOrder, 0x41, 0x00},
            {5, Qt::DescendingOrder, 0x41, 0x00}, {-1, Qt::AscendingOrder, 0x41, 0x00},
            {1, Qt::DescendingOrder, 0x81, 0x00}, {0, Qt::AscendingOrder, 0x40, 0x81},
            {1, Qt::AscendingOrder, 0x41, 0x40},  {0, Qt::DescendingOrder, 0x80, 0x41},
        };
        for (const Step& s : steps) {
            m_model->sort(s.column, s.order);
            QCOMPARE(m_model->sortByte(), s.sort);
            QCOMPARE(m_model->prevSortByte(), s.prev);
        }
        // The bytes go out as they are.
        QVERIFY(sendAndWait([this] { m_model->resume(); }));
        QCOMPARE(m_fixture.lastRequest().sort, quint8(0x80));
        QCOMPARE(m_fixture.lastRequest().prevSort, quint8(0x41));
    }

    void pushForThisTerminalReloads()
    {
        makeModel();
        QVERIFY(sendAndWait([this] { m_model->resume(); }));
        m_fixture.deliverReply(reply(0, 51, 100));
        QCOMPARE(m_model->loadedCount(), 51);
        // Kept to show that the reload asks under a new cookie, which turns a late answer to the
        // old request into a foreign one.
        const qint32 oldCookie = m_model->lastRequest().cookie;
        QSignalSpy states(m_model, &TrmLogViewModel::stateChaged);
        // Both spies are created after the first load, so that their counts cover just the push
        // and its answer.
        QSignalSpy resets(m_model, &QAbstractItemModel::modelReset);
        QVERIFY(sendAndWait([this] { m_fixture.deliverPush(m_trmId); }));
        QCOMPARE(m_fixture.lastRequest().first, 0);
        QCOMPARE(m_fixture.lastRequest().count, 51);
        QVERIFY(m_model->lastRequest().cookie != oldCookie);
        // The rows, their cells and the total stay on show until the reply,
        // and the log does not say it is loading.
        QCOMPARE(m_model->loadedCount(), 51);
        QCOMPARE(m_model->total(), 100);
        QCOMPARE(m_model->rowCount(), 100);
        QCOMPARE(m_model->index(0, 0).data(), QVariant(m_model->rowAt(0)->id));
        QVERIFY(m_model->index(50, 0).data().isValid());
        QCOMPARE(states.count(), 0);
        QCOMPARE(resets.count(), 0);

        // The reply's rows take the place of those held, in one reset; the
        // grown log asks for the rest of the view.
        m_fixture.deliverReply(reply(0, 51, 101));
        QCOMPARE(resets.count(), 1);
        QCOMPARE(m_model->total(), 101);
        QCOMPARE(m_model->rowCount(), 101);
        QCOMPARE(m_model->loadedCount(), 51);
        QCOMPARE(states.count(), 1);
        QCOMPARE(states.last().at(0).value<TipLabel::State>(), TipLabel::Loaded);
        QVERIFY(m_model->problem().isEmpty());
    }

    // A change to an empty log is read as well: the log asks although it
    // held no row.
    void pushToAnEmptyLogReloads()
    {
        makeModel();
        QVERIFY(sendAndWait([this] { m_model->resume(); }));
        m_fixture.deliverReply(reply(0, 0, 0));
        QCOMPARE(m_model->total(), 0);
        QVERIFY(sendAndWait([this] { m_fixture.deliverPush(m_trmId); }));
        QCOMPARE(m_fixture.lastRequest().first, 0);
        // Three rows for a longer window are taken from this one reply, since the model already
        // had a total; with the total still unknown, a short log is asked for a second time.
        m_fixture.deliverReply(reply(0, 3, 3));
        QCOMPARE(m_model->total(), 3);
        QCOMPARE(m_model->rowCount(), 3);
        QCOMPARE(m_model->loadedCount(), 3);
    }

    // However fast pushes come: one request in flight, the next no sooner
    // than the gap after it, and the change pushed last is always read.
    void pushFloodIsCoalesced()
    {
        makeModel();
        QVERIFY(sendAndWait([this] { m_model->resume(); }));
        m_fixture.deliverReply(reply(0, 51, 100));
        QCOMPARE(m_model->loadedCount(), 51);
        // The logs of the cases before asked for the same kind of push:
        // their turn is over.
        QTest::qWait(RequestCoalescer::KindGap);

        const int before = m_fixture.logRequests();
        for (int i = 0; i < 500; ++i)
            m_fixture.deliverPush(m_trmId);
        // The long limit only bounds a failure; the wait ends as soon as the request is seen.
        QTRY_VERIFY_WITH_TIMEOUT(m_fixture.logRequests() > before, 30000);
        // Unanswered, it stays the only one, the gap long past.
        QTest::qWait(2 * RequestCoalescer::MinGap);
        QCOMPARE(m_fixture.logRequests(), before + 1);
        // The pushes that came after the request went out are remembered as one pending change,
        // however many there were.
        QVERIFY(m_model->isChangePending());

        // Its answer lets the pushes that came meanwhile be read, once.
        m_fixture.deliverReply(reply(0, 51, 101));
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture.logRequests(), before + 2, 30000);
        QVERIFY(!m_model->isChangePending());
        m_fixture.deliverReply(reply(0, 51, 102));
        QCOMPARE(m_model->total(), 102);
        // Waits past the gap once more, because a leftover pending change would send its request
        // only then.
        QTest::qWait(2 * RequestCoalescer::MinGap);
        QCOMPARE(m_fixture.logRequests(), before + 2);

        // A push right after an answer waits for the gap, then is read.
        m_fixture.deliverPush(m_trmId);
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture.logRequests(), before + 3, 30000);
        m_fixture.deliverReply(reply(0, 51, 103));
        QCOMPARE(m_model->total(), 103);

        // An unanswered request frees the way once it has been asked again
        // and the log says that the server does not answer; the push that
        // waited is read then, and is asked again as well.
        m_model->setReplyTimeout(100);
        m_fixture.deliverPush(m_trmId);
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture.logRequests(), before + 4, 30000);
        // Arrives while the request just counted is still unanswered, so it has to wait until all
        // attempts of that one are used up.
        m_fixture.deliverPush(m_trmId);
        // Three requests were answered so far; the two unanswered reads add PageAttempts::Max
        // each.
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture.logRequests(), before + 3 + 2 * PageAttempts::Max, 30000);
        QTRY_COMPARE(m_model->problem(), QStringLiteral("Не отвечает"));
        QTest::qWait(2 * RequestCoalescer::MinGap);
        QCOMPARE(m_fixture.logRequests(), before + 3 + 2 * PageAttempts::Max);
    }

    void cellValues_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("# id") << 0 << QVariant(7);
        QTest::newRow("date") << 1 << QVariant(QStringLiteral("05.03.2014 10:20:30"));
        // -100 in tempOut marks a missing reading and gives an empty cell, whereas tempIn -5 is a
        // real temperature and is shown.
        QTest::newRow("tempOut -100 empty") << 3 << QVariant();
        QTest::newRow("tempIn") << 4 << QVariant(-5);
        QTest::newRow("ac 220") << 5 << QVariant(QStringLiteral("220"));
        // The DC columns are kept in hundredths, 1234 becoming 12.34, while the AC column shows
        // its number undivided.
        QTest::newRow("dc1 1234") << 6 << QVariant(QStringLiteral("12.34"));
        QTest::newRow("dc2 negative empty") << 7 << QVariant();
        QTest::newRow("battery") << 8 << QVariant(0);
        QTest::newRow("event") << 11 << QVariant(QStringLiteral("Открыт сейф"));
        // Zero is a value and is shown; a cell is empty only for a field that says there is none,
        // as in the next row.
        QTest::newRow("trn 0") << 13 << QVariant(0);
        QTest::newRow("trnd none empty") << 14 << QVariant();
        // Cassette columns start at 15, so cassettes[0] is shown there, and column 16 shows the
        // entry the test leaves unset.
        QTest::newRow("cassette 1") << 15 << QVariant(1200);
        QTest::newRow("cassette 2 none") << 16 << QVariant();
        QTest::newRow("AS hundredths") << 23 << QVariant(QStringLiteral("2.50"));
        QTest::newRow("SHD negative empty") << 24 << QVariant();
        QTest::newRow("SF") << 25 << QVariant(3);
        QTest::newRow("past the last column") << 27 << QVariant();
    }

    void cellValues()
    {
        QFETCH(int, column);
        QFETCH(QVariant, expected);
        TrmLogTableRow row;
        row.id = 7;
        row.dateTime = QDateTime(QDate(2014, 3, 5), QTime(10, 20, 30));
        row.tempOut = -100;
        row.tempIn = -5;
        row.ac = 220;
        row.dc1 = 1234;
        row.dc2 = -3;
        row.event = QStringLiteral("Открыт сейф");
        row.trn = 0;
        row.cassettes[0] = 1200;
        row.asValue = 250;
        row.shdValue = -1;
        row.sfValue = 3;
        makeModel();
        // The cell is computed from the row passed in, so the model can stay paused and no reply
        // is needed.
        QCOMPARE(m_model->cellValue(row, column), expected);
    }

    void sourceIsTheUsersName()
    {
        makeModel();
        const UserTableRow* demo = m_fixture.tables()->userTableModel->table()->rowById(10);
        QVERIFY(demo);
        TrmLogTableRow row;
        row.sourceUserId = 10;
        QCOMPARE(m_model->cellValue(row, 2), QVariant(demo->name));
        // An id without a user gives an empty cell, not the bare number.
        row.sourceUserId = 99999;
        QVERIFY(!m_model->cellValue(row, 2).isValid());
    }

    void shortPushIsIgnored()
    {
        makeModel();
        QVERIFY(sendAndWait([this] { m_model->resume(); }));
        m_fixture.deliverReply(reply(0, 51, 100));
        QCOMPARE(m_model->loadedCount(), 51);
        // Two bytes cannot hold the 4-byte terminal id, so the push names no terminal. The second
        // message has a valid id but kind 9 instead of 3; neither may touch the rows or the total.
        wire::announceReply(m_fixture.comm(), 6, 3, QByteArray(2, '\0'));
        wire::announceReply(m_fixture.comm(), 6, 9, le32(m_trmId));
        QCOMPARE(m_model->loadedCount(), 51);
        QCOMPARE(m_model->total(), 100);
    }

    void backgroundFollowsTheStateWord()
    {
        makeModel();
        QVERIFY(sendAndWait([this] { m_model->resume(); }));
        TrmLogTableRow row = TrmLogSessionFixture::row(1);
        TrmState state;
        state.setField(TrmState::CardReader, 3);
        // The state travels as a packed word in the row, and the expected colour is computed from
        // the same state, so the test ties the cell to trmLogRowColor() and not to a fixed colour.
        row.trmState = state.value();
        // One entry: the first window is dropped and 0..0 asked.
        QVERIFY(sendAndWait([&] {
            m_fixture.deliverReply(TrmLogSessionFixture::replyBody(m_model->lastRequest().cookie, m_trmId, 0, 1, 1,
                                                                   TrmLogSessionFixture::rowBytes(row)));
        }));
        // Built anew, not reused, since the second request has its own window and the reply must
        // carry the model's latest cookie.
        m_fixture.deliverReply(TrmLogSessionFixture::replyBody(m_model->lastRequest().cookie, m_trmId, 0, 1, 1,
                                                               TrmLogSessionFixture::rowBytes(row)));
        QCOMPARE(m_model->rowCount(), 1);
        QCOMPARE(m_model->index(0, 3).data(Qt::BackgroundRole).value<QColor>(),
                 QColor::fromRgba(trmLogRowColor(state)));
        QCOMPARE(m_model->eventTypeIdAt(0), 1);
        // Past the last row the event type is 0 and nothing is read out of range.
        QCOMPARE(m_model->eventTypeIdAt(1), 0);
        QVERIFY(!m_model->index(0, 0).data(Qt::ToolTipRole).isValid());
    }

    // Replies that do not answer the asked window change nothing and are
    // asked again once; then the model waits, and the loading has ended.
    void implausibleRepliesAreIgnored_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("total");
        QTest::newRow("negative first") << -1 << 5 << 100;
        QTest::newRow("negative count") << 0 << -5 << 100;
        QTest::newRow("more than asked") << 0 << 52 << 100;
        // 90 + 20 is 110, beyond the total of 100.
        QTest::newRow("past the total") << 90 << 20 << 100;
        // 2147483600 + 51 is 2147483651, just above the 32-bit maximum of 2147483647; a check that
        // adds in 32 bits would wrap around and could let it pass.
        QTest::newRow("sum overflows 32 bits") << 2147483600 << 51 << 2147483647;
        QTest::newRow("another first") << 7 << 51 << 100;
        // Every number fits the window and the total here; only the start differs from the asked
        // 0.
        QTest::newRow("another first, same total") << 1 << 3 << 100;
    }

    void implausibleRepliesAreIgnored()
    {
        QFETCH(int, first);
        QFETCH(int, count);
        QFETCH(int, total);
        makeModel();
        QVERIFY(sendAndWait([this] { m_model->resume(); }));
        QSignalSpy resets(m_model, &QAbstractItemModel::modelReset);
        QSignalSpy states(m_model, &TrmLogViewModel::stateChaged);
        // Reads the cookie on each call, so the second delivery matches the repeated request. The
        // body carries three real rows whatever the header claims, which leaves the header as the
        // only ground for refusal.
        auto deliver = [&] {
            m_fixture.deliverReply(TrmLogSessionFixture::replyBody(m_model->lastRequest().cookie, m_trmId, first,
                                                                   count, total,
                                                                   TrmLogSessionFixture::rowsFrom(0, 3)));
        };
        QVERIFY(sendAndWait(deliver));
        QCOMPARE(m_fixture.lastRequest().first, 0);
        QCOMPARE(m_fixture.lastRequest().count, 51);

        const int before = m_fixture.logRequests();
        deliver();
        // The second refusal ends the request without an answer, and the state must go to Loaded,
        // or the log would keep saying that it is loading.
        QVERIFY(!m_model->isRequestPending());
        QCOMPARE(m_model->loadedCount(), 0);
        QCOMPARE(m_model->total(), -1);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(states.last().at(0).value<TipLabel::State>(), TipLabel::Loaded);
        QCOMPARE(m_model->problem(), QStringLiteral("Не удалось прочитать журнал"));
        QTest::qWait(100);
        QCOMPARE(m_fixture.logRequests(), before);
        // A scroll asks again.
        QVERIFY(sendAndWait([this] { m_model->setVisibleRange(10, 20); }));
    }

    // Once the log has a total, a reply from another position is no answer
    // either: its rows are not taken for the asked ones.
    void rowsFromAnotherPositionAreNotTaken()
    {
        makeModel();
        QVERIFY(sendAndWait([this] { m_model->resume(); }));
        m_fixture.deliverReply(reply(0, 51, 100));
        QCOMPARE(m_model->loadedCount(), 51);
        QVERIFY(sendAndWait([this] { m_model->setVisibleRange(60, 70); }));
        // Rows 62..70 lie inside the asked 60..70 and below the total, so only the wrong start
        // gives the reply away.
        QVERIFY(sendAndWait([this] { m_fixture.deliverReply(reply(62, 9, 100)); }));
        QCOMPARE(m_fixture.lastRequest().first, 60);
        const int before = m_fixture.logRequests();
        m_fixture.deliverReply(reply(62, 9, 100));
        QTest::qWait(100);
        QCOMPARE(m_fixture.logRequests(), before);
        QCOMPARE(m_model->loadedCount(), 51);
        QVERIFY(!m_model->rowAt(62));
    }

    // A total no log can have is not shown as an empty log: the user is
    // told that the log could not be read, and nothing more is asked.
    void refusedTotalSaysTheLogCannotBeRead_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("total");
        QTest::newRow("negative total") << 0 << -4;
        QTest::newRow("negative total with rows") << 3 << -1;
        QTest::newRow("total 0 with rows") << 3 << 0;
    }

    void refusedTotalSaysTheLogCannotBeRead()
    {
        QFETCH(int, count);
        QFETCH(int, total);
        makeModel();
        // The tip is global to the application, so a text left by an earlier case could satisfy
        // the check below.
        QToolTip::hideText();
        QVERIFY(sendAndWait([this] { m_model->resume(); }));
        QSignalSpy resets(m_model, &QAbstractItemModel::modelReset);
        QSignalSpy states(m_model, &TrmLogViewModel::stateChaged);
        const int before = m_fixture.logRequests();
        m_fixture.deliverReply(reply(0, count, total));
        QCOMPARE(QToolTip::text(), QStringLiteral("Не удалось прочитать журнал"));
        QCOMPARE(m_model->problem(), QStringLiteral("Не удалось прочитать журнал"));
        QVERIFY(!m_model->isRequestPending());
        QCOMPARE(m_model->loadedCount(), 0);
        QCOMPARE(m_model->total(), -1);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(states.size(), 1);
        QCOMPARE(states.at(0).at(0).value<TipLabel::State>(), TipLabel::Loaded);
        QTest::qWait(100);
        // Unlike a reply for the wrong window, an impossible total is final at once and is not
        // asked again.
        QCOMPARE(m_fixture.logRequests(), before);
    }

    // The server's total is not trusted to size the view: above the bound
    // the view is told of the bound, and nothing past it is asked for.
    void totalAboveTheBoundIsClamped_data()
    {
        QTest::addColumn<int>("total");
        QTest::newRow("2^31-1") << std::numeric_limits<qint32>::max();
        // The smallest total that has to be cut, checking the edge of the bound.
        QTest::newRow("one past the bound") << TrmLogViewModel::MaxShownRows + 1;
    }

    void totalAboveTheBoundIsClamped()
    {
        QFETCH(int, total);
        makeModel();
        QVERIFY(sendAndWait([this] { m_model->resume(); }));
        QSignalSpy resets(m_model, &QAbstractItemModel::modelReset);
        m_fixture.deliverReply(reply(0, 51, total));
        QCOMPARE(resets.count(), 1);
        // total() keeps the server's number; only the row count given to the view is bounded.
        QCOMPARE(m_model->total(), total);
        QCOMPARE(m_model->rowCount(), TrmLogViewModel::MaxShownRows);
        QCOMPARE(m_model->loadedCount(), 51);

        const int end = TrmLogViewModel::MaxShownRows;
        // The range crosses the bound: of end - 10 .. end + 10 only the 10 rows below end may be
        // asked for.
        QVERIFY(sendAndWait([&] { m_model->setVisibleRange(end - 10, end + 10); }));
        QCOMPARE(m_fixture.lastRequest().first, end - 10);
        QCOMPARE(m_fixture.lastRequest().count, 10);
        // Rows the server has there are shown; the length stays bounded.
        m_fixture.deliverReply(reply(end - 10, 10, total));
        QCOMPARE(m_model->rowCount(), end);
        // The last shown row is at end - 1 and its id is one more, so it reads end.
        QCOMPARE(m_model->index(end - 1, 0).data().toInt(), end);
    }

    void emptyWindowsAreAskedAgainOnceOnly()
    {
        makeModel();
        QVERIFY(sendAndWait([this] { m_model->resume(); }));
        m_fixture.deliverReply(reply(0, 51, 100));
        // Rows 0..50 are held, so this range is wholly missing and needs a request of its own.
        QVERIFY(sendAndWait([this] { m_model->setVisibleRange(60, 70); }));
        // count 0 below the total: asked again once...
        QVERIFY(sendAndWait([this] { m_fixture.deliverReply(reply(60, 0, 100)); }));
        QCOMPARE(m_fixture.lastRequest().first, 60);
        // ...then the model waits, and the loading has ended.
        const int before = m_fixture.logRequests();
        // Created after the repeated request, so that the one state counted below belongs to the
        // second empty reply.
        QSignalSpy states(m_model, &TrmLogViewModel::stateChaged);
        m_fixture.deliverReply(reply(60, 0, 100));
        QCOMPARE(states.size(), 1);
        QCOMPARE(states.at(0).at(0).value<TipLabel::State>(), TipLabel::Loaded);
        QTest::qWait(100);
        QCOMPARE(m_fixture.logRequests(), before);
        QVERIFY(!m_model->isRequestPending());
        // A scroll asks again.
        QVERIFY(sendAndWait([this] { m_model->setVisibleRange(61, 71); }));
    }

    void rowsEndWhereTheBytesEnd()
    {
        makeModel();
        QVERIFY(sendAndWait([this] { m_model->resume(); }));
        QSignalSpy resets(m_model, &QAbstractItemModel::modelReset);
        // Says 51, carries 2 whole rows and 10 bytes of a third.
        QByteArray rows = TrmLogSessionFixture::rowsFrom(0, 3);
        // The size is measured on row 3 itself, because the event text makes the row length vary.
        // Taking away all but 10 of its bytes leaves two whole rows and a broken third.
        rows.chop(TrmLogSessionFixture::rowBytes(TrmLogSessionFixture::row(3)).size() - 10);
        m_fixture.deliverReply(
            TrmLogSessionFixture::replyBody(m_model->lastRequest().cookie, m_trmId, 0, 51, 51, rows));
        QCOMPARE(m_model->loadedCount(), 2);
        QVERIFY(m_model->rowAt(0) && m_model->rowAt(1));
        QVERIFY(!m_model->rowAt(2));
        // Whole rows before the break are kept, but a reply broken inside a row does not reset the
        // model.
        QCOMPARE(resets.count(), 0);

        // Says 51, carries 2 whole rows: those are shown, the rest asked.
        QVERIFY(sendAndWait([this] { m_model->reload(); }));
        QVERIFY(sendAndWait([this] {
            m_fixture.deliverReply(TrmLogSessionFixture::replyBody(m_model->lastRequest().cookie, m_trmId, 0, 51,
                                                                   51, TrmLogSessionFixture::rowsFrom(0, 2)));
        }));
        QCOMPARE(m_model->loadedCount(), 2);
        QCOMPARE(m_model->rowCount(), 51);
        // Rows 0 and 1 arrived, so 2..50 remain: 51 - 2 = 49.
        QCOMPARE(m_fixture.lastRequest().first, 2);
        QCOMPARE(m_fixture.lastRequest().count, 49);
    }

    void staleReplyAfterAReloadIsIgnored()
    {
        makeModel();
        QVERIFY(sendAndWait([this] { m_model->resume(); }));
        // Saved before the sort, which starts a new read under another cookie; the reply below
        // matches the old request in everything and must still be dropped.
        const qint32 stale = m_model->lastRequest().cookie;
        QVERIFY(sendAndWait([this] { m_model->sort(0, Qt::AscendingOrder); }));
        m_fixture.deliverReply(TrmLogSessionFixture::replyBody(stale, m_trmId, 0, 51, 100,
                                                               TrmLogSessionFixture::rowsFrom(0, 51)));
        QCOMPARE(m_model->loadedCount(), 0);
        QVERIFY(m_model->isRequestPending());
    }

    void noConnectionStillTimesOut()
    {
        makeModel();
        m_model->setReplyTimeout(100);
        m_fixture.session.comm()->isEnable->setValue(false, nullptr);
        // Waits for the connection to be really gone, as the request must be made without one.
        QTRY_VERIFY(!m_fixture.session.openConnection());
        QToolTip::hideText();
        // Called directly and not through sendAndWait(), since no request can reach the server
        // now. It still counts as pending and runs into the reply timeout, so the user is told and
        // the model is not stuck.
        m_model->resume();
        QVERIFY(m_model->isRequestPending());
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Не отвечает"));
        QVERIFY(!m_model->isRequestPending());
        // A re-login serves the model again.
        m_fixture.session.comm()->isEnable->setValue(true, nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        QVERIFY(sendAndWait([this] { m_model->reload(); }));
        m_fixture.deliverReply(reply(0, 51, 60));
        QCOMPARE(m_model->loadedCount(), 51);
        QCOMPARE(m_model->rowCount(), 60);
    }
};

// Supplies a main() with the application object that the view and tool tips need. The moc output
// is included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_TrmLogViewModel)
#include "tst_trmlogviewmodel.moc"
