/*
 * Shows the replicated event table through Qt's model interface without holding rows of its own.
 * Row counts and cells are read from the source model at each call, cells by way of rowAt, and
 * changeModelEvent answers a change of the table with a reset that makes the views read again.
 * Check marks are kept here, by event id and not by row number, so they stay with their event when
 * rows move.
 */
#include "TrmEventViewModel.h"

#include "DictionaryRows.h"
#include "ShownText.h"
#include "Tetmask.h"

namespace {

// An editor gets the whole text; a view lays out a bounded one.
QVariant roleText(const QString& text, int role)
{
    return role == Qt::DisplayRole ? ShownText::bounded(text) : text;
}

} // namespace

// The names stand in the order of the Column enum, since headerData picks them by section. Without
// a source the model has nine columns and no rows.
TrmEventViewModel::TrmEventViewModel()
    : m_headers({QStringLiteral("#"), QStringLiteral("KeluEvent"), QStringLiteral("TrmStateMask"),
                 QStringLiteral("Тип"), QStringLiteral("AUTOTASK"), QStringLiteral("SENDSMS"),
                 QStringLiteral("Subject"), QStringLiteral("Descrip"), QStringLiteral("DescripEn")})
    , m_source(DictionaryRows::tableModel(&StaticTableModel::trmEventTableModel))
{
    if (m_source)
        attach(m_source);
}

// The pointer leads into the table itself and must not be kept beyond the table's next change; the
// callers here use it at once.
const TrmEventTableRow* TrmEventViewModel::rowAt(int row) const
{
    const TrmEventTableModel* model = m_source.typed();
    if (!model || row < 0 || row >= model->table()->size())
        return nullptr;
    return model->table()->rows().at(row);
}

int TrmEventViewModel::rowCount(const QModelIndex& parent) const
{
    const TrmEventTableModel* model = m_source.typed();
    return parent.isValid() || !model ? 0 : model->table()->size();
}

int TrmEventViewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(ColumnCount);
}

QVariant TrmEventViewModel::data(const QModelIndex& index, int role) const
{
    const TrmEventTableRow* event = index.isValid() ? rowAt(index.row()) : nullptr;
    if (!event)
        return QVariant();
    if (role == Qt::CheckStateRole) {
        // An invalid value makes a view draw no check box. This is what hides the boxes in the
        // read-only state, although flags still marks the column as checkable.
        if (index.column() != IdColumn || m_readOnly)
            return QVariant();
        return m_checks.isChecked(event->id) ? Qt::Checked : Qt::Unchecked;
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    switch (index.column()) {
    case IdColumn: return event->id;
    case CodeColumn: return event->code;
    case StateMaskColumn: return qulonglong(event->stateMask);
    case TypeColumn: return Tetmask(event->type).toString();
    // Both bytes are signed: 0xFF, the dialog's "clear", is not set.
    case AutotaskColumn: return event->autotask > 0;
    case SendsmsColumn: return event->sendsms > 0;
    case SubjectColumn: return roleText(event->subject, role);
    case DescripColumn: return roleText(event->descrip, role);
    case DescripEnColumn: return roleText(event->descripEn, role);
    default: return QVariant();
    }
}

QVariant TrmEventViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QVariant();
    if (section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return QString::number(section + 1);
}

Qt::ItemFlags TrmEventViewModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (index.column() == IdColumn)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

bool TrmEventViewModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole)
        return true;
    const TrmEventTableRow* event = index.isValid() ? rowAt(index.row()) : nullptr;
    if (!event)
        return false;
    if (index.column() != IdColumn)
        return true;
    // Qt::Checked is 2, so the partly checked state, 1, counts as unchecked.
    m_checks.setChecked(event->id, value.toInt() == Qt::Checked);
    return true;
}

void TrmEventViewModel::sort(int column, Qt::SortOrder order)
{
    Q_UNUSED(column)
    Q_UNUSED(order)
}

void TrmEventViewModel::setCheckLists(const CheckIdLists& lists)
{
    // The boxes appear in all rows at once, hence a full reset. No method of this class makes the
    // model read-only again.
    beginResetModel();
    m_readOnly = false;
    m_checks = lists;
    m_checks.off = false;
    endResetModel();
}

int TrmEventViewModel::setChecked(const QModelIndexList& indexes, bool checked)
{
    // The column is ignored: a row selected in full gives nine indexes, sets the same id nine
    // times and adds nine to the result.
    for (const QModelIndex& index : indexes) {
        if (const TrmEventTableRow* event = rowAt(index.row()))
            m_checks.setChecked(event->id, checked);
    }
    return indexes.size();
}

void TrmEventViewModel::changeModelEvent(MoxChangeModelEvent* event)
{
    // The source is tested for null before the comparison, so an event without a model cannot
    // match an absent source.
    if (event->type != MOX_MODEL_CHANGED || !m_source || event->model != m_source)
        return;
    beginResetModel();
    endResetModel();
}
