/*
 * Builds the type ids in name order on first use and returns the table's own copy, not the
 * caller's to delete.
 */
#include "TrmTypeTable.h"

#include "TableSort.h"

const QVector<int>* TrmTypeTable::orderByName() const
{
    if (!m_orderByName) {
        m_orderByName.reset(new QVector<int>(TableSort::idOrder(*this, [](const TrmTypeTableRow& a, const TrmTypeTableRow& b) {
            return MoxText::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
        })));
    }
    return m_orderByName.get();
}
