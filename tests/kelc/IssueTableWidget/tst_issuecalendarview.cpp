// The executors' calendar in a zone with daylight saving time: the scale
// per zoom class, zoom and keys, presses on the boxes, resizing, drops and
// what the ruler and the cells paint.

#include "IssueCalendarDelegate.h"
#include "IssueCalendarHeader.h"
#include "IssueCalendarView.h"
#include "IssueCalendarViewModel.h"
#include "IssueMimeData.h"
#include "IssueTabTestUtil.h"
#include "PagedTestFixture.h"

#include <QDrag>
#include <QHeaderView>
#include <QPainter>
#include <QWheelEvent>

#include <time.h>

using namespace IssueWire;
using namespace IssueTabTest;

namespace {

// Monday 9 March 2026, 12:00; summer time starts on 29 March.
const QDateTime Now(QDate(2026, 3, 9), QTime(12, 0));

// One issue of a calendar row as a test describes it. It is an aggregate, so a test may stop after
// endLimit and get an issue that is visible and editable. An invalid QDateTime in endLimit goes
// out as 0, and the view then limits a resize by the viewport instead of by a date.
struct Planned
{
    qint32 id;
    QString title;
    QDateTime start;
    QDateTime end;
    QDateTime endLimit;
    quint8 visible = 1;
    quint8 editable = 1;
};

// Serializes one executor and the issues given, in the field order calendarRow uses, but with
// dates and flags chosen by the test. The issue count goes before the issues, so an empty list
// gives a complete row with count 0; dropsAndDrags uses one as a free row to drop on.
QByteArray calendarRowOf(qint32 executorId, const QString& name, const QList<Planned>& issues)
{
    QByteArray out;
    putInt32(out, executorId);
    putString(out, name);
    putInt8(out, 0);
    putInt32(out, issues.size());
    for (const Planned& p : issues) {
        putInt32(out, p.id);
        putString(out, p.title);
        putDateTime(out, p.start);
        putDateTime(out, p.end);
        putDateTime(out, p.endLimit);
        putInt32(out, 0);
        putInt8(out, p.visible);
        putInt8(out, p.editable);
        putInt32(out, 0);
    }
    return out;
}

} // namespace

// Two kinds of view are tested here. scaleOnly gives a hidden view without a model, enough for
// arithmetic on ticks and times; makeView gives a shown view fed through the session, needed for
// boxes, mouse events and painting. Box positions come from the last paint, so tests repaint or
// wait before they read hitBoxes.
class TestIssueCalendarView : public QObject
{
    Q_OBJECT

private:
    // Shared by the test slots, from initTestCase to cleanupTestCase. Messages received in one
    // step stay recorded for the next, so a step that counts them calls clearReceived first.
    PagedTestFixture f;

    // A calendar view of 216 + width pixels, its model loaded with rows.
    std::unique_ptr<IssueCalendarView> makeView(const QList<QByteArray>& rows = {}, int width = 600)
    {
        std::unique_ptr<IssueCalendarView> view(new IssueCalendarView);
        // A fixed clock makes "today" and the jump of the asterisk key independent of the day the
        // test runs.
        view->setClock([] { return Now; });
        // The view is the model's parent, so the model lives as long as the returned pointer and
        // needs no owner of its own.
        auto* model = new IssueCalendarViewModel(view.get());
        view->setModel(model);
        // The frame takes its width on both sides, so it is added twice to leave exactly the name
        // column plus width pixels of viewport. The wait for scaleWidth below depends on this sum.
        view->resize(IssueCalendarView::NameColumnWidth + width + 2 * view->frameWidth(), 200);
        view->show();
        // QVERIFY returns without a value and can't be used in a function that returns one.
        // Failures are reported as a null pointer instead, which callers check before they touch
        // the view.
        if (!QTest::qWaitForWindowExposed(view.get()))
            return nullptr;
        // Puts Now at x 0 of the time column. With the initial zoom of one pixel an hour, an issue
        // that starts 24 hours after Now begins at x 24, which is how the tests below get their
        // positions.
        view->setAnchor(Now, 0);
        if (!rows.isEmpty()) {
            qint32 cookie = 0;
            // The reply has to carry the cookie of the request it answers, so the model must have
            // asked before a reply can be built. Zero means there is no request yet.
            if (!QTest::qWaitFor([&] { return (cookie = model->requestCookie()) != 0; }, kelctest::testTimeout(5000)))
                return nullptr;
            QByteArray bytes;
            for (const QByteArray& row : rows)
                bytes += row;
            // One page holds everything: total and count are both the number of rows and the
            // offset is 0, so the model has no further page to ask for.
            f.deliver(calendarListReply(0, rows.size(), cookie, 0, rows.size(), bytes));
            if (!QTest::qWaitFor([&] { return model->rowCount() == rows.size(); }, kelctest::testTimeout(5000)))
                return nullptr;
        }
        // Layout and scale are updated later, from the event loop. Waiting for both the width and
        // the end of the rebuild keeps a late rebuild from moving boxes after a test has read
        // them.
        if (!QTest::qWaitFor([&] { return view->scaleWidth() == width && !view->isRebuildPending(); }, kelctest::testTimeout(5000)))
            return nullptr;
        // Paints at once instead of queuing an update, so the hit boxes match the loaded rows when
        // the caller gets the view.
        view->viewport()->repaint();
        return view;
    }

