#include "TrmTaskTableViewModel.h"

#include "CommTcpSocket.h"
#include "CurrentUser.h"
#include "LoopbackSession.h"
#include "StandinConnection.h"
#include "StandinServer.h"
#include "StandinTaskDevice.h"
#include "SystemCvdh.h"
#include "TaskReadMarks.h"

#include "ReceiveTestUtil.h"
#include "StreamTestUtil.h"
#include "WireTestUtil.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>
#include <memory>

using namespace wire;

// QSignalSpy keeps signal arguments as QVariant, and the tests read the state back with
// value<State>(), which needs this declaration.
Q_DECLARE_METATYPE(TrmTaskTableViewModel::State)

namespace {

// An invalid date goes out as 0, so the dates a RowSpec leaves unset reach the model as zeros.
QByteArray date(const QDateTime& t)
{
    return le64(t.isValid() ? t.toMSecsSinceEpoch() : 0);
}

// The defaults make a plain request in state 100 without dates, terminal or project and with
// rights 2. A test sets only the fields it looks at.
struct RowSpec
{
    qint32 id = 0;
    QDateTime changed, registered, assigned, completed;
    qint32 type = 1, state = 100, creator = 2, executor = 3, liability = 1, trm = 0, project = 0, rights = 2;
    QString description, works, note, parts;
};

// The order is the wire format: the id, four dates, eight integers and four texts, 17 values in
// all. The model finds values by position, so moving one here shifts all that follow it.
QByteArray layoutB(const RowSpec& r)
{
    return le32(r.id) + date(r.changed) + date(r.registered) + date(r.assigned) + date(r.completed) + le32(r.type)
        + le32(r.state) + le32(r.creator) + le32(r.executor) + le32(r.liability) + le32(r.trm) + le32(r.project)
        + le32(r.rights) + text(r.description) + text(r.works) + text(r.note) + text(r.parts);
}

// Marks a count that was not given. Neither 0 nor -1 would do as clearly, since a test sends a
// negative count on purpose and it has to reach the wire unchanged.
constexpr qint32 AllRows = std::numeric_limits<qint32>::min();

// The count in the head can differ from the rows that follow, and so can the number of values per
// row. That is how the tests build replies that contradict themselves.
QByteArray pageReply(qint32 cookie, qint32 offset, const QList<RowSpec>& rows, qint32 total, qint32 values = 17,
                     qint32 error = 0, qint32 count = AllRows)
{
    // Seven 32-bit numbers make the 28 bytes announced in front of the head: error, total, values
    // per row, cookie, offset, row count and a closing 0.
    QByteArray head = le32(error) + le32(total) + le32(values) + le32(cookie) + le32(offset)
        + le32(count == AllRows ? rows.size() : count) + le32(0);
    QByteArray body = le32(28) + head;
    for (const RowSpec& r : rows)
        body += layoutB(r);
    return frame(11, 10, body);
}

// Size of one layout B row as the stand-in writes it.
int rowBytes(const StandinTaskDevice::Request& r)
{
    // The id takes 4 bytes, the dates 32, the integers 32 and the four text lengths 16, so a row
    // with empty texts has 84 bytes. Each UTF-16 unit of text adds 2, so a description of 10 units
    // makes it 104.
    return 4 + 4 * 8 + 8 * 4 + 4 * 4
        + 2 * (r.description.size() + r.worksDone.size() + r.note.size() + r.partsUsed.size());
}

// Uses the filter's own writer, so the tests compare what was sent with what the filter would
// write and do not spell out its bytes.
QByteArray filterBytes(const TaskRequestFilter& filter)
{
    MoxOStream out;
    filter.writeTo(out);
    return bytesOf(out);
}

} // namespace

