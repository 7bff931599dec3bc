/*
 * Lists service-level terms as table rows, joining each term with its contract, the contract's
 * organisation and the term's type by id. The constructor hands the term table to the base class,
 * watches the type and contract tables, sets the starting sort and loads the rows. accepts decides
 * which terms get in, and cellData works out a cell's value anew on each call, so no joined text
 * is stored here.
 */
#include "LiabilityViewModel.h"

#include "ContractTable.h"
#include "DictionaryRows.h"
#include "OrgTable.h"

namespace {

// A copy of the term's contract, empty while the contract table has no row with that id. Both the
// organisation filter and two of the columns go through it.
std::optional<ContractTableRow> contractOf(const LiabilityTableRow& term)
{
    return DictionaryRows::copyById(DictionaryRows::tableModel(&StaticTableModel::contractTableModel),
                                    term.contractId);
}

} // namespace

LiabilityViewModel::LiabilityViewModel(int orgId)
    : CheckableDictionaryViewModelOf({QStringLiteral("#"), QStringLiteral("Организация"), QStringLiteral("Договор"),
                             QStringLiteral("Тип"), QStringLiteral("Дни недели"),
                             QStringLiteral("Время обслуживания"), QStringLiteral("Время реагирования"),
                             QStringLiteral("Время выполнения")},
                            DictionaryRows::tableModel(&StaticTableModel::liabilityTableModel))
    , m_orgId(orgId)
{
    watch(DictionaryRows::tableModel(&StaticTableModel::liabilityTypeTableModel));
    watch(DictionaryRows::tableModel(&StaticTableModel::contractTableModel));
    setInitialSort(0, 0);
    // Not sorted yet: a header state the page restores may ask for its own
    // order at once.
    reload();
}

// With an organisation set, a term whose contract is not found is left out, since its organisation
// cannot be told. The unfiltered list still shows such a term, with blank contract and
// organisation cells.
bool LiabilityViewModel::accepts(const LiabilityTableRow& row) const
{
    if (m_orgId <= 0)
        return true;
    const auto contract = contractOf(row);
    return contract && contract->orgId == m_orgId;
}

// Neither part is padded: 1805 gives "18-5", and 900 gives "9-0".
QString LiabilityViewModel::serviceHoursText(int packed)
{
    return QStringLiteral("%1-%2").arg(packed / 100).arg(packed % 100);
}

QVariant LiabilityViewModel::cellData(int row, int column) const
{
    const LiabilityTableRow* term = rowAt(row);
    if (!term)
        return QVariant();
    switch (column) {
    case 0:
        return term->id;
    // A term holds no organisation id, so the name takes two lookups, contract first and then
    // organisation; a miss in either leaves the cell empty.
    case 1: {
        const auto contract = contractOf(*term);
        if (!contract)
            return QVariant();
        const auto org =
            DictionaryRows::copyById(DictionaryRows::tableModel(&StaticTableModel::orgTableModel), contract->orgId);
        return org ? QVariant(org->name) : QVariant();
    }
    case 2: {
        const auto contract = contractOf(*term);
        return contract ? QVariant(contract->number) : QVariant();
    }
    case 3: {
        const auto type = DictionaryRows::copyById(
            DictionaryRows::tableModel(&StaticTableModel::liabilityTypeTableModel), term->typeId);
        return type ? QVariant(type->name) : QVariant();
    }
    case 4:
        return term->weekDays;
    case 5:
        return serviceHoursText(term->serviceHours);
    case 6:
        return term->reactionMinutes;
    case 7:
        return term->completionHours;
    default:
        return QVariant();
    }
}
