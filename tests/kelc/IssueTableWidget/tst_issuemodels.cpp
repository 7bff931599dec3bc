// What the three issue models add to the paged core: sort words, columns,
// colours and fonts, the quick-filter counts, the focus row, the filter id
// lists, and the calendar's rows.

#include "CurrentUser.h"
#include "IssueCalendarViewModel.h"
#include "IssueListViewModel.h"
#include "IssueRowLooks.h"
#include "IssueTableViewModel.h"
#include "PagedTestFixture.h"
#include "ShellHelpers.h"

using namespace IssueWire;

// The tests build the table, list and calendar models without views and check what they send and
// what they show. A model asks through fetchMore, its request carries a cookie, and the reply a
// test delivers must repeat that cookie to be accepted. The fixture is shared by the whole run, so
// request counts are compared with a value taken just before the step under test. Several tests
// load rows as one user and then switch, since fonts and colours follow the user of the moment.
class TestIssueModels : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests, so its counters keep growing and its last request may come from an
    // earlier model.
    PagedTestFixture f;

    // Fetches the first page of the model and feeds it the given rows.
    template<class Model>
    void load(Model& model, const QList<Issue>& issues, qint32 total = -1, qint32 myCount = 0,
              qint32 toMeUnread = 0, qint32 toMe = 0)
    {
        // There is no view to ask for rows, so the helper does it. The cookie is known at once,
        // while the request reaches the fixture later.
        model.fetchMore(QModelIndex());
        const qint32 cookie = model.requestCookie();
        QVERIFY(cookie > 0);
        // Bytes 4 to 7 of the body hold the cookie. Waiting for this very value keeps a request of
        // another model, loaded just before, from being taken for this one.
        QTRY_COMPARE(int32At(f.lastBody(25, 9), 4), cookie);
        QByteArray rows;
        for (const Issue& issue : issues)
            rows += issueRow(issue);
        // A negative total stands for the number of rows given. A larger one, such as 5 with two
        // rows, leaves the model with a partly loaded list.
        f.deliver(issueListReply(0, total < 0 ? issues.size() : total, cookie, 0, issues.size(), rows, 40, myCount,
                                 toMeUnread, toMe));
        // Holds straight after the delivery, so callers can read the rows without waiting.
        QCOMPARE(model.rowCount(), issues.size());
    }

    // Builds an issue with a subject derived from its id. With the default for readers nobody has
    // read it, so it shows bold for whoever is the current user.
    static Issue issue(int id, const QString& readers = QString())
    {
        Issue i;
        i.id = id;
        i.subject = QStringLiteral("Задача %1").arg(id);
        i.readers = readers;
        return i;
    }

    // Clears both tables before filling them, so it can be called again without doubling rows. The
    // id index is released once, after the last append. What is left out matters as well: state
    // 999 and users 98 and 99 have no row, which tableColumns uses for its blank cells.
    void fillTables()
    {
        StaticTableModel* tables = f.root->dataModel->staticTableModel.typed();
        UserTable* users = tables->userTableModel->table();
        users->clear();
        for (const auto& user : {qMakePair(7, QStringLiteral("Иванов И.")), qMakePair(12, QStringLiteral("Петров П."))}) {
            UserTableRow row;
            row.id = user.first;
            row.name = user.second;
            users->append(row);
        }
        users->releaseIdIndex();
        TaskStateTable* states = tables->taskStateTableModel->table();
        states->clear();
        TaskStateTableRow state;
        state.id = 401;
        state.name = QStringLiteral("В работе");
        states->append(state);
        states->releaseIdIndex();
    }

