/*
 * Packs and unpacks the message bodies of device 11 and offers one static sender for each request
 * command. A sender with a body opens a message with beginCommRequest, writes its fields in wire
 * order and hands it over with sendCommRequest. On the way in, a window first runs isTaskMessage
 * on the receive buffer and then gives the body to a reader such as readLogReply. The readers keep
 * no state of their own: the stream position carries the progress, so fields must be read in the
 * order they were written.
 */
#include "TaskTableCvdh.h"

#include "CommTcpSocket.h"
#include "MoxStream.h"

#include <QtEndian>

#include <cstring>

namespace TaskTableVD {

void ReqListHeader::writeTo(MoxOStream& stream) const
{
    // The fields fill 14 of the 16 bytes; the zero initialiser gives bytes 14 and 15 a fixed
    // value.
    char block[BlockSize] = {};
    // Each field is placed by its offset and in little-endian order, so the block depends neither
    // on the host's byte order nor on struct padding.
    qToLittleEndian<qint32>(cookie, block);
    qToLittleEndian<qint32>(offset, block + 4);
    qToLittleEndian<qint32>(pageSize, block + 8);
    block[12] = char(sort);
    block[13] = char(prevSort);
    stream.writeData(block, BlockSize);
}

bool ResListHeader::readFrom(MoxIStream& stream)
{
    // Four bytes of length and 28 of block: with fewer than 32 bytes left nothing is read.
    if (stream.remaining() < 4 + BlockSize)
        return false;
    const int start = stream.pos();
    qint32 size = 0;
    // The offsets below hold only for a block of 28 bytes, so another length is refused and the
    // length itself is put back.
    if (!stream.readInt32(size) || size != BlockSize) {
        stream.setPos(start);
        return false;
    }
    char block[BlockSize];
    if (!stream.readRawBytes(block, BlockSize)) {
        stream.setPos(start);
        return false;
    }
    // Fields are assigned only once the whole block is in; a failed read leaves the earlier values
    // standing.
    error = qFromLittleEndian<qint32>(block);
    total = qFromLittleEndian<qint32>(block + 4);
    valuesPerRow = qFromLittleEndian<qint32>(block + 8);
    cookie = qFromLittleEndian<qint32>(block + 12);
    offset = qFromLittleEndian<qint32>(block + 16);
    count = qFromLittleEndian<qint32>(block + 20);
    return true;
}

namespace {

enum class ValueType { Int32, DateTime, String };

// Layout B: id, four date-times, eight ids and the rights word, four texts.
constexpr ValueType LayoutB[] = {
    ValueType::Int32, ValueType::DateTime, ValueType::DateTime, ValueType::DateTime, ValueType::DateTime,
    ValueType::Int32, ValueType::Int32, ValueType::Int32, ValueType::Int32, ValueType::Int32,
    ValueType::Int32, ValueType::Int32, ValueType::Int32, ValueType::String, ValueType::String,
    ValueType::String, ValueType::String,
};

// Layout A: id, three date-times, eight int32, one text.
constexpr ValueType LayoutA[] = {
    ValueType::Int32, ValueType::DateTime, ValueType::DateTime, ValueType::DateTime, ValueType::Int32,
    ValueType::Int32, ValueType::Int32, ValueType::Int32, ValueType::Int32, ValueType::Int32,
    ValueType::Int32, ValueType::Int32, ValueType::String,
};

// With a null out the value is still read in full, which keeps the stream in step for the values
// after it.
bool readValue(MoxIStream& stream, ValueType type, QVariant* out)
{
    switch (type) {
    case ValueType::Int32: {
        qint32 v;
        if (!stream.readInt32(v))
            return false;
        if (out)
            *out = v;
        return true;
    }
    case ValueType::DateTime: {
        // The date-time read below reports no result here, so its eight bytes are checked
        // beforehand.
        if (stream.remaining() < 8)
            return false;
        QDateTime v;
        stream.readDateTime(v);
        if (out)
            *out = v;
        return true;
    }
    case ValueType::String: {
        QString v;
        if (!stream.readString(v))
            return false;
        if (out)
            *out = v;
        return true;
    }
    }
    return false;
}

} // namespace

// Counted from the tables above, so a value added to a layout is counted without a change here.
int layoutValueCount(RowLayout layout)
{
    return layout == RowLayout::B ? int(sizeof(LayoutB) / sizeof(LayoutB[0]))
                                  : int(sizeof(LayoutA) / sizeof(LayoutA[0]));
}

bool readRowValues(MoxIStream& stream, RowLayout layout, QVector<QVariant>& values)
{
    const ValueType* types = layout == RowLayout::B ? LayoutB : LayoutA;
    const int n = layoutValueCount(layout);
    for (int k = 0; k < n; ++k) {
        // With five slots and layout A, values 0 to 4 are stored and 5 to 12 are read into
        // nothing, so the stream still ends at the next row.
        if (!readValue(stream, types[k], k < values.size() ? &values[k] : nullptr))
            return false;
    }
    return true;
}

void readFilterLists(MoxIStream& stream, FilterLists& lists)
{
    // All lists are emptied before reading, because the early return below would otherwise leave
    // an earlier reply's values in the lists not reached.
    for (QList<qint32>& list : lists)
        list.clear();
    // The values 5, 0, -1, -1, 7 and then the end give a first list of 5 and 0, an empty second, a
    // third holding 7, and six empty ones.
    for (QList<qint32>& list : lists) {
        for (;;) {
            qint32 v = 0;
            if (!stream.readInt32(v))
                return; // the body ended: the lists after this one stay empty
            if (v < 0)
                break;
            list.append(v);
        }
    }
}

bool readLogReply(MoxIStream& stream, qint32& code, TaskTableRow& task, QList<TaskLogTableRow>& log,
                  bool* logWhole)
{
    log.clear();
    if (logWhole)
        *logWhole = false;
    // The code is read first, so it can be set even when false is returned: a refusal may consist
    // of the code alone, and TaskWidget::parseLogReply relies on that.
    if (!stream.readInt32(code) || !task.readDataFrom(stream))
        return false;
    // Running out of bytes exactly here means that the last record was whole; only this way out of
    // the loop sets logWhole.
    while (stream.remaining() > 0) {
        TaskLogTableRow row;
        if (!row.readDataFrom(stream))
            return true;
        log.append(row);
    }
    if (logWhole)
        *logWhole = true;
    return true;
}

} // namespace TaskTableVD

