/*
 * Converts terminal log rows and the headers of the log list exchange between memory and stream
 * bytes. The row methods mirror each other field by field. The request header goes out either with
 * its length in front or bare, as the tail of the reply header. Reading a reply header takes its
 * block whole, then decodes it by little-endian offsets and hands the last 26 bytes to the request
 * header.
 */
#include "TrmLogTableRow.h"

#include <QtEndian>

void TrmLogTableRow::writeDataTo(MoxOStream& stream) const
{
    stream.writeInt32(id);
    stream.writeDateTime(dateTime);
    stream.writeInt32(eventTypeId);
    stream.writeInt32(sourceUserId);
    stream.writeInt8(tempOut);
    stream.writeInt8(tempIn);
    stream.writeInt8(battery);
    stream.writeInt8(rssi);
    stream.writeInt16(dc1);
    stream.writeInt16(dc2);
    stream.writeInt16(ac);
    stream.writeInt32(trn);
    stream.writeInt32(trnd);
    // Written without a count: the reader relies on CassetteCount, so changing that constant
    // changes the wire form.
    for (qint16 count : cassettes)
        stream.writeInt16(count);
    stream.writeInt16(asValue);
    stream.writeInt8(sfValue);
    stream.writeInt8(srValue);
    stream.writeInt8(shdValue);
    // Last of the fixed-width fields; with 8 bytes for the date-time they add up to FixedSize, 67.
    stream.writeInt64(trmState);
    stream.writeString(status);
    stream.writeString(event);
    stream.writeString(description);
}

bool TrmLogTableRow::readDataFrom(MoxIStream& stream)
{
    if (!(stream.readInt32(id) && RowIo::readDateTime(stream, dateTime) && stream.readInt32(eventTypeId)
          && stream.readInt32(sourceUserId) && stream.readInt8(tempOut) && stream.readInt8(tempIn)
          && stream.readInt8(battery) && stream.readInt8(rssi) && stream.readInt16(dc1) && stream.readInt16(dc2)
          && stream.readInt16(ac) && stream.readInt32(trn) && stream.readInt32(trnd)))
        return false;
    for (qint16& count : cassettes) {
        if (!stream.readInt16(count))
            return false;
    }
    return stream.readInt16(asValue) && stream.readInt8(sfValue) && stream.readInt8(srValue)
        && stream.readInt8(shdValue) && stream.readInt64(trmState) && stream.readString(status)
        && stream.readString(event) && stream.readString(description);
}

namespace TrmLogVD {

void ReqListHeader::fromBytes(const char* block)
{
    cookie = qFromLittleEndian<qint32>(block);
    trmId = qFromLittleEndian<qint32>(block + 4);
    first = qFromLittleEndian<qint32>(block + 8);
    count = qFromLittleEndian<qint32>(block + 12);
    sort = quint8(block[16]);
    prevSort = quint8(block[17]);
    // After four words and two sort bytes, filter starts at 18 (4 * 4 + 2) and its second word
    // ends at 26, the BlockSize.
    filter[0] = qFromLittleEndian<qint32>(block + 18);
    filter[1] = qFromLittleEndian<qint32>(block + 22);
}

void ReqListHeader::writeFields(MoxOStream& stream) const
{
    stream.writeInt32(cookie);
    stream.writeInt32(trmId);
    stream.writeInt32(first);
    stream.writeInt32(count);
    stream.writeInt8(sort);
    stream.writeInt8(prevSort);
    stream.writeInt32(filter[0]);
    stream.writeInt32(filter[1]);
}

void ReqListHeader::writeTo(MoxOStream& stream) const
{
    // The length prefix, then the fields: the same bytes as one block.
    stream.writeInt32(qint32(BlockSize));
    writeFields(stream);
}

void ResListHeader::writeTo(MoxOStream& stream) const
{
    // 38 is three words of its own, 12 bytes, plus the 26 of the request, which gets no second
    // length prefix.
    stream.writeInt32(qint32(BlockSize));
    stream.writeInt32(error);
    stream.writeInt32(reserved);
    stream.writeInt32(total);
    req.writeFields(stream);
}

bool ResListHeader::readFrom(MoxIStream& stream)
{
    // 4 for the length prefix: 42 bytes must be there before anything is consumed.
    if (stream.remaining() < 4 + BlockSize)
        return false;
    const int start = stream.pos();
    char block[BlockSize];
    if (!stream.readData(block, BlockSize)) {
        // A failed read may already have moved the position, so it is put back.
        stream.setPos(start);
        return false;
    }
    error = qFromLittleEndian<qint32>(block);
    reserved = qFromLittleEndian<qint32>(block + 4);
    total = qFromLittleEndian<qint32>(block + 8);
    req.fromBytes(block + 12);
    return true;
}

} // namespace TrmLogVD
