#ifndef TASKTABLECVDH_H
#define TASKTABLECVDH_H

#include "TaskTableRow.h"
#include "VirtualDevHandler.h"

#include <QDateTime>
#include <QList>
#include <QVariant>
#include <QVector>

#include <array>

class MoxIStream;
class MoxOStream;

// Records of device 11 that are no table rows: the page block of the list
// requests and the head of the list replies.
namespace TaskTableVD {

// Sort byte: bits 0-5 column, bit 6 ascending, bit 7 descending.
enum SortBits : quint8 {
    SortColumnMask = 0x3F,
    SortAscending = 0x40,
    SortDescending = 0x80
};

// Travels as a block of 16 bytes.
struct ReqListHeader
{
    static constexpr int BlockSize = 16;

    qint32 cookie = 0;
    qint32 offset = 0;
    qint32 pageSize = 0;
    quint8 sort = 0;
    quint8 prevSort = 0;

    void writeTo(MoxOStream& stream) const;
};

// Head of replies 8 and 10; taken only as a block of exactly 28 bytes.
struct ResListHeader
{
    static constexpr int BlockSize = 28;

    qint32 error = 0;
    qint32 total = 0;
    qint32 valuesPerRow = 0;
    qint32 cookie = 0;
    qint32 offset = 0;
    qint32 count = 0;

    // False (and the stream where it was) unless a whole block of exactly
    // BlockSize bytes stands at the stream's position.
    bool readFrom(MoxIStream& stream);
};

// The fixed value sequences of the list rows.
enum class RowLayout {
    A, // reply 8: 13 values
    B  // reply 10: 17 values
};

int layoutValueCount(RowLayout layout);

// Reads one row of the layout from the stream; value k goes to values[k]
// when values holds that many slots, else it is read and dropped. False at
// the first value whose bytes run short (the values before it are stored).
bool readRowValues(MoxIStream& stream, RowLayout layout, QVector<QVariant>& values);

// The nine value lists of reply 15, in order: organisations, regions,
// cities, terminal models, liability types, state codes, executors, request
// types and one list the client does not use.
constexpr int FilterListCount = 9;
using FilterLists = std::array<QList<qint32>, FilterListCount>;

// Each list runs up to a negative value (consumed and dropped) or the end
// of the body; 0 is a value. Lists not reached are left empty.
void readFilterLists(MoxIStream& stream, FilterLists& lists);

// Reply 12: a result code, the request and its log up to the end of the
// body. False when the code or the request is cut short; log records are
// taken while whole; logWhole tells whether the body ended after a whole
// record (false: a record was cut short and what followed was dropped).
bool readLogReply(MoxIStream& stream, qint32& code, TaskTableRow& task, QList<TaskLogTableRow>& log,
                  bool* logWhole = nullptr);

} // namespace TaskTableVD

// Device 11, service requests. The client builds no instance: replies reach
// the windows unclaimed through CommClientModel's rxBuf, and each picks out
// its own command. The senders return false without a connection socket.
class TaskTableCvdh : public VirtualDevHandler
{
    Q_OBJECT
public:
    enum Command : CommMsgHeader::MsgId {
        ReqAdd = 1,
        ResAdd = 2,
        ReqStep = 3,
        ResStep = 4,
        ReqAssign = 5,
        ResAssign = 6,
        ReqList = 7,
        ResList = 8,
        ReqNextPage = 9,
        ResNextPage = 10,
        ReqLog = 11,
        ResLog = 12,
        PushChanged = 13,
        ReqFilterLists = 14,
        ResFilterLists = 15
    };

    // The step code of an agreement, the one step that carries a planned
    // date in command 3.
    static constexpr qint32 AgreedStep = 400;

    TaskTableCvdh();
    ~TaskTableCvdh() override;

    // Claims nothing.
    bool recvMsg(CommTcpSocket* socket) override;

    static bool sendReqAdd(const TaskTableRow& task);
    // planned goes out only with step 400; every other step sends a null date.
    static bool sendReqStep(const TaskLogTableRow& step, const QDateTime& planned);
    static bool sendReqAssign(const TaskLogTableRow& step, qint32 executorId);
    static bool sendReqList(const TaskTableVD::ReqListHeader& page, const TaskRequestFilter& filter);
    static bool sendReqNextPage(const TaskTableVD::ReqListHeader& page, const TaskRequestFilter& filter);
    static bool sendReqLog(qint32 taskId);
    static bool sendReqFilterLists();

    // Bytes 6 and 7 of the message in buf: true for device 11 with a
    // complete header; command gets byte 7.
    static bool isTaskMessage(const MoxFixedBuf* buf, CommMsgHeader::MsgId* command);
};

#endif // TASKTABLECVDH_H
