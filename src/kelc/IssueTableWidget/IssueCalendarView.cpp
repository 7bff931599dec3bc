/*
 * Shows the executors' issues on a time scale that can be zoomed, panned and edited by mouse.
 * Three inputs fix the scale: the zoom index, the width of column 1, and an anchor, a moment held
 * at a given pixel. Changing them emits scaleChanged(), and a zero timer then runs rebuildScale(),
 * whose edges, ticks and week lines the header and the delegate draw. Painting fills m_hitBoxes,
 * on which presses, hovering and tool tips depend. Moving or resizing a box only sends a request;
 * the model is not changed here.
 */
#include "IssueCalendarView.h"

#include "CalendarTableCvdh.h"
#include "ColorScheme.h"
#include "IssueCalendarDelegate.h"
#include "IssueCalendarHeader.h"
#include "IssueCalendarViewModel.h"
#include "IssueMimeData.h"
#include "RussianDates.h"
#include "ShownText.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

namespace {

const ColorScheme viewColors;

// Pixels beyond which a moment counts as far outside the scale. Any box
// or tick out there is clipped anyway; holding it here keeps every sum of
// pixels far from int's limits.
constexpr qint64 FarPixels = 1 << 20;

QPoint rounded(const QPointF& point)
{
    return QPoint(qRound(point.x()), qRound(point.y()));
}

} // namespace

// Seconds per pixel, then the tick step in seconds, days, months or years, of which exactly one is
// set per row. Row 0 makes an hour 3600 / 60 = 60 pixels wide, row 3 a day 86400 / 180 = 480, and
// the last row gives a day one pixel. The index ranges in zoomClass() and the bounds 3, 11 and 12
// used for shading and week lines follow these rows and have to change with them.
const IssueCalendarView::ScaleStep IssueCalendarView::scaleSteps[] = {
    {60, 3600, 0, 0, 0},   {90, 3600, 0, 0, 0},   {120, 3600, 0, 0, 0},  {180, 0, 1, 0, 0},
    {300, 0, 1, 0, 0},     {480, 0, 1, 0, 0},     {720, 0, 1, 0, 0},     {900, 0, 1, 0, 0},
    {1200, 0, 1, 0, 0},    {1800, 0, 1, 0, 0},    {2700, 0, 1, 0, 0},    {3600, 0, 1, 0, 0},
    {5400, 0, 0, 1, 0},    {7200, 0, 0, 1, 0},    {10800, 0, 0, 1, 0},   {14400, 0, 0, 1, 0},
    {18000, 0, 0, 1, 0},   {21600, 0, 0, 1, 0},   {25200, 0, 0, 3, 0},   {28800, 0, 0, 3, 0},
    {32400, 0, 0, 3, 0},   {36000, 0, 0, 3, 0},   {39600, 0, 0, 3, 0},   {43200, 0, 0, 3, 0},
    {46800, 0, 0, 6, 0},   {50400, 0, 0, 6, 0},   {54000, 0, 0, 6, 0},   {57600, 0, 0, 6, 0},
    {61200, 0, 0, 6, 0},   {64800, 0, 0, 6, 0},   {68400, 0, 0, 0, 1},   {72000, 0, 0, 0, 1},
    {75600, 0, 0, 0, 1},   {79200, 0, 0, 0, 1},   {82800, 0, 0, 0, 1},   {86400, 0, 0, 0, 1},
};
static_assert(sizeof(IssueCalendarView::scaleSteps) / sizeof(IssueCalendarView::scaleSteps[0])
                  == IssueCalendarView::ZoomCount,
              "one scale step per zoom index");