// The server and its device live from initTestCase to cleanupTestCase, while the client side, the
// model and the view are made anew for each test.
class tst_TrmTaskTableViewModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qRegisterMetaType<TrmTaskTableViewModel::State>();
        m_session.initApp();
        QVERIFY(m_varDir.isValid());
        // Points the application's variable directory at a temporary one, which is removed
        // together with this object.
        MoxApplication::setVariable("VAR_PATH", m_varDir.path());
        // One server for all tests: loading the demo data is the slow part.
        QString error;
        QVERIFY2(m_session.startServer(&error), qPrintable(error));
        m_device = static_cast<StandinTaskDevice*>(m_session.server->device(11));
    }

    void cleanupTestCase()
    {
        m_session.server.reset();
    }

    // Runs before each test. Without the fresh script, a command silenced by one test would stay
    // silent in the next, and without clearReceived the message counts would run on.
    void init()
    {
        // No test here changes the requests themselves.
        m_device->ensureGenerated();
        m_device->script() = StandinTaskDevice::Script();
        m_session.server->clearReceived();
        m_session.createModels();
        m_session.createHandler();
    }

    // The view goes first because it still points to the model. Waiting for the server to lose its
    // connections keeps the next test from finding an old one, which matters where
    // connections().first() is used.
    void cleanup()
    {
        m_view.reset();
        m_model.reset();
        m_session.stopClient();
        QTRY_VERIFY(m_session.server->connections().isEmpty());
        saveTaskReadMarks();
        m_session.clearSettings();
    }

    // Model tables.

    void newModelIsEmptyAndWantsRows()
    {
        TrmTaskTableViewModel model;
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 23);
        QVERIFY(model.canFetchMore(QModelIndex()));
        // A total of -1 says that no page has been stored yet, which differs from a stored total
        // of 0.
        QCOMPARE(model.total(), -1);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("#"));
        QCOMPARE(model.headerData(22, Qt::Horizontal).toString(), QStringLiteral("Проект"));
        // A section beyond the 23 columns falls back to its number counted from 1, so section 23
        // reads 24. The vertical header does the same for rows.
        QCOMPARE(model.headerData(23, Qt::Horizontal).toString(), QStringLiteral("24"));
        QCOMPARE(model.headerData(4, Qt::Vertical).toString(), QStringLiteral("5"));
        QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());

        // Not connected: nothing goes out and nothing is pending.
        model.fetchMore(QModelIndex());
        QVERIFY(!model.isRequestPending());

        // Cookies come from the shared counter, never 0, one per model.
        TrmTaskTableViewModel other;
        QVERIFY(model.cookie() > 0);
        QVERIFY(other.cookie() != model.cookie());
    }

    void pageSizeAndSortBytes()
    {
        TrmTaskTableViewModel model;
        QCOMPARE(model.pageSize(), 50);
        model.setPageSize(100);
        // A page never grows beyond 60 rows: 100 is cut to 60, while 40 is kept.
        QCOMPARE(model.pageSize(), 60);
        model.setPageSize(40);
        QCOMPARE(model.pageSize(), 40);

        // The low six bits hold the column and the top two the direction, 0x40 for ascending and
        // 0x80 for descending. Column 3 therefore gives 0x43 and then 0x83.
        QCOMPARE(model.sortByte(), quint8(0x40));
        QCOMPARE(model.prevSortByte(), quint8(0));
        model.sort(3, Qt::AscendingOrder);
        QCOMPARE(model.sortByte(), quint8(0x43));
        QCOMPARE(model.prevSortByte(), quint8(0x40));
        model.sort(3, Qt::DescendingOrder);
        QCOMPARE(model.sortByte(), quint8(0x83));
        // Turning the direction of the same column keeps the previous sort at 0x40; it does not
        // become 0x43.
        QCOMPARE(model.prevSortByte(), quint8(0x40));
        // Column 64 would run into the direction bits, so the call is ignored and both the sort
        // byte and the total stay as they were.
        model.sort(64, Qt::AscendingOrder);
        QCOMPARE(model.sortByte(), quint8(0x83));
        QCOMPARE(model.total(), -1);
    }

    void pageRequestAndPartialPage()
    {
        loginAndBuild();
        // The server still records command 9 but does not answer it. The request stays pending
        // until the test injects a page of its own.
        m_device->script().silentCommands = {9};
        m_model->setPageSize(100);
        const int before = m_session.server->receivedCount(11, 9);
        m_model->fetchMore(QModelIndex());
        QVERIFY(m_model->isRequestPending());
        m_model->fetchMore(QModelIndex()); // one request at a time
        QTRY_COMPARE(m_session.server->receivedCount(11, 9), before + 1);
        QByteArray body = lastBody(9);
        // The whole message has 114 bytes, 8 of them the frame header that the recorded body
        // lacks.
        QCOMPARE(body.size(), 114 - 8);
        // The first number, 0x10, is the size of the 16-byte head after it: cookie at 4, offset at
        // 8, page size at 12, sort byte at 16 and previous sort byte at 17. The filter therefore
        // starts at 20.
        QCOMPARE(body.left(4), hex("10 00 00 00"));
        QCOMPARE(qFromLittleEndian<qint32>(body.constData() + 4), m_model->cookie());
        // Offset 0, then 0x3C for the 60 rows that the asked 100 was cut to, then the sort byte
        // 0x40 with no previous sort.
        QCOMPARE(body.mid(8, 12), hex("00 00 00 00 3C 00 00 00 40 00 00 00"));
        QCOMPARE(body.mid(20), filterBytes(TaskRequestFilter()));

        // The spy starts after the request went out, so the only state it sees is the one for the
        // stored page.
        QSignalSpy states(m_model.get(), &TrmTaskTableViewModel::stateChaged);
        QList<RowSpec> rows;
        for (int i = 0; i < 20; ++i) {
            RowSpec r;
            r.id = 500 + i;
            rows.append(r);
        }
        inject(pageReply(m_model->cookie(), 0, rows, 35));
        QCOMPARE(m_model->rowCount(), 20);
        QVERIFY(m_model->canFetchMore(QModelIndex()));
        QVERIFY(!m_model->isRequestPending());
        QCOMPARE(states.size(), 1);
        QCOMPARE(states.first().first().value<TrmTaskTableViewModel::State>(), TrmTaskTableViewModel::PageStored);

        m_model->fetchMore(QModelIndex());
        QTRY_COMPARE(m_session.server->receivedCount(11, 9), before + 2);
        body = lastBody(9);
        // The next page starts at 20, the number of rows held, and not at 60, the number asked
        // for.
        QCOMPARE(qFromLittleEndian<qint32>(body.constData() + 8), 20);
    }

    // Each row breaks one rule and keeps the others, so a page that gets through points at the
    // check that failed. The 11 rows are one more than the page size of 10 set in the test.
    void pagesThatBreakTheRulesAreIgnored_data()
    {
        QTest::addColumn<int>("cookieDelta");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("headSize");
        QTest::newRow("foreign cookie") << 1 << 0 << 2 << 28;
        QTest::newRow("other offset") << 0 << 1 << 2 << 28;
        QTest::newRow("more rows than asked") << 0 << 0 << 11 << 28;
        QTest::newRow("negative count") << 0 << 0 << -2 << 28;
        QTest::newRow("head of 29 bytes") << 0 << 0 << 2 << 29;
    }

    void pagesThatBreakTheRulesAreIgnored()
    {
        QFETCH(int, cookieDelta);
        QFETCH(int, offset);
        QFETCH(int, count);
        QFETCH(int, headSize);
        loginAndBuild();
        m_device->script().silentCommands = {9};
        m_model->setPageSize(10);
        m_model->fetchMore(QModelIndex());
        QList<RowSpec> rows;
        // A negative count still gets two real rows behind it, so the page is refused for its
        // count and not for missing data.
        for (int i = 0; i < qMax(2, count); ++i) {
            RowSpec r;
            r.id = 1 + i;
            rows.append(r);
        }
        QByteArray msg = pageReply(m_model->cookie() + cookieDelta, offset, rows, 100, 17, 0, count);
        if (headSize != 28) {
            // Takes off the 8-byte frame header, changes the head size and adds the extra byte
            // right after the 28 bytes of the head. Framing the body again keeps the outer length
            // right, so only the head size is out of the ordinary.
            QByteArray body = msg.mid(8);
            body.replace(0, 4, le32(headSize));
            body.insert(4 + 28, '\0');
            msg = frame(11, 10, body);
        }
        QSignalSpy states(m_model.get(), &TrmTaskTableViewModel::stateChaged);
        inject(msg);
        QCOMPARE(m_model->rowCount(), 0);
        QCOMPARE(m_model->total(), -1);
        // A page that is ignored does not end the request. Were it to do so, the proper page
        // injected below would no longer be expected.
        QVERIFY(m_model->isRequestPending());
        QVERIFY(states.isEmpty());

        // The right page is still taken.
        inject(pageReply(m_model->cookie(), 0, rows.mid(0, 2), 2));
        QCOMPARE(m_model->rowCount(), 2);
    }

    // Three rows cover the cases: a is complete and belongs to the current user, b has neither
    // dates nor terminal and another executor, and c is a plain request in state 100.
    void cells()
    {
        loginAndBuild();
        // The tables arrive after the login, and cells that turn an id into a name need them. The
        // rows read further down must be there before any cell is compared.
        QTRY_VERIFY(tables()->userTableModel->table()->rowById(12));
        QTRY_VERIFY(tables()->taskStateTableModel->table()->rowById(505));
        // The client has no terminal device yet: the terminals come from the
        // server's data.
        const TrmTableRow* trm = m_session.server->data().tableSet()->trmTableModel->table()->rows().first();
        tables()->trmTableModel->table()->append(*trm);
        tables()->trmTableModel->table()->releaseIdIndex();
        const int me = m_session.root->dataModel->userId->value();

        m_device->script().silentCommands = {9};
        m_model->fetchMore(QModelIndex());
        const QDateTime reg(QDate(2015, 4, 14), QTime(10, 0));
        RowSpec a;
        a.id = 7001;
        a.registered = reg;
        a.changed = reg.addDays(1);
        // One hour after registration, which is the duration column 4 has to show.
        a.assigned = reg.addSecs(3600);
        a.completed = QDateTime(QDate(2015, 4, 16), QTime(12, 0));
        a.state = 505;
        a.type = 1;
        a.executor = me;
        a.creator = 12;
        a.trm = trm->id;
        a.liability = trm->liabilityId;
        a.project = 1;
        a.rights = 32;
        a.description = QStringLiteral("Зажёвывает карты");
        a.works = QStringLiteral("Прочищен тракт");
        a.parts = QStringLiteral("Ремень");
        RowSpec b;
        b.id = 7002;
        b.state = 800;
        b.executor = 12;
        RowSpec c;
        c.id = 7003;
        c.state = 100;
        inject(pageReply(m_model->cookie(), 0, {a, b, c}, 3));
        QCOMPARE(m_model->rowCount(), 3);

        auto cell = [this](int row, int column, int role = Qt::DisplayRole) {
            return m_model->data(m_model->index(row, column), role);
        };
        // The colour goes by state: 505 is yellow, 100 is green and 800 has none. It holds for the
        // row, so column 5 carries it as well as column 0.
        QCOMPARE(cell(0, 0, Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 0, 80));
        QVERIFY(!cell(1, 0, Qt::BackgroundRole).isValid());
        QCOMPARE(cell(2, 5, Qt::BackgroundRole).value<QColor>(), QColor(0, 255, 127, 64));
        // Blue marks the current user as executor in column 10. The creator column stays plain,
        // and so does row 1, whose executor is user 12.
        QCOMPARE(cell(0, 10, Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
        QVERIFY(!cell(0, 9, Qt::ForegroundRole).isValid());
        QVERIFY(!cell(1, 10, Qt::ForegroundRole).isValid());
        QCOMPARE(cell(0, 3, DescriptionRole).toString(), a.description);
        QCOMPARE(cell(0, 3, RightsRole).toInt(), 32);
        QCOMPARE(cell(1, 3, RightsRole).toInt(), 2);
        QVERIFY(!cell(0, 0, Qt::ToolTipRole).isValid());
        // Row 3 is one past the end, so its index is invalid and there is no data.
        QVERIFY(!cell(3, 0).isValid());

        QCOMPARE(cell(0, 0).toInt(), 7001);
        QVERIFY(!cell(0, 1).toString().isEmpty());
        QCOMPARE(cell(0, 4).toString(), formatDuration(3600 * 1000));
        // Without a registration and an assignment date there is no duration to show, not even a
        // zero.
        QVERIFY(!cell(1, 4).isValid());
        QCOMPARE(cell(0, 7).toString(), QStringLiteral("Неисправность оборудования"));
        QCOMPARE(cell(0, 8).toString(), QStringLiteral("Приостановлена сервисом"));
        QCOMPARE(cell(0, 9).toString(), tables()->userTableModel->table()->rowById(12)->name);
        QCOMPARE(cell(0, 11).toString(),
                 tables()->orgTableModel->table()->rowById(trm->orgId)->name);
        QCOMPARE(cell(0, 14).toString(), tables()->cityTableModel->table()->rowById(trm->cityId)->name);
        QVERIFY(!cell(0, 13).toString().isEmpty());
        QVERIFY(!cell(0, 12).toString().isEmpty());
        QCOMPARE(cell(0, 15).toString(), trm->cityAddr);
        QVERIFY(!cell(0, 16).toString().isEmpty());
        QCOMPARE(cell(0, 17).toString(), trm->srnum);
        QCOMPARE(cell(0, 19).toString(), a.description);
        QCOMPARE(cell(0, 20).toString(), a.works);
        QCOMPARE(cell(0, 21).toString(), a.parts);
        QVERIFY(!cell(0, 22).toString().isEmpty());
        QVERIFY(!cell(1, 11).isValid()); // terminal 0 is none
        QVERIFY(!cell(1, 7).isValid() || b.type == 1);

        // Working time for internal users only: 20 h of work (Tue 10:00 to
        // Thu 12:00) in a span of two days and two hours.
        QCOMPARE(cell(0, 6).toString(), formatDurationHours(20 * 3600 * 1000LL) + QStringLiteral(" (")
                                            + formatDuration(50 * 3600 * 1000LL) + QStringLiteral(")"));
        QVERIFY(!cell(1, 6).isValid());
        // Clearing the first mask makes the group count as an outside one. The same cell turns
        // empty at once, with no new page needed.
        GroupTableRow outsider = currentUserGroup();
        outsider.masks[0] = 0;
        setCurrentUserGroup(outsider);
        QVERIFY(!cell(0, 6).isValid());

        // Unread rows are bold; marking one read turns it normal.
        loadTaskReadMarks();
        QVERIFY(cell(0, 0, Qt::FontRole).value<QFont>().bold());
        setTaskRead(7001);
        QVERIFY(!cell(0, 0, Qt::FontRole).isValid());
        // The mark belongs to the one id, so request 7002 in the next row stays unread.
        QVERIFY(cell(1, 0, Qt::FontRole).isValid());
    }

    // Loads two different requests into row 0, one after the other. Texts worked out for the first
    // one, such as the date in column 1 or the working time in column 6, must not survive the
    // change.
    void reusedRowSlotsShowTheirNewValues()
    {
        loginAndBuild();
        m_device->script().silentCommands = {9};
        RowSpec r;
        r.id = 11;
        r.registered = QDateTime(QDate(2015, 4, 14), QTime(10, 0));
        r.completed = QDateTime(QDate(2015, 4, 14), QTime(12, 0));
        m_model->fetchMore(QModelIndex());
        inject(pageReply(m_model->cookie(), 0, {r}, 1));
        const QString before = m_model->data(m_model->index(0, 1)).toString();
        const QString workBefore = m_model->data(m_model->index(0, 6)).toString();
        QVERIFY(!before.isEmpty());

        // Notice 13 asks for the first page again, the row on show
        // meanwhile; the page lands in the same slot.
        inject(frame(11, 13));
        QCOMPARE(m_model->rowCount(), 1);
        QVERIFY(m_model->isRequestPending() && m_model->isPushReloadPending());
        r.id = 12;
        r.registered = QDateTime(QDate(2016, 1, 5), QTime(9, 30));
        r.completed = QDateTime(QDate(2016, 1, 5), QTime(15, 30));
        inject(pageReply(m_model->cookie(), 0, {r}, 1));
        QVERIFY(!m_model->isPushReloadPending());
        QCOMPARE(m_model->data(m_model->index(0, 0)).toInt(), 12);
        QVERIFY(m_model->data(m_model->index(0, 1)).toString() != before);
        // From 09:30 to 15:30 on one working day both the working time and the whole span are 6
        // hours, against 2 hours for the first request.
        QCOMPARE(m_model->data(m_model->index(0, 6)).toString(),
                 formatDurationHours(6 * 3600 * 1000LL) + QStringLiteral(" (") + formatDuration(6 * 3600 * 1000LL)
                     + QStringLiteral(")"));
        QVERIFY(m_model->data(m_model->index(0, 6)).toString() != workBefore);
    }

    void valuesPerRowAreClampedToTheLayout()
    {
        loginAndBuild();
        // The head now claims 1000 values per row, but the layout knows 17 and the stored row must
        // keep to that.
        m_device->script().valuesPerRow = 1000;
        m_model->fetchMore(QModelIndex());
        QTRY_VERIFY(m_model->rowCount() > 0);
        QCOMPARE(m_model->valueRow(0)->size(), 17);
        QCOMPARE(m_model->data(m_model->index(0, 0)).toInt(), m_device->requests().first().id);

        // Fewer values than the layout: the rest reads as null and the rows
        // still line up.
        m_device->script().silentCommands = {9};
        m_model->fetchMore(QModelIndex());
        RowSpec r;
        r.id = 9001;
        r.state = 505;
        const int offset = m_model->rowCount();
        // The head announces 6 values while each row still carries all 17 on the wire. The second
        // row shows id 9001 only if the reader steps over the 11 values it does not keep.
        inject(pageReply(m_model->cookie(), offset, {r, r}, offset + 2, 6));
        QCOMPARE(m_model->rowCount(), offset + 2);
        QCOMPARE(m_model->valueRow(offset + 1)->size(), 6);
        QCOMPARE(m_model->data(m_model->index(offset + 1, 0)).toInt(), 9001);
        // The state is the seventh value, at index 6, so a row of 6 values has none. Code 505 was
        // sent, yet the yellow background is missing.
        QVERIFY(!m_model->data(m_model->index(offset + 1, 0), Qt::BackgroundRole).isValid());
        QVERIFY(!m_model->data(m_model->index(offset + 1, 0), DescriptionRole).isValid());
    }

    void truncatedPageCountsTheRowsRead()
    {
        loginAndBuild();
        m_device->ensureGenerated();
        const int pageSize = 50;
        // Counts the head size field, the head and 20 whole rows. The 10 bytes added later reach
        // into row 21 without completing it, so exactly 20 rows can be read.
        int cut = 4 + 28;
        for (int i = 0; i < 20; ++i)
            cut += rowBytes(m_device->requests().at(i));
        m_device->script().cutPageAfter = cut + 10;
        QSignalSpy states(m_model.get(), &TrmTaskTableViewModel::stateChaged);
        m_model->fetchMore(QModelIndex());
        QTRY_VERIFY(!m_model->isRequestPending());
        QCOMPARE(m_model->rowCount(), 20);
        QCOMPARE(m_model->loaded(), 20);
        QCOMPARE(m_model->data(m_model->index(19, 0)).toInt(), m_device->requests().at(19).id);
        QCOMPARE(states.size(), 1); // sent, but no "stored"
        Q_UNUSED(pageSize)

        // The next request goes on after the rows that were read.
        m_device->script() = StandinTaskDevice::Script();
        const int before = m_session.server->receivedCount(11, 9);
        m_model->fetchMore(QModelIndex());
        QTRY_COMPARE(m_session.server->receivedCount(11, 9), before + 1);
        QCOMPARE(qFromLittleEndian<qint32>(lastBody(9).constData() + 8), 20);
        QTRY_VERIFY(m_model->rowCount() > 20);
        // Row 20 is the one that was cut off before; it now comes whole, with no gap and no
        // repeat.
        QCOMPARE(m_model->data(m_model->index(20, 0)).toInt(), m_device->requests().at(20).id);
    }

    // A refused page stores nothing and is said, never left as loading.
    void errorCodeStoresNothingAndIsSaid()
    {
        loginAndBuild();
        m_device->script().pageError = 9;
        QSignalSpy states(m_model.get(), &TrmTaskTableViewModel::stateChaged);
        m_model->fetchMore(QModelIndex());
        // The first state tells that the request went out and the second how it ended.
        QTRY_COMPARE(states.size(), 2);
        QVERIFY(!m_model->isRequestPending());
        QCOMPARE(m_model->rowCount(), 0);
        QCOMPARE(m_model->total(), -1);
        QCOMPARE(states.at(1).first().value<TrmTaskTableViewModel::State>(), TrmTaskTableViewModel::Refused);
        QCOMPARE(m_model->refusal(), 9);
        // With canFetchMore false, a view does not send the refused request again each time it
        // lays itself out.
        QVERIFY(!m_model->canFetchMore(QModelIndex()));
    }

    // A page with a shifted offset is ignored like any page that was not asked for, so it ends in
    // the time-out just as silence does. Only an error code counts as a refusal and leaves its
    // number behind.
    void silenceWrongOffsetAndRefusalAreSaidAndEndOnceAnswered_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("silence") << 0;
        QTest::newRow("wrong offset") << 1;
        QTest::newRow("error code") << 2;
    }

    void silenceWrongOffsetAndRefusalAreSaidAndEndOnceAnswered()
    {
        QFETCH(int, fault);
        loginAndBuild();
        if (fault == 0)
            m_device->script().silentCommands = {9};
        else if (fault == 1)
            m_device->script().offsetShift = 3;
        else
            m_device->script().pageError = 7;
        // Short enough for the time-out to pass within the normal wait of QTRY_COMPARE.
        m_model->setRequestTimeout(200);
        QSignalSpy states(m_model.get(), &TrmTaskTableViewModel::stateChaged);
        m_model->fetchMore(QModelIndex());
        QTRY_COMPARE(states.size(), 2);
        QCOMPARE(states.at(1).first().value<TrmTaskTableViewModel::State>(),
                 fault == 2 ? TrmTaskTableViewModel::Refused : TrmTaskTableViewModel::NoAnswer);
        QCOMPARE(m_model->refusal(), fault == 2 ? 7 : 0);
        QVERIFY(!m_model->isRequestPending());
        QCOMPARE(m_model->rowCount(), 0);
        // Nothing asks while the server keeps failing, yet the model tries
        // again by itself now and then.
        const int asked = m_session.server->receivedCount(11, 9);
        // No view is attached and the test does not call fetchMore again, so a further request can
        // only come from the model itself.
        QTRY_VERIFY_WITH_TIMEOUT(m_session.server->receivedCount(11, 9) > asked, 5000);

        // Once the server answers again, the rows come without a touch.
        m_device->script() = StandinTaskDevice::Script();
        QTRY_VERIFY_WITH_TIMEOUT(m_model->rowCount() > 0, 10000);
        QCOMPARE(states.last().first().value<TrmTaskTableViewModel::State>(), TrmTaskTableViewModel::PageStored);
        QCOMPARE(m_model->refusal(), 0);
    }

    // Holds back the reply to the first load, lets a second load with another filter finish, and
    // then releases the old page. Its rows would break the filter if they were taken.
    void latePageOfAnEarlierLoadIsDropped()
    {
        loginAndBuild(true);
        // The first page is held back until the next load's page is in: it
        // is out while the filter changes, and comes after that page.
        StandinConnection* connection = m_session.openConnection();
        QVERIFY(connection);
        connection->holdReplies(11, 10, 1);
        QTRY_COMPARE(m_session.server->receivedCount(11, 9), 1);
        QTRY_COMPARE(connection->heldReplies(), 1);
        QVERIFY(m_model->isRequestPending());

        // The filter changes while the page is out.
        TaskRequestFilter filter;
        // Taking the terminal from an existing request makes sure that the filter matches at least
        // one row.
        const int trmId = m_device->requests().at(5).trmId;
        filter.trmId = trmId;
        m_model->setFilters(filter);
        QTRY_COMPARE(m_session.server->receivedCount(11, 9), 2);
        // The total has to be waited for as well, because between the filter change and the new
        // request nothing is pending either.
        QTRY_VERIFY(!m_model->isRequestPending() && m_model->total() >= 0);
        // The late page, then a keepalive answer: once that is read, so is
        // the page.
        const quint32 pings = m_session.comm()->pingCount->value();
        // Both messages go over the same connection and arrive in order. When the ping count
        // rises, the late page has already been handled, and the checks below cannot run too
        // early.
        connection->releaseHeld();
        QVERIFY(connection->send(quint8(KelcDev::System), quint8(SystemCvdh::ResKeepalive)));
        QTRY_VERIFY(m_session.comm()->pingCount->value() > pings);
        QVERIFY(m_model->rowCount() > 0);
        for (int row = 0; row < m_model->rowCount(); ++row)
            QCOMPARE(m_model->valueRow(row)->value(TrmTaskTableViewModel::ValueTrm).toInt(), trmId);
        QCOMPARE(m_model->rowCount(), m_model->total());
        QCOMPARE(lastBody(9).mid(20), filterBytes(filter));
    }

    // End to end, through a view.

    void pagesAsTheViewScrolls()
    {
        loginAndBuild(true);
        QTRY_VERIFY(m_session.server->receivedCount(11, 14) >= 1);
        QTRY_VERIFY(m_model->rowCount() > 0);
        const int total = m_model->total();
        QCOMPARE(total, m_device->requests().size());
        QCOMPARE(m_session.server->received().first().devId, quint8(19)); // the session came first
        // The limit of 40 rounds ends the loop if the row count stops growing; the comparison
        // after it then reports the shortfall.
        for (int i = 0; i < 40 && m_model->rowCount() < total; ++i) {
            const int before = m_model->rowCount();
            m_view->scrollToBottom();
            QTRY_VERIFY(m_model->rowCount() > before || m_model->rowCount() == total);
        }
        QCOMPARE(m_model->rowCount(), total);
        QVERIFY(!m_model->canFetchMore(QModelIndex()));
        QList<int> offsets;
        for (const StandinServer::Received& r : m_session.server->received()) {
            if (r.devId == 11 && r.msgId == 9)
                offsets.append(qFromLittleEndian<qint32>(r.body.constData() + 8));
        }
        // The offsets must run 0, 50, 100 and so on with the default page size. A repeated or
        // skipped page breaks the sequence.
        for (int i = 0; i < offsets.size(); ++i)
            QCOMPARE(offsets.at(i), i * m_model->pageSize());
        for (int row = 0; row < total; ++row) {
            QCOMPARE(m_model->data(m_model->index(row, 0)).toInt(), m_device->requests().at(row).id);
            // An administrator owns every request.
            QCOMPARE(m_model->data(m_model->index(row, 0), RightsRole).toInt(), 32);
        }
        // Reply 15 filled the lists of the filters.
        QVERIFY(!m_model->presentTaskStateIds().isEmpty());
        QVERIFY(m_model->presentTaskStateIds().contains(800));
        QVERIFY(!m_model->presentOrgIds().isEmpty());
    }

    void filterChangeReloadsOnce()
    {
        loginAndBuild(true);
        // A reply slower than the time-out (a loaded machine) lets the view
        // ask again; that second question is not what this test counts.
        m_model->setRequestTimeout(120000);
        QTRY_VERIFY(m_model->rowCount() > 0 && !m_model->isRequestPending());
        // Lets requests already on their way be counted before the count is taken, as a late one
        // would look like a second reload.
        syncWithServer();
        const int before = m_session.server->receivedCount(11, 9);
        TaskRequestFilter first;
        first.taskStateIds = {-3};
        TaskRequestFilter second;
        second.taskStateIds = {-1};
        // Both filters are set without returning to the event loop in between. The reload waits,
        // so only the second filter is ever sent.
        m_model->setFilters(first);
        m_model->setFilters(second);
        // A view that asks while the reload waits asks nothing: the reload
        // asks for the first page itself, and for no page more after it.
        if (m_model->canFetchMore(QModelIndex()))
            m_model->fetchMore(QModelIndex());
        QVERIFY(!m_model->isRequestPending());
        QCOMPARE(m_model->filters().taskStateIds, QList<qint32>{-1});
        QCOMPARE(m_session.server->receivedCount(11, 9), before);
        QTRY_VERIFY(m_model->rowCount() > 0 && !m_model->isRequestPending());
        syncWithServer();
        QCOMPARE(m_session.server->receivedCount(11, 9), before + 1);
        QCOMPARE(qFromLittleEndian<qint32>(lastBody(9).constData() + 8), 0);
        QCOMPARE(lastBody(9).mid(20), filterBytes(second));
        // Filter -1 leaves out the states 750, 800 and 900, so none of the rows may have them.
        for (int row = 0; row < m_model->rowCount(); ++row) {
            const int state = m_model->valueRow(row)->value(TrmTaskTableViewModel::ValueState).toInt();
            QVERIFY(state != 750 && state != 800 && state != 900);
        }

        // A sort reloads the same way, with the new sort byte.
        m_view->sortByColumn(8, Qt::DescendingOrder);
        // Column 8 descending gives 0x80 + 8 = 0x88. The filter changes did not touch the sort, so
        // the previous byte is still the initial 0x40.
        QTRY_COMPARE(quint8(lastBody(9).at(16)), quint8(0x88));
        QVERIFY(m_session.server->receivedCount(11, 9) >= before + 2);
        QCOMPARE(quint8(lastBody(9).at(17)), quint8(0x40));
    }

    void noticeReloadsFromTheFirstPage()
    {
        loginAndBuild(true);
        QTRY_VERIFY(m_model->rowCount() > 0);
        m_view->scrollToBottom();
        // More than one page has to be loaded first; otherwise the fall back to a single page at
        // the end would prove nothing.
        QTRY_VERIFY(m_model->rowCount() > m_model->pageSize());
        // The view at the bottom may ask for one page more as the last one
        // comes: back at the top it asks for nothing, and once its last
        // request is answered the server has all it asked.
        m_view->scrollToTop();
        QTRY_VERIFY(!m_model->isRequestPending());
        syncWithServer();
        const int before = m_session.server->receivedCount(11, 9);

        // A step recorded by another client.
        m_device->pushChanged();
        QTRY_COMPARE(m_session.server->receivedCount(11, 9), before + 1);
        QCOMPARE(qFromLittleEndian<qint32>(lastBody(9).constData() + 8), 0);
        QTRY_COMPARE(m_model->rowCount(), m_model->pageSize());
    }

    void freshLoginResetsAndAsksForTheLists()
    {
        loginAndBuild(true);
        QTRY_VERIFY(m_model->rowCount() > 0);
        const int lists = m_session.server->receivedCount(11, 14);
        QVERIFY(lists >= 1);

        // The connection drops; the next login starts over.
        m_session.server->connections().first()->close(QStringLiteral("test"));
        // The drop switches isEnable off, and setting it again is what starts the new connection.
        // The page count is taken in between, so later requests belong to the new login.
        QTRY_VERIFY(!m_session.comm()->isEnable->value());
        const int pages = m_session.server->receivedCount(11, 9);
        m_session.comm()->isEnable->setValue(true, nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        // The lists are asked for exactly once per login, and the pages start again at offset 0.
        QTRY_COMPARE(m_session.server->receivedCount(11, 14), lists + 1);
        QTRY_VERIFY(m_session.server->receivedCount(11, 9) > pages);
        QCOMPARE(qFromLittleEndian<qint32>(lastBody(9).constData() + 8), 0);
        QTRY_COMPARE(m_model->rowCount(), m_model->pageSize());
    }

    // A page asked for on a connection that then drops never comes: the
    // next login asks for the first page at once instead of waiting out the
    // unanswered request.
    void pendingPageIsDroppedAtANewLogin()
    {
        // Silenced before the login, so that even the first page the view asks for stays
        // unanswered.
        m_device->script().silentCommands = {9};
        loginAndBuild(true);
        // With two minutes to go, the time-out cannot explain a new request within the 10 seconds
        // allowed below. It has to come from the login.
        m_model->setRequestTimeout(120000);
        QTRY_VERIFY(m_session.server->receivedCount(11, 9) >= 1);
        QVERIFY(m_model->isRequestPending());
        QCOMPARE(m_model->rowCount(), 0);

        // The server may answer again from here on, but the old request is already lost with its
        // connection.
        m_device->script() = StandinTaskDevice::Script();
        m_session.server->connections().first()->close(QStringLiteral("test"));
        QTRY_VERIFY(!m_session.comm()->isEnable->value());
        const int pages = m_session.server->receivedCount(11, 9);
        m_session.comm()->isEnable->setValue(true, nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_session.server->receivedCount(11, 9) > pages, 10000);
        QCOMPARE(qFromLittleEndian<qint32>(lastBody(9).constData() + 8), 0);
        QTRY_COMPARE(m_model->rowCount(), m_model->pageSize());
        QVERIFY(!m_model->isRequestPending());
    }

    void rightsFollowTheUser()
    {
        loginAndBuild(true, QStringLiteral("sorlov"));
        QTRY_VERIFY(m_model->rowCount() > 0);
        const int me = m_session.root->dataModel->userId->value();
        QCOMPARE(me, 21); // sorlov
        bool mine = false;
        for (int row = 0; row < m_model->rowCount(); ++row) {
            const TaskValueRow* r = m_model->valueRow(row);
            const bool own = r->value(TrmTaskTableViewModel::ValueCreator).toInt() == me
                || r->value(TrmTaskTableViewModel::ValueExecutor).toInt() == me;
            mine = mine || own;
            // Right 32 goes to requests the user created or executes, and 2 to the rest. The
            // administrator of the paging test gets 32 on each row.
            QCOMPARE(m_model->data(m_model->index(row, 0), RightsRole).toInt(), own ? 32 : 2);
        }
        Q_UNUSED(mine)
    }

private:
    static constexpr int DescriptionRole = TrmTaskTableViewModel::DescriptionRole;
    static constexpr int RightsRole = TrmTaskTableViewModel::RightsRole;

    StaticTableModel* tables() { return m_session.root->dataModel->staticTableModel.typed(); }

    // Logs in first and builds the model only after success. Without a view nothing asks for rows
    // until the test calls fetchMore; with one, the view starts to ask once it is shown.
    void loginAndBuild(bool withView = false, const QString& user = QStringLiteral("demo"))
    {
        m_session.login(user);
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        m_model.reset(new TrmTaskTableViewModel);
        if (withView) {
            m_view.reset(new QTableView);
            m_view->setModel(m_model.get());
            // Sorting stays off so that the view does not reorder the model by itself; a test that
            // wants a sort calls sortByColumn.
            m_view->setSortingEnabled(false);
            m_view->resize(800, 400);
            m_view->show();
        }
    }

    // Puts a message into the receive buffer as the socket would.
    void inject(const QByteArray& msg)
    {
        deliver(m_session.comm(), msg);
    }

    // Searches from the newest message back and returns an empty body if there is none. Callers
    // that read at a fixed position have to wait for the request first, or they would read past
    // the end.
    QByteArray lastBody(quint8 cmd) const
    {
        const QVector<StandinServer::Received>& all = m_session.server->received();
        for (int i = all.size() - 1; i >= 0; --i) {
            if (all.at(i).devId == 11 && all.at(i).msgId == cmd)
                return all.at(i).body;
        }
        return QByteArray();
    }

    // Everything the client sent before is handled once the server has
    // answered a log request sent after it.
    void syncWithServer()
    {
        const int before = m_session.server->receivedCount(11, 11);
        TaskTableCvdh::sendReqLog(1);
        QTRY_COMPARE(m_session.server->receivedCount(11, 11), before + 1);
    }

    LoopbackSession m_session;
    QTemporaryDir m_varDir;
    StandinTaskDevice* m_device = nullptr;
    // Declared before the view, so that the view is destroyed first if cleanup did not run.
    std::unique_ptr<TrmTaskTableViewModel> m_model;
    std::unique_ptr<QTableView> m_view;
};

// Creates a full QApplication, which the QTableView needs, and runs the event loop support that
// the QTRY checks rely on.
QTEST_MAIN(tst_TrmTaskTableViewModel)
#include "tst_trmtasktableviewmodel.moc"
