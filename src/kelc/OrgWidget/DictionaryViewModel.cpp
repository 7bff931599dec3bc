/*
 * Keeps a page's copy of the rows in step with the replicated tables. A change of a watched model
 * leads to refresh(), which copies and sorts again inside one model reset; a header click leads to
 * sort(), which orders the copy already there. Both remember or reuse the same column and order,
 * and leave the rows themselves to the subclass.
 */
#include "DictionaryViewModel.h"

DictionaryViewModel::DictionaryViewModel(const QStringList& headers)
    : m_headers(headers)
{
}

int DictionaryViewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant DictionaryViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QVariant();
    if (section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return QString::number(section + 1);
}

void DictionaryViewModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0)
        return;
    m_sortColumn = column;
    m_sortOrder = int(order);
    beginResetModel();
    sortRows(m_sortColumn, m_sortOrder);
    endResetModel();
}

void DictionaryViewModel::sortRows(int column, int order)
{
    if (!reorders())
        return;
    const int n = rowCount();
    QVector<QVariant> cells(n);
    // Each cell is read once, before sorting, so a cellData() that looks into another table is not
    // called for every comparison.
    for (int row = 0; row < n; ++row)
        cells[row] = cellData(row, column);
    reorderRows(viewModelSortOrder(cells, order));
}

void DictionaryViewModel::setCheckLists(const CheckIdLists& lists)
{
    beginResetModel();
    m_checks = lists;
    // Check mode goes on whatever the given lists say in off.
    m_checks.off = false;
    endResetModel();
}

QVariant DictionaryViewModel::checkStateOf(int id) const
{
    if (m_checks.off)
        return QVariant();
    return m_checks.isChecked(id) ? Qt::Checked : Qt::Unchecked;
}

void DictionaryViewModel::watch(const MoxModelPtr& model)
{
    // A null model is neither kept nor attached to, so its changes never reach this copy.
    if (!model)
        return;
    m_watched.append(model);
    attach(model);
}

void DictionaryViewModel::refresh()
{
    beginResetModel();
    reload();
    sortRows(m_sortColumn, m_sortOrder);
    endResetModel();
}

void DictionaryViewModel::changeModelEvent(MoxChangeModelEvent* event)
{
    if (event->type != MOX_MODEL_CHANGED)
        return;
    for (const MoxModelPtr& model : qAsConst(m_watched)) {
        if (event->model == model) {
            refresh();
            // One refresh per event is enough, even when a model was watched twice.
            return;
        }
    }
}
