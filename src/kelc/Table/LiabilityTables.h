#ifndef LIABILITYTABLES_H
#define LIABILITYTABLES_H

#include "Table.h"
#include "TableModel.h"
#include "TableRow.h"

#include <QDateTime>
#include <QString>

// Service-level term of a contract. serviceHours packs from * 100 + to.
class LiabilityTableRow : public TableRow
{
public:
    qint32 id = 0;
    MoxTimestamp stamp;
    qint32 contractId = 0;
    qint32 typeId = 0;
    qint32 weekDays = 0;
    qint32 serviceHours = 0;
    qint32 reactionMinutes = 0;
    qint32 completionHours = 0;

    void writeDataTo(MoxOStream& stream) const override;
    bool readDataFrom(MoxIStream& stream) override;
};

// Type of a service-level term; secondText is carried, never shown.
class LiabilityTypeTableRow : public TableRow
{
public:
    qint32 id = 0;
    MoxText name;
    MoxText secondText;

    void writeDataTo(MoxOStream& stream) const override;
    bool readDataFrom(MoxIStream& stream) override;
};

extern template class Table<LiabilityTableRow>;
extern template class Table<LiabilityTypeTableRow>;

class LiabilityTable : public Table<LiabilityTableRow>
{
public:
    explicit LiabilityTable(const QByteArray& name = QByteArrayLiteral("Liability")) : Table(name) {}
};

class LiabilityTypeTable : public Table<LiabilityTypeTableRow>
{
public:
    explicit LiabilityTypeTable(const QByteArray& name = QByteArrayLiteral("LiabilityType")) : Table(name) {}
};

class LiabilityTableModel : public TableModelOf<LiabilityTable>
{
public:
    using TableModelOf::TableModelOf;
};

class LiabilityTypeTableModel : public TableModelOf<LiabilityTypeTable>
{
public:
    using TableModelOf::TableModelOf;
};

// One line for a term: type name, week days, service hours "from-to",
// reaction minutes and completion hours joined by ":" (A:5:9-18:120:24).
// Empty when no term has the id or its type is unknown.
QString liabilityShortText(const LiabilityTable& terms, const LiabilityTypeTable& types, int id);

#endif // LIABILITYTABLES_H