IssueCalendarView::IssueCalendarView(QWidget* parent)
    : QTableView(parent)
    , m_dragRunner([](QDrag* drag) { drag->exec(Qt::MoveAction); })
    , m_clock([] { return QDateTime::currentDateTime(); })
{
    m_anchorTime = now();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::NoSelection);
    setItemDelegate(new IssueCalendarDelegate(this));
    setHorizontalHeader(new IssueCalendarHeader(this));
    setDragEnabled(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setAcceptDrops(true);
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
    setAutoScroll(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(RowHeight);
    verticalHeader()->hide();
    connect(this, &IssueCalendarView::scaleChanged, this, &IssueCalendarView::changeScale);
}

IssueCalendarView::~IssueCalendarView() = default;

void IssueCalendarView::setModel(QAbstractItemModel* model)
{
    QTableView::setModel(model);
    if (auto* header = qobject_cast<IssueCalendarHeader*>(horizontalHeader()))
        header->setupResizeModes();
}

IssueCalendarViewModel* IssueCalendarView::calendarModel() const
{
    return qobject_cast<IssueCalendarViewModel*>(model());
}

// Hit boxes, m_dragRect and the points given to hitTest() count y from the top of the ruler, while
// mouse events count from the top of the viewport; this height is the difference.
int IssueCalendarView::rulerHeight() const
{
    return horizontalHeader()->isHidden() ? 0 : horizontalHeader()->height();
}

int IssueCalendarView::xOf(const QDateTime& time) const
{
    if (!time.isValid() || !m_leftTime.isValid())
        return 0;
    return xOfMSecs(time.toMSecsSinceEpoch());
}

// The result counts from the left edge of the scale; viewport positions are larger by
// NameColumnWidth. At 60 seconds per pixel, 90 seconds after the edge give 1. Division truncates
// towards zero, so 59 seconds before the edge still give 0.
int IssueCalendarView::xOfMSecs(qint64 msecs) const
{
    if (!m_leftTime.isValid())
        return 0;
    // As QDateTime::secsTo counts: whole seconds, truncated.
    const qint64 x = (msecs - m_leftMSecs) / 1000 / step().secondsPerPixel;
    return int(qBound(-FarPixels, x, FarPixels));
}

QDateTime IssueCalendarView::timeAt(int x) const
{
    return m_leftTime.addSecs(qint64(x) * step().secondsPerPixel);
}

IssueCalendarView::ZoomClass IssueCalendarView::zoomClass(int zoomIndex)
{
    if (zoomIndex <= 2)
        return Hours;
    if (zoomIndex <= 8)
        return WideDays;
    if (zoomIndex <= 11)
        return NarrowDays;
    if (zoomIndex <= 17)
        return Months;
    if (zoomIndex <= 23)
        return Quarters;
    if (zoomIndex <= 29)
        return HalfYears;
    return Years;
}

QString IssueCalendarView::dateText(const QDateTime& time, const QString& format)
{
    const QLocale& russian = russianLocale();
    // A month named on its own takes the nominative form.
    if (format == QLatin1String("MMMM"))
        return russian.standaloneMonthName(time.date().month());
    if (format == QLatin1String("MMMM yyyy"))
        return russian.standaloneMonthName(time.date().month()) + QLatin1Char(' ')
            + QString::number(time.date().year());
    return russianDateText(time, format);
}

QString IssueCalendarView::issueText(const CalendarTableRow::Issue& issue)
{
    // A box is elided, and its tip wrapped, from the bounded title: both
    // are laid out again at every repaint and every hover.
    return issue.visible ? ShownText::bounded(issue.title) : tr("<Скрытая задача>");
}

// Empty when there is nothing to add: no box at the position, an issueId of 0, or a text already
// painted in full.
QString IssueCalendarView::toolTipAt(const QPoint& position) const
{
    const HitBox* box = hitTest(QPoint(position.x(), position.y() + rulerHeight()));
    return box && box->issue.issueId != 0 && box->elided ? issueText(box->issue) : QString();
}

// The pointer leads into m_hitBoxes, which each paint and each rebuild empties, so it is for use
// at once; a press copies what it needs for the drag.
const IssueCalendarView::HitBox* IssueCalendarView::hitTest(const QPoint& point) const
{
    // Boxes of one executor may overlap; the one painted last is the one
    // the user sees there.
    for (auto box = m_hitBoxes.crbegin(); box != m_hitBoxes.crend(); ++box) {
        if (box->rect.contains(point))
            return &*box;
    }
    return nullptr;
}

// However many signals come before the timer fires, the scale is rebuilt once, after control is
// back in the event loop.
void IssueCalendarView::changeScale()
{
    if (m_scaleTimer == 0)
        m_scaleTimer = startTimer(0);
}

void IssueCalendarView::columnResized(int column, int oldWidth, int newWidth)
{
    QTableView::columnResized(column, oldWidth, newWidth);
    if (column == 1)
        setScaleWidth(newWidth);
}

void IssueCalendarView::setScaleWidth(int width)
{
    m_scaleWidth = qMax(1, width);
    emit scaleChanged();
}

void IssueCalendarView::setZoomIndex(int index)
{
    m_zoomIndex = qBound(0, index, ZoomCount - 1);
    emit scaleChanged();
}

// A negative x stands for the middle of the scale, whatever its width at the rebuild.
void IssueCalendarView::setAnchor(const QDateTime& time, int x)
{
    m_anchorTime = time;
    m_anchorX = x;
    emit scaleChanged();
}

// A higher index packs more seconds into a pixel. The anchor is untouched, so the moment it holds
// stays in place while the rest closes in around it. From index 34, three steps stop at 35.
void IssueCalendarView::zoomOut(int n)
{
    m_zoomIndex = qMin(m_zoomIndex + n, ZoomCount - 1);
    emit scaleChanged();
}

void IssueCalendarView::zoomIn(int n)
{
    m_zoomIndex = qMax(m_zoomIndex - n, 0);
    emit scaleChanged();
}

void IssueCalendarView::centreOnNow()
{
    m_anchorX = -1;
    m_anchorTime = now();
    emit scaleChanged();
}

// Moves by one tick of the present zoom. Calendar steps depend on the day: from 31 January one
// month on is the end of February, and one back from there is 28 or 29 January, not the 31st.
void IssueCalendarView::stepAnchor(int direction)
{
    const ScaleStep& s = step();
    if (s.stepSeconds)
        m_anchorTime = m_anchorTime.addSecs(qint64(direction) * s.stepSeconds);
    else if (s.stepDays)
        m_anchorTime = m_anchorTime.addDays(qint64(direction) * s.stepDays);
    else if (s.stepMonths)
        m_anchorTime = m_anchorTime.addMonths(direction * s.stepMonths);
    else if (s.stepYears)
        m_anchorTime = m_anchorTime.addYears(direction * s.stepYears);
    emit scaleChanged();
}

void IssueCalendarView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_scaleTimer || m_scaleTimer == 0) {
        QTableView::timerEvent(event);
        return;
    }
    // Laying out may resize column 1 and so call changeScale() again. The timer id is still set at
    // that point, so no second timer starts, and the rebuild below already uses the new width.
    updateGeometries();
    killTimer(m_scaleTimer);
    m_scaleTimer = 0;
    rebuildScale();
    viewport()->update();
}

