#include "RussianDates.h"

#include "MoxWindowFit.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QStyle>
#include <QTreeView>

namespace {

// The file dialog's model writes the size and modified columns in the
// system's locale; the proxy writes them in Russian and passes everything
// else on.
class RussianFileTimes : public QIdentityProxyModel
{
public:
    static constexpr int SizeColumn = 1;
    static constexpr int ModifiedColumn = 3;

    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole && (index.column() == ModifiedColumn || index.column() == SizeColumn)) {
            if (auto* files = qobject_cast<QFileSystemModel*>(sourceModel())) {
                const QModelIndex source = mapToSource(index);
                if (index.column() == SizeColumn)
                    return files->isDir(source) ? QString() : russianDataSize(files->size(source));
                const QDateTime modified = files->lastModified(source);
                return modified.isValid() ? russianLocale().toString(modified, QLocale::ShortFormat) : QString();
            }
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// The file list's first widths, made for shorter English texts, cut the
// Russian date and size: those columns start as wide as their widest text.
void widenFileColumns(QFileDialog* dialog)
{
    auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!list)
        return;
    QHeaderView* header = list->header();
    const QFontMetrics metrics(list->font());
    // The room a cell's text has less than its column: the delegate's margins.
    const int margins = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1) + 4;
    const QDateTime widestTime(QDate(2026, 12, 28), QTime(23, 58));
    const int date = metrics.horizontalAdvance(russianLocale().toString(widestTime, QLocale::ShortFormat));
    const int size = metrics.horizontalAdvance(russianDataSize(1023 * 1024 + 1000));
    const QList<QPair<int, int>> widths{{RussianFileTimes::ModifiedColumn, date}, {RussianFileTimes::SizeColumn, size}};
    for (const auto& column : widths) {
        if (column.first < header->count())
            header->resizeSection(column.first, qMax(header->sectionSize(column.first),
                                                     qMax(column.second + margins, header->sectionSizeHint(column.first))));
    }
    // The other columns at least as wide as their Russian titles ("Тип").
    for (int column = 1; column < header->count(); ++column)
        header->resizeSection(column, qMax(header->sectionSize(column), header->sectionSizeHint(column)));
}

// Once shown, the dialog widens until its list shows every column whole,
// within its screen, and stands centred over the window it was opened
// from. Before it is shown its layout does not give the list's width.
class FileDialogPlacement : public QObject
{
public:
    static constexpr const char* Name = "FileDialogPlacement";

    explicit FileDialogPlacement(QFileDialog* dialog) : QObject(dialog), m_dialog(dialog)
    {
        setObjectName(QLatin1String(Name));
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_dialog && event->type() == QEvent::Show)
            place();
        return QObject::eventFilter(watched, event);
    }

private:
    void place()
    {
        QRect wanted = m_dialog->geometry();
        if (auto* list = m_dialog->findChild<QTreeView*>(QStringLiteral("treeView")))
            wanted.setWidth(wanted.width() + qMax(0, list->header()->length() - list->viewport()->width()));
        const QWidget* over = m_dialog->parentWidget() ? m_dialog->parentWidget()->window() : nullptr;
        if (over)
            wanted.moveCenter(over->frameGeometry().center());
        MoxWindowFit::setGeometry(m_dialog, wanted);
    }

    QFileDialog* m_dialog;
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

QString russianDataSize(qint64 bytes)
{
    // QLocale names the units in English ("KiB") and gives the byte count
    // one plural form for every number ("327 байты").
    const QLocale& russian = russianLocale();
    if (bytes < 1024) {
        // "байт" is both the singular and the plural of many; 2, 3 and 4
        // (but not 12 to 14) take "байта".
        const qint64 ones = bytes % 10;
        const qint64 tens = bytes % 100;
        const bool few = ones >= 2 && ones <= 4 && (tens < 12 || tens > 14);
        return russian.toString(bytes) + QString::fromUtf8(few ? " байта" : " байт");
    }
    static const char* const units[] = {"КиБ", "МиБ", "ГиБ", "ТиБ", "ПиБ", "ЭиБ"};
    double value = double(bytes) / 1024;
    int unit = 0;
    while (value >= 1024 && unit + 1 < int(sizeof units / sizeof *units)) {
        value /= 1024;
        ++unit;
    }
    return russian.toString(value, 'f', 2) + QLatin1Char(' ') + QString::fromUtf8(units[unit]);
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
    widenFileColumns(dialog);
    if (!dialog->findChild<QObject*>(QLatin1String(FileDialogPlacement::Name), Qt::FindDirectChildrenOnly))
        new FileDialogPlacement(dialog);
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
