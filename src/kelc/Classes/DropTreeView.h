#ifndef DROPTREEVIEW_H
#define DROPTREEVIEW_H

#include "MoveItems.h"

#include <QModelIndex>
#include <QTreeView>

class QMimeData;

// Tree of the teams and projects tabs. It tells its owner when the user
// starts dragging the selection; the owner answers with the moves the
// selection stands for, which travel as "move_items" and come back to the
// owner of the target view as a list of moves.
class DropTreeView : public QTreeView
{
    Q_OBJECT

public:
    explicit DropTreeView(QWidget* parent = nullptr);

    // Runs the drag; returns when the user drops or cancels.
    void startMoveDrag(const MoveItemList& moves);
    // Always empty: a drop targets the index under the mouse.
    QList<QModelIndex> dropTargetIndexes() const { return QList<QModelIndex>(); }

signals:
    void signal_dragPoint(const QList<QModelIndex>& indexes);
    void signal_dropPoint(const QModelIndex& target, const MoveItemList& moves);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    // Emits the moves a drop carries, also none; false when refused (no
    // data, or moves from outside our views).
    bool dropMoves(const QMimeData* mime, const QPoint& pos, const QObject* source);

private:
    int m_pressX = 0;
    int m_pressY = 0;
};

#endif // DROPTREEVIEW_H
