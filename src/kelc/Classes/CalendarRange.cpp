#include "CalendarRange.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QEvent>
#include <QPointer>
#include <QTextCharFormat>
#include <QVector>

namespace {

// Lives on the calendar: marks the days of the page shown, and forgets its
// marks before it sets new ones, so that the calendar keeps no more than a
// page of them.
class OutOfRangeDays : public QObject
{
public:
    OutOfRangeDays(QCalendarWidget* calendar, QDateTimeEdit* edit)
        : QObject(calendar)
        , m_calendar(calendar)
        , m_edit(edit)
    {
        calendar->installEventFilter(this);
        connect(calendar, &QCalendarWidget::currentPageChanged, this, [this] { mark(); });
        mark();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The range may have changed since the pop-up was last open.
        if (watched == m_calendar && event->type() == QEvent::Show)
            mark();
        return QObject::eventFilter(watched, event);
    }

private:
    void mark()
    {
        if (!m_edit)
            return;
        for (const QDate& day : qAsConst(m_marked))
            m_calendar->setDateTextFormat(day, QTextCharFormat());
        m_marked.clear();

        const QPalette palette = m_calendar->palette();
        QColor grey = palette.color(QPalette::Disabled, QPalette::Text);
        if (grey == palette.color(QPalette::Active, QPalette::Text))
            grey = QColor(Qt::gray);
        QTextCharFormat outside;
        outside.setForeground(grey);

        const QDate minimum = m_edit->minimumDate();
        const QDate maximum = m_edit->maximumDate();
        // A page shows six weeks around its month: a few days of the month
        // before and of the one after.
        const QDate first(m_calendar->yearShown(), m_calendar->monthShown(), 1);
        for (QDate day = first.addDays(-14); day <= first.addDays(49); day = day.addDays(1)) {
            if (day < minimum || day > maximum) {
                m_calendar->setDateTextFormat(day, outside);
                m_marked.append(day);
            }
        }
    }

    QCalendarWidget* m_calendar;
    QPointer<QDateTimeEdit> m_edit;
    QVector<QDate> m_marked;
};

} // namespace

void markDaysOutOfRange(QDateTimeEdit* edit)
{
    if (!edit || !edit->calendarPopup())
        return;
    if (QCalendarWidget* calendar = edit->calendarWidget())
        new OutOfRangeDays(calendar, edit);
}
