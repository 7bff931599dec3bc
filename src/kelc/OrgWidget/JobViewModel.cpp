/*
 * Turns the rows of the job table into two read-only columns. cellData gives the plain value, the
 * id as a number, and data passes it through ShownText::bounded for display.
 */
#include "JobViewModel.h"

#include "DictionaryRows.h"
#include "ShownText.h"

JobViewModel::JobViewModel()
    : DictionaryViewModelOf({QStringLiteral("#"), QStringLiteral("Название")},
                            DictionaryRows::tableModel(&StaticTableModel::jobTableModel))
{
    // Done here and not in the base constructor, where this class's accepts and cellData are not
    // yet in force.
    reload();
    sortRows(sortColumn(), sortOrder());
}

QVariant JobViewModel::cellData(int row, int column) const
{
    const JobTableRow* job = rowAt(row);
    if (!job)
        return QVariant();
    switch (column) {
    case 0:
        return job->id;
    case 1:
        return job->name;
    default:
        return QVariant();
    }
}

QVariant JobViewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole)
        return QVariant();
    return ShownText::bounded(cellData(index.row(), index.column()));
}

Qt::ItemFlags JobViewModel::flags(const QModelIndex& index) const
{
    Q_UNUSED(index)
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}
