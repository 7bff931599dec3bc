#include "RussianDates.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>

namespace {

// The file dialog's model writes the modified column in the system's
// locale; the proxy writes it in Russian and passes everything else on.
class RussianFileTimes : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole && index.column() == ModifiedColumn) {
            if (auto* files = qobject_cast<QFileSystemModel*>(sourceModel())) {
                const QDateTime modified = files->lastModified(mapToSource(index));
                return modified.isValid() ? russianLocale().toString(modified, QLocale::ShortFormat) : QString();
            }
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    static constexpr int ModifiedColumn = 3;
};

QString firstChosen(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

} // namespace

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
    // The pop-up takes the edit's locale, month and day names with it, but
    // a calendar made after the locale was set keeps the first day of the
    // week it read from the default locale (Sunday in an American one).
    if (QCalendarWidget* calendar = edit->calendarWidget())
        calendar->setFirstDayOfWeek(russian.firstDayOfWeek());
}

void useRussianDates(QFileDialog* dialog)
{
    if (!dynamic_cast<RussianFileTimes*>(dialog->proxyModel()))
        dialog->setProxyModel(new RussianFileTimes(dialog));
}

QString chooseExistingFolder(QWidget* parent, const QString& start)
{
    QFileDialog dialog(parent, QString(), start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    useRussianDates(&dialog);
    return firstChosen(dialog);
}

QString chooseSaveFileName(QWidget* parent)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    useRussianDates(&dialog);
    return firstChosen(dialog);
}
