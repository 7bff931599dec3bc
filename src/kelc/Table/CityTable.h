#ifndef CITYTABLE_H
#define CITYTABLE_H

#include "Table.h"
#include "TableModel.h"
#include "TableRow.h"

#include <QString>

#include <memory>

class CityTableRow : public TableRow
{
public:
    qint32 id = 0;
    qint32 region = 0;
    MoxText name;

    void writeDataTo(MoxOStream& stream) const override;
    bool readDataFrom(MoxIStream& stream) override;
};

extern template class Table<CityTableRow>;

class CityTable : public Table<CityTableRow>
{
public:
    explicit CityTable(const QByteArray& name = QByteArrayLiteral("City")) : Table(name) {}

    // City ids by name (case-insensitively) and by region id. Each is built
    // on its first call and built again on the first call after the rows
    // changed, so new and renamed cities sort where they belong. The vector
    // belongs to the table: read it right away, do not keep it across a
    // change of the rows.
    const QVector<int>* orderByName() const;
    const QVector<int>* orderByRegion() const;

private:
    struct CachedOrder
    {
        std::unique_ptr<QVector<int>> ids;
        quint64 revision = 0;
    };

    template<class Before>
    const QVector<int>* cachedOrder(CachedOrder& cache, Before before) const;

    mutable CachedOrder m_orderByName;
    mutable CachedOrder m_orderByRegion;
};

class CityTableModel : public TableModelOf<CityTable>
{
public:
    using TableModelOf::TableModelOf;
};

#endif // CITYTABLE_H
