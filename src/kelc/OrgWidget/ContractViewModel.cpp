/*
 * Backs the contract table with the rows accepts() lets through, turning each into six cells; the
 * organisation's name is looked up whenever its cell is read, so the copy holds only the id.
 */
#include "ContractViewModel.h"

#include "DictionaryRows.h"

ContractViewModel::ContractViewModel(int orgId)
    : CheckableDictionaryViewModelOf({QStringLiteral("#"), QStringLiteral("Организация"), QStringLiteral("Номер"),
                             QStringLiteral("Дата"), QStringLiteral("Дата окончания договора"),
                             QStringLiteral("Примечание")},
                            DictionaryRows::tableModel(&StaticTableModel::contractTableModel))
    , m_orgId(orgId)
{
    // The organisation column names what the organisation table holds now.
    watch(DictionaryRows::tableModel(&StaticTableModel::orgTableModel));
    // The base constructor copies nothing. The first copy waits until m_orgId is set, because
    // reload() asks accepts(), which reads it.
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
        // An orgId without a row in the organisation table gives an empty cell.
        const auto org =
            DictionaryRows::copyById(DictionaryRows::tableModel(&StaticTableModel::orgTableModel), contract->orgId);
        return org ? org->name : QString();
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
