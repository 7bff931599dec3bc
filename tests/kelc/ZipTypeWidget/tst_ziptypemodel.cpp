// The paged types model against hand-made replies: the stand-in's device 21
// stays silent and only records what the model asks.

#include "PagedSessionFixture.h"
#include "ZipTypeTableViewModel.h"
#include "ZipWire.h"

#include <QSignalSpy>

using namespace ZipWire;

namespace {

// Request body offsets: tag, offset, count, sort, parent, category, find.
constexpr int OffsetAt = 4;
// Three four-byte fields come first, hence 12. The sort word is two bytes wide, which puts the
// parent at 14 and leaves the later fields unaligned.
constexpr int SortAt = 12;
constexpr int ParentAt = 14;
constexpr int CategoryAt = 18;

// Makes the protected applySort callable, so that a key no column has can be tried directly.
class SortProbe : public ZipTypeTableViewModel
{
public:
    using PagedViewModel::applySort;
};

} // namespace

// Runs the paged types model against a recording server: a test changes the model, waits for the
// resulting request, checks its raw body and delivers a reply carrying the same tag. One session
// is started for all tests, and init() logs in again and empties the record before each, so
// request counts start from zero. Tests with a FetchDriver need no fetchMore of their own after a
// change; the others call it themselves.
class TestZipTypeModel : public QObject
{
    Q_OBJECT

private:
    PagedSessionFixture f;

    // Gives the tag of the model's outstanding request, which a reply must repeat to be accepted.
    // Callers treat zero as no request.
    qint32 waitForRequest(const ZipTypeTableViewModel& model)
    {
        return f.waitForCookie([&model] { return model.requestCookie(); }, 21, 1, 0);
    }
    QByteArray lastRequest() const { return f.lastBody(21, 1); }
    // Reads through qFromLittleEndian because the result must not depend on the host's byte order.
    // The body must hold at least 14 bytes, so wait for a request first.
    static quint16 sortOf(const QByteArray& body) { return qFromLittleEndian<quint16>(body.constData() + SortAt); }
    static QString findOf(const QByteArray& body)
    {
        // The fixed fields end at 22 and a four-byte length follows, so the text starts at 26. The
        // length itself is not checked; all remaining bytes are taken as UTF-16 units.
        const QByteArray units = body.mid(26);
        return QString(reinterpret_cast<const QChar*>(units.constData()), units.size() / 2);
    }

private slots:
    void initTestCase() { f.start({21}); }
    void cleanupTestCase() { f.stop(); }
    void init()
    {
        // noSession() leaves the state disconnected, so the login has to be restored before every
        // test.
        setAppState(APPSTATE_LOGIN_SUCCESS, nullptr);
        f.server->clearReceived();
    }

    // The sort word as the view's header asks for it.
    void sortWord()
    {
        SortProbe model;
        QCOMPARE(model.sortWord(), quint16(0x0040));
        model.sort(1, Qt::DescendingOrder);   // "Артикул": key 8
        // The low byte holds the current key with its direction, 0x80 for descending and 0x40 for
        // ascending; the old low byte moves up. So 0x0040 becomes 0x40 above 0x80 + 8.
        QCOMPARE(model.sortWord(), quint16(0x4088));
        model.sort(1, Qt::AscendingOrder);    // the same key again: the previous one stays
        // Only the low byte changes, from 0x88 to 0x48. Shifting here too would make the key its
        // own predecessor and lose the earlier one.
        QCOMPARE(model.sortWord(), quint16(0x4048));
        // 64 is 0x40, the ascending bit itself, so it cannot serve as a key; the refusal must
        // leave the word untouched.
        QVERIFY(!model.applySort(64, Qt::AscendingOrder));
        QCOMPARE(model.sortWord(), quint16(0x4048));
        model.sort(6, Qt::AscendingOrder);    // no such column
        QCOMPARE(model.sortWord(), quint16(0x4048));
        model.sort(2, Qt::DescendingOrder);   // "Наименование": key 6
        // Now the key differs, so 0x48 moves to the high byte and 0x80 + 6 takes the low one.
        QCOMPARE(model.sortWord(), quint16(0x4886));
    }