TaskTableCvdh::TaskTableCvdh()
    : VirtualDevHandler(KelcDev::TaskTable)
{
}

TaskTableCvdh::~TaskTableCvdh() = default;

bool TaskTableCvdh::recvMsg(CommTcpSocket* socket)
{
    Q_UNUSED(socket)
    return false;
}

bool TaskTableCvdh::sendReqAdd(const TaskTableRow& task)
{
    TxCommMsg* msg = beginCommRequest(KelcDev::TaskTable, ReqAdd);
    if (!msg)
        return false;
    task.writeDataTo(*msg);
    return sendCommRequest();
}

bool TaskTableCvdh::sendReqStep(const TaskLogTableRow& step, const QDateTime& planned)
{
    TxCommMsg* msg = beginCommRequest(KelcDev::TaskTable, ReqStep);
    if (!msg)
        return false;
    step.writeDataTo(*msg);
    // The date field is written for every step, null or not, so the body has the same shape
    // whatever the step code.
    msg->writeDateTime(step.step == AgreedStep ? planned : QDateTime());
    return sendCommRequest();
}

bool TaskTableCvdh::sendReqAssign(const TaskLogTableRow& step, qint32 executorId)
{
    TxCommMsg* msg = beginCommRequest(KelcDev::TaskTable, ReqAssign);
    if (!msg)
        return false;
    // The executor goes ahead of the step record; the order is part of the message.
    msg->writeInt32(executorId);
    step.writeDataTo(*msg);
    return sendCommRequest();
}

namespace {

// Commands 7 and 9 share one body, the page block and then the filter, and differ only in the
// command byte.
bool sendPageRequest(CommMsgHeader::MsgId command, const TaskTableVD::ReqListHeader& page,
                     const TaskRequestFilter& filter)
{
    TxCommMsg* msg = beginCommRequest(KelcDev::TaskTable, command);
    if (!msg)
        return false;
    page.writeTo(*msg);
    filter.writeTo(*msg);
    return sendCommRequest();
}

} // namespace

bool TaskTableCvdh::sendReqList(const TaskTableVD::ReqListHeader& page, const TaskRequestFilter& filter)
{
    return sendPageRequest(ReqList, page, filter);
}

bool TaskTableCvdh::sendReqNextPage(const TaskTableVD::ReqListHeader& page, const TaskRequestFilter& filter)
{
    return sendPageRequest(ReqNextPage, page, filter);
}

bool TaskTableCvdh::sendReqLog(qint32 taskId)
{
    TxCommMsg* msg = beginCommRequest(KelcDev::TaskTable, ReqLog);
    if (!msg)
        return false;
    msg->writeInt32(taskId);
    return sendCommRequest();
}

bool TaskTableCvdh::sendReqFilterLists()
{
    return sendCommHeaderRequest(KelcDev::TaskTable, ReqFilterLists);
}

bool TaskTableCvdh::isTaskMessage(const MoxFixedBuf* buf, CommMsgHeader::MsgId* command)
{
    // The length is checked before bytes 6 and 7 are touched. On false, command is left as the
    // caller set it.
    if (!buf || buf->len < CommMsgHeader::Size)
        return false;
    const auto* bytes = reinterpret_cast<const quint8*>(buf->constData());
    if (bytes[CommMsgHeader::DevIdOffset] != KelcDev::TaskTable)
        return false;
    if (command)
        *command = bytes[CommMsgHeader::MsgIdOffset];
    return true;
}
