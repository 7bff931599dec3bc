#include "TrmLogWidget.h"

#include "CurrentUser.h"
#include "LimitedTextEdit.h"
#include "MoxSettings.h"
#include "RTableView.h"
#include "TaskNewWidget.h"
#include "TaskWorkflow.h"
#include "TrmCmdCvdh.h"
#include "TrmLogSessionFixture.h"
#include "TrmLogViewModel.h"
#include "WindowOpeners.h"

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QToolButton>
#include <QToolTip>
#include <QScopeGuard>
#include <QtTest>

#include <memory>

using namespace wire;

// QTest::addColumn and QFETCH carry the script of a data row in a QVariant, which needs the type
// declared to Qt.
Q_DECLARE_METATYPE(StandinTrmLogDevice::Script)

class tst_TrmLogWidget : public QObject
{
    Q_OBJECT

private:
    // The first request waits the default time; those after it this long.
    static constexpr int ShortReplyTimeout = 300 * KELC_TEST_TIMEOUT_FACTOR;

    // Shared by the whole run. Its request counter keeps growing from case to case, so only
    // differences between two readings mean anything.
    TrmLogSessionFixture m_fixture;
    int m_trmId = 0;
    // The group as it stood after the login. setTaskRights works on copies of it, and cleanup sets
    // it again.
    GroupTableRow m_demoGroup;
    std::unique_ptr<TrmLogWidget> m_widget;
    // Ids handed to the event editor's opener, in the order of the calls; the opener set in init
    // fills it instead of opening a window.
    QList<int> m_openedEvents;

    // Shows a new widget for the watched terminal and returns it once its first request has gone
    // out, or null if none does within five seconds. The widget stays owned by m_widget.
    TrmLogWidget* openWidget()
    {
        // Read before the widget exists, because the request may go out as early as its
        // construction or show().
        const int before = m_fixture.logRequests();
        m_widget.reset(new TrmLogWidget(nullptr, m_trmId));
        // A fixed size gives the checks on row positions, empty space and scrolling the same
        // ground in each case.
        m_widget->resize(900, 500);
        m_widget->show();
        if (!QTest::qWaitFor([&] { return m_fixture.logRequests() > before; }, 5000))
            return nullptr;
        return m_widget.get();
    }

    // The silent stand-in's requests answered by hand with these rows from
    // 0: a log shorter than the first window is asked for again, so the
    // second request is answered the same way.
    bool answer(const QList<TrmLogTableRow>& rows, int total)
    {
        QByteArray bytes;
        for (const TrmLogTableRow& r : rows)
            bytes += TrmLogSessionFixture::rowBytes(r);
        TrmLogViewModel* model = m_widget->model();
        for (int round = 0; round < 2 && model->loadedCount() == 0; ++round) {
            // Counted before the reply goes out, since the reply itself can set off the next
            // request and a later reading could already include it.
            const int before = m_fixture.logRequests();
            // The cookie is read anew in each round, so the second reply carries that of the
            // second request.
            m_fixture.deliverReply(TrmLogSessionFixture::replyBody(model->lastRequest().cookie, m_trmId, 0,
                                                                   rows.size(), total, bytes));
            if (model->loadedCount() == 0
                && !QTest::qWaitFor([&] { return m_fixture.logRequests() > before; }, 5000))
                return false;
        }
        return model->loadedCount() == rows.size();
    }

