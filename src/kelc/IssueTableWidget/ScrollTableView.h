#ifndef SCROLLTABLEVIEW_H
#define SCROLLTABLEVIEW_H

#include "TableView.h"

#include <QPoint>

#include <functional>

class IssueTableRow;
class IssueTableViewModel;
class QDrag;
class QLabel;
class QMimeData;

// The table of the issues tab. An issue the user may change can be dragged
// out of it (onto the executors' calendar, which plans it); a planned issue
// dropped onto it is taken off the plan. It never scrolls by itself when
// the current row changes: only the Up and Down keys and explicit
// positioning requests move it.
class ScrollTableView : public TableView
{
    Q_OBJECT

public:
    ScrollTableView(QWidget* parent, const QString& objectName);
    ~ScrollTableView() override;

    IssueTableViewModel* issueModel() const;
    // The record of the row at a viewport position; null for none.
    IssueTableRow* issueAt(const QPoint& position) const;

    // "Задача #id\nsubject", backslashes removed from the subject.
    static QString dragText(int issueId, const QString& subject);
    // The drag of the issue at the index, not yet run; null without a
    // record or without the write right.
    QDrag* makeDrag(const QModelIndex& index);
    // Runs a drag that makeDrag built; QDrag::exec with Move by default.
    // Tests put their own runner here: a real drag runs a nested loop.
    void setDragRunner(std::function<void(QDrag*)> runner) { m_dragRunner = std::move(runner); }

    // What a drag offers is taken only when it is an issue drag of this
    // program that did not start here.
    static bool acceptsDrop(const QMimeData* data, const QObject* source, const QObject* self);
    // Takes a dropped issue off the plan; true when the request went out.
    bool dropIssue(const QMimeData* data, const QObject* source);

    QPoint dragStartPos() const { return m_dragStartPos; }
    bool keyScrollArmed() const { return m_keyScroll; }
    QLabel* dragLabel() const { return m_dragLabel; }

    // Carried out only after Up or Down, or when the hint positions the
    // row; a plain "make it visible" leaves the table where it is.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QPoint m_dragStartPos;
    bool m_keyScroll = false;
    // Renders the drag image; never shown.
    QLabel* m_dragLabel;
    std::function<void(QDrag*)> m_dragRunner;
};

#endif // SCROLLTABLEVIEW_H
