#ifndef RUSSIANDATES_H
#define RUSSIANDATES_H

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>

class QDateTimeEdit;

// Every other text of the client is Russian, so are the month and day names
// of its dates, whatever language the system's locale speaks.
const QLocale& russianLocale();

// t (or d) in a Qt date-time format, with Russian names.
QString russianDateText(const QDateTime& t, const QString& format);
QString russianDateText(const QDate& d, const QString& format);

// The edit shows its sections in the Russian short format and its calendar
// pop-up names months and days in Russian. Call it once the edit has its
// sections and its pop-up setting.
void useRussianDates(QDateTimeEdit* edit);

#endif // RUSSIANDATES_H
