/*
 * Turns issue project rows into five display columns, with cellData() picking the value by column
 * number and data() handing it, bounded, to the view.
 */
#include "IssueProjectViewModel.h"

#include "DictionaryRows.h"
#include "ShownText.h"

IssueProjectViewModel::IssueProjectViewModel()
    : DictionaryViewModelOf(QStringList{tr("#"), tr("Неактивный"), tr("Приватный"), tr("Название"), tr("Описание")},
                            DictionaryRows::tableModel(&StaticTableModel::issueProjectTableModel))
{
    // Column 3 is the name, counted from 0 in the header list above, whose order the cases in
    // cellData() must match.
    setInitialSort(3, 0);
    refresh();
}

QVariant IssueProjectViewModel::cellData(int row, int column) const
{
    const IssueProjectTableRow* project = rowAt(row);
    if (!project)
        return QVariant();
    switch (column) {
    case 0: return project->id;
    case 1: return project->inactive ? tr("Неактивный") : tr("Активный");
    case 2: return project->isPrivate ? tr("Приватная") : tr("Публичная");
    case 3: return project->name;
    case 4: return project->description;
    default: return QVariant();
    }
}

QVariant IssueProjectViewModel::data(const QModelIndex& index, int role) const
{
    // An index of another model, such as a proxy's, would carry row numbers that mean nothing
    // here.
    if (role != Qt::DisplayRole || !index.isValid() || index.model() != this)
        return QVariant();
    return ShownText::bounded(cellData(index.row(), index.column()));
}

Qt::ItemFlags IssueProjectViewModel::flags(const QModelIndex& index) const
{
    Q_UNUSED(index)
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}