// Gives the start of the period that holds the time, so the first tick lies at or left of the
// edge. Integer division finds the month: for August (8 - 1) / 3 * 3 + 1 = 7, the quarter from
// July; for May the half-year gives (5 - 1) / 6 * 6 + 1 = 1.
QDateTime IssueCalendarView::floorToTick(const QDateTime& time) const
{
    const QDate date = time.date();
    const int month = date.month();
    switch (zoomClass(m_zoomIndex)) {
    case Hours:
        return QDateTime(date, QTime(time.time().hour(), 0));
    case WideDays:
    case NarrowDays:
        return QDateTime(date, QTime(0, 0));
    case Months:
        return QDateTime(QDate(date.year(), month, 1), QTime(0, 0));
    case Quarters:
        return QDateTime(QDate(date.year(), (month - 1) / 3 * 3 + 1, 1), QTime(0, 0));
    case HalfYears:
        return QDateTime(QDate(date.year(), (month - 1) / 6 * 6 + 1, 1), QTime(0, 0));
    case Years:
        return QDateTime(QDate(date.year(), 1, 1), QTime(0, 0));
    }
    return time;
}

// Days and longer units go by the calendar, not by seconds, so ticks stay at local midnight when
// the clocks change.
QDateTime IssueCalendarView::nextTick(const QDateTime& time) const
{
    const ScaleStep& s = step();
    if (s.stepSeconds)
        return time.addSecs(s.stepSeconds);
    if (s.stepDays)
        return time.addDays(s.stepDays);
    if (s.stepMonths)
        return time.addMonths(s.stepMonths);
    if (s.stepYears)
        return time.addYears(s.stepYears);
    return time;
}

