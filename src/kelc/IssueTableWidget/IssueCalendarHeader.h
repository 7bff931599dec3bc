#ifndef ISSUECALENDARHEADER_H
#define ISSUECALENDARHEADER_H

#include <QHeaderView>

// The ruler of the executors' calendar: over the time column two bands of
// 18 pixels, the upper with the major labels (month, year...) centred over
// the span to the next major tick, the lower with one cell per tick,
// shaded for weekends and today. It draws the ticks the view computed.
class IssueCalendarHeader : public QHeaderView
{
    Q_OBJECT

public:
    explicit IssueCalendarHeader(QWidget* parent);
    ~IssueCalendarHeader() override;

    QSize sizeHint() const override;
    // Section 0 fixed at the name column's width, section 1 stretched;
    // called after every setModel of the view.
    void setupResizeModes();

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

#endif // ISSUECALENDARHEADER_H
