/*
 * Moves service-level terms and their types to and from the binary record, and renders a term as
 * one line by joining the two tables on typeId. Table calls the row methods once per row. Its
 * content hash covers the same bytes, so field order and widths are part of the format.
 */
#include "LiabilityTables.h"

void LiabilityTableRow::writeDataTo(MoxOStream& stream) const
{
    stream.writeInt32(id);
    stream.writeDateTime(stamp);
    stream.writeInt32(contractId);
    stream.writeInt32(typeId);
    stream.writeInt32(weekDays);
    stream.writeInt32(serviceHours);
    stream.writeInt32(reactionMinutes);
    stream.writeInt32(completionHours);
}

bool LiabilityTableRow::readDataFrom(MoxIStream& stream)
{
    // The chain stops at the first failed read with the earlier fields already assigned, which is
    // why Table reads into a temporary row.
    return stream.readInt32(id)
        && RowIo::readDateTime(stream, stamp)
        && stream.readInt32(contractId)
        && stream.readInt32(typeId)
        && stream.readInt32(weekDays)
        && stream.readInt32(serviceHours)
        && stream.readInt32(reactionMinutes)
        && stream.readInt32(completionHours);
}

void LiabilityTypeTableRow::writeDataTo(MoxOStream& stream) const
{
    stream.writeInt32(id);
    stream.writeString(name);
    stream.writeString(secondText);
}

bool LiabilityTypeTableRow::readDataFrom(MoxIStream& stream)
{
    return stream.readInt32(id) && stream.readString(name) && stream.readString(secondText);
}

QString liabilityShortText(const LiabilityTable& terms, const LiabilityTypeTable& types, int id)
{
    const LiabilityTableRow* term = terms.rowById(id);
    if (!term)
        return QString();
    const LiabilityTypeTableRow* type = types.rowById(term->typeId);
    if (!type)
        return QString();
    const QChar colon(QLatin1Char(':'));
    // serviceHours 918 splits into 918 / 100 = 9 and 918 % 100 = 18, giving "9-18"; nothing is
    // zero-padded, so 805 gives "8-5".
    return type->name + colon + QString::number(term->weekDays) + colon + QString::number(term->serviceHours / 100)
        + QLatin1Char('-') + QString::number(term->serviceHours % 100) + colon
        + QString::number(term->reactionMinutes) + colon + QString::number(term->completionHours);
}
