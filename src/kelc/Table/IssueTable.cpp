/*
 * Converts issues, their steps, list requests and replies to and from the stream. A row's fields
 * carry no labels, so its write and read methods must keep the same order. Issue and comment
 * replies open with a code, and a row is read only when it is 0; a list reply opens with a block
 * whose count bounds the rows. Filter lists go out ended by 0, while the ids on offer come in
 * ended by a negative value.
 */
#include "IssueTable.h"

#include "CheckIdLists.h"

#include <QtEndian>

#include <cstring>

void IssueTableRow::writeDataTo(MoxOStream& stream) const
{
    stream.writeInt32(id);
    stream.writeInt32(keptWordA);
    stream.writeInt32(commentId);
    stream.writeInt64(order);
    stream.writeDateTime(created);
    stream.writeDateTime(updated);
    stream.writeDateTime(start);
    stream.writeDateTime(deadline);
    stream.writeDateTime(done);
    stream.writeInt32(estimate);
    stream.writeInt32(projectId);
    stream.writeInt8(access);
    stream.writeInt32(keptWordB);
    stream.writeInt32(state);
    stream.writeInt32(priority);
    stream.writeInt32(creatorId);
    stream.writeInt32(executorId);
    stream.writeInt8(notify);
    stream.writeString(subject);
    stream.writeString(description);
    stream.writeString(readers);
    stream.writeInt64(rights);
    stream.writeString(projectName);
}

bool IssueTableRow::readDataFrom(MoxIStream& stream)
{
    // The chain stops at the first field that fails, so a false result can leave the row mixed:
    // new values before that field, old ones after it.
    return stream.readInt32(id)
        && stream.readInt32(keptWordA)
        && stream.readInt32(commentId)
        && stream.readInt64(order)
        && RowIo::readDateTime(stream, created)
        && RowIo::readDateTime(stream, updated)
        && RowIo::readDateTime(stream, start)
        && RowIo::readDateTime(stream, deadline)
        && RowIo::readDateTime(stream, done)
        && stream.readInt32(estimate)
        && stream.readInt32(projectId)
        && stream.readInt8(access)
        && stream.readInt32(keptWordB)
        && stream.readInt32(state)
        && stream.readInt32(priority)
        && stream.readInt32(creatorId)
        && stream.readInt32(executorId)
        && stream.readInt8(notify)
        && stream.readString(subject)
        && stream.readString(description)
        && stream.readString(readers)
        && stream.readInt64(rights)
        && stream.readString(projectName);
}

namespace {

QString readerMark(int userId)
{
    // The brackets keep ids apart: in "[12][3]" the mark "[1]" is not found, while a bare "1"
    // would match inside 12.
    return QLatin1Char('[') + QString::number(userId) + QLatin1Char(']');
}

// Times compare by their wire value, so that an unset time equals one read
// back as 0.
bool sameTime(MoxTimestamp a, MoxTimestamp b)
{
    return a.msecs() == b.msecs();
}

} // namespace

bool IssueTableRow::isReadBy(int userId) const
{
    return readers.contains(readerMark(userId));
}

void IssueTableRow::markReadBy(int userId)
{
    if (!isReadBy(userId))
        readers += readerMark(userId);
}

QString IssueTableRow::userText(const QString& text, int maxLength)
{
    // Outer spaces go before the length is measured, so "  abc " with a limit of 3 keeps "abc"
    // whole.
    QString out = text.trimmed();
    if (maxLength > 0 && out.size() > maxLength)
        out.truncate(maxLength);
    out.replace(QLatin1Char('\''), QLatin1Char('"'));
    return out;
}

// All fields count, the kept words included. A field added to the row must be added here and to
// both stream methods, or rows that differ in it compare as equal.
bool IssueTableRow::operator==(const IssueTableRow& o) const
{
    // The order compares by its bits: -0.0 and NaN must survive a round trip too.
    return id == o.id && keptWordA == o.keptWordA && commentId == o.commentId
        && std::memcmp(&order, &o.order, sizeof order) == 0 && sameTime(created, o.created)
        && sameTime(updated, o.updated) && sameTime(start, o.start) && estimate == o.estimate
        && sameTime(deadline, o.deadline) && sameTime(done, o.done) && projectId == o.projectId && access == o.access
        && keptWordB == o.keptWordB && state == o.state && priority == o.priority && creatorId == o.creatorId
        && executorId == o.executorId && notify == o.notify && subject == o.subject
        && projectName == o.projectName && description == o.description && readers == o.readers
        && rights == o.rights;
}

void IssueStepTableRow::writeDataTo(MoxOStream& stream) const
{
    stream.writeInt32(id);
    stream.writeDateTime(time);
    stream.writeInt64(flags);
    stream.writeInt32(keptWord);
    stream.writeInt32(code);
    stream.writeInt32(authorId);
    stream.writeString(text);
}

bool IssueStepTableRow::readDataFrom(MoxIStream& stream)
{
    return stream.readInt32(id)
        && RowIo::readDateTime(stream, time)
        && stream.readInt64(flags)
        && stream.readInt32(keptWord)
        && stream.readInt32(code)
        && stream.readInt32(authorId)
        && stream.readString(text);
}

