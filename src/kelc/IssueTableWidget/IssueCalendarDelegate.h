#ifndef ISSUECALENDARDELEGATE_H
#define ISSUECALENDARDELEGATE_H

#include "ShownTextViews.h"

#include <QFont>
#include <QHash>
#include <QPair>


class IssueCalendarView;

// Paints a cell of the executors' calendar: the name in the first column;
// in the time column the day shading, the tick and week lines and a box per
// planned issue, whose painted part it records in the view for presses
// and tool tips. The name is painted and measured from its bounded text,
// as every cell of the client's views is.
class IssueCalendarDelegate : public ShownTextDelegate
{
    Q_OBJECT

public:
    explicit IssueCalendarDelegate(IssueCalendarView* view);
    ~IssueCalendarDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The brush of a tick's cell.
    static QBrush tickBrush(int kind);
    static QColor lineColor();

    // The text shortened to the width, as the font draws it; kept, since
    // the same boxes are painted again at every repaint.
    QString elided(const QFont& font, const QString& text, int width) const;

private:
    // Shortened texts by text and width, for one font; emptied when the
    // font changes or when it holds MaxElided texts.
    static constexpr int MaxElided = 4096;
    IssueCalendarView* m_view;
    mutable QHash<QPair<QString, int>, QString> m_elided;
    mutable QFont m_elidedFont;
};

#endif // ISSUECALENDARDELEGATE_H