// Appends the tick that starts at the time and returns the start of the next. The width comes from
// the real length of the period: at 5400 seconds per pixel a month of 31 days is 496 pixels wide,
// one of 30 days 480.
QDateTime IssueCalendarView::appendTick(const QDateTime& time, bool first)
{
    const QDateTime next = nextTick(time);
    Tick tick;
    tick.x = xOf(time);
    tick.width = int(qBound(qint64(0), time.secsTo(next) / step().secondsPerPixel, FarPixels));
    tick.time = time;
    const QDate date = time.date();
    if (m_zoomIndex <= 11 && date.dayOfWeek() >= 6)
        tick.kind = WeekendTick;
    // Comes after the weekend test, so a today that falls on a weekend is shown as today. Hour
    // ticks are left out, as there all ticks of the day would match.
    if (m_zoomIndex >= 3 && m_zoomIndex <= 11 && date == now().date())
        tick.kind = TodayTick;

    // The first tick gets a major label even in the middle of a month or year, or the left part of
    // the ruler would name no period.
    const auto major = [&tick, &time](bool condition, const char* format) {
        if (!condition)
            return;
        tick.top = 0;
        tick.majorLabel = dateText(time, QLatin1String(format));
    };
    const int month = date.month();
    switch (zoomClass(m_zoomIndex)) {
    case Hours:
        major(first || time.time().hour() == 0, "dd MMMM yyyy dddd");
        tick.minorLabel = dateText(time, QStringLiteral("hh:mm"));
        break;
    case WideDays:
        major(first || date.day() == 1, "MMMM yyyy");
        tick.minorLabel = dateText(time, QStringLiteral("d MMM ddd"));
        break;
    case NarrowDays:
        major(first || date.day() == 1, "MMMM yyyy");
        tick.minorLabel = dateText(time, QStringLiteral("d"));
        break;
    case Months:
        major(first || month == 1, "yyyy");
        tick.minorLabel = dateText(time, QStringLiteral("MMMM"));
        break;
    case Quarters:
        major(first || month == 1, "yyyy");
        tick.minorLabel = tr("%1 квартал").arg((month - 1) / 3 + 1);
        break;
    case HalfYears:
        major(first || month == 1, "yyyy");
        tick.minorLabel = tr("%1 полугодие").arg((month - 1) / 6 + 1);
        break;
    case Years:
        if (month == 1)
            tick.top = 0;
        tick.majorLabel = dateText(time, QStringLiteral("yyyy"));
        break;
    }
    m_ticks.append(tick);
    return next;
}

