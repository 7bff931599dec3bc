/*
 * A tree view that hands its column work to shared helpers: ColumnViewParts sets up the header and
 * runs its menu, while m_columns hides columns and saves and restores the header. Key and mouse
 * presses go out as signals before the base class acts on them.
 */
#include "TreeView.h"

#include "ColumnViewParts.h"
#include "SelectionText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>

TreeView::TreeView(QWidget* parent, const QString& objectName)
    : QTreeView(parent)
{
    ColumnViewParts::setUp(this, header(), objectName);
    connect(header(), &QWidget::customContextMenuRequested,
            this, &TreeView::headerViewCustomContextMenuRequested);
}

void TreeView::setColumnHidden(int column, bool hide)
{
    m_columns.setColumnHidden(header(), column, hide);
}

void TreeView::setFixedHiddenColumns(const QList<int>& columns)
{
    m_columns.setFixedHiddenColumns(header(), columns);
}

QByteArray TreeView::saveHeaderState() const
{
    return m_columns.save(header());
}

bool TreeView::restoreHeaderState(const QByteArray& blob)
{
    return m_columns.restore(header(), blob);
}

QString TreeView::selectionText() const
{
    return SelectionText::fromIndexes(selectedIndexes(), header(),
                                      SelectionText::CellFormat::FlattenLines);
}

void TreeView::copySelection()
{
    QGuiApplication::clipboard()->setText(selectionText());
}

void TreeView::headerViewCustomContextMenuRequested(const QPoint& pos)
{
    ColumnViewParts::execColumnMenu(model(), header(), &m_columns, this, pos);
}

void TreeView::mousePressEvent(QMouseEvent* event)
{
    // Directly connected slots run here while the selection and the current index are still those
    // from before the press.
    emit mousePress(event);
    QTreeView::mousePressEvent(event);
}

void TreeView::keyPressEvent(QKeyEvent* event)
{
    emit keyPress(event);
    // The base class gets the key only when the helper returns true; the lambda lets the helper
    // copy through this view's own copySelection().
    if (ColumnViewParts::keyLeftToView(event, [this] { copySelection(); }))
        QTreeView::keyPressEvent(event);
}
