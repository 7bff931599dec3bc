/*
 * Converts calendar rows and the headers of the calendar list exchange to and from their binary
 * form. A row is an executor followed by a counted list of issues, and each issue reads and writes
 * itself. A list request is a fixed header followed by two counted id lists; the header of the
 * answer is read as one block and then taken apart.
 */
#include "CalendarTable.h"

#include <QtEndian>

bool CalendarTableRow::Issue::readFrom(MoxIStream& stream)
{
    // The order must match writeTo() field by field, as nothing in the data marks where a field
    // begins. The chain stops at the first failure and leaves the later fields untouched.
    return stream.readInt32(issueId)
        && stream.readString(title)
        && RowIo::readDateTime(stream, start)
        && RowIo::readDateTime(stream, end)
        && RowIo::readDateTime(stream, endLimit)
        && stream.readInt32(aux1)
        && stream.readInt8(visible)
        && stream.readInt8(editable)
        && stream.readInt32(aux2);
}

void CalendarTableRow::Issue::writeTo(MoxOStream& stream) const
{
    stream.writeInt32(issueId);
    stream.writeString(title);
    stream.writeDateTime(start);
    stream.writeDateTime(end);
    stream.writeDateTime(endLimit);
    stream.writeInt32(aux1);
    stream.writeInt8(visible);
    stream.writeInt8(editable);
    stream.writeInt32(aux2);
}

bool CalendarTableRow::Issue::operator==(const Issue& o) const
{
    return issueId == o.issueId && title == o.title && start == o.start && end == o.end
        && endLimit == o.endLimit && aux1 == o.aux1 && visible == o.visible && editable == o.editable
        && aux2 == o.aux2;
}

void CalendarTableRow::writeDataTo(MoxOStream& stream) const
{
    stream.writeInt32(executorId);
    stream.writeString(executorName);
    stream.writeInt8(executorFlag);
    // The reader depends on this count to know where the row ends and the next one begins.
    stream.writeInt32(qint32(issues.size()));
    for (const Issue& issue : issues)
        issue.writeTo(stream);
}

bool CalendarTableRow::readDataFrom(MoxIStream& stream)
{
    // A head that ran short leaves the cursor inside the row: reading on
    // would take foreign bytes for the count.
    const bool head = stream.readInt32(executorId) && stream.readString(executorName)
        && stream.readInt8(executorFlag);
    // Cleared even when the head failed, so issues from an earlier read never stay beside a new
    // executor.
    issues.clear();
    if (!head)
        return false;
    qint32 count = 0;
    if (!stream.readInt32(count))
        return false;
    // A count of 0 gives an empty list and succeeds. The list grows only by issues really read, so
    // a count that is too large ends in a failed read; the issues before it stay in the row.
    for (qint32 i = 0; i < count; ++i) {
        Issue issue;
        if (!issue.readFrom(stream))
            return false;
        issues.append(issue);
    }
    return true;
}

namespace CalendarTableVD {

void ReqListHeader::writeTo(MoxOStream& stream) const
{
    // Three little-endian integers at bytes 0, 4 and 8, whatever the byte order of the machine: a
    // pageSize of 2000 becomes D0 07 00 00 at byte 8. BlockSize must match these 12 bytes.
    char block[BlockSize];
    qToLittleEndian<qint32>(cookie, block);
    qToLittleEndian<qint32>(offset, block + 4);
    qToLittleEndian<qint32>(pageSize, block + 8);
    stream.writeData(block, BlockSize);
}

bool ResListHeader::readFrom(MoxIStream& stream)
{
    char block[BlockSize];
    // The whole block is read before a field is set, so a short read leaves the header as it was.
    if (!stream.readData(block, BlockSize))
        return false;
    error = qFromLittleEndian<qint32>(block);
    total = qFromLittleEndian<qint32>(block + 4);
    cookie = qFromLittleEndian<qint32>(block + 8);
    offset = qFromLittleEndian<qint32>(block + 12);
    // The last field ends at byte 20, which BlockSize has to cover.
    count = qFromLittleEndian<qint32>(block + 16);
    return true;
}

namespace {
void writeCountedIds(MoxOStream& stream, const QList<int>& ids)
{
    // The ids 7 and 9 go out as 2, 7, 9; an empty list is just the count 0.
    stream.writeInt32(qint32(ids.size()));
    for (int id : ids)
        stream.writeInt32(qint32(id));
}
} // namespace

void writeListRequest(MoxOStream& stream, const ReqListHeader& header, const Filters& filters)
{
    header.writeTo(stream);
    // Projects come before executors; both lists have the same form, so only their position tells
    // them apart.
    writeCountedIds(stream, filters.projects);
    writeCountedIds(stream, filters.executors);
}

} // namespace CalendarTableVD