// Derives both edges from the anchor, then walks the ticks and, at coarse zooms, the Mondays. The
// old hit boxes go too, as their pixels belong to the old scale; until the next paint hitTest()
// finds nothing.
void IssueCalendarView::rebuildScale()
{
    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    m_ticks.clear();
    m_weekLines.clear();
    m_hitBoxes.clear();

    const qint64 secondsPerPixel = step().secondsPerPixel;
    const int a = m_anchorX < 0 ? m_scaleWidth / 2 : m_anchorX;
    const qint64 sinceMidnight = m_anchorTime.time().isValid() ? m_anchorTime.time().msecsSinceStartOfDay() : 0;
    // Rounds the anchor down to a whole pixel's time since midnight: at 3600 seconds per pixel
    // 14:25 becomes 14:00, so full hours begin exactly on a pixel.
    const QDateTime aligned = m_anchorTime.addMSecs(-(sinceMidnight % (secondsPerPixel * 1000)));
    m_leftTime = aligned.addSecs(-qint64(a) * secondsPerPixel);
    m_rightTime = m_leftTime.addSecs(qint64(m_scaleWidth) * secondsPerPixel);
    m_leftMSecs = m_leftTime.isValid() ? m_leftTime.toMSecsSinceEpoch() : 0;
    m_rightMSecs = m_rightTime.isValid() ? m_rightTime.toMSecsSinceEpoch() : 0;

    // One tick per pixel and two more at most; a step that does not get
    // on (a date-time that does not exist locally) ends the walk.
    const int maxTicks = m_scaleWidth + 2;
    QDateTime t = floorToTick(m_leftTime);
    bool first = true;
    while (t.isValid() && t < m_rightTime && m_ticks.size() < maxTicks) {
        const QDateTime next = appendTick(t, first);
        if (!next.isValid() || next <= t)
            break;
        t = next;
        first = false;
    }

    if (m_zoomIndex >= 12 && m_leftTime.isValid()) {
        const QDate left = m_leftTime.date();
        // The first Monday after the left date: from a Wednesday 8 - 3 = 5 days on, from a Monday
        // a full week, as a line at the very edge is not drawn anyway.
        QDate d = left.addDays(8 - left.dayOfWeek());
        const QDate right = m_rightTime.date();
        while (d.isValid() && d < right && m_weekLines.size() < maxTicks) {
            m_weekLines.append(xOf(QDateTime(d, QTime(0, 0))));
            d = d.addDays(7);
        }
    }
    setUpdatesEnabled(updates);
}

void IssueCalendarView::paintEvent(QPaintEvent* event)
{
    // The delegate records the boxes it paints now.
    m_hitBoxes.clear();
    QTableView::paintEvent(event);
}

void IssueCalendarView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Asterisk:
        centreOnNow();
        return;
    case Qt::Key_Plus:
        zoomIn(1);
        return;
    case Qt::Key_Minus:
        zoomOut(1);
        return;
    case Qt::Key_Left:
        stepAnchor(-1);
        return;
    case Qt::Key_Right:
        stepAnchor(1);
        return;
    default:
        QTableView::keyPressEvent(event);
        return;
    }
}

void IssueCalendarView::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    // A notch is 120 units, so 240 zooms by two steps; a smaller turn is accepted but does
    // nothing, and is not added up.
    const int n = qAbs(delta / 120);
    if (n == 0) {
        event->accept();
        return;
    }
    const int x = qRound(event->position().x()) - NameColumnWidth;
    // The moment under the pointer becomes the anchor and keeps its place through the zoom. While
    // the pointer rests, the anchor is left alone, since reading it back from pixels would round
    // it anew at each turn.
    if (x != m_anchorX) {
        m_anchorX = x;
        m_anchorTime = timeAt(x);
    }
    if (delta < 0)
        zoomOut(n);
    else
        zoomIn(n);
    event->accept();
}

void IssueCalendarView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_mouseState == Idle) {
        const QPoint position = rounded(event->localPos());
        m_pressX = position.x();
        m_pressY = position.y();
        m_pressScroll = verticalScrollBar()->value();
        m_pressAnchorTime = m_anchorTime;
        const QPoint hit(m_pressX, m_pressY + rulerHeight());
        // A box that is hidden or not editable leaves the state Idle: a press on it starts neither
        // a pan nor a drag.
        const HitBox* box = hitTest(hit);
        if (!box) {
            m_mouseState = Pan;
            viewport()->setCursor(Qt::CrossCursor);
        } else if (box->issue.visible && box->issue.editable) {
            m_dragIssueId = box->issue.issueId;
            m_dragTitle = ShownText::bounded(box->issue.title);
            m_dragRect = box->rect;
            m_resizeLimit = viewport()->width();
            const QDateTime endLimit = box->issue.endLimit;
            if (endLimit.isValid())
                m_resizeLimit = qMin(m_resizeLimit, NameColumnWidth + qMax(0, xOf(endLimit)));
            m_grabOffset = hit - box->rect.topLeft();
            if (m_pressX == box->rect.right()) {
                m_mouseState = Resize;
                viewport()->setCursor(Qt::SizeHorCursor);
            } else {
                m_mouseState = Move;
                viewport()->setCursor(Qt::PointingHandCursor);
            }
        }
    }
    QTableView::mousePressEvent(event);
}

