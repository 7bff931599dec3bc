// The calendar pop-up of a date edit draws the days outside the edit's
// range apart from the others, on every page it shows, with the range the
// edit has when the pop-up opens.

#include "CalendarRange.h"
#include "ShownDates.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QTextCharFormat>
#include <QtTest>

namespace {

bool isMarked(QCalendarWidget* calendar, const QDate& day)
{
    return calendar->dateTextFormat(day).hasProperty(QTextFormat::ForegroundBrush);
}

} // namespace

class TestCalendarRange : public QObject
{
    Q_OBJECT

private:
    // An edit taking 10 to 20 March 2026, weeks from Monday, its pop-up
    // open on March.
    QCalendarWidget* openMarch(QDateEdit& edit)
    {
        edit.setCalendarPopup(true);
        edit.setDateRange(QDate(2026, 3, 10), QDate(2026, 3, 20));
        edit.setDate(QDate(2026, 3, 15));
        markDaysOutOfRange(&edit);
        QCalendarWidget* calendar = edit.calendarWidget();
        calendar->setFirstDayOfWeek(Qt::Monday);
        calendar->setCurrentPage(2026, 3);
        // As the edit opens its pop-up.
        calendar->window()->show();
        return calendar;
    }

private slots:
    // Each day out of range is drawn unlike the same weekday inside it.
    void daysOutOfRangeAreDrawnApart()
    {
        QDateEdit edit;
        QCalendarWidget* calendar = openMarch(edit);
        const QColor inside = ShownDates::dayColour(calendar, QDate(2026, 3, 16));   // a Monday
        QVERIFY(inside.isValid());
        for (const QDate& day : {QDate(2026, 3, 9), QDate(2026, 3, 23), QDate(2026, 3, 2)})
            QVERIFY2(ShownDates::dayColour(calendar, day) != inside, qPrintable(day.toString(Qt::ISODate)));
    }

    // The page shows six weeks, 23 February to 5 April: the days of both
    // neighbouring months carry the mark as well, so that no Qt that draws
    // them in their own colours shows them as days to pick. (Qt 5.15 draws
    // a neighbouring month's days in its disabled colour whatever the mark.)
    void wholePageIsMarked()
    {
        QDateEdit edit;
        QCalendarWidget* calendar = openMarch(edit);
        for (QDate day(2026, 2, 23); day <= QDate(2026, 4, 5); day = day.addDays(1)) {
            const bool outside = day < QDate(2026, 3, 10) || day > QDate(2026, 3, 20);
            QVERIFY2(isMarked(calendar, day) == outside, qPrintable(day.toString(Qt::ISODate)));
        }
    }

    // A range widened while the pop-up was closed: the days now inside it
    // are drawn as days to pick when it opens again.
    void marksFollowTheRange()
    {
        QDateEdit edit;
        QCalendarWidget* calendar = openMarch(edit);
        const QColor inside = ShownDates::dayColour(calendar, QDate(2026, 3, 16));
        QVERIFY(ShownDates::dayColour(calendar, QDate(2026, 3, 9)) != inside);
        calendar->window()->hide();
        edit.setDateRange(QDate(2026, 3, 1), QDate(2026, 3, 31));
        calendar->window()->show();
        for (QDate day(2026, 3, 1); day <= QDate(2026, 3, 31); day = day.addDays(1))
            QVERIFY2(!isMarked(calendar, day), qPrintable(day.toString(Qt::ISODate)));
        QCOMPARE(ShownDates::dayColour(calendar, QDate(2026, 3, 9)), inside);
        QCOMPARE(ShownDates::dayColour(calendar, QDate(2026, 3, 2)), inside);
    }

    // Another page forgets the marks of the last one: the calendar holds
    // the marks of about a page, however far the user goes.
    void marksFollowThePage()
    {
        QDateEdit edit;
        QCalendarWidget* calendar = openMarch(edit);
        for (int month = 4; month <= 12; ++month)
            calendar->setCurrentPage(2026, month);
        const QDate december(2026, 12, 1);
        const QMap<QDate, QTextCharFormat> formats = calendar->dateTextFormat();
        int marked = 0;
        for (auto it = formats.cbegin(); it != formats.cend(); ++it) {
            if (!it->hasProperty(QTextFormat::ForegroundBrush))
                continue;
            ++marked;
            QVERIFY2(it.key() >= december.addDays(-14) && it.key() <= december.addDays(49),
                     qPrintable(it.key().toString(Qt::ISODate)));
        }
        QVERIFY(marked >= 42);
    }
};

QTEST_MAIN(TestCalendarRange)
#include "tst_calendarrange.moc"
