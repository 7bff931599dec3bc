/*
 * Ties a table view's header, mouse and keyboard to shared helpers. Hiding, saving and restoring
 * columns go through one HeaderColumnState, which is handed the horizontal header at each call.
 * The input handlers emit their signal before they call QTableView, so a directly connected owner
 * acts while the selection is still the old one.
 */
#include "TableView.h"

#include "ColumnViewParts.h"
#include "SelectionText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

TableView::TableView(QWidget* parent, const QString& objectName)
    : QTableView(parent)
{
    ColumnViewParts::setUp(this, horizontalHeader(), objectName);
    connect(horizontalHeader(), &QWidget::customContextMenuRequested,
            this, &TableView::headerViewCustomContextMenuRequested);
}

// The base method is not virtual: a call through a QTableView pointer bypasses this one and leaves
// the record unchanged.
void TableView::setColumnHidden(int column, bool hide)
{
    m_columns.setColumnHidden(horizontalHeader(), column, hide);
}

void TableView::setFixedHiddenColumns(const QList<int>& columns)
{
    m_columns.setFixedHiddenColumns(horizontalHeader(), columns);
}

QByteArray TableView::saveHeaderState() const
{
    return m_columns.save(horizontalHeader());
}

bool TableView::restoreHeaderState(const QByteArray& blob)
{
    return m_columns.restore(horizontalHeader(), blob);
}

QString TableView::selectionText() const
{
    return SelectionText::fromTableView(this, SelectionText::CellFormat::QuoteMultiline);
}

void TableView::copySelection()
{
    QGuiApplication::clipboard()->setText(selectionText());
}

void TableView::headerViewCustomContextMenuRequested(const QPoint& pos)
{
    // Other models (proxies included) get no menu: their columns may not be
    // what the header shows.
    ColumnViewParts::execColumnMenu(qobject_cast<const QAbstractTableModel*>(model()), horizontalHeader(),
                                    &m_columns, this, pos);
}

// The event lives only for this call, so a slot must be connected directly and must not keep the
// pointer.
void TableView::mousePressEvent(QMouseEvent* event)
{
    emit mousePress(event);
    QTableView::mousePressEvent(event);
}

void TableView::mouseReleaseEvent(QMouseEvent* event)
{
    emit mouseRelease(event);
    QTableView::mouseReleaseEvent(event);
}

void TableView::mouseMoveEvent(QMouseEvent* event)
{
    emit mouseMove(event);
    QTableView::mouseMoveEvent(event);
}

void TableView::keyPressEvent(QKeyEvent* event)
{
    emit keyPress(event);
    // The copy goes in as a callback; on false the key ends here and QTableView does not see it.
    if (ColumnViewParts::keyLeftToView(event, [this] { copySelection(); }))
        QTableView::keyPressEvent(event);
}

int compareVariants(const QVariant& a, const QVariant& b)
{
    if (a.userType() == QMetaType::Int && b.userType() == QMetaType::Int) {
        const int x = a.toInt();
        const int y = b.toInt();
        // Compared, not subtracted: a difference of two ints can overflow.
        return x == y ? 0 : (x < y ? -1 : 1);
    }
    if (a.userType() == QMetaType::QString && b.userType() == QMetaType::QString) {
        const QString x = a.toString();
        const QString y = b.toString();
        if (x.toUpper() == y.toUpper())
            return 0;
        return x < y ? -1 : 1;
    }
    // Mixed types end here, so the int 5 and the string "5" compare equal.
    return 0;
}
