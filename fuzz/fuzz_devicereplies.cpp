// Reads hostile bytes as the replies of the terminal status (3), terminal
// table (7), service request (11), file transfer (27) and file manager (29)
// devices; the first byte picks the reader. Nothing may crash, read outside
// the body, loop without consuming bytes or hold more than the body can
// carry.

#include "FileTransferRequests.h"
#include "JsonHandler.h"
#include "RootModel.h"
#include "StaticTableModel.h"
#include "TaskTableCvdh.h"
#include "TrasportFileInfo.h"
#include "TrmListModel.h"
#include "TrmStatusCvdh.h"
#include "TrmTable.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QtEndian>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

enum Kind {
    StatusSet,      // device 3, commands 4 and 5
    FileInfos,      // device 29, commands 2 and 8
    FileChunks,     // device 29, commands 4 and 10
    TaskPageA,      // device 11, command 8
    TaskPageB,      // device 11, command 10
    TaskFilters,    // device 11, command 15
    TaskLog,        // device 11, command 12
    TrmJsonPage,    // device 7, command 10
    TrmTablePages,  // device 7, command 8, page after page
    FileReplies,    // device 27, commands 6, 10 and 12
    KindCount
};

// Terminals the status set may name (the stand-in numbers its terminals
// from 1001): half of them listed in the terminal table, half with models a
// view already made. Records for others are the hostile case; those from
// LateFirst on are listed after the set, so that held records get applied.
constexpr int FirstKnown = 1001;
constexpr int KnownTerminals = 64;
constexpr int LateFirst = FirstKnown + KnownTerminals;
constexpr int LateLast = LateFirst + 31;