    void headerColumns_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("key");
        // Keys do not follow the column order, so each pair is spelled out; a new or moved column
        // needs its own row here.
        QTest::newRow("#") << 0 << 1;
        QTest::newRow("Артикул") << 1 << 8;
        QTest::newRow("Наименование") << 2 << 6;
        QTest::newRow("Оригинальное наименование") << 3 << 7;
        QTest::newRow("Поставщик") << 4 << 3;
        QTest::newRow("Категория") << 5 << 5;
    }

    // A header click reaches the server as the column's key.
    void headerColumns()
    {
        QFETCH(int, column);
        QFETCH(int, key);
        ZipTypeTableViewModel model;
        FetchDriver driver(&model);
        model.sort(column, Qt::DescendingOrder);
        QVERIFY(waitForRequest(model));
        // A fresh model starts at 0x0040, which moves up to 0x4000. Column 5 with key 5 therefore
        // gives 0x4085.
        QCOMPARE(sortOf(lastRequest()), quint16(0x4000 | 0x80 | key));
        QCOMPARE(model.headerData(column, Qt::Horizontal).toString(),
                 QStringList({"#", "Артикул", "Наименование", "Оригинальное наименование", "Поставщик",
                              "Категория"})
                     .at(column));
    }

    // 120 types in pages of 50 as the view asks; then nothing more to fetch.
    void paging()
    {
        ZipTypeTableViewModel model;
        QSignalSpy totals(&model, &ZipTypeTableViewModel::totalChanged);
        for (int offset : {0, 50, 100}) {
            QVERIFY(model.canFetchMore(QModelIndex()));
            model.fetchMore(QModelIndex());
            const qint32 tag = waitForRequest(model);
            QVERIFY(tag);
            QCOMPARE(PagedSessionFixture::int32At(lastRequest(), OffsetAt), offset);
            QCOMPARE(PagedSessionFixture::int32At(lastRequest(), 8), 50);
            // The last page is short: 120 - 100 leaves 20 rows.
            const int count = qMin(50, 120 - offset);
            // The reply repeats the tag and offset of the request just seen, so each page has to
            // be delivered before the next is asked for.
            f.deliver(typeListReply(0, 120, tag, offset, count, typeRows(offset, count)));
            QCOMPARE(model.rowCount(), offset + count);
        }
        QVERIFY(!model.canFetchMore(QModelIndex()));
        QCOMPARE(f.received(21, 1), 3);
        QCOMPARE(model.total(), 120);
        // The signal comes once per page, even though the total stays 120.
        QCOMPARE(totals.count(), 3);
        // Ids made by typeRows start at offset + 1, so the last row, index 119, has id 120.
        QCOMPARE(model.index(119, 0).data().toInt(), 120);
        QCOMPARE(model.index(119, 2).data().toString(), QStringLiteral("Тип 120"));
        QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("A-1"));
    }

    // Category, search and "Все" as the next request carries them.
    void filters()
    {
        ZipTypeTableViewModel model;
        FetchDriver driver(&model);
        model.setZipTypeId(9);
        model.setZipCategoryId(3);
        // Both setters ran before this wait, and the request must carry the two values together.
        QVERIFY(waitForRequest(model));
        QCOMPARE(PagedSessionFixture::int32At(lastRequest(), ParentAt), 9);
        QCOMPARE(PagedSessionFixture::int32At(lastRequest(), CategoryAt), 3);
        QCOMPARE(findOf(lastRequest()), QString());

        model.setFind(QStringLiteral("abc"));
        QVERIFY(waitForRequest(model));
        // A search covers the whole catalogue: setting it clears the parent and the category as
        // well as filling the text.
        QCOMPARE(PagedSessionFixture::int32At(lastRequest(), ParentAt), 0);
        QCOMPARE(PagedSessionFixture::int32At(lastRequest(), CategoryAt), 0);
        QCOMPARE(findOf(lastRequest()), QStringLiteral("abc"));

        // An empty search changes nothing; a category ends the search.
        const int before = f.received(21, 1);
        model.setFind(QString());
        QVERIFY(!model.isReloadPending());
        model.setZipCategoryId(4);
        QVERIFY(waitForRequest(model));
        QCOMPARE(PagedSessionFixture::int32At(lastRequest(), CategoryAt), 4);
        QCOMPARE(findOf(lastRequest()), QString());
        model.setZipCategoryId(0);   // "Все"
        QVERIFY(waitForRequest(model));
        QCOMPARE(PagedSessionFixture::int32At(lastRequest(), CategoryAt), 0);
        QCOMPARE(findOf(lastRequest()), QString());
        // Only the two category changes sent a request, so the empty search added none.
        QCOMPARE(f.received(21, 1), before + 2);
    }

    // Two models waiting at once: each takes only its own page.
    void ownTagsOnly()
    {
        ZipTypeTableViewModel first;
        ZipTypeTableViewModel second;
        first.fetchMore(QModelIndex());
        const qint32 firstTag = waitForRequest(first);
        second.fetchMore(QModelIndex());
        const qint32 secondTag = waitForRequest(second);
        QVERIFY(firstTag && secondTag && firstTag != secondTag);
        // Replies arrive in the opposite order to the requests, so a model that simply took the
        // next page would fail here.
        f.deliver(typeListReply(0, 3, secondTag, 0, 3, typeRows(0, 3)));
        QCOMPARE(first.rowCount(), 0);
        QVERIFY(first.isRequestPending());
        QCOMPARE(second.rowCount(), 3);
        f.deliver(typeListReply(0, 2, firstTag, 0, 2, typeRows(10, 2)));
        QCOMPARE(first.rowCount(), 2);
        // typeRows(10, 2) yields ids 11 and 12, which cannot be confused with the 1 to 3 given to
        // the other model.
        QCOMPARE(first.index(0, 0).data().toInt(), 11);
        QCOMPARE(second.rowCount(), 3);
    }

    // The page of a request made before a filter change is not taken.
    void staleReplyAfterReset()
    {
        ZipTypeTableViewModel model;
        FetchDriver driver(&model);
        model.fetchMore(QModelIndex());
        const qint32 stale = waitForRequest(model);
        model.setFind(QStringLiteral("ремень"));
        // The old tag counts as no request, so the wait ends only when the request for the new
        // search is out.
        const qint32 fresh = f.waitForCookie([&] { return model.requestCookie() != stale ? model.requestCookie() : 0; },
                                             21, 1, 0);
        QVERIFY(fresh);
        f.deliver(typeListReply(0, 50, stale, 0, 50, typeRows(0, 50)));
        QCOMPARE(model.rowCount(), 0);
        // The reply repeats the search text along with the tag, as the answer to a filtered
        // request does; the two zeros are parent and category.
        f.deliver(typeListReply(0, 1, fresh, 0, 1, typeRows(7, 1), 0, 0, QStringLiteral("ремень")));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.index(0, 0).data().toInt(), 8);
    }

    // A page without rows changes the counts and announces no reset.
    void emptyPage()
    {
        ZipTypeTableViewModel model;
        model.fetchMore(QModelIndex());
        const qint32 tag = waitForRequest(model);
        // The spies are attached after the request, so they count only what the reply causes.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy totals(&model, &ZipTypeTableViewModel::totalChanged);
        f.deliver(typeListReply(0, 0, tag, 0, 0, QByteArray()));
        QCOMPARE(resets.count(), 0);
        QCOMPARE(totals.count(), 1);
        // Zero means a known, empty result; an unanswered or failed list has -1, as
        // refusedReplies() shows after an error.
        QCOMPARE(model.total(), 0);
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(!model.canFetchMore(QModelIndex()));
        QVERIFY(!model.isRequestPending());
    }

    // Replies the model must not take: another parent, an error, a row that
    // does not read (the page is dropped whole).
    void refusedReplies()
    {
        ZipTypeTableViewModel model;
        FetchDriver driver(&model);
        model.setZipTypeId(5);
        qint32 tag = waitForRequest(model);
        // The tag is right but the parent is 6 instead of 5. The reply is passed over and the
        // request stays open for the real one.
        f.deliver(typeListReply(0, 3, tag, 0, 3, typeRows(0, 3), 6));
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(model.isRequestPending());

        // A nonzero first argument marks a failure. Unlike the wrong parent, it ends the request,
        // and the total stays unknown.
        f.deliver(typeListReply(4, 0, tag, 0, 0, QByteArray(), 5));
        QVERIFY(!model.isRequestPending());
        QCOMPARE(model.total(), -1);

        model.refresh();
        // The lambda sees tag by reference; it still holds the old value until the wait returns,
        // so only a new request satisfies it.
        tag = f.waitForCookie([&] { return model.requestCookie() != tag ? model.requestCookie() : 0; }, 21, 1, 0);
        QVERIFY(tag);
        const QByteArray rows = typeRows(0, 3);
        // Cutting 3 bytes spoils just the third row. The first two would read, yet none may be
        // shown, and the request must still end.
        f.deliver(typeListReply(0, 3, tag, 0, 3, rows.left(rows.size() - 3), 5));
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(!model.isRequestPending());
    }

    // Without a session nothing is asked.
    void noSession()
    {
        setAppState(APPSTATE_DISCONNECTED_FROM_SRV, nullptr);
        ZipTypeTableViewModel model;
        model.fetchMore(QModelIndex());
        QVERIFY(!model.isRequestPending());
        // A request sent by mistake needs time to reach the server; checking the count at once
        // would prove nothing.
        QTest::qWait(50);
        QCOMPARE(f.received(21, 1), 0);
    }
};

QTEST_MAIN(TestZipTypeModel)
#include "tst_ziptypemodel.moc"
