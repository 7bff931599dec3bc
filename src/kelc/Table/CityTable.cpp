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
    return stream.readInt32(id) && stream.readInt32(region) && stream.readString(name);
}

const QVector<int>* CityTable::orderByName() const
{
    if (!m_orderByName) {
        m_orderByName.reset(new QVector<int>(TableSort::idOrder(*this, [](const CityTableRow& a, const CityTableRow& b) {
            return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
        })));
    }
    return m_orderByName.get();
}

const QVector<int>* CityTable::orderByRegion() const
{
    if (!m_orderByRegion) {
        m_orderByRegion.reset(new QVector<int>(TableSort::idOrder(*this, [](const CityTableRow& a, const CityTableRow& b) {
            return a.region < b.region;
        })));
    }
    return m_orderByRegion.get();
}
