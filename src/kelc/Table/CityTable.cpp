/*
 * Reads and writes city rows and serves two sorted id lists through one cache routine. The routine
 * sorts on first use, stores the table's revision beside the list, and sorts again when the two
 * revisions differ.
 */
#include "CityTable.h"

#include "TableSort.h"

void CityTableRow::writeDataTo(MoxOStream& stream) const
{
    stream.writeInt32(id);
    stream.writeInt32(region);
    stream.writeString(name);
}

bool CityTableRow::readDataFrom(MoxIStream& stream)
{
    // The order must match writeDataTo, since the fields carry no labels; the first failed read
    // ends the chain, and the fields after it keep their old values.
    return stream.readInt32(id) && stream.readInt32(region) && stream.readString(name);
}

template<class Before>
const QVector<int>* CityTable::cachedOrder(CachedOrder& cache, Before before) const
{
    if (!cache.ids) {
        cache.ids.reset(new QVector<int>(TableSort::idOrder(*this, before)));
        cache.revision = revision();
    } else if (cache.revision != revision()) {
        // Refilled in place: a pointer handed out before still points at a
        // live vector.
        *cache.ids = TableSort::idOrder(*this, before);
        cache.revision = revision();
    }
    return cache.ids.get();
}

const QVector<int>* CityTable::orderByName() const
{
    return cachedOrder(m_orderByName, [](const CityTableRow& a, const CityTableRow& b) {
        return MoxText::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
    });
}

const QVector<int>* CityTable::orderByRegion() const
{
    return cachedOrder(m_orderByRegion, [](const CityTableRow& a, const CityTableRow& b) {
        return a.region < b.region;
    });
}
