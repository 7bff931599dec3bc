/*
 * Turns service requests, their log steps and the filter of the request list into stream bytes,
 * and reads the first two back. No field carries a name or tag, so position and width alone
 * identify it: a write method and its read method must name the same fields in the same order. The
 * filter is only written.
 */
#include "TaskTableRow.h"

void TaskTableRow::writeDataTo(MoxOStream& stream) const
{
    stream.writeInt32(id);
    stream.writeDateTime(registered);
    stream.writeDateTime(planned);
    stream.writeInt32(aux);
    stream.writeInt32(type);
    stream.writeInt32(state);
    stream.writeInt32(creatorId);
    stream.writeInt32(executorId);
    stream.writeInt32(trmId);
    stream.writeString(description);
    stream.writeString(auxText1);
    stream.writeString(auxText2);
}

bool TaskTableRow::readDataFrom(MoxIStream& stream)
{
    // The chain stops at the first field that runs short. With 20 bytes left, id, registered and
    // planned are filled (4 + 8 + 8), then aux fails and the rest keep their old values.
    return stream.readInt32(id)
        && RowIo::readDateTime(stream, registered)
        && RowIo::readDateTime(stream, planned)
        && stream.readInt32(aux)
        && stream.readInt32(type)
        && stream.readInt32(state)
        && stream.readInt32(creatorId)
        && stream.readInt32(executorId)
        && stream.readInt32(trmId)
        && stream.readString(description)
        && stream.readString(auxText1)
        && stream.readString(auxText2);
}

void TaskLogTableRow::writeDataTo(MoxOStream& stream) const
{
    stream.writeInt32(id);
    stream.writeDateTime(time);
    stream.writeDateTime(planned);
    stream.writeInt64(flags);
    stream.writeInt32(taskId);
    stream.writeInt32(step);
    stream.writeInt32(authorId);
    stream.writeString(text);
    stream.writeString(emailUsers);
    stream.writeString(smsUsers);
}

bool TaskLogTableRow::readDataFrom(MoxIStream& stream)
{
    return stream.readInt32(id)
        && RowIo::readDateTime(stream, time)
        && RowIo::readDateTime(stream, planned)
        && stream.readInt64(flags)
        && stream.readInt32(taskId)
        && stream.readInt32(step)
        && stream.readInt32(authorId)
        && stream.readString(text)
        && stream.readString(emailUsers)
        && stream.readString(smsUsers);
}

namespace {

void writeIdList(MoxOStream& stream, const QList<qint32>& ids)
{
    for (qint32 id : ids) {
        // The list {5, 0, 7} goes out as 5, 7, 0.
        if (id != 0)
            stream.writeInt32(id);
    }
    // Written for an empty list too, which is then a lone 0; without it the next list's ids would
    // be taken for this one's.
    stream.writeInt32(qint32(0));
}

} // namespace

void TaskRequestFilter::writeTo(MoxOStream& stream) const
{
    stream.writeInt32(trmId);
    writeIdList(stream, orgIds);
    writeIdList(stream, regionIds);
    writeIdList(stream, cityIds);
    writeIdList(stream, trmTypeIds);
    writeIdList(stream, liabilityTypeIds);
    writeIdList(stream, taskTypeIds);
    writeIdList(stream, taskStateIds);
    writeIdList(stream, executorIds);
    writeIdList(stream, extraIds1);
    writeIdList(stream, extraIds2);
    stream.writeString(taskNum);
    stream.writeString(srnum);
    // Both dates follow even when the flag is false, so the fields after them keep their place.
    stream.writeInt8(isRegFilter);
    stream.writeDateTime(regFrom);
    stream.writeDateTime(regTo);
    stream.writeInt8(isSuccessFilter);
    stream.writeDateTime(successFrom);
    stream.writeDateTime(successTo);
}
