/*
 * Draws the ruler above the calendar by walking the ticks of its parent view, left to right,
 * without computing any time itself. Section 0 is left to QHeaderView. The resize modes set here
 * also feed the scale: a stretched section 1 changes width with the view, the view hears of it in
 * columnResized() and rebuilds its ticks to fit.
 */
#include "IssueCalendarHeader.h"

#include "ColorScheme.h"
#include "IssueCalendarDelegate.h"
#include "IssueCalendarView.h"

#include <QPainter>
#include <QStyleOptionHeader>

namespace {

const ColorScheme headerColors;

} // namespace

IssueCalendarHeader::IssueCalendarHeader(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setSectionsMovable(false);
    setDefaultSectionSize(IssueCalendarView::NameColumnWidth);
}

IssueCalendarHeader::~IssueCalendarHeader() = default;

QSize IssueCalendarHeader::sizeHint() const
{
    return QSize(400, IssueCalendarView::RulerHeight);
}

QSize IssueCalendarHeader::sectionSizeFromContents(int logicalIndex) const
{
    return QHeaderView::sectionSizeFromContents(logicalIndex);
}

void IssueCalendarHeader::setupResizeModes()
{
    // Sections exist only once a model has columns, hence the counts are tested before a mode is
    // set.
    if (count() > 0) {
        setSectionResizeMode(0, QHeaderView::Fixed);
        resizeSection(0, IssueCalendarView::NameColumnWidth);
    }
    if (count() > 1)
        setSectionResizeMode(1, QHeaderView::Stretch);
}

void IssueCalendarHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    auto* view = qobject_cast<IssueCalendarView*>(parentWidget());
    if (logicalIndex != 1 || !view) {
        painter->save();
        QHeaderView::paintSection(painter, rect, logicalIndex);
        painter->restore();
        return;
    }
    painter->save();
    painter->setClipRect(rect);
    painter->translate(rect.topLeft());
    const int w = rect.width();
    const int band = IssueCalendarView::BandHeight;

    QStyleOptionHeader option;
    initStyleOption(&option);
    for (const QRect& r : {QRect(QPoint(0, 0), QPoint(w - 1, band - 1)), QRect(QPoint(0, band), QPoint(w - 1, 2 * band - 1))}) {
        option.rect = r;
        style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
    }
    // Replaces the first clip, now in translated coordinates, and leaves out the last pixel
    // column, so the ticks do not paint over the section's right edge.
    painter->setClipRect(QRect(QPoint(0, 0), QPoint(w - 2, rect.height() - 1)));

    const QFontMetrics metrics = painter->fontMetrics();
    const auto drawMajor = [painter, &metrics](const QString& text, const QRect& r) {
        painter->setPen(headerColors.black);
        painter->drawText(r, Qt::AlignCenter, metrics.elidedText(text, Qt::ElideRight, r.width()));
    };
    // A major label is held back until the next one turns up, because its span ends there. With
    // major ticks at x -10 and 200 the first label is centred over 0 to 199, and the second runs
    // to the section's right edge.
    QString pending;
    int prevX = 0;
    for (const IssueCalendarView::Tick& tick : view->ticks()) {
        painter->fillRect(QRect(tick.x, band - 1, tick.width, band - 1), IssueCalendarDelegate::tickBrush(tick.kind));
        // The first tick sits on or left of the edge: no line there.
        if (tick.x > 0) {
            // A tick whose top is 0 gets a line through the upper band too; appendTick() sets that
            // at the major ticks.
            painter->setPen(IssueCalendarDelegate::lineColor());
            painter->drawLine(tick.x, tick.top - 1, tick.x, height() - 3);
        }
        if (!tick.majorLabel.isEmpty()) {
            if (!pending.isEmpty())
                drawMajor(pending, QRect(QPoint(prevX, -1), QPoint(tick.x - 1, band - 3)));
            pending = tick.majorLabel;
            prevX = qMax(tick.x, 0);
        }
        if (!tick.minorLabel.isEmpty()) {
            painter->setPen(headerColors.black);
            painter->drawText(QRect(QPoint(tick.x, band - 1), QPoint(tick.x + tick.width - 1, 2 * band - 3)),
                              Qt::AlignCenter, tick.minorLabel);
        }
    }
    if (!pending.isEmpty())
        drawMajor(pending, QRect(QPoint(prevX, -1), QPoint(w - 1, band - 3)));
    painter->restore();
}
