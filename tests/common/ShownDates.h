#ifndef SHOWNDATES_H
#define SHOWNDATES_H

// What a user sees of dates in Qt's own calendar and file dialog: the tests
// of Russian dates read the widgets' texts, not the locale they were given.

#include <QAbstractItemModel>
#include <QCalendarWidget>
#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <utime.h>

namespace ShownDates {

inline const QStringList& russianWeek()
{
    static const QStringList week{QStringLiteral("пн"), QStringLiteral("вт"), QStringLiteral("ср"),
                                  QStringLiteral("чт"), QStringLiteral("пт"), QStringLiteral("сб"),
                                  QStringLiteral("вс")};
    return week;
}

// The month button's text on the calendar's page of the given month.
inline QString month(QCalendarWidget* calendar, int year, int monthNumber)
{
    calendar->setCurrentPage(year, monthNumber);
    auto* button = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    return button ? button->text() : QString();
}

// The row of day names, left to right.
inline QStringList dayNames(QCalendarWidget* calendar)
{
    QStringList names;
    auto* view = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    if (!view)
        return names;
    for (int column = 0; column < view->model()->columnCount(); ++column) {
        const QString name = view->model()->index(0, column).data().toString();
        if (!name.isEmpty()) // the column of week numbers has no name
            names << name;
    }
    return names;
}

// The colour the calendar's page draws the day in; invalid when the page
// does not show the day.
inline QColor dayColour(QCalendarWidget* calendar, const QDate& day)
{
    calendar->setCurrentPage(day.year(), day.month());
    auto* view = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    if (!view)
        return QColor();
    QAbstractItemModel* model = view->model();
    // Row 0 names the days; a column without a name numbers the weeks.
    // The page's first "1" is the first of its month.
    QList<QModelIndex> cells;
    for (int row = 1; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            if (!model->index(0, column).data().toString().isEmpty())
                cells << model->index(row, column);
        }
    }
    int first = -1;
    for (int i = 0; i < cells.size() && first < 0; ++i) {
        if (cells.at(i).data().toInt() == 1)
            first = i;
    }
    const int at = first + day.day() - 1;
    if (first < 0 || at >= cells.size() || cells.at(at).data().toInt() != day.day())
        return QColor();
    const QVariant colour = cells.at(at).data(Qt::ForegroundRole);
    return colour.userType() == QMetaType::QColor ? colour.value<QColor>() : colour.value<QBrush>().color();
}

// Makes a folder or an empty file at path, modified on 15 December 2026
// at 11:28:41.
inline bool makeDated(const QString& path, bool folder)
{
    if (folder) {
        if (!QDir().mkdir(path))
            return false;
    } else {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
    }
    const qint64 modified = QDateTime(QDate(2026, 12, 15), QTime(11, 28, 41)).toSecsSinceEpoch();
    const utimbuf times{time_t(modified), time_t(modified)};
    return ::utime(QFile::encodeName(path).constData(), &times) == 0;
}

// The modified column as the dialog's list shows it for a file in folder.
inline QString modified(QFileDialog* dialog, const QString& folder, const QString& name)
{
    dialog->setDirectory(folder);
    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view)
        return QString();
    QAbstractItemModel* model = view->model();
    QString text;
    const bool listed = QTest::qWaitFor(
        [&] {
            const QModelIndex root = view->rootIndex();
            for (int row = 0; row < model->rowCount(root); ++row) {
                if (model->index(row, 0, root).data().toString() == name) {
                    text = model->index(row, 3, root).data().toString();
                    return true;
                }
            }
            return false;
        },
        10000);
    return listed ? text : QStringLiteral("(not listed)");
}

} // namespace ShownDates

#endif // SHOWNDATES_H
