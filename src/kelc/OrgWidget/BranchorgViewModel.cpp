/*
 * Presents the replicated branch table to a view, joining each branch with the name of its
 * organisation. Cells are read from the two tables at the moment the view asks, through rowAt()
 * and a lookup by orgId. Since no rows are stored here, changeModelEvent() only has to tell the
 * views to read everything again.
 */
#include "BranchorgViewModel.h"

#include "DictionaryRows.h"
#include "ShownText.h"

BranchorgViewModel::BranchorgViewModel()
    : m_branches(DictionaryRows::tableModel(&StaticTableModel::branchorgTableModel))
    , m_orgs(DictionaryRows::tableModel(&StaticTableModel::orgTableModel))
    , m_headers{QAbstractTableModel::tr("#"), QAbstractTableModel::tr("Организация"),
                QAbstractTableModel::tr("Название")}
{
    // Either table may be absent: without branches rowCount() gives 0, and without organisations
    // only the names in column 1 stay empty.
    if (m_branches)
        attach(m_branches);
    if (m_orgs)
        attach(m_orgs);
}

const BranchorgTableRow* BranchorgViewModel::rowAt(int row) const
{
    const BranchorgTableModel* model = m_branches.typed();
    return model ? model->table()->row(row) : nullptr;
}

int BranchorgViewModel::rowCount(const QModelIndex& parent) const
{
    const BranchorgTableModel* model = m_branches.typed();
    // The list is flat, so a valid parent has no children; Qt expects 0 here for table models.
    return parent.isValid() || !model ? 0 : model->table()->size();
}

int BranchorgViewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant BranchorgViewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return QVariant();
    const BranchorgTableRow* branch = rowAt(index.row());
    if (!branch)
        return QVariant();
    switch (index.column()) {
    case 0:
        return branch->id;
    case 1: {
        const OrgTableModel* orgs = m_orgs.typed();
        const OrgTableRow* org = orgs ? orgs->table()->rowById(branch->orgId) : nullptr;
        // An orgId with no matching row gives an empty cell, and the branch itself stays listed.
        return org ? ShownText::bounded(QString(org->name)) : QString();
    }
    case 2:
        return ShownText::bounded(QString(branch->name));
    default:
        return QVariant();
    }
}

QVariant BranchorgViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QVariant();
    if (section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    // Sections outside the three titles get their one-based number: section 3 reads "4".
    return QString::number(section + 1);
}

Qt::ItemFlags BranchorgViewModel::flags(const QModelIndex& index) const
{
    Q_UNUSED(index)
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void BranchorgViewModel::sort(int column, Qt::SortOrder order)
{
    Q_UNUSED(column)
    Q_UNUSED(order)
}

void BranchorgViewModel::changeModelEvent(MoxChangeModelEvent* event)
{
    if (event->type != MOX_MODEL_CHANGED)
        return;
    if (event->model == m_branches || event->model == m_orgs) {
        // A full reset makes attached views drop their selection and current index, so indexes
        // must not be kept across a table change.
        beginResetModel();
        endResetModel();
    }
}
