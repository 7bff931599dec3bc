/*
 * Turns mouse movement into a drag of moves and a drop back into a list of moves. A press records
 * its position, and a move far enough from it emits the selection; the owner is then expected to
 * call startMoveDrag(). On the target side the payload is decoded and emitted with the index under
 * the mouse, so the model's own drop handling is not used.
 */
#include "DropTreeView.h"
#include "ShownTextViews.h"


#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>

DropTreeView::DropTreeView(QWidget* parent)
    : QTreeView(parent)
{
    qRegisterMetaType<MoveItemList>();
    setDragEnabled(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setAcceptDrops(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setWordWrap(true);
    setExpandsOnDoubleClick(false);
    // Node titles are the server's.
    setItemDelegate(new ShownTextDelegate(this));
}

void DropTreeView::startMoveDrag(const MoveItemList& moves)
{
    const QByteArray data = MoveItems::encode(moves);
    // No encoded moves means there is nothing to carry, so no drag begins.
    if (data.isEmpty())
        return;
    auto* mime = new QMimeData;
    mime->setData(QLatin1String(MoveItems::MimeType), data);
    // The drag takes ownership of the mime data, and Qt disposes of the drag object itself.
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
}

void DropTreeView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressX = event->pos().x();
        m_pressY = event->pos().y();
    }
    QTreeView::mousePressEvent(event);
}

void DropTreeView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // Horizontal and vertical travel are added: from a press at (10, 10) to (14, 17) is 4 + 7 =
    // 11, which passes a start distance of 10.
    const int distance = qAbs(event->pos().x() - m_pressX) + qAbs(event->pos().y() - m_pressY);
    if (distance < QApplication::startDragDistance())
        return;
    // A directly connected slot that runs the drag returns here only after the drop or cancel.
    // Without a model there may be no selection model, hence the empty list.
    emit signal_dragPoint(selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList());
    QTreeView::mouseMoveEvent(event);
}

void DropTreeView::dragEnterEvent(QDragEnterEvent* event)
{
    if (MoveItems::isAcceptableDrag(event->mimeData(), event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void DropTreeView::dragMoveEvent(QDragMoveEvent* event)
{
    if (MoveItems::isAcceptableDrag(event->mimeData(), event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void DropTreeView::dropEvent(QDropEvent* event)
{
    if (dropMoves(event->mimeData(), event->pos(), event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

bool DropTreeView::dropMoves(const QMimeData* mime, const QPoint& pos, const QObject* source)
{
    if (!mime || !MoveItems::isAcceptableDrag(mime, source))
        return false;
    // Invalid when the drop lands on no item, so receivers must cope with an invalid target.
    const QModelIndex target = indexAt(pos);
    emit signal_dropPoint(target, MoveItems::decode(mime->data(QLatin1String(MoveItems::MimeType))));
    return true;
}
