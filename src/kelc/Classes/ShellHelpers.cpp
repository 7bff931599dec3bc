/*
 * Supplies window rectangles derived from the desktop's size, and Russian date texts that get
 * shorter the nearer the date is. The overloads without a today pass the program's start date to
 * those that take one, so the wording depends only on the arguments and that fixed stamp. The
 * desktop rectangle is read on demand and then kept.
 */
#include "ShellHelpers.h"

#include "RussianDates.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopWidget>

namespace {

// Both are filled before main() runs, as the program-wide start stamp must be.
const QDateTime g_appStartDateTime = QDateTime::currentDateTime();
// Stays empty until desktopRect() first runs, because the desktop can be asked only once the
// application object exists.
QRect g_desktopRect;
bool g_desktopRectFilled = false;

QString tr(const char* text)
{
    return QCoreApplication::translate("ShellHelpers", text);
}

} // namespace

const QRect& desktopRect()
{
    if (!g_desktopRectFilled) {
        // Only a widget application has a desktop widget to ask.
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) && QApplication::desktop())
            g_desktopRect = QApplication::desktop()->geometry();
        else
            g_desktopRect = QRect(QPoint(50, 50), QPoint(149, 149));
        // Set for the fallback as well: a first call made before the QApplication exists fixes the
        // 100 x 100 rectangle for the whole run.
        g_desktopRectFilled = true;
    }
    return g_desktopRect;
}

QRect centeredRect(const QRect& desktop)
{
    const int w = desktop.width();
    const int h = desktop.height();
    // Uses only the size, in whole pixels: 1920 x 1080 gives 1280 x 720 at (320, 180), and 100 x
    // 100 gives 66 x 66 at (16, 16).
    return QRect(w / 6, h / 6, (4 * w) / 6, (4 * h) / 6);
}

QRect centeredDesktopRect()
{
    return centeredRect(desktopRect());
}

const QDateTime& appStartDateTime()
{
    return g_appStartDateTime;
}

QString shortDateText(const QDateTime& t, const QDate& today)
{
    const QString format = t.date().year() == today.year() ? QStringLiteral("dd MMM") : QStringLiteral("dd.MM.yyyy");
    return russianDateText(t, format);
}

QString compactDateTimeText(const QDateTime& t, const QDate& today)
{
    const QDate date = t.date();
    if (date == today)
        return russianDateText(t, QStringLiteral("hh:mm"));
    // Tested before the year, so on 1 January the evening of 31 December still counts as
    // yesterday, while 30 December gets the full date with its year.
    if (date == today.addDays(-1))
        return tr("Вч ") + russianDateText(t, QStringLiteral("hh:mm"));
    if (date.year() == today.year())
        return russianDateText(t, QStringLiteral("dd MMM"));
    return russianDateText(t, QStringLiteral("dd.MM.yyyy"));
}

QString dateTimeText(const QDateTime& t, const QDate& today)
{
    const QDate date = t.date();
    if (date == today)
        return tr("Сегод ") + russianDateText(t, QStringLiteral("hh:mm"));
    if (date == today.addDays(-1))
        return tr("Вчера ") + russianDateText(t, QStringLiteral("hh:mm"));
    if (date.year() == today.year())
        return russianDateText(t, QStringLiteral("dd MMM hh:mm"));
    return russianDateText(t, QStringLiteral("dd.MM.yyyy hh:mm"));
}

QString shortDateText(const QDateTime& t)
{
    return shortDateText(t, g_appStartDateTime.date());
}

// In a run started on 5 March, a time on 6 March is neither today nor yesterday and shows as day
// and month.
QString compactDateTimeText(const QDateTime& t)
{
    return compactDateTimeText(t, g_appStartDateTime.date());
}

QString dateTimeText(const QDateTime& t)
{
    return dateTimeText(t, g_appStartDateTime.date());
}
