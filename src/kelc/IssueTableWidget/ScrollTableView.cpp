/*
 * Turns mouse gestures on the issue table into drags, dropped issues into unscheduling requests,
 * and holds back scrolling that no key asked for. A left press records a start point; a move far
 * enough from it builds a drag for the row under that point and hands it to the runner. Incoming
 * drags meet the same test on enter, move and drop, and a drop then sends a request instead of
 * touching the model here. Up and Down arm a one-shot flag that the next scroll uses up.
 */
#include "ScrollTableView.h"

#include "CalendarTableCvdh.h"
#include "IssueMimeData.h"
#include "IssueTableViewModel.h"
#include "Permission.h"
#include "ShownText.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace {

QPoint roundedPos(const QPointF& position)
{
    return QPoint(qRound(position.x()), qRound(position.y()));
}

} // namespace

ScrollTableView::ScrollTableView(QWidget* parent, const QString& objectName)
    : TableView(parent, objectName)
    , m_dragLabel(new QLabel)
    , m_dragRunner([](QDrag* drag) { drag->exec(Qt::MoveAction); })
{
    m_dragLabel->setStyleSheet(QStringLiteral(
        "border: 1px solid;padding: 3px;border-radius: 5px;background-color: white;"
        "qproperty-alignment: 'AlignVCenter | AlignLeft';qproperty-wordWrap: true;"));
    // The label only renders the image: a plain-text subject can carry
    // no markup into it.
    m_dragLabel->setTextFormat(Qt::PlainText);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setAcceptDrops(true);
}

ScrollTableView::~ScrollTableView()
{
    // The label was made without a parent widget, so no parent deletes it.
    delete m_dragLabel;
}

IssueTableViewModel* ScrollTableView::issueModel() const
{
    // Null without a model and also for a model of another type, so callers test the result before
    // use.
    return qobject_cast<IssueTableViewModel*>(model());
}

IssueTableRow* ScrollTableView::issueAt(const QPoint& position) const
{
    IssueTableViewModel* issues = issueModel();
    return issues ? issues->rowOf(indexAt(position)) : nullptr;
}

QString ScrollTableView::dragText(int issueId, const QString& subject)
{
    QString cleaned = subject;
    cleaned.remove(QLatin1Char('\\'));
    // The subject goes in last: put in earlier, a "%2" typed in it would be taken for a marker by
    // the next arg().
    return tr("Задача #%1\n%2").arg(issueId).arg(ShownText::wrappable(cleaned, ShownText::MaxFieldLength));
}

QDrag* ScrollTableView::makeDrag(const QModelIndex& index)
{
    IssueTableViewModel* issues = issueModel();
    const IssueTableRow* issue = issues ? issues->rowOf(index) : nullptr;
    // An owner passes too, since has() counts Write as part of Owner.
    if (!issue || !Permission(issue->rights).has(Permission::Write))
        return nullptr;
    auto* data = new IssueMimeData(issue->id);
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    m_dragLabel->setText(dragText(issue->id, issue->subject));
    // No layout ever sizes this label, so it must fit its new text before the pixmap takes its
    // size.
    m_dragLabel->adjustSize();
    QPixmap image(m_dragLabel->size());
    // A new pixmap holds undefined pixels, and the rounded corners leave some of them unpainted.
    image.fill(Qt::transparent);
    m_dragLabel->render(&image, QPoint(0, 0), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    drag->setPixmap(image);
    return drag;
}

void ScrollTableView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_dragStartPos = roundedPos(event->localPos());
    TableView::mousePressEvent(event);
}

void ScrollTableView::mouseMoveEvent(QMouseEvent* event)
{
    // (0, 0) stands for no press recorded.
    if ((event->buttons() & Qt::LeftButton) && !m_dragStartPos.isNull()) {
        const QPoint position = roundedPos(event->localPos());
        // Horizontal and vertical distance are added: with a start distance of 10, a press at (20,
        // 20) and a move to (26, 24) give 6 + 4 = 10 and start the drag.
        if ((position - m_dragStartPos).manhattanLength() >= QApplication::startDragDistance()) {
            // The row is looked up where the button went down, as the pointer may already be over
            // another one.
            const QModelIndex index = indexAt(m_dragStartPos);
            if (index.isValid()) {
                if (QDrag* drag = makeDrag(index)) {
                    m_dragRunner(drag);
                    drag->deleteLater();
                } else {
                    // A row that gives no drag forgets the press, so further moves do not try it
                    // again.
                    m_dragStartPos = QPoint();
                }
            }
        }
    }
    TableView::mouseMoveEvent(event);
}

void ScrollTableView::keyPressEvent(QKeyEvent* event)
{
    // Must be set before the base class handles the key, because moving the current row calls
    // scrollTo from in there.
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)
        m_keyScroll = true;
    TableView::keyPressEvent(event);
}

bool ScrollTableView::acceptsDrop(const QMimeData* data, const QObject* source, const QObject* self)
{
    qint32 issueId = 0;
    // An issue dropped back where it came from stays planned.
    return source != self && IssueMimeData::readIssueId(data, issueId);
}

bool ScrollTableView::dropIssue(const QMimeData* data, const QObject* source)
{
    qint32 issueId = 0;
    // The test keeps the id it reads to itself, so the id is read again here for the request.
    if (!acceptsDrop(data, source, this) || !IssueMimeData::readIssueId(data, issueId))
        return false;
    return CalendarTableCvdh::sendReqUnschedule(issueId);
}

void ScrollTableView::dragEnterEvent(QDragEnterEvent* event)
{
    if (acceptsDrop(event->mimeData(), event->source(), this))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ScrollTableView::dragMoveEvent(QDragMoveEvent* event)
{
    if (acceptsDrop(event->mimeData(), event->source(), this))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ScrollTableView::dropEvent(QDropEvent* event)
{
    if (dropIssue(event->mimeData(), event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ScrollTableView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (m_keyScroll) {
        // Cleared before scrolling, so one key press pays for one scroll.
        m_keyScroll = false;
        TableView::scrollTo(index, hint);
        return;
    }
    if (hint == EnsureVisible)
        return;
    TableView::scrollTo(index, hint);
}