    // Replaces the whole of mask 3 and leaves the other masks as the demo user has them. Starting
    // from m_demoGroup rather than the current group keeps two calls from adding up:
    // setTaskRights(0) really leaves no bit set.
    void setTaskRights(quint64 mask)
    {
        GroupTableRow group = m_demoGroup;
        group.masks[3] = mask;
        setCurrentUserGroup(group);
    }

private slots:
    // A failed check here makes Qt Test skip the cases, so they can rely on a running session and
    // a positive terminal id.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_fixture.start(&error), qPrintable(error));
        m_trmId = m_fixture.watchedTerminal();
        QVERIFY(m_trmId > 0);
        m_demoGroup = currentUserGroup();
    }

    void cleanupTestCase() { m_fixture.stop(); }

    void init()
    {
        // A fresh script first, so that nothing set by the previous case or data row, such as a
        // bias on the total, stays in force.
        m_fixture.logDevice()->script() = StandinTrmLogDevice::Script();
        m_fixture.logDevice()->script().silent = true;
        m_openedEvents.clear();
        WindowOpeners::setOpener(WindowKind::TrmEventEditor,
                                 [this](QWidget*, int id, int, Qt::WindowModality, const WindowContext&) {
                                     m_openedEvents.append(id);
                                     return true;
                                 });
    }

    // The order matters: the header state is in the settings once a widget is gone, as
    // headerStateIsKept checks, so the settings are cleared last. Cleared earlier, a hidden column
    // could turn up in the next case.
    void cleanup()
    {
        m_widget.reset();
        WindowOpeners::clear();
        setCurrentUserGroup(m_demoGroup);
        MoxUserSettings().settings()->clear();
    }

    void firstStart()
    {
        QVERIFY(openWidget());
        const TrmTableRow* trm = m_fixture.tables()->trmTableModel->table()->rowById(m_trmId);
        QVERIFY(trm);
        QCOMPARE(m_widget->windowTitle(), QStringLiteral("Журнал - ") + trm->intnum);
        QCOMPARE(m_widget->objectName(), QStringLiteral("TrmLogWidget"));
        QVERIFY(m_widget->filterBar()->isHidden());
        QCOMPARE(m_widget->filterButtons().size(), 5);
        QCOMPARE(m_widget->filterButtons().value(0)->property("eventtype").toInt(), 0xFFFF);
        QCOMPARE(m_widget->filterButtons().value(4)->property("eventtype").toInt(), 16);

        // The first request, byte for byte: positions 0..50 by time
        // descending, after record number ascending.
        const qint32 cookie = m_widget->model()->lastRequest().cookie;
        const QByteArray sent = frame(6, 1, m_fixture.session.server->lastReceived(6, 1).body);
        // The numbers agree with each other: positions 0..50 are 51 rows, 0x33. Cookie, terminal,
        // first position and count take 16 bytes, the two sort bytes 2 and the filter 8, which
        // makes 26, or 0x1a. With the 8 bytes in front and the 4 of that length the frame is 38
        // bytes, 0x26.
        QCOMPARE(sent, hex("fe26000000000601" "1a000000") + le32(cookie) + le32(m_trmId)
                           + hex("00000000" "33000000" "8140") + QByteArray(8, '\0'));

        RTableView* view = m_widget->view();
        QCOMPARE(view->objectName(), QStringLiteral("TrmLogTableWidget"));
        QCOMPARE(view->horizontalHeader()->sortIndicatorSection(), 1);
        QCOMPARE(view->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        QStringList visible;
        // Goes by logical column, so the list tells which columns are shown, whatever their order
        // on the screen.
        for (int c = 0; c < TrmLogWidget::ColumnCount; ++c) {
            if (!view->isColumnHidden(c))
                visible << m_widget->model()->headerData(c, Qt::Horizontal).toString();
        }
        QCOMPARE(visible, (QStringList{"#", "Дата", "Н,t°", "В,t°", "AC", "DC1", "DC2", "Событие", "Трн", "Трнд",
                                       "Касс 1", "Касс 2", "Касс 3", "Касс 4", "Касс 5", "Касс 6", "Касс 7",
                                       "Касс 8"}));
        QCOMPARE(view->columnWidth(1), 160);
        QCOMPARE(view->columnWidth(11), 200);
        QCOMPARE(view->columnWidth(13), 50);
    }

    void headerStateIsKept()
    {
        QVERIFY(openWidget());
        m_widget->view()->setColumnHidden(3, true);
        m_widget->view()->sortByColumn(0, Qt::AscendingOrder);
        QCOMPARE(m_widget->model()->sortByte(), quint8(0x40));
        // Destroyed explicitly before the next openWidget. There reset() would build the new
        // widget first and delete the old one after, so the new one could start before the old
        // state was stored.
        m_widget.reset();
        QVERIFY(!MoxUserSettings().value(QStringLiteral("TrmLogWidget/headerState8")).toByteArray().isEmpty());

        QVERIFY(openWidget());
        QVERIFY(m_widget->view()->isColumnHidden(3));
        QCOMPARE(m_fixture.lastRequest().sort, quint8(0x40));
        // The new sort key pushes the former one to second place: 0x40 is column 0 ascending, 0x81
        // column 1 descending. A first start sends the same two bytes the other way round.
        QCOMPARE(m_fixture.lastRequest().prevSort, quint8(0x81));
    }

    void lineBecomesANewRequest()
    {
        QVERIFY(openWidget());
        TrmLogTableRow row = TrmLogSessionFixture::row(12, QStringLiteral("Открыт сейф"));
        row.dateTime = QDateTime(QDate(2014, 3, 5), QTime(10, 20, 30));
        QVERIFY(answer({row}, 1));
        QTRY_COMPARE(m_widget->model()->rowCount(), 1);
        // The full stop and the line break are added by the widget; the row's own text has
        // neither.
        const QString expected = QStringLiteral("05.03.2014 10:20:30 : Открыт сейф.\n");
        QCOMPARE(m_widget->taskDescriptionOf(0), expected);

        RTableView* view = m_widget->view();
        const QPoint onRow = view->visualRect(m_widget->model()->index(0, 1)).center();
        setTaskRights(quint64(1) << TaskRight::Reg);
        QMenu* menu = m_widget->contextMenuAt(onRow);
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("Создать заявку"));
        // Triggered directly, without a click on the popup. The dialog must exist as a child of
        // the widget when trigger() returns, since the search for it follows without waiting.
        menu->actions().at(0)->trigger();
        menu->close();
        auto* dialog = m_widget->findChild<TaskNewWidget*>();
        QVERIFY(dialog);
        QCOMPARE(dialog->descriptionEditor()->toPlainText(), expected);
        QCOMPARE(dialog->taskRecord().trmId, m_trmId);
        dialog->close();
        // The dialog may outlive close() until the event loop runs, hence the wait.
        QTRY_VERIFY(!m_widget->findChild<TaskNewWidget*>());

        // Without the right, on an empty part of the table, or on a line
        // not loaded: no menu.
        QVERIFY(!m_widget->contextMenuAt(QPoint(5, view->viewport()->height() - 2)));
        setTaskRights(0);
        QVERIFY(!m_widget->contextMenuAt(onRow));
        // The dialog checks the right itself and does not rely on the menu having done so.
        QVERIFY(!m_widget->openTaskDialog(expected));
    }

    void returnOpensTheEventType()
    {
        QVERIFY(openWidget());
        QList<TrmLogTableRow> rows{TrmLogSessionFixture::row(3), TrmLogSessionFixture::row(2)};
        rows[1].eventTypeId = 99999; // not in the dictionary
        QVERIFY(answer(rows, 2));
        QTRY_COMPARE(m_widget->model()->rowCount(), 2);
        RTableView* view = m_widget->view();
        view->setFocus();
        view->setCurrentIndex(m_widget->model()->index(0, 1));

        // The keypad's Enter comes first, while the list is still empty; afterwards a 3 in it can
        // only be the work of Return.
        QTest::keyClick(view, Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(m_openedEvents.isEmpty());
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(m_openedEvents, QList<int>{3});

        m_widget->tableViewDoubleClicked(m_widget->model()->index(0, 4));
        QCOMPARE(m_openedEvents, (QList<int>{3, 3}));
        // Row 1 has the type missing from the dictionary, so the list stays at two entries.
        m_widget->tableViewDoubleClicked(m_widget->model()->index(1, 4));
        QCOMPARE(m_openedEvents.size(), 2);

        // Unregistered: nothing opens, nothing breaks.
        WindowOpeners::clear();
        // The current row was set to 0 above, whose type did open before, so the unchanged count
        // comes from the cleared opener.
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(m_openedEvents.size(), 2);
    }

    void loadingTipAndFilterButtons()
    {
        QVERIFY(openWidget());
        QVERIFY(m_widget->tipLabel());
        QVERIFY(m_widget->tipLabel()->isVisible());
        QCOMPARE(m_widget->tipLabel()->text(), QStringLiteral("Загрузка ..."));
        QVERIFY(answer({TrmLogSessionFixture::row(1)}, 1));
        QTRY_VERIFY(!m_widget->tipLabel()->isVisible());

        // "Все" checks the four others and reloads; the filter stays zero.
        const int before = m_fixture.logRequests();
        m_widget->filterButtons().value(0)->click();
        // Four more buttons change state with this click, yet one request is expected, not one for
        // each button.
        QTRY_COMPARE(m_fixture.logRequests(), before + 1);
        for (int key = 1; key <= 4; ++key)
            QVERIFY(m_widget->filterButtons().value(key)->isChecked());
        const QByteArray body = m_fixture.session.server->lastReceived(6, 1).body;
        // The filter is the last eight bytes of the request, as in firstStart. All types checked
        // is sent the same way as none checked.
        QCOMPARE(body.right(8), QByteArray(8, '\0'));
    }

    // Servers that answer late, wrongly or beside the asked window: the
    // loading ends, and the table says why in place of its rows until the
    // log is read. Retries stay bounded: one more request at most.
    void misbehavingServerEndsTheLoading_data()
    {
        QTest::addColumn<StandinTrmLogDevice::Script>("script");
        // Scroll to the end of the table once its first rows are in.
        QTest::addColumn<bool>("scrollToEnd");
        QTest::addColumn<QString>("problem");
        // Requests sent in all; 0: not counted.
        QTest::addColumn<int>("requests");
        const QString unreadable = QStringLiteral("Не удалось прочитать журнал");
        const int entries = m_fixture.logDevice()->total(m_fixture.watchedTerminal());
        StandinTrmLogDevice::Script s;
        // The reply starts at another position than the one asked for.
        s.firstShift = 7;
        QTest::newRow("first never matches") << s << false << unreadable << 2;
        s = {};
        s.totalBias = 3000;
        QTest::newRow("fewer rows than the total") << s << true << unreadable << 0;
        s = {};
        // The bias is added to the real number of entries, so this one gives a total of -5, and
        // the bare -entries further down gives 0.
        s.totalBias = -entries - 5;
        QTest::newRow("negative total") << s << false << unreadable << 1;
        s = {};
        s.totalBias = -entries;
        QTest::newRow("total 0 with rows") << s << false << unreadable << 1;
        // Unanswered windows are asked for again before the log says so.
        s = {};
        s.silent = true;
        QTest::newRow("no reply") << s << false << QStringLiteral("Не отвечает") << PageAttempts::Max;
        s = {};
        s.foreignCookie = true;
        QTest::newRow("another cookie") << s << false << QStringLiteral("Не отвечает") << PageAttempts::Max;
        s = {};
        s.error = 5;
        QTest::newRow("error code") << s << false << QStringLiteral("Error code: 5") << 1;
        s = {};
        s.cutLastRow = true;
        QTest::newRow("last row cut short") << s << false << unreadable << 1;
        s = {};
        s.totalStep = -1;
        QTest::newRow("total shrinks on every reply") << s << true << unreadable << 0;
        // Each reply's total differs from the one before, and its rows never
        // cover the asked window: asked once more, then given up.
        s = {};
        // At most 10 rows come back where 51 were asked for.
        s.maxCount = 10;
        s.totalStep = 1;
        QTest::newRow("total changes on every reply that does not fit") << s << false << unreadable << 2;
    }

    void misbehavingServerEndsTheLoading()
    {
        QFETCH(StandinTrmLogDevice::Script, script);
        QFETCH(bool, scrollToEnd);
        QFETCH(QString, problem);
        QFETCH(int, requests);
        StandinTrmLogDevice* device = m_fixture.logDevice();
        // Replaces the silent script of init as a whole, and does so before the widget opens, so
        // that the first request already meets it.
        device->script() = script;

        const int before = m_fixture.logRequests();
        QVERIFY(openWidget());
        TrmLogViewModel* model = m_widget->model();
        model->setReplyTimeout(ShortReplyTimeout);
        if (scrollToEnd) {
            // More than 100 rows put the end of the table well outside the first window of 51, so
            // scrolling there needs a new request.
            QTRY_VERIFY_WITH_TIMEOUT(model->rowCount() > 100 && model->rowAt(0), 30000);
            m_widget->view()->scrollToBottom();
            // Waits until a window from the lower half has been asked for. Otherwise the check for
            // an idle model below could pass on the quiet moment before the scroll takes effect.
            QTRY_VERIFY_WITH_TIMEOUT(model->lastRequest().first > model->rowCount() / 2, 30000);
        }
        QLabel* label = m_widget->problemLabel();
        QTRY_VERIFY_WITH_TIMEOUT(!model->isRequestPending() && label->isVisible(), 30000);
        QCOMPARE(label->text(), problem);
        QVERIFY(!m_widget->tipLabel()->isVisible());
        // Shown where the rows would be.
        QVERIFY(m_widget->view()->viewport()->rect().contains(label->geometry()));
        // With the loading over, the count must hold still for a while: a hidden retry loop would
        // show up here.
        const int asked = m_fixture.logRequests();
        QTest::qWait(300);
        QCOMPARE(m_fixture.logRequests(), asked);
        QVERIFY(label->isVisible());
        // A counted row fails at its first window and leaves the table empty. An uncounted one has
        // read some rows before failing, so the table keeps its length, but its last row is not
        // loaded.
        if (requests > 0) {
            QCOMPARE(asked, before + requests);
            QCOMPARE(model->rowCount(), 0);
        } else {
            QVERIFY(!model->rowAt(model->rowCount() - 1));
        }

        // It stays until the log is read.
        device->script() = StandinTrmLogDevice::Script();
        // Back to the top before the refresh, because the wait below needs row 0 to be loaded.
        m_widget->view()->scrollToTop();
        m_widget->updateFromRemote();
        QTRY_VERIFY_WITH_TIMEOUT(model->rowAt(0) && !label->isVisible(), 30000);
    }

    // An outage of the log's device: every refresh during it ends saying
    // that the server does not answer, its loading tip gone, and the first
    // refresh after it shows the log.
    void outageIsSaidAtEveryRefreshAndEndsAtTheNext()
    {
        StandinTrmLogDevice* device = m_fixture.logDevice();
        // init left the script silent. Unless that is lifted, the refresh after the outage would
        // get no answer either.
        device->script().silent = false;
        StandinConnection* connection = m_fixture.session.openConnection();
        QVERIFY(connection);
        // The other cases share the session.
        const auto restore = qScopeGuard([connection] { connection->setDropped(6, false); });
        // The guard is set up before the drop, since a failing QVERIFY returns at once and would
        // leave the device cut off for the following cases.
        connection->setDropped(6, true);
        const int before = m_fixture.logRequests();
        QVERIFY(openWidget());
        TrmLogViewModel* model = m_widget->model();
        model->setReplyTimeout(ShortReplyTimeout);
        QLabel* label = m_widget->problemLabel();
        // Round 0 is the loading that opening the widget starts; round 1 is a refresh asked for
        // during the outage.
        for (int refresh = 0; refresh < 2; ++refresh) {
            if (refresh > 0) {
                m_widget->updateFromRemote();
                QVERIFY(m_widget->tipLabel()->isVisible());
                QCOMPARE(m_widget->tipLabel()->text(), QStringLiteral("Загрузка ..."));
            }
            QTRY_VERIFY_WITH_TIMEOUT(!model->isRequestPending() && !m_widget->tipLabel()->isVisible(), 30000);
            QVERIFY(label->isVisible());
            QCOMPARE(label->text(), QStringLiteral("Не отвечает"));
            // Each refresh uses up its full number of attempts: before + Max after the first,
            // before + 2 * Max after the second.
            QCOMPARE(m_fixture.logRequests(), before + (refresh + 1) * PageAttempts::Max);
        }

        connection->setDropped(6, false);
        m_widget->updateFromRemote();
        QTRY_VERIFY_WITH_TIMEOUT(model->rowAt(0) && !label->isVisible() && !m_widget->tipLabel()->isVisible(), 30000);
    }

    // A terminal pushing "log changed" hundreds of times a second: the tab
    // asks a few times rather than once a push, and ends on the last change.
    void pushFloodEndsOnTheLastChange()
    {
        StandinTrmLogDevice* device = m_fixture.logDevice();
        device->script().silent = false;
        QVERIFY(openWidget());
        TrmLogViewModel* model = m_widget->model();
        // The first loading must be over, or its requests would be counted against the flood.
        QTRY_VERIFY_WITH_TIMEOUT(model->total() > 0 && model->rowAt(0) && !model->isRequestPending(), 30000);

        const int before = m_fixture.logRequests();
        const int pushes = 400;
        device->floodChanges(m_trmId, pushes, 20);
        QTRY_VERIFY_WITH_TIMEOUT(!device->isFlooding(), 30000);
        // Read after the flood has ended, because the total grows while it runs.
        const int total = device->total(m_trmId);
        // An idle model is not enough: a push may have been noted without its request having gone
        // out yet, which isChangePending() tells.
        QTRY_VERIFY_WITH_TIMEOUT(model->total() == total && model->rowAt(0) && !model->isRequestPending()
                                     && !model->isChangePending(),
                                 30000);
        // Newest first: the last change is read.
        QCOMPARE(model->rowAt(0)->id, total);
        const int asked = m_fixture.logRequests() - before;
        // 400 pushes allow 40 requests at most.
        QVERIFY2(asked <= pushes / 10, qPrintable(QStringLiteral("%1 requests for %2 pushes").arg(asked).arg(pushes)));
    }

    // Against the stand-in's own logs.
    void pagesWhileScrollingAndReloadsOnPushes()
    {
        m_fixture.logDevice()->script().silent = false;
        QVERIFY(openWidget());
        TrmLogViewModel* model = m_widget->model();
        QTRY_VERIFY_WITH_TIMEOUT(model->total() >= StandinTrmLogDevice::MinEntries, 10000);
        const int total = model->total();
        QCOMPARE(total, m_fixture.logDevice()->total(m_trmId));
        QTRY_COMPARE(model->rowCount(), total);
        // Newest first.
        QTRY_COMPARE(model->index(0, 0).data().toInt(), total);
        // Having the full row count does not mean having the rows: most of the log is still to be
        // fetched as it is scrolled to.
        QVERIFY(model->loadedCount() < total);

        QScrollBar* bar = m_widget->view()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 100);
        bar->setValue(bar->maximum() / 2);
        int first = -1;
        int last = -1;
        m_widget->view()->visibleRowRange(&first, &last);
        // Past 60 the visible rows lie outside the first window of 0..50, so they can only come
        // from a request made by scrolling.
        QVERIFY2(first > 60, qPrintable(QStringLiteral("%1 %2 %3").arg(first).arg(last).arg(bar->maximum())));
        QTRY_VERIFY_WITH_TIMEOUT(model->rowAt(first) && model->rowAt(last), 5000);
        // Entries are numbered from 1 and shown newest first: of 500 entries, row 0 shows 500 and
        // row 240 shows 260.
        QCOMPARE(model->index(first, 0).data().toInt(), total - first);
        // Row 55 lies between the first window and the visible rows: a jump does not load what it
        // passes over.
        QVERIFY(!model->rowAt(55));

        // The feed changes the terminal's state: one entry more, pushed.
        StandinTrmStatusDevice* status = StandinTrmStatusDevice::of(m_fixture.session.server.data());
        TrmState state(status->state(m_trmId));
        // Switches between 1 and 2, so the new value differs from the old one whatever the state
        // was.
        state.setField(TrmState::SafeDoor, state.safeDoor() == 2 ? 1 : 2);
        QVERIFY(status->setState(m_trmId, state.value()));
        QTRY_COMPARE_WITH_TIMEOUT(model->total(), total + 1, 5000);
        // The new entry goes on top and moves the others down by one, so the same row now shows a
        // number one higher.
        QTRY_COMPARE(model->index(first, 0).data().toInt(), total + 1 - first);

        // A watchdog command adds its own entry, from the demo user.
        QVERIFY(TrmCmdCvdh::sendTrmCmd(m_trmId, 20019));
        QTRY_COMPARE_WITH_TIMEOUT(model->total(), total + 2, 5000);
        // The view stood in the middle of the log, so the newest rows have to be scrolled to
        // before row 0 can be expected.
        bar->setValue(0);
        QTRY_VERIFY(model->rowAt(0));
        QCOMPARE(model->rowAt(0)->sourceUserId, currentUserId());
        QCOMPARE(model->rowAt(0)->id, total + 2);

        // After a dropped connection and a new login the tab loads again.
        m_fixture.comm()->isEnable->setValue(false, nullptr);
        // The old connection must be gone before it is enabled again; otherwise the check of the
        // login state could pass on the old login.
        QTRY_VERIFY(!m_fixture.session.openConnection());
        m_fixture.comm()->isEnable->setValue(true, nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        m_widget->updateFromRemote();
        // The refresh forgets the old total at once, before any reply. The wait that follows
        // therefore cannot pass on the number from before the break.
        QCOMPARE(model->total(), -1);
        QTRY_COMPARE_WITH_TIMEOUT(model->total(), total + 2, 5000);
        QTRY_VERIFY(model->rowAt(0));
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included below for
// the test to link.
QTEST_MAIN(tst_TrmLogWidget)
#include "tst_trmlogwidget.moc"