bool IssueStepTableRow::operator==(const IssueStepTableRow& o) const
{
    return id == o.id && sameTime(time, o.time) && flags == o.flags && keptWord == o.keptWord && code == o.code
        && authorId == o.authorId && text == o.text;
}

namespace IssueTableVD {

namespace {

// Ids until a negative one (consumed) or the end of the body; a trailing
// fragment of under 4 bytes is left alone.
void readNegativeEndedIds(MoxIStream& stream, QList<int>& ids)
{
    qint32 id = 0;
    while (stream.readInt32(id)) {
        // Zero does not end the list here, unlike in the lists Filters writes: 4, 0, 9, -1 gives
        // {4, 0, 9}.
        if (id < 0)
            return;
        ids.append(id);
    }
}

} // namespace

// Nothing on the wire names a list, so the four keep this order and an empty one still writes its
// closing 0; without it the next list would be taken for this one.
void Filters::writeTo(MoxOStream& stream) const
{
    writeZeroEndedIds(stream, projects);
    writeZeroEndedIds(stream, states);
    writeZeroEndedIds(stream, creators);
    writeZeroEndedIds(stream, executors);
    stream.writeInt8(searchInComments);
    stream.writeString(searchText);
}

bool Filters::operator==(const Filters& o) const
{
    return projects == o.projects && states == o.states && creators == o.creators && executors == o.executors
        && searchInComments == o.searchInComments && searchText == o.searchText;
}

void ReqListHeader::writeTo(MoxOStream& stream) const
{
    // The fields fill bytes 0 to 13; zeroing the block first makes bytes 14 and 15 go out as 0
    // instead of leftover memory.
    char block[BlockSize] = {};
    qToLittleEndian<qint32>(cookie, block);
    qToLittleEndian<qint32>(offset, block + 4);
    qToLittleEndian<qint32>(pageSize, block + 8);
    qToLittleEndian<quint16>(sort, block + 12);
    stream.writeData(block, BlockSize);
}

bool ResListHeader::readFrom(MoxIStream& stream)
{
    char block[BlockSize];
    if (!stream.readData(block, BlockSize))
        return false;
    const auto word = [&block](int offset) { return qFromLittleEndian<qint32>(block + offset); };
    error = word(0);
    total = word(4);
    keptWord8 = word(8);
    myIssuesCount = word(12);
    toMeUnreadCount = word(16);
    toMeCount = word(20);
    cookie = word(24);
    offset = word(28);
    count = word(32);
    keptWord36 = word(36);
    return true;
}

bool readCode(MoxIStream& stream, qint32& code)
{
    return stream.readInt32(code);
}

bool readDeleteReply(MoxIStream& stream, DeleteReply& reply)
{
    return stream.readInt32(reply.issueId) && stream.readInt32(reply.code) && stream.readString(reply.text);
}

// A count of 0 or less adds nothing. A short body is not reported, so a caller that needs to know
// compares the rows added with header.count.
void readListRows(MoxIStream& stream, const ResListHeader& header, QList<IssueTableRow>& rows)
{
    // The count only bounds the loop: every row takes bytes, so a count
    // beyond the body ends with the body.
    for (qint32 i = 0; i < header.count; ++i) {
        IssueTableRow row;
        if (!row.readDataFrom(stream))
            return;
        rows.append(row);
    }
}

bool readIssueReply(MoxIStream& stream, qint32& code, IssueTableRow& row)
{
    if (!stream.readInt32(code) || code != 0)
        return false;
    // The row is filled in place: a body that runs short after the code gives false with code 0
    // and perhaps a partly changed row, while a refusal has a non-zero code.
    return row.readDataFrom(stream);
}

bool readIssueWithSteps(MoxIStream& stream, qint32& code, IssueTableRow& row, QList<IssueStepTableRow>& steps)
{
    if (!readIssueReply(stream, code, row))
        return false;
    steps.clear();
    while (stream.remaining() > 0) {
        IssueStepTableRow step;
        // A step that runs short is dropped and ends the loop, yet the result stays true because
        // the issue before it was read whole.
        if (!step.readDataFrom(stream))
            break;
        steps.append(step);
    }
    return true;
}

void readFilterLists(MoxIStream& stream, FilterLists& lists)
{
    // readNegativeEndedIds only appends, so this reset is what removes the ids of an earlier
    // reply.
    lists = FilterLists();
    readNegativeEndedIds(stream, lists.projects);
    readNegativeEndedIds(stream, lists.creators);
    readNegativeEndedIds(stream, lists.executors);
}

bool readCommentReply(MoxIStream& stream, qint32& code, IssueStepTableRow& step)
{
    if (!stream.readInt32(code) || code != 0)
        return false;
    return step.readDataFrom(stream);
}

bool readDeleteCommentReply(MoxIStream& stream, qint32& code, qint32& commentId)
{
    // The id is read whatever the code is, unlike in readCommentReply, so true means only that
    // both values were there; the caller must still check code.
    return stream.readInt32(code) && stream.readInt32(commentId);
}

} // namespace IssueTableVD
