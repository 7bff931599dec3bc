#ifndef ISSUECALENDARDELEGATE_H
#define ISSUECALENDARDELEGATE_H

#include <QStyledItemDelegate>

class IssueCalendarView;

// Paints a cell of the executors' calendar: the name in the first column;
// in the time column the day shading, the tick and week lines and a box per
// planned issue, whose painted part it records in the view for presses
// and tool tips.
class IssueCalendarDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit IssueCalendarDelegate(IssueCalendarView* view);
    ~IssueCalendarDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The brush of a tick's cell.
    static QBrush tickBrush(int kind);
    static QColor lineColor();

private:
    IssueCalendarView* m_view;
};

#endif // ISSUECALENDARDELEGATE_H
