#ifndef CONTRACTVIEWMODEL_H
#define CONTRACTVIEWMODEL_H

#include "ContractTable.h"
#include "DictionaryViewModel.h"

// The contracts of the contract page: "#", "Организация", "Номер", "Дата",
// "Дата окончания договора", "Примечание"; all of them, or those of one
// organisation. The rows keep the replicated table's order.
class ContractViewModel : public CheckableDictionaryViewModelOf<ContractTableModel>
{
public:
    static constexpr int NoteColumnLength = 64;

    // orgId 0 or less lists every contract.
    explicit ContractViewModel(int orgId = 0);

    int orgFilter() const { return m_orgId; }

    QVariant cellData(int row, int column) const override;

protected:
    bool accepts(const ContractTableRow& row) const override { return m_orgId <= 0 || row.orgId == m_orgId; }
    bool reorders() const override { return false; }

private:
    int m_orgId;
};

#endif // CONTRACTVIEWMODEL_H
