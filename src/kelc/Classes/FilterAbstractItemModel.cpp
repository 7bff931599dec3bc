/*
 * Keeps the check marks of a flat name list and the set of ids that occur in the data. Marks are
 * stored by name rather than by row, so they survive a model reset and can be written out and read
 * back as one separated string. Ids affect row height only. A subclass answers the text roles,
 * which nameOf() reads back through the index.
 */
#include "FilterAbstractItemModel.h"

#include <QSize>

const QChar FilterAbstractItemModel::Separator = QLatin1Char(';');

FilterAbstractItemModel::FilterAbstractItemModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int FilterAbstractItemModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columnTitles.size();
}

QString FilterAbstractItemModel::nameOf(const QModelIndex& index)
{
    // Goes through the index so that the subclass's data() answers; this class returns nothing for
    // either text role.
    const QVariant whole = index.data(Qt::EditRole);
    return whole.isValid() ? whole.toString() : index.data(Qt::DisplayRole).toString();
}

QVariant FilterAbstractItemModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::CheckStateRole || index.column() != 0)
        return QVariant();
    const QString text = nameOf(index);
    // Compared without regard to case, so a stored "abc" ticks a row named "ABC".
    for (const QString& name : m_checkedNames) {
        if (name.compare(text, Qt::CaseInsensitive) == 0)
            return Qt::Checked;
    }
    return Qt::Unchecked;
}

bool FilterAbstractItemModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || index.column() != 0)
        return true;
    const QString text = nameOf(index);
    if (value.toInt() == Qt::Checked)
        m_checkedNames.append(text);
    else
        m_checkedNames.removeAll(text);
    // Only the box itself needs repainting; nobody else listens.
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

QVariant FilterAbstractItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal
        && section >= 0 && section < m_columnTitles.size())
        return m_columnTitles.at(section);
    return QVariant();
}

Qt::ItemFlags FilterAbstractItemModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == 0)
        return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void FilterAbstractItemModel::setPresentIds(const QList<int>& ids)
{
    // The reset makes attached views ask for the row sizes again; the checked names are not
    // touched.
    beginResetModel();
    m_presentIds = QSet<int>(ids.cbegin(), ids.cend());
    endResetModel();
}

QString FilterAbstractItemModel::checkedText() const
{
    return m_checkedNames.join(Separator);
}

void FilterAbstractItemModel::setCheckedText(const QString& text)
{
    // Splitting an empty string would give one empty name, so it is handled apart. "A;;B" gives
    // three names, the middle one empty.
    m_checkedNames = text.isEmpty() ? QStringList() : text.split(Separator, Qt::KeepEmptyParts);
}

QVariant FilterAbstractItemModel::sizeHintForId(int id) const
{
    if (!m_presentIds.contains(id))
        return QSize(0, 0);
    // An invalid value leaves the height to the view's delegate. Until ids are set, every id gets
    // the zero size above.
    return QVariant();
}