    // Builds a scale without window, model or event loop. Zoom, anchor and width are set first and
    // rebuildScale is then called directly, so the ticks are ready on return. The caller owns the
    // view and puts it into a unique_ptr.
    static IssueCalendarView* scaleOnly(int zoom, const QDateTime& anchor, int width)
    {
        auto* view = new IssueCalendarView;
        view->setClock([] { return Now; });
        view->setZoomIndex(zoom);
        view->setAnchor(anchor, 0);
        view->setScaleWidth(width);
        view->rebuildScale();
        return view;
    }

    // Turns a box into a point for a mouse event. Box rectangles are measured from the top of the
    // ruler while mouse positions start at the viewport below it, so the ruler's height comes off
    // y. x is the same in both and includes the name column.
    QPoint boxPoint(IssueCalendarView* view, const IssueCalendarView::HitBox& box, int x) const
    {
        return QPoint(x, box.rect.center().y() - view->rulerHeight());
    }

private slots:
    void initTestCase()
    {
        qputenv("TZ", "Europe/Berlin");
        tzset();
        f.start();
    }
    void cleanupTestCase() { f.stop(); }

    // Zoom 11 shows an hour per pixel, so 240 pixels hold the ten days from 29 January to 7
    // February. Ticks 0 and 3 carry a month label and reach the top: the first because it opens
    // the scale, the other because it is 1 February. The rest start at 18, in the lower band.
    void dayScale()
    {
        std::unique_ptr<IssueCalendarView> view(scaleOnly(11, QDateTime(QDate(2026, 1, 29), QTime(0, 0)), 24 * 10));
        const QList<IssueCalendarView::Tick>& ticks = view->ticks();
        QCOMPARE(ticks.size(), 10);
        for (int i = 0; i < ticks.size(); ++i) {
            const IssueCalendarView::Tick& tick = ticks.at(i);
            const QDate date = QDate(2026, 1, 29).addDays(i);
            QCOMPARE(tick.time, QDateTime(date, QTime(0, 0)));
            QCOMPARE(tick.x, 24 * i);
            QCOMPARE(tick.width, 24);
            QCOMPARE(tick.minorLabel, QString::number(date.day()));
            const bool major = i == 0 || date.day() == 1;
            QCOMPARE(tick.top, major ? 0 : 18);
            QCOMPARE(tick.majorLabel, major ? IssueCalendarView::dateText(tick.time, QStringLiteral("MMMM yyyy"))
                                            : QString());
        }
        // The loop takes its expected labels from dateText itself and would accept a wrong
        // language or case form. These literals pin the month name down.
        QCOMPARE(ticks.at(0).majorLabel, QStringLiteral("январь 2026"));
        QCOMPARE(ticks.at(3).majorLabel, QStringLiteral("февраль 2026"));
        QVERIFY(view->weekLines().isEmpty());
        // The night summer time starts, the day is an hour short.
        view.reset(scaleOnly(11, QDateTime(QDate(2026, 3, 28), QTime(0, 0)), 24 * 3));
        // Tick 1 is 29 March, which has 23 hours in this zone, and so 23 pixels at an hour each. A
        // scale that added 24 hours per day would give 24 and shift the days after it.
        QCOMPARE(view->ticks().at(1).width, 23);
    }

