/*
 * Shows the rows of a model as a grid of equal tiles, each with a coloured state box and two lines
 * of text. Tile positions are not stored: painting and hit testing both work them out from the
 * cell size, the column count and the scroll bar values, so the two must use the same arithmetic.
 * Rows fill the grid from left to right, then downwards. The vertical scroll range is set anew at
 * each paint, the horizontal one when the view or the cell size changes. Blinking is a phase kept
 * per terminal id, switched by a timer and read while painting.
 */
#include "TrmGridView.h"

#include "ElidedLabel.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QScrollBar>
#include <QResizeEvent>
#include <QTimerEvent>

#include <limits>

namespace {

// Shared by every tile view; each view's constructor sets them again.
QPen& framePen()
{
    static QPen pen;
    return pen;
}

QPen& currentTilePen()
{
    static QPen pen;
    return pen;
}

// Far beyond any screen font; stops the search should metrics never grow.
constexpr int MaxPointSize = 1000;

// NotBlinking must stay 0: a terminal missing from the phase hash reads as 0. timerEvent also
// relies on both blinking phases being greater.
enum BlinkPhase { NotBlinking = 0, Lit = 1, Dark = 2 };

} // namespace

TrmGridView::TrmGridView(QWidget* parent)
    : QAbstractItemView(parent)
{
    framePen().setColor(Qt::black);
    framePen().setWidth(1);
    currentTilePen().setColor(Qt::blue);
    currentTilePen().setWidth(2);
    // Sideways only when the view is narrower than one tile.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // indexAt and paintEvent take the scroll bar values as pixels.
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollMode(ScrollPerPixel);
    setSelectionMode(NoSelection);
    fitFont(m_font, m_cellHeight);
}

TrmGridView::~TrmGridView() = default;

// A size with a zero or negative side restores both defaults. Otherwise only the height is held
// within limits; the width is taken as given.
void TrmGridView::setCellSize(const QSize& size)
{
    if (size.width() <= 0 || size.height() <= 0) {
        m_cellWidth = DefaultCellWidth;
        m_cellHeight = DefaultCellHeight;
    } else {
        m_cellWidth = size.width();
        m_cellHeight = qBound(int(MinCellHeight), size.height(), int(MaxCellHeight));
    }
    fitFont(m_font, m_cellHeight);
    updateHorizontalScrollBar();
    updateGeometry();
}

QSize TrmGridView::sizeHint() const
{
    // One whole tile beside the scroll bar where there is room for it; a
    // tile widened past twice the default (a damaged setting) asks no more
    // than that. The minimum stays the scroll area's: a window must fit
    // its screen whatever the tiles, and a narrower view scrolls sideways.
    const int tile = qMin(m_cellWidth, 2 * int(DefaultCellWidth));
    const int width = tile + 2 * frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return QSize(width, QAbstractItemView::sizeHint().height());
}

// Finds the largest point size whose line height still fits the given height, then takes 10/25 of
// it, because a tile holds two lines and its margins. If 25 points fit, the font gets 10; if only
// 2 fit, the division gives 0 and the size is raised to 1.
void TrmGridView::fitFont(QFont& font, int height)
{
    QFont probe(font);
    int fits = 0;
    for (int size = 1; size <= MaxPointSize; ++size) {
        probe.setPointSize(size);
        if (QFontMetrics(probe).height() > height)
            break;
        fits = size;
    }
    // A height below the smallest font still gets a font that draws.
    font.setPointSize(qMax(1, fits * 10 / 25));
}

// Whole tiles only: a viewport 650 wide with tiles of 200 has 3 columns. A view narrower than one
// tile still has one, so divisions by the count are valid.
int TrmGridView::columnCount() const
{
    return qMax(1, viewport()->width() / qMax(1, m_cellWidth));
}

QModelIndex TrmGridView::tileIndexAt(const QPoint& contentPoint, int column) const
{
    const QAbstractItemModel* m = model();
    if (!m || contentPoint.x() < 0 || contentPoint.y() < 0)
        return QModelIndex();
    const int c = columnCount();
    const int tileColumn = contentPoint.x() / m_cellWidth;
    if (tileColumn >= c)
        return QModelIndex();
    // Computed in 64 bits, so that the product cannot overflow before it is compared with the row
    // count.
    const qint64 row = qint64(contentPoint.y() / m_cellHeight) * c + tileColumn;
    if (row >= m->rowCount())
        return QModelIndex();
    return m->index(int(row), column);
}

