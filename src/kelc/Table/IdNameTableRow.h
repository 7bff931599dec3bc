#ifndef IDNAMETABLEROW_H
#define IDNAMETABLEROW_H

#include "TableRow.h"

#include <QString>

// The small dictionaries whose rows are an id and a name: int32 id, text.
class IdNameTableRow : public TableRow
{
public:
    qint32 id = 0;
    MoxText name;

    void writeDataTo(MoxOStream& stream) const override;
    bool readDataFrom(MoxIStream& stream) override;
};

#endif // IDNAMETABLEROW_H
