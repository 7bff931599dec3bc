#ifndef SHELLHELPERS_H
#define SHELLHELPERS_H

#include <QDate>
#include <QDateTime>
#include <QRect>
#include <QString>

// The desktop's rectangle, taken once on the first call; 100 x 100 at
// (50, 50) when the program has no desktop widget.
const QRect& desktopRect();
// Two thirds of the desktop rectangle, a sixth of its size from the origin.
QRect centeredDesktopRect();
QRect centeredRect(const QRect& desktop);

// When the program started. The date texts take its date as today for the
// whole run, also past midnight.
const QDateTime& appStartDateTime();

// "dd MMM" within the start year, else "dd.MM.yyyy".
QString shortDateText(const QDateTime& t);
// "hh:mm" today, "Вч hh:mm" yesterday, "dd MMM" this year, else "dd.MM.yyyy".
QString compactDateTimeText(const QDateTime& t);
// As compactDateTimeText with the time always and whole words for the days.
QString dateTimeText(const QDateTime& t);

// The same texts against an explicit today.
QString shortDateText(const QDateTime& t, const QDate& today);
QString compactDateTimeText(const QDateTime& t, const QDate& today);
QString dateTimeText(const QDateTime& t, const QDate& today);

#endif // SHELLHELPERS_H
