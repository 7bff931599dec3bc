#ifndef SETTLEMENTSTABLEWIDGET_H
#define SETTLEMENTSTABLEWIDGET_H

#include "MoxModel.h"

#include <QModelIndex>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <memory>

class DropTableView;
class QMenu;
class QMimeData;
class QMouseEvent;
class SettlementsViewModel;
class TipLabel;

// The settlement lines in list order. Its menu asks for the list again or
// confirms the payment of a line; a line can be dragged out in the
// four-entry format of the dictionary lists.
class SettlementsTableWidget : public QWidget, public MoxHandler
{
    Q_OBJECT
public:
    enum Action { RefreshAction = 1, ConfirmPaymentAction };
    static const int ColumnWidths[8];

    explicit SettlementsTableWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~SettlementsTableWidget() override;

    DropTableView* view() const { return m_view; }
    SettlementsViewModel* viewModel() const { return m_model; }
    // What the list says of its load; empty while it says nothing.
    QString loadTipText() const;

    // The menu at a point of the viewport: "Обновить всё " everywhere (an
    // empty table still needs a way to ask again), and over a line the
    // payment confirmation, disabled for a paid line. The menu's "lineId"
    // property names that line.
    std::unique_ptr<QMenu> createContextMenu(const QPoint& pos);

    // The drag data of a line: "child_id", "child_type" "settlements",
    // "parent_id" "0" and an empty "parent_type".
    static std::unique_ptr<QMimeData> lineMimeData(int lineId);
    // The drag a move of the mouse would start now; null when none.
    std::unique_ptr<QMimeData> dragDataFor(const QPoint& pos, Qt::MouseButtons buttons) const;

public slots:
    void tableViewCustomContextMenuRequested(const QPoint& pos);
    void tableViewDoubleClicked(const QModelIndex& index);
    void slot_mousePressView(QMouseEvent* event);
    void slot_mouseMoveView(QMouseEvent* event);

    // Asks for the list again and shows every row.
    void refreshAll();
    // Sends the line, paid, then asks for the list: the line shows as paid
    // when the list says so. Nothing happens when the line is gone.
    void confirmPayment(int lineId);

signals:
    // "Обновить всё " was chosen: whoever filters the rows starts over.
    void refreshRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPoint m_pressPoint;
    QPersistentModelIndex m_pressIndex;
    DropTableView* m_view = nullptr;
    SettlementsViewModel* m_model = nullptr;
    QPointer<TipLabel> m_tipLabel;
};

#endif // SETTLEMENTSTABLEWIDGET_H
