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
    QString name;

    void writeDataTo(MoxOStream& stream) const override;
    bool readDataFrom(MoxIStream& stream) override;
};

extern template class Table<CityTableRow>;

class CityTable : public Table<CityTableRow>
{
public:
    explicit CityTable(const QByteArray& name = QByteArrayLiteral("City")) : Table(name) {}

    // City ids by name (case-insensitively) and by region id. Each is built
    // on its first call and kept unchanged for the life of the table.
    const QVector<int>* orderByName() const;
    const QVector<int>* orderByRegion() const;

private:
    mutable std::unique_ptr<QVector<int>> m_orderByName;
    mutable std::unique_ptr<QVector<int>> m_orderByRegion;
};

class CityTableModel : public TableModelOf<CityTable>
{
public:
    using TableModelOf::TableModelOf;
};

#endif // CITYTABLE_H
