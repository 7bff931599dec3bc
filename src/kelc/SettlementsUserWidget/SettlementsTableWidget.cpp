/*
 * Shows the settlement lines in a table and turns its menu and mouse events into requests and
 * drags. The view model belongs to this widget and supplies the rows, and a tip label follows its
 * load. Menu actions carry a line id, which confirmPayment() looks up again in the current rows. A
 * drag needs two steps: the press handler stores the point and the index, and the move handler
 * asks dragDataFor() whether they now make a drag.
 */
#include "SettlementsTableWidget.h"

#include "ColumnFit.h"
#include "CurrentUser.h"
#include "DropTableView.h"
#include "MoxWidgetCreator.h"
#include "SettlementsTableCvdh.h"
#include "SettlementsViewModel.h"
#include "TipLabel.h"
#include "WidgetTips.h"

#include <QApplication>
#include <QDrag>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

namespace {

const char* const LineIdProperty = "lineId";

// The action number travels as the entry's data, and the switch after the menu's run reads it
// back.
QAction* addMenuEntry(QMenu* menu, const QString& text, SettlementsTableWidget::Action action)
{
    QAction* entry = menu->addAction(text);
    entry->setData(int(action));
    return entry;
}

} // namespace

const int SettlementsTableWidget::ColumnWidths[8] = {30, 100, 120, 80, 40, 60, 100, 100};

SettlementsTableWidget::SettlementsTableWidget(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    setObjectName(QStringLiteral("SettlementsTableWidget"));
    setWindowTitle(tr("Взаиморасчеты"));

    MoxWidgetCreator grid(this, 0, 1);
    m_view = new DropTableView(this, QStringLiteral("settlementsView"));
    grid.addWidget(m_view);

    m_view->setAlternatingRowColors(true);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setDefaultSectionSize(20);
    m_view->setShowGrid(false);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setTabKeyNavigation(false);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    m_view->setWordWrap(true);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);

    connect(m_view, &QWidget::customContextMenuRequested, this,
            &SettlementsTableWidget::tableViewCustomContextMenuRequested);
    connect(m_view, &QAbstractItemView::doubleClicked, this, &SettlementsTableWidget::tableViewDoubleClicked);

    m_model = new SettlementsViewModel;
    m_view->setModel(m_model);
    TipLabel::followLoad(m_model->load(), this, m_view, m_tipLabel);

    // Every tab starts with these widths, or the width of the column's
    // title where that is wider: no header state is kept. The style's
    // minimum would widen the narrow id column.
    QHeaderView* header = m_view->horizontalHeader();
    // Taking the smaller value can only lower the minimum: a style's 40 becomes 30, while 20 stays
    // 20.
    header->setMinimumSectionSize(qMin(header->minimumSectionSize(), ColumnWidths[0]));
    // The fifth column, for example, starts at 40, but at 55 if its title needs 55.
    for (int column = 0; column < 8; ++column)
        m_view->setColumnWidth(column, qMax(ColumnWidths[column], header->sectionSizeHint(column)));
    // Then each column takes the width of what its rows show, as far as
    // there is room.
    ColumnFit::attach(m_view, header);

    connect(m_view, &TableView::mouseMove, this, &SettlementsTableWidget::slot_mouseMoveView);
    connect(m_view, &TableView::mousePress, this, &SettlementsTableWidget::slot_mousePressView);
}

SettlementsTableWidget::~SettlementsTableWidget()
{
    // The view is a child and outlives this destructor body, so it lets go of the model before the
    // model is deleted.
    m_view->setModel(nullptr);
    delete m_model;
}

void SettlementsTableWidget::keyPressEvent(QKeyEvent* event)
{
    // Keys that reach the widget itself go no further.
    Q_UNUSED(event)
}

std::unique_ptr<QMenu> SettlementsTableWidget::createContextMenu(const QPoint& pos)
{
    std::unique_ptr<QMenu> menu(new QMenu(this));
    addMenuEntry(menu.get(), tr("Обновить всё "), RefreshAction);
    // Below the last row there is no line, so the menu holds the refresh entry alone and gets no
    // id property. The id then reads as 0, which does no harm because the confirm entry is missing
    // too.
    if (const SettlementsTableRow* line = m_model->rowAt(m_view->indexAt(pos))) {
        menu->setProperty(LineIdProperty, line->id);
        menu->addSeparator();
        QAction* confirm = addMenuEntry(menu.get(), tr("Подтвердить оплату"), ConfirmPaymentAction);
        QFont bold = confirm->font();
        bold.setWeight(75);
        confirm->setFont(bold);
        // A paid line is just disabled. The question of rights comes up only for an unpaid one,
        // where administrators pass an empty reason.
        confirm->setEnabled(!line->paidUp);
        // The server takes confirmations from administrators alone.
        if (!line->paidUp)
            refuseAction(confirm, inAdministratorsGroup() ? QString() : tr("Нет прав на подтверждение оплаты"));
    }
    return menu;
}

