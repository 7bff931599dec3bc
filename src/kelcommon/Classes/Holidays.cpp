/*
 * Counts working seconds between two moments by splitting the span into a part of the first day, a
 * part of the last day and the whole days between them. Both parts are clipped to the working
 * hours, while the whole days are counted by weekday arithmetic and then corrected by the calendar
 * in dayMap. That static map is shared by all the methods, and fill() puts the listed holidays
 * into it. While the map is empty, weekdays alone decide.
 */
#include "Holidays.h"

#include <QLoggingCategory>
#include <QTime>

namespace {

Q_LOGGING_CATEGORY(lcHolidays, "kelc.holidays", QtInfoMsg)

bool isWeekend(const QDate& date)
{
    // Qt numbers the days from Monday = 1 to Sunday = 7, so this holds for 6 and 7.
    return date.dayOfWeek() >= Qt::Saturday;
}

// Seconds of [from, to) (seconds of the day) inside the working hours of a
// working day.
Holidays::Sec workingPart(const QDate& date, qint64 from, qint64 to)
{
    if (!Holidays::isWorkingDay(date))
        return 0;
    // Clipping may leave nothing: 19:00 to 20:00 gives lo = 19:00 and hi = 18:00, hence 0 rather
    // than a negative count.
    const qint64 lo = qMax<qint64>(from, Holidays::DayStartHour * 3600);
    const qint64 hi = qMin<qint64>(to, Holidays::DayEndHour * 3600);
    return hi > lo ? hi - lo : 0;
}

qint64 secondsOfDay(const QTime& time)
{
    return time.msecsSinceStartOfDay() / 1000;
}

} // namespace

QMap<QDate, signed char> Holidays::dayMap;

bool Holidays::isWorkingDay(const QDate& date)
{
    // value() leaves the map untouched for an unknown date, where operator[] would add an entry.
    const signed char entry = dayMap.value(date, 0);
    if (entry == WorkedDay)
        return true;
    if (entry != 0)
        return false;
    return !isWeekend(date);
}

qint64 Holidays::workingDayCount(const QDate& first, const QDate& last)
{
    if (!first.isValid() || !last.isValid() || last < first)
        return 0;
    const qint64 days = first.daysTo(last) + 1;
    // Whole weeks hold five weekdays each; the rest is at most six days.
    qint64 count = days / 7 * 5;
    // The tail starts on the same weekday as first. Ten days from a Monday give 5 for the full
    // week, then Monday to Wednesday add 3, making 8. With a multiple of seven, d is already past
    // last and the loop does not run.
    QDate d = first.addDays(days / 7 * 7);
    for (; d <= last; d = d.addDays(1)) {
        if (!isWeekend(d))
            ++count;
    }
    // The calendar only moves the days it names.
    for (auto it = dayMap.lowerBound(first); it != dayMap.end() && it.key() <= last; ++it) {
        // An entry shifts the count only when it contradicts the weekday: a holiday on a Saturday
        // was never counted, so it must not be subtracted.
        const bool byWeekday = !isWeekend(it.key());
        const bool working = isWorkingDay(it.key());
        if (byWeekday && !working)
            --count;
        else if (!byWeekday && working)
            ++count;
    }
    return count;
}

Holidays::Sec Holidays::calcMsecWithHolidays(const QDateTime& start, const QDateTime& end)
{
    if (!start.isValid() || !end.isValid())
        return 0;
    qCDebug(lcHolidays) << "working time from" << start;
    qCDebug(lcHolidays) << "working time to" << end;
    if (end <= start)
        return 0;

    // The calendar and the working hours are local, so both times are converted before they are
    // split into day and time.
    const QDateTime s = start.toLocalTime();
    const QDateTime e = end.toLocalTime();
    const QDate startDay = s.date();
    const QDate endDay = e.date();
    const qint64 startSec = secondsOfDay(s.time());
    const qint64 endSec = secondsOfDay(e.time());

    if (startDay == endDay)
        return workingPart(startDay, startSec, endSec);

    // Reached only when the span crosses midnight; from 16:30 to 17:00 on one day still counts
    // 1800 seconds.
    const Sec startPart = s.time().hour() >= LatestStartHour ? 0 : workingPart(startDay, startSec, 24 * 3600);
    const Sec endPart = workingPart(endDay, 0, endSec);
    // For adjacent days the range is reversed and counts 0. Monday 15:00 to Wednesday 10:00, all
    // working days, gives 10800 + 3600 + 32400 = 46800.
    const qint64 fullDays = workingDayCount(startDay.addDays(1), endDay.addDays(-1));
    return startPart + endPart + fullDays * FullDaySecs;
}

void Holidays::fill()
{
    // Only days that differ from the weekday rule need an entry; ordinary weekends are left out.
    static const QDate holidays[] = {
        QDate(2015, 5, 1), QDate(2015, 5, 4), QDate(2015, 5, 8), QDate(2015, 5, 11), QDate(2015, 6, 1),
    };
    for (const QDate& date : holidays)
        dayMap.insert(date, Holiday);
}