    // Zoom 35 shows a day per pixel. From 1 January 2024 the years begin at x 0, 366, 731, 1096
    // and 1461, which makes at least five ticks in 1825 pixels. The last one ends at 1827, past
    // the scale, and still has to report its full 366 days.
    void yearScale()
    {
        const int width = 365 * 5;
        std::unique_ptr<IssueCalendarView> view(scaleOnly(35, QDateTime(QDate(2024, 1, 1), QTime(0, 0)), width));
        const QList<IssueCalendarView::Tick>& ticks = view->ticks();
        QVERIFY(ticks.size() >= 5);
        for (const IssueCalendarView::Tick& tick : ticks) {
            QCOMPARE(tick.time.date().dayOfYear(), 1);
            QCOMPARE(tick.width, tick.time.date().daysInYear());
            QCOMPARE(tick.top, 0);
            QCOMPARE(tick.majorLabel, QString::number(tick.time.date().year()));
            QCOMPARE(tick.minorLabel, QString());
            QCOMPARE(tick.kind, IssueCalendarView::PlainTick);
        }
        const QList<int>& weeks = view->weekLines();
        // Five years hold about 260 Mondays; 208 is a loose lower bound that catches missing lines
        // without depending on where the scale ends.
        QVERIFY(weeks.size() > 52 * 4);
        // Pixels are whole days of 86400 seconds: in summer a local
        // midnight falls an hour before the day's pixel starts.
        for (int x : weeks)
            QVERIFY(view->timeAt(x).date().dayOfWeek() == 1 || view->timeAt(x + 1).date().dayOfWeek() == 1);
        // A change to or from summer time can move a line by one pixel, so neighbours may be 6 to
        // 8 pixels apart instead of exactly 7.
        for (int i = 1; i < weeks.size(); ++i)
            QVERIFY(qAbs(weeks.at(i) - weeks.at(i - 1) - 7) <= 1);
        // Bounded: one tick per pixel and two more at most.
        QVERIFY(ticks.size() <= width + 2);
    }