void silent(QtMsgType, const QMessageLogContext&, const QString&)
{
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkPosition(const MoxIStream& in, const MoxFixedBuf& buf)
{
    check(in.pos() >= 0 && in.pos() <= buf.len);
}

struct Environment
{
    Environment()
    {
        static int argc = 1;
        static char name[] = "fuzz_devicereplies";
        static char* argv[] = {name, nullptr};
        qInstallMessageHandler(silent);
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    std::unique_ptr<QCoreApplication> app;
};

void readStatusSet(MoxIStream& in, const MoxFixedBuf& buf)
{
    // A fresh data model per input, so that terminals do not pile up across
    // runs and every input meets the same known set.
    MoxRootModel root;
    MoxTModelPtr<DataModel> data(&root, QStringLiteral("dataModel"));
    TrmListModel* list = data->trmListModelPtr.typed();
    TrmTableModel* tableModel = data->staticTableModel->trmTableModel.typed();
    TrmTable* table = tableModel->table();
    for (int id = FirstKnown; id < FirstKnown + KnownTerminals; ++id) {
        if (id % 2) {
            TrmTableRow row;
            row.id = id;
            table->append(row);
        } else {
            list->findOrCreateTrm(id);
        }
    }
    const int before = list->terminals().size();
    TrmStatusCvdh handler(data);
    handler.readStates(in);
    checkPosition(in, buf);
    check(handler.heldCount() <= TrmStatusCvdh::HeldLimit);
    // Models only for listed terminals, one per record at most (the last
    // one may be cut short after its id).
    const int made = list->terminals().size() - before;
    check(made <= KnownTerminals / 2);
    check(qint64(qMax(0, made - 1)) * TrmStatusCvdh::RecordSize <= buf.len);

    // The table grows: held records of its new terminals apply, the rest
    // are dropped.
    for (int id = LateFirst; id <= LateLast; ++id) {
        TrmTableRow row;
        row.id = id;
        table->append(row);
    }
    tableModel->emitChanged(nullptr);
    check(handler.heldCount() == 0);
    check(list->terminals().size() <= before + KnownTerminals / 2 + (LateLast - LateFirst + 1));
}

void readTaskPage(MoxIStream& in, const MoxFixedBuf& buf, TaskTableVD::RowLayout layout)
{
    TaskTableVD::ResListHeader header;
    if (!header.readFrom(in))
        return;
    QVector<QVariant> values(TaskTableVD::layoutValueCount(layout));
    for (qint32 i = 0; i < header.count && in.remaining() > 0; ++i) {
        const int before = in.pos();
        if (!TaskTableVD::readRowValues(in, layout, values))
            break;
        checkPosition(in, buf);
        check(in.pos() > before);
    }
}

void readTrmJsonPage(MoxIStream& in)
{
    QString error;
    QJsonValue data;
    if (JsonHandler::parseReply(error, in, data) != 0)
        return;
    const QJsonObject page = data.toObject();
    page.value(QStringLiteral("total")).toInt();
    for (const QJsonValue& device : page.value(QStringLiteral("devices")).toArray()) {
        TrmTableRow row;
        row.readJson(device.toObject());
        check(row.cts.isNull() || row.cts.isValid());
    }
}

// Records of (uint16 length, page) as TrmTableCvdh hands them to the table.
void readTrmTablePages(const uint8_t* data, size_t size)
{
    TrmTable table;
    size_t pos = 0;
    int page = 0;
    for (; page < 64 && pos + 2 <= size; ++page) {
        const quint16 length = qFromLittleEndian<quint16>(data + pos);
        pos += 2;
        const size_t take = qMin<size_t>(length, size - pos);
        MoxFixedBuf buf;
        buf.data = QByteArray(reinterpret_cast<const char*>(data) + pos, int(take));
        buf.len = buf.data.size();
        pos += take;
        MoxIStream in(&buf, 0);
        bool complete = false;
        table.readList(in, &complete);
        checkPosition(in, buf);
    }
    // A row takes well over 40 bytes on the wire; a page cut inside a row
    // leaves that row behind until the next list is read.
    check(qint64(table.size() - page) * 40 <= qint64(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Environment env;
    if (size < 1 || size > (1u << 20))
        return 0;
    const int kind = data[0] % KindCount;

    MoxFixedBuf buf;
    buf.data = QByteArray(reinterpret_cast<const char*>(data) + 1, int(size - 1));
    buf.len = buf.data.size();
    MoxIStream in(&buf, 0);

    switch (kind) {
    case StatusSet:
        readStatusSet(in, buf);
        break;
    case FileInfos:
        while (in.remaining() > 0) {
            const int before = in.pos();
            TrasportFileInfo info;
            if (!info.readFileInfo(in))
                break;
            check(in.pos() > before);
            TrasportFileInfo::statusText(info.status, info.sourcePath);
            // Texts come from the body: two bytes a character at least.
            check(qint64(info.remoteName.size() + info.sourcePath.size() + info.md5.size()) <= buf.len);
        }
        break;
    case FileChunks:
        while (in.remaining() > 0) {
            const int before = in.pos();
            TrasportFileInfo chunk;
            if (!chunk.readChunk(in))
                break;
            check(in.pos() > before && chunk.chunk.size() <= buf.len);
            fileChunkChecksum(chunk.chunk);
        }
        break;
    case TaskPageA:
        readTaskPage(in, buf, TaskTableVD::RowLayout::A);
        break;
    case TaskPageB:
        readTaskPage(in, buf, TaskTableVD::RowLayout::B);
        break;
    case TaskFilters: {
        TaskTableVD::FilterLists lists;
        TaskTableVD::readFilterLists(in, lists);
        qint64 values = 0;
        for (const QList<qint32>& list : lists)
            values += list.size();
        check(values * 4 <= buf.len);
        break;
    }
    case TaskLog: {
        qint32 code = 0;
        TaskTableRow task;
        QList<TaskLogTableRow> log;
        TaskTableVD::readLogReply(in, code, task, log);
        // A log record takes at least 52 bytes.
        check(qint64(log.size()) * 52 <= buf.len);
        break;
    }
    case TrmJsonPage:
        readTrmJsonPage(in);
        break;
    case TrmTablePages:
        readTrmTablePages(data + 1, size - 1);
        break;
    case FileReplies: {
        FileOpenReply open;
        FileCheckReply checkReply;
        FileReadReply read;
        open.read(in) && checkReply.read(in) && read.read(in);
        check(read.data.size() <= buf.len);
        break;
    }
    default:
        break;
    }
    checkPosition(in, buf);
    return 0;
}
