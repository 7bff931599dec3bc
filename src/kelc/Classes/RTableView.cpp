/*
 * Tells a table model which rows its view has on screen, so that it can fetch just those. On a
 * resize or scroll step the view works out the visual rows from its vertical header and hands them
 * to the model's setVisibleRange(); the model in turn looks back at its parent view to place
 * tooltips and find rows. Both hold each other through guarded pointers, and a view whose current
 * model did not come through the RTableModel overload of setModel() reports nothing.
 */
#include "RTableView.h"

#include "WidgetTips.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QToolTip>

RTableModel::RTableModel(QObject* parent)
    : QAbstractTableModel(parent)
    , m_view(qobject_cast<QWidget*>(parent))
{
}

RTableModel::~RTableModel() = default;

int RTableModel::columnCount(const QModelIndex&) const
{
    return m_columnTitles.size();
}

QVariant RTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    // A column without a title falls through to its number: with three titles, section 3 reads
    // "4".
    if (orientation == Qt::Horizontal && section >= 0 && section < m_columnTitles.size())
        return m_columnTitles.at(section);
    // Rows are numbered from 1.
    return QString::number(section + 1);
}

void RTableModel::showToolTip(const QString& text)
{
    if (!m_view)
        return;
    QToolTip::showText(m_view->mapToGlobal(QPoint(10, 10)), plainToolTipText(text), m_view, m_view->rect());
}

void RTableModel::visibleRows(int* first, int* last) const
{
    *first = -1;
    *last = -1;
    auto* view = qobject_cast<QAbstractItemView*>(m_view.data());
    if (!view)
        return;
    const int top = view->indexAt(QPoint(0, 0)).row();
    if (top < 0)
        return;
    const int bottom = view->indexAt(QPoint(0, view->viewport()->height() - 1)).row();
    *first = top;
    *last = bottom >= 0 ? bottom : rowCount() - 1;
}

RTableView::RTableView(QWidget* parent, const QString& objectName)
    : TableView(parent, objectName)
{
}

void RTableView::setModel(RTableModel* model)
{
    m_rangeModel = model;
    TableView::setModel(model);
}

RTableModel* RTableView::rangeModel() const
{
    // A model installed later through the plain setter takes over the view.
    return m_rangeModel && model() == m_rangeModel ? m_rangeModel.data() : nullptr;
}

void RTableView::reload()
{
    if (RTableModel* model = rangeModel())
        model->reload();
}

void RTableView::setColumnWidths(const QList<int>& widths)
{
    for (int i = 0; i < widths.size(); ++i)
        horizontalHeader()->resizeSection(i, widths.at(i));
}

void RTableView::setDefaultRowHeight(int height)
{
    verticalHeader()->setDefaultSectionSize(height);
}

void RTableView::visibleRowRange(int* first, int* last) const
{
    const QHeaderView* rows = verticalHeader();
    if (horizontalHeader()->count() == 0 || rows->count() == 0)
        return;

    // The lowest pixel that holds a row: ten rows of 20 px at offset 0 in a 500 px viewport give
    // min(499, 199) = 199, which lies in row 9.
    const int bottomY = qMin(viewport()->height() - 1, rows->length() - rows->offset() - 1);
    int bottom = rows->visualIndexAt(bottomY);
    if (bottom == -1)
        bottom = rows->count() - 1;

    int top = rows->visualIndexAt(0);
    if (alternatingRowColors() && rows->hiddenSectionCount() > 0) {
        // Walk the sizes instead, hidden rows counting as zero high.
        int sum = 0;
        top = 0;
        // Stops at the first row whose running height passes the offset: with 20 px rows, row 1
        // hidden and offset 30, the sums 20, 20, 40 give row 2.
        while (top < bottom) {
            sum += rows->sectionSize(rows->logicalIndex(top));
            if (sum > rows->offset())
                break;
            ++top;
        }
    }
    *first = top;
    *last = bottom;
}

void RTableView::requestVisibleRows()
{
    RTableModel* model = rangeModel();
    if (!model)
        return;
    // A view without cells leaves both at -1, and the model gets that range.
    int first = -1;
    int last = -1;
    visibleRowRange(&first, &last);
    model->setVisibleRange(first, last);
}

void RTableView::resizeEvent(QResizeEvent* event)
{
    requestVisibleRows();
    TableView::resizeEvent(event);
}

void RTableView::scrollContentsBy(int dx, int dy)
{
    // The base call moves the header's offset, which the range is computed from, so it goes first.
    TableView::scrollContentsBy(dx, dy);
    requestVisibleRows();
}