    // Each anchor is a moment where a tick of its zoom begins, so the first tick falls on it and
    // its kind can be checked. 1 November 2025 is both a Saturday and the start of a month: it
    // shows that month ticks take no weekend colour. Hour ticks are marked on weekends but not for
    // today.
    void tickKinds_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QDateTime>("anchor");
        QTest::addColumn<int>("kind");
        const QDateTime saturday(QDate(2026, 3, 7), QTime(0, 0));
        const QDateTime today(Now.date(), QTime(0, 0));
        QTest::newRow("hours, saturday") << 0 << saturday << int(IssueCalendarView::WeekendTick);
        QTest::newRow("hours, today") << 2 << today << int(IssueCalendarView::PlainTick);
        QTest::newRow("wide days, saturday") << 3 << saturday << int(IssueCalendarView::WeekendTick);
        QTest::newRow("wide days, today") << 3 << today << int(IssueCalendarView::TodayTick);
        QTest::newRow("narrow days, today") << 11 << today << int(IssueCalendarView::TodayTick);
        QTest::newRow("narrow days, monday before") << 11 << today.addDays(-7) << int(IssueCalendarView::PlainTick);
        QTest::newRow("months, saturday") << 12 << QDateTime(QDate(2025, 11, 1), QTime(0, 0))
                                          << int(IssueCalendarView::PlainTick);
    }
    void tickKinds()
    {
        QFETCH(int, zoom);
        QFETCH(QDateTime, anchor);
        QFETCH(int, kind);
        // 50 pixels are enough, since just the first tick is looked at.
        std::unique_ptr<IssueCalendarView> view(scaleOnly(zoom, anchor, 50));
        QVERIFY(!view->ticks().isEmpty());
        QCOMPARE(view->ticks().at(0).time, anchor);
        QCOMPARE(int(view->ticks().at(0).kind), kind);
    }

    // From 2026 to 9999 there are about 250 billion seconds, far more than an int holds. xOf
    // therefore has to stop at 1 << 20 pixels in both directions, still beyond the scale's edge so
    // that the side stays right. An invalid time gives 0.
    void farDatesAndLoopsAreBounded()
    {
        std::unique_ptr<IssueCalendarView> view(scaleOnly(0, Now, 300));
        QVERIFY(view->ticks().size() <= 302);
        QVERIFY(view->xOf(QDateTime(QDate(9999, 12, 31), QTime(0, 0))) > 300);
        QVERIFY(view->xOf(QDateTime(QDate(9999, 12, 31), QTime(0, 0))) <= (1 << 20));
        QVERIFY(view->xOf(QDateTime(QDate(100, 1, 1), QTime(0, 0))) >= -(1 << 20));
        QCOMPARE(view->xOf(QDateTime()), 0);
    }

    void wheelKeepsTheMomentUnderTheMouse()
    {
        std::unique_ptr<IssueCalendarView> view = makeView();
        QVERIFY(view);
        view->setZoomIndex(11);
        QTRY_VERIFY(!view->isRebuildPending());
        const int x = 300;
        const QDateTime under = view->timeAt(x);
        // The event position counts from the viewport's edge, while timeAt and xOf count from the
        // start of the time column, hence the name column added here and absent below.
        const QPointF position(IssueCalendarView::NameColumnWidth + x, 50);
        QWheelEvent wheel(position, view->viewport()->mapToGlobal(position.toPoint()), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &wheel);
        // One notch forward, 120 units, lowers the index by one: small indexes are the close
        // zooms, large ones the wide views.
        QCOMPARE(view->zoomIndex(), 10);
        QTRY_VERIFY(!view->isRebuildPending());
        // Positions are whole pixels, so the moment can't return to exactly the same place. One
        // pixel, or less than one pixel's worth of seconds at the new zoom, is the accepted error.
        QVERIFY(qAbs(view->xOf(under) - x) <= 1);
        QVERIFY(qAbs(view->timeAt(x).secsTo(under)) < view->step().secondsPerPixel);
    }

    void keys()
    {
        std::unique_ptr<IssueCalendarView> view = makeView();
        QVERIFY(view);
        view->setZoomIndex(0);
        // The rebuild caused by setZoomIndex has to finish first. Otherwise the pending flag
        // checked after the key press could be left over from it and prove nothing about the key.
        QTRY_VERIFY(!view->isRebuildPending());
        QTest::keyClick(view.get(), Qt::Key_Plus);
        // At either end of the zoom range the index stays put, yet the key still schedules a
        // rebuild.
        QCOMPARE(view->zoomIndex(), 0);
        QVERIFY(view->isRebuildPending());
        view->setZoomIndex(35);
        QTRY_VERIFY(!view->isRebuildPending());
        QTest::keyClick(view.get(), Qt::Key_Minus);
        QCOMPARE(view->zoomIndex(), 35);
        QVERIFY(view->isRebuildPending());
        view->setZoomIndex(11);
        const QDateTime anchor = view->anchorTime();
        QTest::keyClick(view.get(), Qt::Key_Right);
        QCOMPARE(view->anchorTime(), anchor.addDays(1));
        // The first press undoes the step to the right and the second goes a day before the start,
        // so both directions are shown to use the same step.
        QTest::keyClick(view.get(), Qt::Key_Left);
        QTest::keyClick(view.get(), Qt::Key_Left);
        QCOMPARE(view->anchorTime(), anchor.addDays(-1));
        QTest::keyClick(view.get(), Qt::Key_Asterisk);
        // The asterisk takes the anchor from the clock set in makeView. It also changes anchorX to
        // -1, where the view had been anchored at x 0.
        QCOMPARE(view->anchorTime(), Now);
        QCOMPARE(view->anchorX(), -1);
    }

    void pressesOnBoxes()
    {
        const QList<Planned> plan = {
            {101, QStringLiteral("Можно двигать"), Now.addSecs(3600 * 24), Now.addSecs(3600 * 72), Now.addSecs(3600 * 96)},
            {102, QStringLiteral("Скрытая"), Now.addSecs(3600 * 120), Now.addSecs(3600 * 150), QDateTime(), 0, 1},
        };
        std::unique_ptr<IssueCalendarView> view = makeView({calendarRowOf(15, QStringLiteral("Сидоров"), plan)});
        QVERIFY(view);
        QTRY_COMPARE(view->hitBoxes().size(), 2);
        QWidget* viewport = view->viewport();
        const IssueCalendarView::HitBox movable = view->hitBoxes().at(0);
        QCOMPARE(movable.issue.issueId, 101);
        QCOMPARE(movable.rect.left(), IssueCalendarView::NameColumnWidth + 24);
        // QRect::right is the last column inside the rectangle, so this box covers 24 to 72
        // inclusive and is 49 pixels wide. The pixel at 72 is the one that starts a resize.
        QCOMPARE(movable.rect.right(), IssueCalendarView::NameColumnWidth + 72);

        // One pixel left of the last column: a move.
        sendMouse(viewport, QEvent::MouseButtonPress, boxPoint(view.get(), movable, movable.rect.right() - 1),
                  Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(view->mouseState(), IssueCalendarView::Move);
        QCOMPARE(view->dragIssueId(), 101);
        sendMouse(viewport, QEvent::MouseButtonRelease, boxPoint(view.get(), movable, movable.rect.right() - 1),
                  Qt::LeftButton, Qt::NoButton);
        QCOMPARE(view->mouseState(), IssueCalendarView::Idle);

        // The last pixel column: a resize, limited by the end limit.
        const QPoint edge = boxPoint(view.get(), movable, movable.rect.right());
        sendMouse(viewport, QEvent::MouseButtonPress, edge, Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(view->mouseState(), IssueCalendarView::Resize);
        // The end limit is 96 hours after Now, so the edge may go to x 96 even though the mouse is
        // pulled much further below.
        QCOMPARE(view->resizeLimit(), IssueCalendarView::NameColumnWidth + 96);
        sendMouse(viewport, QEvent::MouseMove, edge + QPoint(500, 0), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(view->dragRect().right(), IssueCalendarView::NameColumnWidth + 96);
        sendMouse(viewport, QEvent::MouseMove, edge - QPoint(500, 0), Qt::NoButton, Qt::LeftButton);
        // Pulled far left of its own start, the box keeps a width of 2 and doesn't turn inside
        // out.
        QCOMPARE(view->dragRect().width(), 2);
        // While resizing, the box is drawn only where the mouse has it.
        sendMouse(viewport, QEvent::MouseMove, edge + QPoint(10, 0), Qt::NoButton, Qt::LeftButton);
        viewport->repaint();
        QCOMPARE(view->hitBoxes().size(), 1);
        QCOMPARE(view->hitBoxes().at(0).issue.issueId, 102);
        // Cleared just before the release, so that the one message counted next is the one the
        // release sends.
        f.server->clearReceived();
        sendMouse(viewport, QEvent::MouseButtonRelease, edge + QPoint(10, 0), Qt::LeftButton, Qt::NoButton);
        QTRY_COMPARE(f.received(33, 6), 1);
        QByteArray expected = wire::le32(101);
        // The edge was at 72 in the time column and the mouse took it 10 further, so the new end
        // is the time at 82. The message holds the issue id and that time, without the start.
        putDateTime(expected, view->timeAt(72 + 10));
        QCOMPARE(f.lastBody(33, 6), expected);

        // A box the user may not see: no move, but a double click opens it.
        viewport->repaint();
        // The repaint brings the resized box back into the list, so the second box is at index 1
        // again.
        const IssueCalendarView::HitBox hidden = view->hitBoxes().at(1);
        QCOMPARE(hidden.issue.issueId, 102);
        const QPoint inside = boxPoint(view.get(), hidden, hidden.rect.center().x());
        sendMouse(viewport, QEvent::MouseButtonPress, inside, Qt::LeftButton, Qt::LeftButton);
        // This issue is editable but not visible, and the missing visibility alone is enough to
        // refuse the move.
        QCOMPARE(view->mouseState(), IssueCalendarView::Idle);
        sendMouse(viewport, QEvent::MouseButtonRelease, inside, Qt::LeftButton, Qt::NoButton);
        QSignalSpy opened(view.get(), &IssueCalendarView::issueDoubleClicked);
        sendMouse(viewport, QEvent::MouseButtonDblClick, inside, Qt::LeftButton, Qt::LeftButton);
        sendMouse(viewport, QEvent::MouseButtonRelease, inside, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.at(0).at(0).toInt(), 102);

        // Empty space: nothing.
        const QPoint empty(IssueCalendarView::NameColumnWidth + 300, inside.y());
        sendMouse(viewport, QEvent::MouseButtonPress, empty, Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(view->mouseState(), IssueCalendarView::Pan);
        sendMouse(viewport, QEvent::MouseButtonRelease, empty, Qt::LeftButton, Qt::NoButton);
        sendMouse(viewport, QEvent::MouseButtonDblClick, empty, Qt::LeftButton, Qt::LeftButton);
        sendMouse(viewport, QEvent::MouseButtonRelease, empty, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(opened.count(), 1);
    }

    // Two boxes of one executor overlap: the later one is painted over the
    // earlier, and a press, a double click or a tip there is about it.
    void overlappingBoxesAnswerForTheOneOnTop()
    {
        const QList<Planned> plan = {
            {201, QStringLiteral("Под низом"), Now.addSecs(3600 * 24), Now.addSecs(3600 * 72), QDateTime()},
            {202, QStringLiteral("Сверху, с очень длинным названием"), Now.addSecs(3600 * 48),
             Now.addSecs(3600 * 96), QDateTime()},
        };
        std::unique_ptr<IssueCalendarView> view = makeView({calendarRowOf(15, QStringLiteral("Сидоров"), plan)});
        QVERIFY(view);
        QTRY_COMPARE(view->hitBoxes().size(), 2);
        // The list follows the paint order, with the box on top last. Where boxes overlap, a
        // lookup that took the first match would answer for the covered one.
        const IssueCalendarView::HitBox below = view->hitBoxes().at(0);
        const IssueCalendarView::HitBox above = view->hitBoxes().at(1);
        QCOMPARE(below.issue.issueId, 201);
        QCOMPARE(above.issue.issueId, 202);
        QVERIFY(below.rect.intersects(above.rect));

        QWidget* viewport = view->viewport();
        QSignalSpy opened(view.get(), &IssueCalendarView::issueDoubleClicked);
        const struct {
            int hours;
            int issueId;
        } points[] = {{30, 201}, {60, 202}, {90, 202}};
        // The boxes cover 24 to 72 and 48 to 96. Hour 30 lies in the first alone, 60 in both and
        // 90 in the second alone. None of them is a box's last column, which would start a resize
        // instead of a move.
        for (const auto& point : points) {
            const QPoint at = boxPoint(view.get(), below, IssueCalendarView::NameColumnWidth + point.hours);
            sendMouse(viewport, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
            QCOMPARE(view->dragIssueId(), point.issueId);
            sendMouse(viewport, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
            sendMouse(viewport, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
            sendMouse(viewport, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
            QCOMPARE(opened.count(), 1);
            // takeFirst also empties the spy, so the count of 1 holds for each point separately.
            QCOMPARE(opened.takeFirst().at(0).toInt(), point.issueId);
        }
        const QPoint overlap = boxPoint(view.get(), below, IssueCalendarView::NameColumnWidth + 60);
        QVERIFY(view->toolTipAt(overlap).contains(QStringLiteral("Сверху")));
    }

    void resizeStopsAtTheViewport()
    {
        // No end limit is given, so the viewport's width becomes the limit. The box ends at x 10
        // and is pulled 5000 pixels, far beyond it.
        const QList<Planned> plan = {{201, QStringLiteral("Без предела"), Now, Now.addSecs(3600 * 10), QDateTime()}};
        std::unique_ptr<IssueCalendarView> view = makeView({calendarRowOf(15, QStringLiteral("Сидоров"), plan)});
        QVERIFY(view);
        QTRY_COMPARE(view->hitBoxes().size(), 1);
        const IssueCalendarView::HitBox box = view->hitBoxes().at(0);
        const QPoint edge = boxPoint(view.get(), box, box.rect.right());
        sendMouse(view->viewport(), QEvent::MouseButtonPress, edge, Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(view->resizeLimit(), view->viewport()->width());
        sendMouse(view->viewport(), QEvent::MouseMove, edge + QPoint(5000, 0), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(view->dragRect().right(), view->viewport()->width());
        sendMouse(view->viewport(), QEvent::MouseButtonRelease, edge, Qt::LeftButton, Qt::NoButton);
    }

    void dropsAndDrags()
    {
        const QList<Planned> plan = {{301, QStringLiteral("Перенести"), Now.addSecs(3600 * 24), Now.addSecs(3600 * 48), QDateTime()}};
        std::unique_ptr<IssueCalendarView> view = makeView(
            {calendarRowOf(15, QStringLiteral("Сидоров"), plan), calendarRowOf(16, QStringLiteral("Орлов"), {})});
        QVERIFY(view);
        IssueMimeData issue(55);
        issue.setData(IssueMimeData::mimeType(), QByteArray());
        // visualRect already gives viewport coordinates, so the ruler's height isn't subtracted
        // here as it is in boxPoint. The row is the second executor's, who has no issues.
        const int rowY = view->visualRect(view->model()->index(1, 1)).center().y();
        // Now sits at x = 0 of the time column: nothing before it.
        QVERIFY(!view->dropAllowedAt(&issue, QPoint(IssueCalendarView::NameColumnWidth - 1, rowY)));
        QVERIFY(view->dropAllowedAt(&issue, QPoint(IssueCalendarView::NameColumnWidth + 40, rowY)));
        // The text reads like an issue id but lacks the issue format, and a drop is judged by its
        // format.
        QMimeData text;
        text.setText(QStringLiteral("55"));
        QVERIFY(!view->dropAllowedAt(&text, QPoint(IssueCalendarView::NameColumnWidth + 40, rowY)));
        QVERIFY(!view->dropIssueAt(&issue, QPoint(IssueCalendarView::NameColumnWidth - 1, rowY)));

        f.server->clearReceived();
        QVERIFY(view->dropIssueAt(&issue, QPoint(IssueCalendarView::NameColumnWidth + 40, rowY)));
        QTRY_COMPARE(f.received(33, 3), 1);
        // The executor comes from the row under the mouse, 16 and not 15, and the start from the x
        // within the time column.
        QByteArray expected = wire::le32(55) + wire::le32(16);
        putDateTime(expected, view->timeAt(40));
        QCOMPARE(f.lastBody(33, 3), expected);

        // Dragging a box: its image and the grab point travel with it.
        QTRY_COMPARE(view->hitBoxes().size(), 1);
        const IssueCalendarView::HitBox box = view->hitBoxes().at(0);
        QList<QDrag*> drags;
        QPoint hotSpot;
        QSize image;
        // The runner stands in for running the drag, which would wait for a real mouse. It copies
        // the hot spot and image size while the drag is being started; the mime data is read after
        // it returns, so the QDrag has to outlive the runner.
        view->setDragRunner([&](QDrag* drag) {
            drags << drag;
            hotSpot = drag->hotSpot();
            image = drag->pixmap().size();
        });
        const QPoint press = boxPoint(view.get(), box, box.rect.left() + 5);
        sendMouse(view->viewport(), QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
        // Moving by exactly startDragDistance is enough to start the drag. The hot spot still
        // counts from the press, 5 pixels into the box, and not from where the mouse is by then.
        sendMouse(view->viewport(), QEvent::MouseMove, press + QPoint(QApplication::startDragDistance(), 0),
                  Qt::NoButton, Qt::LeftButton);
        QCOMPARE(drags.size(), 1);
        QCOMPARE(hotSpot.x(), 5);
        QCOMPARE(image, box.rect.size());
        qint32 id = 0;
        QVERIFY(IssueMimeData::readIssueId(drags.at(0)->mimeData(), id));
        QCOMPARE(id, 301);
        sendMouse(view->viewport(), QEvent::MouseButtonRelease, press, Qt::LeftButton, Qt::NoButton);
    }

    void paintingAndToolTips()
    {
        // The title contains markup on purpose: toolTipAt has to return it character for
        // character. At 6 pixels, 0 to 5, the box is too narrow for the text, so it is elided.
        const QString longTitle = QStringLiteral("<b>Очень длинное название задачи</b>, которое не поместится");
        const QList<Planned> plan = {
            {401, longTitle, Now.addDays(-3), Now.addSecs(3600 * 5), QDateTime()},
            {402, QStringLiteral("Тайна"), Now.addSecs(3600 * 30), Now.addSecs(3600 * 33), QDateTime(), 0, 0},
        };
        std::unique_ptr<IssueCalendarView> view = makeView({calendarRowOf(15, QStringLiteral("Сидоров"), plan)});
        QVERIFY(view);
        QTRY_COMPARE(view->hitBoxes().size(), 2);
        // Started before the left edge: the box begins at the column's edge.
        const IssueCalendarView::HitBox clipped = view->hitBoxes().at(0);
        QCOMPARE(clipped.rect.left(), IssueCalendarView::NameColumnWidth);
        QCOMPARE(clipped.rect.right(), IssueCalendarView::NameColumnWidth + 5);
        QVERIFY(clipped.elided);
        const QPoint clippedPoint(clipped.rect.center().x(), clipped.rect.center().y() - view->rulerHeight());
        QCOMPARE(view->toolTipAt(clippedPoint), longTitle);
        const IssueCalendarView::HitBox hidden = view->hitBoxes().at(1);
        QVERIFY(hidden.elided);
        // For an issue the user may not see, the tip shows a fixed text and not the title "Тайна",
        // even though the title was in the reply.
        QCOMPARE(view->toolTipAt(QPoint(hidden.rect.center().x(), hidden.rect.center().y() - view->rulerHeight())),
                 QStringLiteral("<Скрытая задача>"));
        QCOMPARE(view->toolTipAt(QPoint(IssueCalendarView::NameColumnWidth + 500, 5)), QString());

        // A cell: the first tick has no line, the next ones have.
        view->setAnchor(QDateTime(QDate(2026, 3, 10), QTime(0, 0)), 0);
        view->rebuildScale();
        QCOMPARE(view->ticks().at(0).x, 0);
        QImage cell(240, IssueCalendarView::RowHeight, QImage::Format_ARGB32);
        cell.fill(Qt::black);
        {
            // The inner block ends the painter before the image's pixels are read.
            QPainter painter(&cell);
            QStyleOptionViewItem option;
            option.rect = QRect(0, 0, 240, IssueCalendarView::RowHeight);
            option.initFrom(view.get());
            view->itemDelegate()->paint(&painter, option, view->model()->index(0, 1));
        }
        const QRgb plain = cell.pixel(1, 2);
        QCOMPARE(cell.pixel(0, 2), plain);
        QVERIFY(cell.pixel(24, 2) != plain);

        // The ruler: no line at x 0 in the lower band either.
        QImage ruler(view->horizontalHeader()->size(), QImage::Format_ARGB32);
        ruler.fill(Qt::black);
        view->horizontalHeader()->render(&ruler);
        const int x0 = view->horizontalHeader()->sectionPosition(1);
        // Row 26 lies in the lower band, which starts at 18. The tick at 24 is no month start, so
        // its line begins at 18 and is already there in row 20.
        QCOMPARE(ruler.pixel(x0, 26), ruler.pixel(x0 + 1, 26));
        QVERIFY(ruler.pixel(x0 + 24, 20) != ruler.pixel(x0 + 23, 20));
    }
};

// A main of its own is needed because the zone must be set before the application object and the
// test exist. tzset makes the C library read the changed variable. In a zone without summer time,
// the 23-pixel day in dayScale would fail.
int main(int argc, char* argv[])
{
    // Local time with daylight saving time, whatever the machine's zone.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QApplication app(argc, argv);
    TestIssueCalendarView test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_issuecalendarview.moc"
