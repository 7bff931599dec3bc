#include "RussianDates.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>

const QLocale& russianLocale()
{
    static const QLocale russian(QLocale::Russian, QLocale::Russia);
    return russian;
}

QString russianDateText(const QDateTime& t, const QString& format)
{
    return russianLocale().toString(t, format);
}

QString russianDateText(const QDate& d, const QString& format)
{
    return russianLocale().toString(d, format);
}

void useRussianDates(QDateTimeEdit* edit)
{
    const QLocale& russian = russianLocale();
    edit->setLocale(russian);
    // An edit takes its format from the default locale when it is made; a
    // locale set afterwards does not change it.
    const QDateTimeEdit::Sections sections = edit->displayedSections();
    const bool date = sections & QDateTimeEdit::DateSections_Mask;
    const bool time = sections & QDateTimeEdit::TimeSections_Mask;
    if (date && time)
        edit->setDisplayFormat(russian.dateTimeFormat(QLocale::ShortFormat));
    else if (date)
        edit->setDisplayFormat(russian.dateFormat(QLocale::ShortFormat));
    else if (time)
        edit->setDisplayFormat(russian.timeFormat(QLocale::ShortFormat));
    // The pop-up is a window of its own and does not inherit the edit's locale.
    if (QCalendarWidget* calendar = edit->calendarWidget())
        calendar->setLocale(russian);
}