void IssueCalendarView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_mouseState == Idle) {
        m_mouseState = DoubleClicked;
        m_pressAnchorTime = m_anchorTime;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void IssueCalendarView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint position = rounded(event->localPos());
    const int x = position.x();
    const int y = position.y();
    // Any move between the second press and its release calls the double click off.
    if (m_mouseState == DoubleClicked)
        m_mouseState = Idle;
    switch (m_mouseState) {
    case Idle: {
        const HitBox* box = hitTest(QPoint(x, y + rulerHeight()));
        if (!box)
            viewport()->setCursor(Qt::ArrowCursor);
        else if (box->issue.visible && box->issue.editable)
            viewport()->setCursor(x == box->rect.right() ? Qt::SizeHorCursor : Qt::PointingHandCursor);
        break;
    }
    case Pan: {
        m_anchorTime = m_pressAnchorTime.addSecs(qint64(m_pressX - x) * step().secondsPerPixel);
        QScrollBar* bar = verticalScrollBar();
        // The scroll bar counts rows, so pixels are turned into rows first: 400 pixels over a page
        // of 20 make 20 a row, and 45 pixels upwards scroll by 2. A page step larger than the
        // viewport's height would give 0 and is caught before the division.
        const int pageStep = bar->pageStep();
        const int rowPixels = pageStep > 0 ? viewport()->height() / pageStep : 0;
        if (rowPixels > 0) {
            const int value = m_pressScroll + (m_pressY - y) / rowPixels;
            if (value >= bar->minimum())
                bar->setValue(value);
        }
        emit scaleChanged();
        break;
    }
    case Move:
        // startBoxDrag() zeroes the press point as a mark that the drag has run, so later moves do
        // not start another.
        if (m_pressX == 0 && m_pressY == 0)
            break;
        if (qAbs(x - m_pressX) + qAbs(y - m_pressY) >= QApplication::startDragDistance())
            startBoxDrag();
        break;
    case Resize:
        // Keeps the edge right of the left one and within the limit: with left at 300 and the
        // limit at 500, x 520 gives 500 and x 290 gives 301.
        m_dragRect.setRight(qMax(m_dragRect.left() + 1, qMin(x, m_resizeLimit)));
        m_pressX = m_dragRect.right();
        m_pressY = y;
        viewport()->update();
        break;
    case DoubleClicked:
        break;
    }
    QTableView::mouseMoveEvent(event);
}

void IssueCalendarView::startBoxDrag()
{
    auto* drag = new QDrag(this);
    drag->setMimeData(new IssueMimeData(m_dragIssueId));
    drag->setPixmap(dragImage());
    drag->setHotSpot(m_grabOffset);
    m_dragRunner(drag);
    drag->deleteLater();
    m_pressX = 0;
    m_pressY = 0;
}

QPixmap IssueCalendarView::dragImage() const
{
    const int w = qMax(1, m_dragRect.width());
    const int h = qMax(1, m_dragRect.height());
    QPixmap image(w, h);
    image.fill(viewColors.greenBrush.color());
    QPainter painter(&image);
    painter.setPen(viewColors.green);
    painter.drawRect(QRect(QPoint(0, 0), QPoint(w - 2, h - 2)));
    painter.setPen(viewColors.black);
    const QString shown = painter.fontMetrics().elidedText(m_dragTitle, Qt::ElideRight, w);
    painter.drawText(QRect(QPoint(0, 0), QPoint(w - 1, h - 1)), Qt::AlignCenter, shown);
    return image;
}

