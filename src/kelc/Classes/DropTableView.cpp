/*
 * Sets a table up for dragging and dropping whole rows, and lets a drag in by its data and its
 * source view; the drop itself is left to the base class.
 */
#include "DropTableView.h"

#include "MoveItems.h"

#include <QDragEnterEvent>

DropTableView::DropTableView(QWidget* parent, const QString& objectName)
    : TableView(parent, objectName)
{
    setDragEnabled(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setWordWrap(true);
}

void DropTableView::dragEnterEvent(QDragEnterEvent* event)
{
    if (MoveItems::isAcceptableDrag(event->mimeData(), event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void DropTableView::dragMoveEvent(QDragMoveEvent* event)
{
    // The base handler is not called, so the row under the mouse has no say in whether the move is
    // accepted.
    if (MoveItems::isAcceptableDrag(event->mimeData(), event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}