void SettlementsTableWidget::tableViewCustomContextMenuRequested(const QPoint& pos)
{
    std::unique_ptr<QMenu> menu = createContextMenu(pos);
    // Only the line's id is kept across the menu's run: a list may arrive
    // meanwhile and replace every line.
    const int lineId = menu->property(LineIdProperty).toInt();
    const QAction* chosen = menu->exec(m_view->viewport()->mapToGlobal(pos));
    // Null means the menu was dismissed without a choice.
    if (!chosen)
        return;
    switch (chosen->data().toInt()) {
    case RefreshAction:
        refreshAll();
        break;
    case ConfirmPaymentAction:
        confirmPayment(lineId);
        break;
    default:
        break;
    }
}

QString SettlementsTableWidget::loadTipText() const
{
    return TipLabel::shownText(m_tipLabel);
}

void SettlementsTableWidget::refreshAll()
{
    m_model->refresh();
    for (int row = 0; row < m_model->rowCount(); ++row)
        m_view->setRowHidden(row, false);
    // Emitted after the rows are shown, so that a listener which hides some of them again is not
    // undone by the loop.
    emit refreshRequested();
}

void SettlementsTableWidget::confirmPayment(int lineId)
{
    // Searches by id because the row may have moved or vanished since the menu opened. Without a
    // match the loop runs out and nothing is sent.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const SettlementsTableRow* line = m_model->rowAt(row);
        if (!line || line->id != lineId)
            continue;
        // The change is made on a copy, so the table goes on showing the line as unpaid until a
        // new list arrives.
        SettlementsTableRow paid(*line);
        paid.paidUp = 1;
        // No answer to the change is read: the next list tells, loaded as
        // any other.
        SettlementsTableCvdh::sendReqEdit(paid);
        // Asked for after the edit is sent, so that the list can already include the payment.
        m_model->refresh();
        return;
    }
}

void SettlementsTableWidget::tableViewDoubleClicked(const QModelIndex& index)
{
    Q_UNUSED(index)
}

void SettlementsTableWidget::slot_mousePressView(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressPoint = event->pos();
    // The persistent index follows its line when rows move and turns invalid when the line is
    // removed or the model is reset. A press on empty space stores an invalid index too, and
    // dragDataFor() then starts nothing.
    m_pressIndex = m_view->indexAt(m_pressPoint);
}

std::unique_ptr<QMimeData> SettlementsTableWidget::lineMimeData(int lineId)
{
    std::unique_ptr<QMimeData> mime(new QMimeData);
    mime->setData(QStringLiteral("child_id"), QByteArray::number(lineId));
    mime->setData(QStringLiteral("child_type"), QByteArrayLiteral("settlements"));
    mime->setData(QStringLiteral("parent_id"), QByteArrayLiteral("0"));
    mime->setData(QStringLiteral("parent_type"), QByteArray());
    return mime;
}

std::unique_ptr<QMimeData> SettlementsTableWidget::dragDataFor(const QPoint& pos, Qt::MouseButtons buttons) const
{
    if (!m_pressIndex.isValid() || !(buttons & Qt::LeftButton))
        return nullptr;
    // Adds the horizontal and vertical distance from the press. With a start distance of 10, a
    // move of 6 right and 3 down gives 9 and is still a click, while 6 and 4 start the drag.
    if ((pos - m_pressPoint).manhattanLength() < QApplication::startDragDistance())
        return nullptr;
    // The id is read from the model at the time of the move, not at the press.
    const QVariant lineId = m_pressIndex.data(SettlementsViewModel::LineIdRole);
    if (!lineId.isValid())
        return nullptr;
    return lineMimeData(lineId.toInt());
}

void SettlementsTableWidget::slot_mouseMoveView(QMouseEvent* event)
{
    std::unique_ptr<QMimeData> mime = dragDataFor(event->pos(), event->buttons());
    if (!mime)
        return;
    auto* drag = new QDrag(this);
    // The drag takes ownership of the data, hence release().
    drag->setMimeData(mime.release());
    // Copy is the only action on offer, so a drop target cannot ask for the line to be moved out
    // of the list.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}