QModelIndex TrmGridView::indexAt(const QPoint& point) const
{
    return tileIndexAt(QPoint(point.x() + horizontalOffset(), point.y() + verticalScrollBar()->value()), IdColumn);
}

// Tiles are placed by arithmetic and selection is off, so this and several overrides below give
// the base class empty answers.
QRect TrmGridView::visualRect(const QModelIndex&) const
{
    return QRect();
}

void TrmGridView::scrollTo(const QModelIndex&, ScrollHint)
{
}

QModelIndex TrmGridView::moveCursor(CursorAction, Qt::KeyboardModifiers)
{
    return QModelIndex();
}

int TrmGridView::horizontalOffset() const
{
    return horizontalScrollBar()->value();
}

// The vertical scroll is not reported here; indexAt and paintEvent read the scroll bar themselves.
int TrmGridView::verticalOffset() const
{
    return 0;
}

bool TrmGridView::isIndexHidden(const QModelIndex&) const
{
    return false;
}

void TrmGridView::setSelection(const QRect&, QItemSelectionModel::SelectionFlags)
{
}

QRegion TrmGridView::visualRegionForSelection(const QItemSelection&) const
{
    return QRegion();
}

void TrmGridView::keyPressEvent(QKeyEvent* event)
{
    // Width grows by twice the width-to-height ratio while height grows by 2, which roughly keeps
    // the tile's shape: 200x50 gives a step of 8 and becomes 208x52. The step is taken before
    // either side changes.
    const int step = (2 * m_cellWidth) / m_cellHeight;
    if (event->key() == Qt::Key_Plus) {
        // Tested before the change, so the height never steps over its limit; the minus key does
        // the same at the lower end.
        if (m_cellHeight > MaxCellHeight - 2)
            return;
        m_cellWidth += step;
        m_cellHeight += 2;
    } else if (event->key() == Qt::Key_Minus) {
        if (m_cellHeight < MinCellHeight + 2)
            return;
        m_cellWidth -= step;
        m_cellHeight -= 2;
    } else {
        // An ignored key goes on to the parent widget, so the window can still act on it.
        event->ignore();
        return;
    }
    fitFont(m_font, m_cellHeight);
    updateHorizontalScrollBar();
    updateGeometry();
    viewport()->repaint();
}

void TrmGridView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QModelIndex index = indexAt(event->pos());
        // A click beside the tiles keeps the current one, and a click on the current tile causes
        // no repaint.
        if (index.isValid() && index != m_current) {
            m_current = index;
            viewport()->repaint();
        }
    }
    QAbstractItemView::mousePressEvent(event);
}

void TrmGridView::updateScrollBar(int contentHeight)
{
    const int viewHeight = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(qMin(viewHeight, contentHeight));
    bar->setSingleStep(m_cellHeight / 2);
    // Content 600 high in a view of 400 scrolls from 0 to 200; content that fits gives an empty
    // range.
    bar->setRange(0, qMax(0, contentHeight - viewHeight));
}

void TrmGridView::updateHorizontalScrollBar()
{
    // A tile wider than the view can be scrolled into sight.
    QScrollBar* bar = horizontalScrollBar();
    const int viewWidth = viewport()->width();
    bar->setPageStep(qMax(1, qMin(viewWidth, m_cellWidth)));
    bar->setSingleStep(qMax(1, m_cellWidth / 10));
    // One tile's width is enough to compare with: with two or more columns the tiles fit the view
    // by the way columnCount counts them. A tile of 300 in a view of 200 scrolls from 0 to 100.
    bar->setRange(0, qMax(0, m_cellWidth - viewWidth));
}

void TrmGridView::resizeEvent(QResizeEvent* event)
{
    QAbstractItemView::resizeEvent(event);
    updateHorizontalScrollBar();
}