void IssueCalendarView::resetMouse()
{
    m_mouseState = Idle;
    m_dragRect = QRect();
    m_dragIssueId = 0;
    m_dragTitle.clear();
    m_pressX = 0;
    m_pressY = 0;
    m_grabOffset = QPoint();
    viewport()->setCursor(Qt::ArrowCursor);
}

void IssueCalendarView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint position = rounded(event->localPos());
    if (m_mouseState == DoubleClicked) {
        const HitBox* box = hitTest(QPoint(position.x(), position.y() + rulerHeight()));
        if (box && box->issue.issueId != 0)
            emit issueDoubleClicked(box->issue.issueId);
    } else if (m_mouseState == Resize) {
        // Has to precede resetMouse(), which clears m_dragRect and m_dragIssueId.
        const QDateTime end = timeAt(m_dragRect.right() - NameColumnWidth);
        CalendarTableCvdh::sendReqSetEnd(m_dragIssueId, end);
    }
    resetMouse();
    QTableView::mouseReleaseEvent(event);
}

// The left edge of the dragged box decides, not the pointer. With now at x 100 and the box held 10
// pixels in, the pointer has to be at least 110 pixels right of the name column. A drag from
// elsewhere has no grab offset, so there the pointer itself counts as the start.
bool IssueCalendarView::dropAllowedAt(const QMimeData* data, const QPoint& position) const
{
    if (!data || !data->hasFormat(IssueMimeData::mimeType()))
        return false;
    // Nothing is planned to start before now nor left of the scale.
    const int nowX = xOf(now());
    return position.x() - m_grabOffset.x() >= qMax(nowX, 0) + NameColumnWidth;
}

bool IssueCalendarView::dropIssueAt(const QMimeData* data, const QPoint& position)
{
    IssueCalendarViewModel* calendar = calendarModel();
    const QModelIndex index = indexAt(position);
    const bool allowed = dropAllowedAt(data, position);
    const int x = position.x() - m_grabOffset.x() - NameColumnWidth;
    // Both results above need m_grabOffset, which this call clears.
    resetMouse();
    qint32 issueId = 0;
    if (!allowed || !index.isValid() || x < 0 || !calendar || !IssueMimeData::readIssueId(data, issueId))
        return false;
    return CalendarTableCvdh::sendReqMove(issueId, calendar->executorIdAt(index), timeAt(x));
}

// The format alone decides here; the position is judged at each move. Refusing at entry would keep
// the move events from coming at all.
void IssueCalendarView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData() && event->mimeData()->hasFormat(IssueMimeData::mimeType()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void IssueCalendarView::dragMoveEvent(QDragMoveEvent* event)
{
    if (dropAllowedAt(event->mimeData(), event->pos()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void IssueCalendarView::dropEvent(QDropEvent* event)
{
    if (dropIssueAt(event->mimeData(), rounded(event->posF())))
        event->acceptProposedAction();
    else
        event->ignore();
}

bool IssueCalendarView::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QTableView::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const QString text = toolTipAt(help->pos());
    const HitBox* box = hitTest(QPoint(help->pos().x(), help->pos().y() + rulerHeight()));
    if (box && !text.isEmpty()) {
        // Shown as escaped rich text: a title is never read as markup.
        const QString tip = QStringLiteral("<p style='white-space:pre-wrap'>%1</p>").arg(ShownText::escaped(text));
        // The rectangle is wanted in viewport coordinates, so the ruler is taken off again; the
        // tip goes once the mouse leaves it.
        QToolTip::showText(help->globalPos(), tip, viewport(), box->rect.translated(0, -rulerHeight()),
                           toolTipDuration());
    } else {
        QToolTip::hideText();
    }
    event->ignore();
    return true;
}
