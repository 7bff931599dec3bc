/*
 * Draws the calendar's cells from what the view has already worked out: ticks, week lines and the
 * mapping of moments to pixels. In return it hands the view the rectangles of the issue boxes it
 * paints, and the view's clicks, drags and tool tips work from those records, so painting is also
 * what keeps them up to date. The tick and line colours are static and shared with the header,
 * which keeps ruler and rows alike.
 */
#include "IssueCalendarDelegate.h"

#include "ColorScheme.h"
#include "IssueCalendarView.h"
#include "IssueCalendarViewModel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QVector>

namespace {

const ColorScheme colors;

} // namespace

IssueCalendarDelegate::IssueCalendarDelegate(IssueCalendarView* view)
    : ShownTextDelegate(view)
    , m_view(view)
{
}

IssueCalendarDelegate::~IssueCalendarDelegate() = default;

QBrush IssueCalendarDelegate::tickBrush(int kind)
{
    switch (kind) {
    case IssueCalendarView::WeekendTick:
        return QBrush(colors.yellowTint);
    case IssueCalendarView::TodayTick:
        return QBrush(colors.greenTint);
    default:
        return QBrush(colors.white);
    }
}

QColor IssueCalendarDelegate::lineColor()
{
    return colors.greyLine;
}

// Keyed by text and width, with the font held once for the whole cache. The size test comes before
// the lookup, so a full cache is emptied even when the text is in it.
QString IssueCalendarDelegate::elided(const QFont& font, const QString& text, int width) const
{
    if (!(font == m_elidedFont) || m_elided.size() >= MaxElided) {
        m_elided.clear();
        m_elidedFont = font;
    }
    const QPair<QString, int> key(text, width);
    const auto it = m_elided.constFind(key);
    if (it != m_elided.constEnd())
        return it.value();
    const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, width);
    m_elided.insert(key, shown);
    return shown;
}

void IssueCalendarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    QStyleOptionViewItem plain(option);
    // Drops selection, focus and hover, so no row is drawn highlighted.
    plain.state = QStyle::State_Enabled;
    ShownTextDelegate::paint(painter, plain, index);
    if (!index.isValid() || index.column() != 1 || !m_view)
        return;
    auto* model = qobject_cast<const IssueCalendarViewModel*>(index.model());
    if (!model)
        return;

    const QRect c = option.rect;
    const int h = c.height();
    painter->save();
    // The clip is given in the view's coordinates and so has to come before the translation;
    // afterwards x 0 is the left edge of the time scale, as in the ticks.
    painter->setClipRect(c);
    painter->translate(c.topLeft());

    // White under everything, then the shaded days and the lines in one go.
    painter->fillRect(QRect(0, 0, c.width(), h), colors.white);
    QVector<QLine> lines;
    lines.reserve(m_view->ticks().size() + m_view->weekLines().size());
    for (const IssueCalendarView::Tick& tick : m_view->ticks()) {
        if (tick.kind != IssueCalendarView::PlainTick)
            painter->fillRect(QRect(tick.x, 0, tick.width, h), tickBrush(tick.kind));
        if (tick.x > 0)
            lines.append(QLine(tick.x, 0, tick.x, h - 1));
    }
    for (int x : m_view->weekLines()) {
        if (x > 0)
            lines.append(QLine(x, 0, x, h - 1));
    }
    painter->setPen(lineColor());
    painter->drawLines(lines);

    const QRect cell(0, 0, c.width(), h);
    const qint64 right = m_view->rightMSecs();
    const bool resizing = m_view->mouseState() == IssueCalendarView::Resize;
    for (const CalendarTableRow::Issue& issue : model->issuesAt(index)) {
        // dragRect counts y from the top of the ruler, as hit boxes do: with a ruler of 36 and the
        // cell at y 40, a top of 76 becomes 0. No hit box is recorded for this box.
        if (resizing && issue.issueId == m_view->dragIssueId()) {
            // The box under resize is drawn where the mouse has it, only.
            const QRect r = m_view->dragRect().translated(-c.x(), -c.y() - m_view->rulerHeight());
            painter->fillRect(r, colors.greenBrush);
            painter->setPen(colors.green);
            painter->drawRect(QRect(r.topLeft(), QPoint(r.right() - 1, r.bottom() - 1)));
            painter->setPen(colors.black);
            painter->drawText(r, Qt::AlignCenter, elided(painter->font(), m_view->dragTitle(), r.width()));
            continue;
        }
        // No start is no box; a missing end draws none either.
        if (!issue.start.isValid() || !issue.end.isValid())
            continue;
        const qint64 start = issue.start.toMSecsSinceEpoch();
        if (start > right)
            continue;
        // At 60 seconds per pixel an issue from one to three hours after the left edge spans x 60
        // to 180. Both corners belong to the rectangle, so even a very short issue is one pixel
        // wide.
        const QRect box(QPoint(m_view->xOfMSecs(start), 0), QPoint(m_view->xOfMSecs(issue.end.toMSecsSinceEpoch()), h - 1));
        const QRect v = box & cell;
        if (v.isEmpty())
            continue;
        const QString text = IssueCalendarView::issueText(issue);
        const QString shown = elided(painter->font(), text, v.width());
        const bool editable = issue.editable;
        painter->fillRect(v, editable ? colors.greenBrush : colors.blueBrush);
        painter->setPen(editable ? colors.green : colors.blue);
        painter->drawRect(QRect(v.topLeft(), QPoint(v.right() - 1, v.bottom() - 1)));
        painter->setPen(colors.black);
        painter->drawText(v, Qt::AlignCenter, shown);

        IssueCalendarView::HitBox hit;
        // Back to the view's coordinates plus the ruler, the form hitTest() expects. Just the
        // visible part counts, and boxes are appended in the order of painting, on which hitTest()
        // relies for overlaps.
        hit.rect = v.translated(c.x(), c.y() + m_view->rulerHeight());
        hit.elided = shown != text;
        hit.issue = issue;
        m_view->appendHitBox(hit);
    }
    painter->restore();
}