void TrmGridView::paintEvent(QPaintEvent*)
{
    const QAbstractItemModel* m = model();
    const int n = m ? m->rowCount() : 0;
    const int c = columnCount();
    const int w = m_cellWidth;
    const int h = m_cellHeight;
    // Rounds up, so that a partly filled last line counts: 7 rows in 3 columns give (7 + 2) / 3 =
    // 3 lines.
    const qint64 lines = (qint64(n) + c - 1) / c;
    const int contentHeight = int(qMin<qint64>(lines * h, std::numeric_limits<int>::max()));
    // Has to come before the scroll value is read below: when rows have gone, the smaller range
    // pulls the value back into the content.
    updateScrollBar(contentHeight);
    if (!m)
        return;

    QPainter painter(viewport());
    painter.setFont(m_font);
    painter.setPen(framePen());
    const int s = verticalScrollBar()->value();
    const int left = -horizontalOffset();
    const int bottom = qMin(viewport()->height(), contentHeight);
    const int firstLine = s / h;
    // Starts with the line cut by the top edge. Scrolled by 130 with tiles 50 high, the first line
    // is 2 and it is drawn at y = -30. Lines below the view are not visited.
    for (int k = 0, y = -(s % h); y < bottom; ++k, y += h) {
        const qint64 lineRow = qint64(firstLine + k) * c;
        // The last line may ask for rows past the end; paintTile gets an invalid index for them
        // and draws no box.
        for (int col = 0; col < c; ++col)
            paintTile(painter, int(qMin<qint64>(lineRow + col, std::numeric_limits<int>::max())),
                      QRect(left + col * w, y, w, h));
    }
}

void TrmGridView::paintTile(QPainter& painter, int row, const QRect& tile)
{
    const QAbstractItemModel* m = model();
    QRect r = tile;
    // The mark is drawn on the tile's outer edge, and the state box starts 2 pixels further in and
    // so does not cover it. The grid's pen is put back afterwards.
    if (m_current.isValid() && m_current.row() == row && m_current.column() == IdColumn
        && m_current.model() == m) {
        painter.setPen(currentTilePen());
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        painter.setPen(framePen());
    }
    r.adjust(2, 2, -2, -2);
    const QModelIndex state = m->index(row, StateColumn);
    if (!state.isValid())
        return;

    const QVariant background = state.data(Qt::BackgroundRole);
    // A state without a colour leaves an empty brush: the box then has an outline but no fill.
    QBrush brush = background.canConvert<QBrush>() ? background.value<QBrush>() : QBrush();
    const int trmId = m->index(row, IdColumn).data().toInt();
    // The dark half of a blink drops only the fill; outline and text stay. value() does not add an
    // entry for a terminal that never blinked.
    if (m_blinkPhases.value(trmId) == Dark)
        brush = QBrush();
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(brush);
    painter.drawRect(r.adjusted(0, 0, -1, -1));

    r.adjust(3, 3, -3, -3);
    QString line = m->index(row, WdhaColumn).data().toString() + QLatin1Char(':');
    // Columns without a value are left out together with their space, so no gaps appear in the
    // line.
    for (int column : {PcnumColumn, OrgColumn, CityColumn}) {
        const QVariant value = m->index(row, column).data();
        if (value.isValid())
            line += QLatin1Char(' ') + value.toString();
    }
    // The margins have taken 10 pixels by now: a tile 50 high leaves 40, which is 20 for each
    // line.
    const int half = r.height() / 2;
    // One line each: a wrapped text would run below the tile, under its
    // neighbour, and only its first words would be seen.
    const QFontMetrics metrics(painter.font());
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
    painter.drawText(QRect(r.left(), r.top(), r.width(), half), flags, tileLine(metrics, line, r.width()));
    const QVariant stateText = state.data();
    if (stateText.isValid())
        painter.drawText(QRect(r.left(), r.top() + half, r.width(), half), flags,
                         tileLine(metrics, stateText.toString(), r.width()));
}

QString TrmGridView::tileLine(const QFontMetrics& metrics, const QString& text, int width)
{
    return metrics.elidedText(ElidedLabel::oneLine(text), Qt::ElideRight, qMax(0, width));
}

void TrmGridView::setBlink(int trmId, bool on)
{
    if (on) {
        // Switching on begins with the lit phase, also for a terminal that is already blinking.
        // One timer serves all terminals, so it is started only when none runs.
        m_blinkPhases[trmId] = Lit;
        if (!m_blinkTimerId && m_blinkInterval > 0)
            m_blinkTimerId = startTimer(m_blinkInterval, Qt::CoarseTimer);
    } else {
        m_blinkPhases[trmId] = NotBlinking;
    }
}

void TrmGridView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_blinkTimerId) {
        for (auto it = m_blinkPhases.begin(); it != m_blinkPhases.end(); ++it) {
            if (it.value() > NotBlinking) {
                // All blinking terminals change phase on the same tick; those switched off stay at
                // NotBlinking. Repeated update() calls are merged by Qt into one paint.
                it.value() = it.value() == Lit ? Dark : Lit;
                viewport()->update();
            }
        }
    }
    // The base class runs timers of its own, so the event is passed on in either case.
    QAbstractItemView::timerEvent(event);
}
