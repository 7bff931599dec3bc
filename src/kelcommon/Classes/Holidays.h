#ifndef HOLIDAYS_H
#define HOLIDAYS_H

#include <QDate>
#include <QDateTime>
#include <QMap>

// Service-level working time: only 09:00 to 18:00 of working days count.
// A working day is a weekday without a holiday entry, or any day whose entry
// says it is worked (a weekend day moved to be worked). All days are local
// calendar days.
class Holidays
{
public:
    typedef qint64 Sec;

    enum DayEntry : signed char {
        WorkedDay = -1,
        Holiday = 1
    };

    static constexpr int DayStartHour = 9;
    static constexpr int DayEndHour = 18;
    // A span that leaves its start day counts nothing for that day when it
    // starts this late: the works are taken to begin the next morning.
    static constexpr int LatestStartHour = 16;
    static constexpr Sec FullDaySecs = Sec(DayEndHour - DayStartHour) * 3600;

    // Date -> entry: Holiday, WorkedDay, or 0 (the weekday rule decides).
    // Any other non-zero value counts as a holiday.
    static QMap<QDate, signed char> dayMap;

    // Working seconds from start to end (despite the name, seconds: callers
    // multiply by 1000 to format). 0 for invalid times or an end that does
    // not lie after the start; never negative.
    static Sec calcMsecWithHolidays(const QDateTime& start, const QDateTime& end);

    static bool isWorkingDay(const QDate& date);
    // Working days among first..last (0 when last < first).
    static qint64 workingDayCount(const QDate& first, const QDate& last);

    // Enters the holiday calendar; calling it again changes nothing.
    static void fill();
};

#endif // HOLIDAYS_H
