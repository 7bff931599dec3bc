#ifndef RUSSIANDATES_H
#define RUSSIANDATES_H

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>

class QDateTimeEdit;
class QFileDialog;
class QWidget;

// Every other text of the client is Russian, so are the month and day names
// of its dates, whatever language the system's locale speaks. The program
// does not make Russian its default locale: spin boxes and views would then
// show and take numbers with a decimal comma on systems where users type a
// point, so each place that shows a date asks for Russian itself.
const QLocale& russianLocale();

// A file's size in Russian: bytes below 1024 in the plural form their
// number takes ("1 байт", "2 байта", "327 байт"), larger sizes in binary
// units with two decimals ("1,81 КиБ").
QString russianDataSize(qint64 bytes);

// t (or d) in a Qt date-time format, with Russian names.
QString russianDateText(const QDateTime& t, const QString& format);
QString russianDateText(const QDate& d, const QString& format);

// The edit shows its sections in the Russian short format and its calendar
// pop-up names months and days in Russian, its weeks starting on Monday.
// Call it once the edit has its sections and its pop-up setting.
void useRussianDates(QDateTimeEdit* edit);

// Qt's own file dialog shows when each file was changed in the words of the
// system's locale; this one shows it in the Russian short format.
void useRussianDates(QFileDialog* dialog);

// QFileDialog::getExistingDirectory (folders only) and getSaveFileName with
// the dialog's dates in Russian; empty when the user cancels.
QString chooseExistingFolder(QWidget* parent, const QString& start);
QString chooseSaveFileName(QWidget* parent);

#endif // RUSSIANDATES_H
