#include "ContractViewModel.h"

#include "DictionaryRows.h"

ContractViewModel::ContractViewModel(int orgId)
    : DictionaryViewModelOf({QStringLiteral("#"), QStringLiteral("Организация"), QStringLiteral("Номер"),
                             QStringLiteral("Дата"), QStringLiteral("Дата окончания договора"),
                             QStringLiteral("Примечание")},
                            DictionaryRows::tableModel(&StaticTableModel::contractTableModel))
    , m_orgId(orgId)
{
    // The organisation column names what the organisation table holds now.
    watch(DictionaryRows::tableModel(&StaticTableModel::orgTableModel));
    reload();
}

QVariant ContractViewModel::cellData(int row, int column) const
{
    const ContractTableRow* contract = rowAt(row);
    if (!contract)
        return QVariant();
    switch (column) {
    case 0:
        return contract->id;
    case 1: {
        const auto org =
            DictionaryRows::copyById(DictionaryRows::tableModel(&StaticTableModel::orgTableModel), contract->orgId);
        return org ? QString(org->name) : QString();
    }
    case 2:
        return contract->number;
    case 3:
        return contract->date.toString(QStringLiteral("dd.MM.yyyy"));
    case 4:
        return contract->endDate;
    case 5:
        return contract->note.left(NoteColumnLength);
    default:
        return QVariant();
    }
}

QVariant ContractViewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return cellData(index.row(), index.column());
    case Qt::CheckStateRole:
        if (index.column() != 0)
            return QVariant();
        return checkStateOf(rowAt(index.row())->id);
    default:
        return QVariant();
    }
}

bool ContractViewModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    Q_UNUSED(index)
    Q_UNUSED(value)
    Q_UNUSED(role)
    return true;
}

Qt::ItemFlags ContractViewModel::flags(const QModelIndex& index) const
{
    if (index.column() == 0)
        return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}
