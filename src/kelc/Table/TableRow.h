#ifndef TABLEROW_H
#define TABLEROW_H

#include "MoxStream.h"

// A row of a replicated table or of a message body. Every row kept in a
// table starts with an int32 id, written first.
class TableRow
{
public:
    TableRow() = default;
    TableRow(const TableRow&) = default;
    TableRow& operator=(const TableRow&) = default;
    virtual ~TableRow() = default;

    virtual void writeDataTo(MoxOStream& stream) const = 0;
    // False when the bytes ran short; fields read before that keep their new
    // values, the others their old ones.
    virtual bool readDataFrom(MoxIStream& stream) = 0;
};

namespace RowIo {

// MoxIStream::readDateTime clears its target on a short read; rows must keep
// the old value of a field they could not read.
inline bool readDateTime(MoxIStream& stream, QDateTime& out)
{
    if (stream.remaining() < 8)
        return false;
    return stream.readDateTime(out);
}

inline bool readDateTime(MoxIStream& stream, MoxTimestamp& out)
{
    qint64 msecs = 0;
    if (!stream.readInt64(msecs))
        return false;
    out = MoxTimestamp::fromMSecs(msecs);
    return true;
}

inline bool readBool(MoxIStream& stream, bool& out)
{
    return stream.readInt8(out);
}

} // namespace RowIo

#endif // TABLEROW_H