private slots:
    void initTestCase()
    {
        f.start();
        fillTables();
    }
    void cleanupTestCase() { f.stop(); }
    // User 1 has no row in the user table; tests that need own colours or reader marks switch to
    // 7, 12 or 42 themselves.
    void init() { f.setUser(1); }

    void sortWords()
    {
        IssueTableViewModel table;
        // The low byte is the first sort key and the high byte the second. In a key, 0x40 marks
        // ascending and 0x80 descending order, and the low bits hold the column. The table thus
        // starts with column 0 ascending and no second key.
        QCOMPARE(table.sortWord(), quint16(0x0040));
        table.sort(2, Qt::DescendingOrder);
        // Descending on column 2 gives 0x80 + 2 = 0x82, and the former key 0x40 moves to the high
        // byte: 0x4082.
        QCOMPARE(table.sortWord(), quint16(0x4082));
        table.sort(2, Qt::AscendingOrder);
        // The same column with another direction replaces the first key and keeps the second, or
        // column 2 would fill both bytes.
        QCOMPARE(table.sortWord(), quint16(0x4042));
        // Column 64 would run into the direction bit 0x40, so the word stays as it was.
        table.sort(64, Qt::DescendingOrder);
        QCOMPARE(table.sortWord(), quint16(0x4042));
        // The table reloads even for a column it cannot sort by.
        QVERIFY(table.isReloadPending());
        // A new column keeps the last one as the second key.
        table.sort(3, Qt::AscendingOrder);
        // 0x42 moves up and column 3 ascending, 0x43, takes its place.
        QCOMPARE(table.sortWord(), quint16(0x4243));

        // The request carries the word after the block's count, cookie,
        // offset and page size.
        const int before = f.received(25, 9);
        // The pending reload is waited out first, so that the fetch below asks with the new order
        // and counts as the one request.
        QTRY_VERIFY(!table.isReloadPending());
        table.fetchMore(QModelIndex());
        QTRY_COMPARE(f.received(25, 9), before + 1);
        // The word 0x4243 goes out low byte first, as 43 42, with two zero bytes behind it.
        QCOMPARE(f.lastBody(25, 9).mid(16, 4), QByteArray::fromHex("43420000"));

        IssueListViewModel list;
        // The list starts with column 0 descending, where the table starts ascending.
        QCOMPARE(list.sortWord(), quint16(0x0080));
        list.sort(64, Qt::AscendingOrder);
        // Unlike the table, the list does not reload for a column it cannot sort by.
        QVERIFY(!list.isReloadPending());
        list.sort(5, Qt::AscendingOrder);
        QCOMPARE(list.sortWord(), quint16(0x8045));
        QVERIFY(list.isReloadPending());
    }

    void pageSizeIsCapped()
    {
        IssueTableViewModel table;
        QCOMPARE(table.pageSize(), 50);
        table.setPageSize(80);
        // The cap of 60 applies to what setPageSize is given. The calendar starts at 1024, above
        // the cap, and falls to 60 with the first call.
        QCOMPARE(table.pageSize(), 60);
        IssueCalendarViewModel calendar;
        QCOMPARE(calendar.pageSize(), 1024);
        calendar.setPageSize(80);
        QCOMPARE(calendar.pageSize(), 60);
    }

    void unreadIssuesAreBold_data()
    {
        QTest::addColumn<QString>("readers");
        QTest::addColumn<int>("user");
        QTest::addColumn<bool>("bold");
        QTest::newRow("read by 7") << "[12][7]" << 7 << false;
        QTest::newRow("not by 1") << "[12][7]" << 1 << true;
        // The marks are compared with their brackets: "[17]" contains the digit 7 but not "[7]",
        // so user 7 has not read this issue.
        QTest::newRow("17 is not 7") << "[17]" << 7 << true;
        QTest::newRow("nobody") << "" << 7 << true;
    }
    void unreadIssuesAreBold()
    {
        QFETCH(QString, readers);
        QFETCH(int, user);
        QFETCH(bool, bold);
        IssueTableViewModel table;
        IssueListViewModel list;
        load(table, {issue(1, readers)});
        load(list, {issue(1, readers)});
        // Switched after loading, so the font must be worked out when it is asked for, not when
        // the rows arrive.
        f.setUser(user);
        for (QAbstractItemModel* model : {static_cast<QAbstractItemModel*>(&table), static_cast<QAbstractItemModel*>(&list)}) {
            const QVariant font = model->index(0, 3).data(Qt::FontRole);
            // A read issue gives no font at all, which leaves the view's own font in use.
            QCOMPARE(font.isValid(), bold);
            if (bold)
                QCOMPARE(font.value<QFont>().weight(), 75);
        }
    }

    void tableColumns()
    {
        IssueTableViewModel table;
        Issue a = issue(5);
        a.state = 401;
        a.creator = 7;
        a.executor = 12;
        // 9059 seconds, or 2:30:59. Column 5 shows "2:30": the seconds are cut off, not rounded up
        // to 2:31.
        a.estimate = 2 * 3600 + 30 * 60 + 59;
        a.subject = QStringLiteral("Пере\\дача");
        a.projectName = QStringLiteral("Про\\ект");
        a.access = 1;
        a.priority = 40;
        a.order = 1.5;
        Issue b = issue(6);
        // The state and both users of this row are missing from the tables, so their columns stay
        // blank and do not show the bare id.
        b.state = 999;
        b.creator = 99;
        b.executor = 98;
        b.priority = 25;
        b.order = -1;
        b.estimate = 0;
        // Created on the day the application started, so column 2 shows just the time, 08:05. The
        // deadline below is on another day and is shown as a date.
        b.created = QDateTime(appStartDateTime().date(), QTime(8, 5));
        b.deadline = QDateTime(QDate(2001, 2, 3), QTime(10, 0));
        load(table, {a, b});

        const auto text = [&table](int row, int column) { return table.index(row, column).data().toString(); };
        QCOMPARE(text(0, 0), QStringLiteral("5"));
        QCOMPARE(text(0, 1), QStringLiteral("1.5"));
        QCOMPARE(text(1, 1), QStringLiteral("-1"));
        // The first issue has neither a creation time nor a deadline set, and both columns stay
        // empty.
        QCOMPARE(text(0, 2), QString());
        QCOMPARE(text(1, 2), QStringLiteral("08:05"));
        QCOMPARE(text(0, 5), QStringLiteral("2:30"));
        QCOMPARE(text(1, 5), QStringLiteral("0:00"));
        QCOMPARE(text(0, 6), QString());
        QCOMPARE(text(1, 6), QStringLiteral("03.02.2001"));
        QCOMPARE(text(0, 8), QStringLiteral("Проект"));
        QCOMPARE(text(0, 9), QStringLiteral("Приватная"));
        QCOMPARE(text(1, 9), QStringLiteral("Публичная"));
        QCOMPARE(text(0, 10), QStringLiteral("В работе"));
        QCOMPARE(text(1, 10), QString());
        QCOMPARE(text(0, 11), QStringLiteral("Высокий"));
        // Priority 40 has a name and 25 has none; a value without a name gives an empty cell, not
        // the nearest name.
        QCOMPARE(text(1, 11), QString());
        QCOMPARE(text(0, 12), QStringLiteral("Иванов И."));
        QCOMPARE(text(0, 13), QStringLiteral("Петров П."));
        QCOMPARE(text(1, 12), QString());
        QCOMPARE(text(0, 14), QStringLiteral("Передача"));
        QCOMPARE(table.index(0, 14).data(Qt::EditRole).toString(), QStringLiteral("Передача"));
        // Only the shown text loses its backslash.
        QCOMPARE(table.rowAt(0)->subject, QStringLiteral("Пере\\дача"));
        QCOMPARE(table.rowOf(table.index(1, 3))->id, 6);
        // Two rows and fifteen columns are loaded, so row 2 and column 15 lie just past the edge.
        QVERIFY(!table.index(2, 0).isValid());
        QVERIFY(!table.index(0, 15).isValid());
        QCOMPARE(table.flags(table.index(0, 0)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);

        QCOMPARE(table.index(0, 4).data(Qt::BackgroundRole).value<QColor>(), QColor(29, 24, 255, 80));
        // The second row has no colour of its own, so the colour found after setFocusIssueId can
        // come from the focus alone.
        QVERIFY(!table.index(1, 4).data(Qt::BackgroundRole).isValid());
        table.setFocusIssueId(6);
        QCOMPARE(table.index(1, 4).data(Qt::BackgroundRole).value<QColor>(), QColor(QStringLiteral("#98DD98")));

        f.setUser(7);
        // The own name is blue just in the column where the user appears: user 7 created the
        // issue, so column 12 is coloured and 13 is not. For user 12 it is the executor column.
        QCOMPARE(table.index(0, 12).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
        QVERIFY(!table.index(0, 13).data(Qt::ForegroundRole).isValid());
        QVERIFY(!table.index(0, 11).data(Qt::ForegroundRole).isValid());
        f.setUser(12);
        QCOMPARE(table.index(0, 13).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
        QVERIFY(!table.index(0, 0).data(Qt::ToolTipRole).isValid());

        QCOMPARE(table.columnCount(), 15);
        QCOMPARE(table.headerData(11, Qt::Horizontal).toString(), QStringLiteral("Проритет"));
        QCOMPARE(table.headerData(5, Qt::Horizontal).toString(), QStringLiteral("Оценка времени, ч"));
        // Sections past the last caption fall back to their number counted from 1, so 15 gives
        // "16". Row headers count the same way.
        QCOMPARE(table.headerData(15, Qt::Horizontal).toString(), QStringLiteral("16"));
        QCOMPARE(table.headerData(4, Qt::Vertical).toString(), QStringLiteral("5"));
        QVERIFY(!table.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    }

    void quickFilterCountsAndFocusRow()
    {
        IssueTableViewModel table;
        // Created before loading, because the first reply already sends the signal.
        QSignalSpy focus(&table, &IssueTableViewModel::signal_changeFocusRow);
        QList<Issue> issues;
        for (int i = 1; i <= 6; ++i)
            issues.append(issue(i));
        // Total 6, then the three counts for the quick filters: 3 own, 1 unread for the user, 4
        // for the user.
        load(table, issues, 6, 3, 1, 4);
        QCOMPARE(table.myIssuesCount(), 3);
        QCOMPARE(table.toMeUnreadCount(), 1);
        QCOMPARE(table.toMeCount(), 4);
        QCOMPARE(focus.count(), 1);
        // With nothing saved yet, the focus goes to the first row.
        QCOMPARE(focus.last().first().value<QModelIndex>(), table.index(0, 0));

        table.saveFocusItem(table.index(0, 2));
        QCOMPARE(table.savedFocusRow(), 0);
        table.saveFocusItem(table.index(3, 2));
        QCOMPARE(table.savedFocusRow(), 3);
        // Of two indexes the lower row on screen wins, whichever comes first: 5 and 0 save 5, then
        // 1 and 4 save 4. The second result also shows that the former value, 5, does not take
        // part.
        table.saveFocusItem(table.index(5, 0), table.index(0, 0));
        QCOMPARE(table.savedFocusRow(), 5);
        table.saveFocusItem(table.index(1, 0), table.index(4, 0));
        QCOMPARE(table.savedFocusRow(), 4);
        // An invalid index leaves the saved row alone, so losing the current item does not lose
        // the place.
        table.saveFocusItem(QModelIndex());
        QCOMPARE(table.savedFocusRow(), 4);

        // Every list reply of the device tells the tab, also a foreign one.
        f.deliver(issueListReply(0, 1, 1, 0, 0, QByteArray(), 40, 9, 9, 9));
        QCOMPARE(focus.count(), 2);
        // The signal carries the saved row 4. The counts of the foreign reply are ignored: the
        // number of own issues stays 3 and does not become 9.
        QCOMPARE(focus.last().first().value<QModelIndex>(), table.index(4, 0));
        QCOMPARE(table.myIssuesCount(), 3);
    }

    void markReadAppendsTheOwnMarkOnce()
    {
        IssueTableViewModel table;
        IssueListViewModel list;
        load(table, {issue(1, QStringLiteral("[12]"))});
        load(list, {issue(1, QStringLiteral("[12]"))});
        f.setUser(7);
        table.markRead(0);
        // A second call finds "[7]" in place and adds nothing. Row 1 and row -1 do not exist and
        // are ignored.
        table.markRead(0);
        table.markRead(1);
        table.markRead(-1);
        QCOMPARE(table.rowAt(0)->readers, QStringLiteral("[12][7]"));
        list.markRead(0);
        list.markRead(0);
        list.markRead(3);
        QCOMPARE(list.rowAt(0)->readers, QStringLiteral("[12][7]"));
        // The own mark takes the bold font away at once, with no reload.
        QVERIFY(!list.index(0, 0).data(Qt::FontRole).isValid());
    }

    void filterListsAreAskedFor()
    {
        int before = f.received(25, 16);
        IssueListViewModel list;
        // The list asks for the filter ids as soon as it is built, with no call from the test.
        QTRY_COMPARE(f.received(25, 16), before + 1);
        // Stepping to the value below first makes the next call a change into the logged-in state,
        // which asks for the lists again.
        setAppState(APPSTATE_LOGIN_SUCCESS - 1, nullptr);
        setAppState(APPSTATE_LOGIN_SUCCESS, nullptr);
        QTRY_COMPARE(f.received(25, 16), before + 2);

        // The table asks a while after it is built. Its first page has come
        // by then: the rows and the count stay on show (the tab's title
        // must not say "Задачи - 0"), the first page is asked again in
        // place, and its rows replace those held.
        IssueTableViewModel table;
        // Counted afresh, since the list model above has already sent its two requests.
        before = f.received(25, 16);
        // Total 5 with two rows, so that a kept total can be told from a recount of the rows.
        load(table, {issue(1), issue(2)}, 5);
        QSignalSpy resets(&table, &QAbstractItemModel::modelReset);
        const int pages = f.received(25, 9);
        QTest::qWait(200);
        // Still unchanged after 200 ms: unlike the list, the table holds its question back.
        QCOMPARE(f.received(25, 16), before);
        // The limit grows with FilterListDelay, so a longer delay in the model does not break the
        // test; the 2000 ms on top are slack for a busy machine.
        QTRY_COMPARE_WITH_TIMEOUT(f.received(25, 16), before + 1, IssueTableViewModel::FilterListDelay + 2000);
        QTRY_COMPARE(f.received(25, 9), pages + 1);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(table.rowCount(), 2);
        QCOMPARE(table.total(), 5);
        // Read again here, because the repeated request has a cookie of its own and a reply with
        // the first one would not fit.
        const qint32 cookie = table.requestCookie();
        QCOMPARE(int32At(f.lastBody(25, 9), 4), cookie);
        // Offset 0 at byte 8: it is the first page that is asked for, not the rows after the two
        // held.
        QCOMPARE(int32At(f.lastBody(25, 9), 8), 0);
        f.deliver(issueListReply(0, 6, cookie, 0, 3, issueRow(issue(3)) + issueRow(issue(1)) + issueRow(issue(2)), 40));
        // The model resets once, when the new rows arrive, so a view goes from the old rows
        // straight to the new ones.
        QCOMPARE(resets.count(), 1);
        QCOMPARE(table.rowCount(), 3);
        QCOMPARE(table.total(), 6);
        // The new issue stands first in the reply, so finding it in row 0 shows that the rows were
        // replaced and not appended.
        QCOMPARE(table.rowAt(0)->id, 3);
    }

    void listRecordsAndHeaders()
    {
        IssueListViewModel list;
        Issue a = issue(3);
        a.state = 300;
        a.executor = 7;
        load(list, {a});
        IssueTableRow* record = list.rowAt(0);
        QVERIFY(record);
        // The columns do not split the issue into texts: each cell hands out the pointer to the
        // whole row, for display and edit alike.
        for (int column = 0; column < 12; ++column) {
            for (int role : {int(Qt::DisplayRole), int(Qt::EditRole)}) {
                const QVariant value = list.index(0, column).data(role);
                QCOMPARE(value.userType(), IssueRowLooks::issueRowMetaType());
                QCOMPARE(value.value<IssueTableRow*>(), record);
            }
        }
        // The type must also be found under its name, as code that looks it up by string would do.
        QCOMPARE(QMetaType::type("IssueTableRow*"), IssueRowLooks::issueRowMetaType());
        QVERIFY(!list.index(1, 0).data().isValid());
        QCOMPARE(list.index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(0, 128, 255, 80));
        f.setUser(7);
        // User 7 is the executor, so the own colour shows in column 10, while the column beside it
        // stays plain.
        QCOMPARE(list.index(0, 10).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
        QVERIFY(!list.index(0, 9).data(Qt::ForegroundRole).isValid());

        QCOMPARE(list.columnCount(), 12);
        QCOMPARE(list.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Созданно"));
        QCOMPARE(list.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Выполнить до"));
        QCOMPARE(list.headerData(10, Qt::Horizontal).toString(), QStringLiteral("Задача"));
        // The last of the twelve columns has no caption, so its number, 12, is shown.
        QCOMPARE(list.headerData(11, Qt::Horizontal).toString(), QStringLiteral("12"));
        QCOMPARE(list.headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));
        QVERIFY(!list.headerData(0, Qt::Horizontal, Qt::EditRole).isValid());
        // The comparison covers the order as well as the ids.
        QCOMPARE(list.defaultStateIds(), (QList<int>{101, 300, 401, 500, 600, 800, 900}));
    }

    void filterListReplies()
    {
        IssueListViewModel list;
        IssueTableViewModel table;
        QByteArray body;
        // Projects 3 and 7, then two -1 in a row for an empty creator list, then executor 9. The
        // final -5 is negative too and is not taken as an id.
        for (qint32 v : {3, 7, -1, -1, 9, -5})
            putInt32(body, v);
        f.deliver(message(25, 17, body));
        QCOMPARE(list.presentProjectIds(), (QList<int>{3, 7}));
        QCOMPARE(list.presentCreatorIds(), QList<int>());
        QCOMPARE(list.presentExecutorIds(), (QList<int>{9}));
        // One message reaches both models, since it carries no cookie that would tie it to one of
        // them.
        QCOMPARE(table.filterLists().executors, (QList<int>{9}));

        // Lists the body does not reach are emptied.
        body.clear();
        // The body ends right after 8, with no closing -1, and 8 still counts as a creator.
        for (qint32 v : {4, -1, 8})
            putInt32(body, v);
        f.deliver(message(25, 17, body));
        QCOMPARE(list.presentProjectIds(), (QList<int>{4}));
        QCOMPARE(list.presentCreatorIds(), (QList<int>{8}));
        QCOMPARE(list.presentExecutorIds(), QList<int>());
    }

    void anotherUserRepaintsWithoutReloading()
    {
        IssueTableViewModel table;
        IssueCalendarViewModel calendar;
        // Only the table gets rows. The calendar stays unloaded, so its total of -1 below shows
        // that the switch did not start a load.
        load(table, {issue(1), issue(2)});
        QSignalSpy tableResets(&table, &QAbstractItemModel::modelReset);
        QSignalSpy calendarResets(&calendar, &QAbstractItemModel::modelReset);
        // The sum covers issue requests and calendar requests, so a reload by either model would
        // show.
        const int before = f.received(25, 9) + f.received(33, 1);
        f.setUser(42);
        // The reset makes views read fonts and colours again for the new user, while the rows
        // stay.
        QCOMPARE(tableResets.count(), 1);
        QCOMPARE(calendarResets.count(), 1);
        QCOMPARE(table.rowCount(), 2);
        QCOMPARE(calendar.total(), -1);
        QTest::qWait(50);
        // Compared after a pause, since a reload would go out with a delay and could be missed by
        // an immediate check.
        QCOMPARE(f.received(25, 9) + f.received(33, 1), before);
    }

    void calendarModelsKeepToTheirCookies()
    {
        IssueCalendarViewModel first;
        IssueCalendarViewModel second;
        const int before = f.received(33, 1);
        first.fetchMore(QModelIndex());
        QTRY_COMPARE(f.received(33, 1), before + 1);
        const qint32 firstCookie = int32At(f.lastBody(33, 1), 4);
        second.fetchMore(QModelIndex());
        QTRY_COMPARE(f.received(33, 1), before + 2);
        const qint32 secondCookie = int32At(f.lastBody(33, 1), 4);
        QVERIFY(firstCookie != secondCookie);
        // The count 12 covers the three numbers after it: cookie, offset 0 and page size 1024, low
        // byte first. The cookie is copied from the same body, so this line checks the other
        // fields.
        QCOMPARE(f.lastBody(33, 1).left(16), QByteArray::fromHex("0c000000") + f.lastBody(33, 1).mid(4, 4)
                                                  + QByteArray::fromHex("00000000" "00040000"));

        // The second model is answered first. Both models see the reply, and the first must leave
        // it alone and go on waiting for its own.
        f.deliver(calendarListReply(0, 2, secondCookie, 0, 2, calendarRow(7, "Иванов") + calendarRow(12, "Петров", 3)));
        QCOMPARE(first.rowCount(), 0);
        QVERIFY(first.isRequestPending());
        QCOMPARE(second.rowCount(), 2);
        f.deliver(calendarListReply(0, 1, firstCookie, 0, 1, calendarRow(9, "Сидоров", 0)));
        QCOMPARE(first.rowCount(), 1);
        QCOMPARE(second.rowCount(), 2);

        const QModelIndex row = second.index(1, 0);
        QCOMPARE(second.executorIdAt(row), 12);
        QCOMPARE(second.executorNameAt(row), QStringLiteral("Петров"));
        QCOMPARE(second.issuesAt(row).size(), 3);
        // The third issue of executor 12 has the id 12 * 100 + 2 = 1202, so it cannot be mixed up
        // with one of another row.
        QCOMPARE(second.issuesAt(row).at(2).issueId, 1202);
        // The accessors go by row, so an index in the second column gives the same issues.
        QCOMPARE(second.issuesAt(second.index(1, 1)).size(), 3);
        // An invalid index, one of another model and one past the end give 0 or an empty value, so
        // callers can pass on what a view hands them.
        QCOMPARE(second.executorIdAt(QModelIndex()), 0);
        QCOMPARE(second.executorNameAt(first.index(0, 0)), QString());
        QVERIFY(second.issuesAt(second.index(2, 0)).isEmpty());

        QCOMPARE(second.index(0, 0).data().toString(), QStringLiteral("Иванов"));
        QCOMPARE(second.index(0, 0).data(Qt::UserRole).toInt(), 7);
        // A valid QVariant with an empty string, not an invalid one as for the tooltip below.
        QCOMPARE(second.index(0, 1).data(), QVariant(QString()));
        QCOMPARE(second.index(0, 1).data(Qt::UserRole), QVariant(QString()));
        QVERIFY(!second.index(0, 0).data(Qt::ToolTipRole).isValid());
        QVERIFY(!second.index(0, 2).isValid());
        QCOMPARE(second.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Исполнитель"));
        QCOMPARE(second.headerData(1, Qt::Horizontal).toString(), QStringLiteral("График"));
        QCOMPARE(second.headerData(2, Qt::Horizontal).toString(), QStringLiteral("3"));
        QCOMPARE(second.headerData(4, Qt::Vertical).toString(), QStringLiteral("5"));
        QVERIFY(!second.headerData(1, Qt::Horizontal, Qt::EditRole).isValid());

        QSignalSpy firstResets(&first, &QAbstractItemModel::modelReset);
        QSignalSpy secondResets(&second, &QAbstractItemModel::modelReset);
        const int asked = f.received(33, 1);
        // A push without a body: it says that something changed, but not what, so both models have
        // to ask again.
        f.deliver(message(33, 5, QByteArray()));
        // Each keeps its rows on show and asks for its own first page again,
        // in turn: they follow one kind of push.
        QCOMPARE(firstResets.count(), 0);
        QCOMPARE(secondResets.count(), 0);
        QCOMPARE(first.rowCount(), 1);
        QCOMPARE(second.rowCount(), 2);
        QCOMPARE(second.total(), 2);
        QVERIFY(first.isPushReloadPending() && second.isPushReloadPending());
        // Two requests, one from each model. The new cookies checked below keep a late reply to
        // the old request from being taken for the new page.
        QTRY_COMPARE(f.received(33, 1), asked + 2);
        QVERIFY(first.isRequestPending() && second.isRequestPending());
        QVERIFY(first.requestCookie() != firstCookie && second.requestCookie() != secondCookie);
    }

    void calendarFiltersAndBigPages()
    {
        IssueCalendarViewModel calendar;
        // With the driver on the model, the requests in this test go out without a call to
        // fetchMore here.
        FetchDriver driver(&calendar);
        const int before = f.received(33, 1);
        CalendarTableVD::Filters filters;
        filters.projects = {3};
        calendar.setFilters(filters);
        filters.executors = {7, 9};
        calendar.setFilters(filters);
        // Three calls within the delay, the last with unchanged filters, end in one request that
        // carries the latest lists.
        calendar.setFilters(filters);
        QTRY_COMPARE(f.received(33, 1), before + 1);
        QTest::qWait(150);
        QCOMPARE(f.received(33, 1), before + 1);
        QCOMPARE(calendar.filters().executors, (QList<int>{7, 9}));
        // The lists follow the block, each with its count.
        QCOMPARE(f.lastBody(33, 1).mid(16), QByteArray::fromHex("01000000" "03000000" "02000000" "07000000" "09000000"));

        const qint32 cookie = int32At(f.lastBody(33, 1), 4);
        QByteArray rows;
        for (int i = 1; i <= 1024; ++i)
            rows += calendarRow(i, QStringLiteral("Исполнитель %1").arg(i), 0);
        // A full page of 1024 rows out of 3000, so the model must take them in one go and still
        // report more to fetch.
        f.deliver(calendarListReply(0, 3000, cookie, 0, 1024, rows));
        QCOMPARE(calendar.rowCount(), 1024);
        QCOMPARE(calendar.total(), 3000);
        QVERIFY(calendar.canFetchMore(QModelIndex()));

        // The same filters again still reload.
        calendar.setFilters(filters);
        // The rows go at once, before the request is sent, so rows of the former answer are not
        // shown under newly set filters.
        QCOMPARE(calendar.rowCount(), 0);
        QTRY_COMPARE(f.received(33, 1), before + 2);
    }
};

QTEST_MAIN(TestIssueModels)
#include "tst_issuemodels.moc"
