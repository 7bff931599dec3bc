/*
 * Specialises the shared tree model for one device: the chosen modes decide which child types each
 * children request names, and rows are coloured by type. Changing the modes starts a reload, and
 * the base class reads childTypes() again for every request of it.
 */
#include "IssueProjectTreeModel.h"

#include <QColor>

IssueProjectTreeModel::IssueProjectTreeModel(QObject* parent)
    : TeamTableModel(parent, 30)
{
}

void IssueProjectTreeModel::setModes(const QList<int>& modes)
{
    m_modes = modes;
    reloadTree();
}

QStringList IssueProjectTreeModel::childTypes() const
{
    // The fixed order of the checks sets the order sent: modes 3 and 1 give "task", "request".
    QStringList types;
    if (m_modes.contains(Tasks))
        types.append(QStringLiteral("task"));
    if (m_modes.contains(Devices))
        types.append(QStringLiteral("device"));
    if (m_modes.contains(Requests))
        types.append(QStringLiteral("request"));
    return types;
}

QVariant IssueProjectTreeModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::ForegroundRole && index.isValid() && index.column() == 0) {
        // Asking for TypeRole comes back through data() but falls to the base class, so it does
        // not recurse.
        const QString type = index.data(TypeRole).toString();
        if (type == QLatin1String("task") || type == QLatin1String("request"))
            return QColor(Qt::darkBlue);
        if (type == QLatin1String("device"))
            return QColor(Qt::darkGreen);
        return QColor(Qt::black);
    }
    return TeamTableModel::data(index, role);
}

QVariant IssueProjectTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case 0: return tr("Проекты");
    case 1: return tr("Создатель");
    case 2: return tr("Описание");
    default: return QVariant();
    }
}
