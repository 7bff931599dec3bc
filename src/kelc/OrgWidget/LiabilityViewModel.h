#ifndef LIABILITYVIEWMODEL_H
#define LIABILITYVIEWMODEL_H

#include "DictionaryViewModel.h"
#include "LiabilityTables.h"

// The service-level terms of the term page: "#", "Организация", "Договор",
// "Тип", "Дни недели", "Время обслуживания", "Время реагирования",
// "Время выполнения"; every term, or those whose contract
// belongs to one organisation. Sorted by the header's column like every
// dictionary: texts that differ only in case still fall apart, upper case
// first, as compareSortValues orders them; the first copy keeps the
// table's order.
class LiabilityViewModel : public CheckableDictionaryViewModelOf<LiabilityTableModel>
{
public:
    // orgId 0 or less lists every term.
    explicit LiabilityViewModel(int orgId = 0);

    int orgFilter() const { return m_orgId; }

    // Also the sort values: ints for the numbers, texts for the rest, and
    // nothing where the contract, organisation or type is unknown.
    QVariant cellData(int row, int column) const override;
    QVariant sortValue(int row, int column) const { return cellData(row, column); }

    // "9-18" for 918.
    static QString serviceHoursText(int packed);

protected:
    bool accepts(const LiabilityTableRow& row) const override;

private:
    int m_orgId;
};

#endif // LIABILITYVIEWMODEL_H
