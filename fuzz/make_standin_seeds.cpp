// Writes seed inputs of fuzz_devicereplies, fuzz_treereplies,
// fuzz_trmreplies, fuzz_zipreplies, fuzz_listreplies, fuzz_sessionreplies,
// fuzz_tabledata, fuzz_filemanager, fuzz_cmdreplies, fuzz_slicereplies,
// fuzz_pagedreplies, fuzz_trmwindows, fuzz_issuewindows,
// fuzz_projectreplies, fuzz_filetransfers and fuzz_dictwindows from what the stand-in really sends: it starts a
// stand-in on the demo data, logs in as demo, asks each device and stores
// the reply bodies, cut to a few rows, in the fuzzers' input forms. Run from
// the source tree:
//   <build>/bin/fuzz/make_standin_seeds fuzz/corpus

#include "CalendarTable.h"
#include "FileManagerCvdh.h"
#include "IssueTable.h"
#include "JsonHandler.h"
#include "StandinData.h"
#include "StandinServer.h"
#include "StandinTrmStatusDevice.h"
#include "StandinTrmTableDevice.h"
#include "StreamTestUtil.h"
#include "StaticTableModel.h"
#include "TaskTableRow.h"
#include "TrasportFileInfo.h"
#include "TreeItem.h"
#include "TrmStatusCvdh.h"
#include "WireTestUtil.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <cstdio>

using namespace wire;

namespace {

// The kinds of fuzz_devicereplies, as its first input byte.
enum Kind : char {
    StatusSet = 0,
    FileInfos = 1,
    FileChunks = 2,
    TaskPageA = 3,
    TaskPageB = 4,
    TaskFilters = 5,
    TaskLog = 6,
    TrmJsonPage = 7,
    TrmTablePages = 8,
    FileReplies = 9
};

QString outRoot;
int failures = 0;

void write(const char* target, const char* name, const QByteArray& bytes)
{
    const QString folder = outRoot + QLatin1Char('/') + QLatin1String(target);
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + QLatin1String(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s/%s\n", target, name);
        ++failures;
    }
}

void writeReply(const char* name, Kind kind, const QByteArray& body)
{
    write("fuzz_devicereplies", name, QByteArray(1, kind) + body);
}

class Asker
{
public:
    explicit Asker(quint16 port)
    {
        if (!m_client.connectTo(port))
            qFatal("no connection to the stand-in");
    }

    // Sends the request and waits for the first frame of the device with
    // the reply command that arrives after it.
    QByteArray ask(const QByteArray& request, quint8 dev, quint8 replyCmd)
    {
        const int seen = m_client.frames().size();
        m_client.send(request);
        int found = -1;
        waitFor([&] {
            const QList<Frame>& frames = m_client.frames();
            for (int i = seen; i < frames.size(); ++i) {
                if (frames.at(i).dev == dev && frames.at(i).cmd == replyCmd) {
                    found = i;
                    return true;
                }
            }
            return false;
        });
        if (found < 0) {
            std::fprintf(stderr, "no reply %d/%d\n", dev, replyCmd);
            ++failures;
            return QByteArray();
        }
        return m_client.frames().at(found).body;
    }

    // Every frame of the device with the command from index on.
    QList<QByteArray> bodies(quint8 dev, quint8 cmd, int from = 0)
    {
        QList<QByteArray> out;
        const QList<Frame>& frames = m_client.frames();
        for (int i = from; i < frames.size(); ++i) {
            if (frames.at(i).dev == dev && frames.at(i).cmd == cmd)
                out.append(frames.at(i).body);
        }
        return out;
    }

    RawClient m_client;
};

QByteArray taskPageRequest(quint8 cmd, qint32 pageSize)
{
    QByteArray block = le32(0x1234) + le32(0) + le32(pageSize);
    block += char(0x41);
    block += QByteArray(3, '\0');
    MoxOStream filter;
    TaskRequestFilter().writeTo(filter);
    return frame(11, cmd, le32(16) + block + bytesOf(filter));
}

QByteArray fileInfoBytes(const QString& name, const QByteArray& content = QByteArray())
{
    TrasportFileInfo info;
    info.remoteName = name;
    info.sourcePath = QStringLiteral("/home/demo/") + name;
    info.size = content.size();
    // The stand-in keeps an upload only when its MD5 matches.
    if (!content.isEmpty())
        info.md5 = QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
    info.projectId = 1;
    info.status = TrasportFileInfo::StatusQueued;
    MoxOStream out;
    info.writeFileInfo(out);
    return bytesOf(out);
}

QByteArray chunkBytes(qint64 id, const QByteArray& data)
{
    TrasportFileInfo chunk;
    chunk.id = id;
    chunk.size = data.size();
    chunk.chunk = data;
    chunk.checksum = fileChunkChecksum(data);
    MoxOStream out;
    chunk.writeChunk(out);
    return bytesOf(out);
}

qint64 int64At(const QByteArray& body, int offset)
{
    return body.size() >= offset + 8 ? qFromLittleEndian<qint64>(body.constData() + offset) : 0;
}

// The JSON reply with its data array under key cut to rows entries.
QByteArray cutJsonPage(const QByteArray& body, const QString& key, int rows)
{
    MoxFixedBuf buf = bufferOf(body);
    MoxIStream in(&buf, 0);
    QString error;
    QJsonValue data;
    if (JsonHandler::parseReply(error, in, data) != 0)
        return body;
    QJsonObject page = data.toObject();
    QJsonArray all = page.value(key).toArray();
    QJsonArray kept;
    for (int i = 0; i < all.size() && i < rows; ++i)
        kept.append(all.at(i));
    page.insert(key, kept);
    MoxOStream out;
    JsonHandler::writeData(out, page);
    return bytesOf(out);
}

// A tree reply as fuzz_treereplies takes it: command, length, JSON text.
QByteArray treeRecord(quint8 cmd, const QByteArray& body)
{
    MoxFixedBuf buf = bufferOf(body);
    MoxIStream in(&buf, 0);
    QByteArray text;
    if (!in.readByteArray(text))
        text = body;
    // Children cut to a handful keep the seed small.
    QJsonDocument document = QJsonDocument::fromJson(text);
    QJsonObject reply = document.object();
    QJsonObject node = reply.value(QStringLiteral("data")).toObject();
    QJsonArray children = node.value(QStringLiteral("children")).toArray();
    while (children.size() > 4)
        children.removeLast();
    node.insert(QStringLiteral("children"), children);
    reply.insert(QStringLiteral("data"), node);
    text = QJsonDocument(reply).toJson(QJsonDocument::Compact);
    QByteArray record(1, char(cmd));
    record += char(text.size() & 0xFF);
    record += char((text.size() >> 8) & 0xFF);
    return record + text;
}

// One record of the model-driving targets: operation, uint16 length, body.
// The operation byte of a target that reads the operation modulo its
// count and flags from the two high bits: the first byte that does both.
quint8 flagged(int operation, int count, quint8 flags)
{
    for (int byte = flags; byte < 256; ++byte) {
        if (byte % count == operation && (byte & 0xC0) == flags)
            return quint8(byte);
    }
    return quint8(operation);
}

QByteArray recordOf(quint8 operation, const QByteArray& body)
{
    const QByteArray cut = body.left(0xFFFF);
    QByteArray out(1, char(operation));
    out += char(cut.size() & 0xFF);
    out += char((cut.size() >> 8) & 0xFF);
    return out + cut;
}

// A JSON list reply with its data array cut to rows entries.
QByteArray cutJsonList(const QByteArray& body, int rows)
{
    MoxFixedBuf buf = bufferOf(body);
    MoxIStream in(&buf, 0);
    QString error;
    QJsonValue data;
    if (JsonHandler::parseReply(error, in, data) != 0 || !data.isArray())
        return body;
    QJsonArray kept;
    for (const QJsonValue& element : data.toArray()) {
        if (kept.size() >= rows)
            break;
        kept.append(element);
    }
    MoxOStream out;
    JsonHandler::writeData(out, kept);
    return bytesOf(out);
}

// The first reply of candidate ids whose code is 0 and that lists an id.
QByteArray firstIdList(Asker& asker, quint8 dev, quint8 cmd, const QList<qint32>& ids)
{
    QByteArray fallback;
    for (qint32 id : ids) {
        const QByteArray reply = asker.ask(frame(dev, cmd, le32(id)), dev, quint8(cmd + 1));
        if (fallback.isEmpty())
            fallback = reply;
        if (reply.size() > 8 && reply.startsWith(le32(0)))
            return reply;
    }
    return fallback;
}

QByteArray treeRequest(quint8 dev, const QString& type, int id, const QString& desc)
{
    QJsonObject request;
    if (dev == 32) {
        // The rights tree shows what one subject may do: demo's own.
        request.insert(QStringLiteral("owner_name"), QStringLiteral("user"));
        request.insert(QStringLiteral("owner_id"), 10);
    }
    request.insert(QStringLiteral("id"), id);
    request.insert(QStringLiteral("type"), type);
    request.insert(QStringLiteral("desc"), desc);
    MoxOStream out;
    out.writeByteArray(QJsonDocument(request).toJson(QJsonDocument::Compact));
    return frame(dev, 1, bytesOf(out));
}

// Rows first .. first + count - 1 of a replicated table (4/5).
QByteArray tableRowsRequest(const QByteArray& name, qint32 first, qint32 count)
{
    MoxOStream out;
    out.writeByteArray(name);
    out.writeInt32(first);
    out.writeInt32(count);
    return frame(4, 5, bytesOf(out));
}

// The list record of a 4/6 or 4/4 body, without the table's name.
QByteArray withoutName(const QByteArray& body)
{
    MoxFixedBuf buf = bufferOf(body);
    MoxIStream in(&buf, 0);
    QByteArray name;
    if (!in.readByteArray(name))
        return body;
    return body.mid(in.pos());
}

QByteArray issuePageRequest(qint32 cookie, qint32 offset, qint32 pageSize)
{
    IssueTableVD::ReqListHeader header;
    header.cookie = cookie;
    header.offset = offset;
    header.pageSize = pageSize;
    header.sort = 0x80;
    MoxOStream out;
    header.writeTo(out);
    IssueTableVD::Filters().writeTo(out);
    return frame(25, 9, bytesOf(out));
}

QByteArray calendarPageRequest(qint32 cookie, qint32 offset, qint32 pageSize)
{
    CalendarTableVD::ReqListHeader header;
    header.cookie = cookie;
    header.offset = offset;
    header.pageSize = pageSize;
    MoxOStream out;
    CalendarTableVD::writeListRequest(out, header, CalendarTableVD::Filters());
    return frame(33, 1, bytesOf(out));
}

// Children cut to a few at every level, as compact text.
QJsonObject cutChildren(QJsonObject node, int depth)
{
    const QJsonArray children = node.value(QStringLiteral("children")).toArray();
    QJsonArray kept;
    for (int i = 0; i < children.size() && i < 3 && depth < 3; ++i)
        kept.append(cutChildren(children.at(i).toObject(), depth + 1));
    node.insert(QStringLiteral("children"), kept);
    return node;
}

QByteArray cutTreeReply(const QByteArray& body)
{
    MoxFixedBuf buf = bufferOf(body);
    MoxIStream in(&buf, 0);
    QByteArray text;
    if (!in.readByteArray(text))
        return body;
    QJsonObject reply = QJsonDocument::fromJson(text).object();
    reply.insert(QStringLiteral("data"), cutChildren(reply.value(QStringLiteral("data")).toObject(), 0));
    MoxOStream out;
    out.writeByteArray(QJsonDocument(reply).toJson(QJsonDocument::Compact));
    return bytesOf(out);
}

QByteArray sliceRequest(qint32 userId, const QString& type)
{
    TreeItem::ItemInfo info;
    info.id = userId;
    info.type = type;
    MoxOStream out;
    TreeItem(info).writeJson(out);
    return frame(32, 13, bytesOf(out));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    outRoot = QString::fromLocal8Bit(argv[1]);

    StandinServer server;
    QString error;
    if (!server.data().loadFile(StandinData::demoPath(), &error))
        qFatal("demo data: %s", qPrintable(error));
    static_cast<StandinTrmTableDevice*>(server.device(7))->setTablePageRows(2);
    if (!server.listen())
        qFatal("the stand-in does not listen");
    Asker asker(server.serverPort());
    const QByteArray login =
        asker.ask(frame(2, 1, hex("12 00") + text(QStringLiteral("demo")) + text(QStringLiteral("demo"))), 2, 2);

    // Device 3: the status set; a stamp and the first records.
    const QByteArray states = asker.ask(frame(3, 3), 3, 4);
    constexpr int record = TrmStatusCvdh::RecordSize;
    writeReply("status-set", StatusSet, states.left(4 + 8 * record));
    writeReply("status-cut", StatusSet, states.left(4 + record + 30));
    // The same records under ids the client does not list (yet).
    QByteArray strangers = states.left(4 + 4 * record);
    if (strangers.size() == 4 + 4 * record) {
        qToLittleEndian<qint32>(1070, strangers.data() + 4 + record);
        qToLittleEndian<qint32>(500000, strangers.data() + 4 + 2 * record);
    }
    writeReply("status-strangers", StatusSet, strangers);

    // Device 11: the two list layouts, the filter lists and a log.
    writeReply("task-page-a", TaskPageA, asker.ask(taskPageRequest(7, 3), 11, 8));
    writeReply("task-page-b", TaskPageB, asker.ask(taskPageRequest(9, 3), 11, 10));
    writeReply("task-filters", TaskFilters, asker.ask(frame(11, 14), 11, 15));
    writeReply("task-log", TaskLog, asker.ask(frame(11, 11, le32(1001)), 11, 12));
    writeReply("task-log-unknown", TaskLog, asker.ask(frame(11, 11, le32(999999)), 11, 12));

    // Device 7: the first three binary pages (two rows each) and a JSON page.
    const int before = asker.m_client.frames().size();
    asker.ask(frame(7, 7), 7, 8);
    waitFor([&] { return asker.bodies(7, 8, before).size() >= 3; });
    QByteArray pages;
    for (const QByteArray& page : asker.bodies(7, 8, before).mid(0, 3)) {
        pages += char(page.size() & 0xFF);
        pages += char((page.size() >> 8) & 0xFF);
        pages += page;
    }
    writeReply("trm-table-pages", TrmTablePages, pages);
    const QByteArray list = asker.ask(frame(7, 9, le32(0) + le32(0) + QByteArray(1, char(255)) + le32(0)), 7, 10);
    writeReply("trm-json-page", TrmJsonPage, cutJsonPage(list, QStringLiteral("devices"), 2));

    // Device 29: an upload answered and acknowledged, then the same file
    // downloaded.
    const QByteArray content = QByteArrayLiteral("Акт сверки за ноябрь\n").repeated(3);
    const QString name = QStringLiteral("акт.txt");
    const QByteArray upload = asker.ask(frame(29, 1, fileInfoBytes(name, content)), 29, 2);
    const QByteArray ack = asker.ask(frame(29, 3, chunkBytes(int64At(upload, upload.size() - 16), content)), 29, 4);
    const QByteArray download = asker.ask(frame(29, 7, fileInfoBytes(name)), 29, 8);
    writeReply("file-info", FileInfos, upload + download);
    const QByteArray chunk =
        asker.ask(frame(29, 9, chunkBytes(int64At(download, download.size() - 16), QByteArray())), 29, 10);
    writeReply("file-chunks", FileChunks, ack + chunk);

    // Device 27: open, check and read of the licence text.
    MoxOStream open;
    open.writeInt32(7);
    open.writeString(QStringLiteral("license.txt"));
    open.writeInt8(quint8(1));
    const QByteArray opened = asker.ask(frame(27, 5, bytesOf(open)), 27, 6);
    const qint32 handle = opened.size() >= 4 ? qFromLittleEndian<qint32>(opened.constData() + opened.size() - 4) : 0;
    const QByteArray checked = asker.ask(frame(27, 9, le32(handle) + le32(0) + le32(0)), 27, 10);
    const QByteArray read = asker.ask(frame(27, 11, le32(handle) + le32(0) + le32(64)), 27, 12);
    writeReply("file-transfer", FileReplies, opened + checked + read);

    // Devices 30, 31 and 32: the root and one level below it.
    for (quint8 dev : {quint8(30), quint8(31), quint8(32)}) {
        const QString types = dev == 30 ? QStringLiteral("org,project") : QString();
        const QByteArray root = asker.ask(treeRequest(dev, QString(), 0, types), dev, 2);
        QByteArray records = treeRecord(2, root);
        MoxFixedBuf buf = bufferOf(root);
        MoxIStream in(&buf, 0);
        QByteArray text;
        in.readByteArray(text);
        const QJsonArray children =
            QJsonDocument::fromJson(text).object().value(QStringLiteral("data")).toObject().value(QStringLiteral("children")).toArray();
        if (!children.isEmpty()) {
            const QJsonObject first = children.first().toObject();
            records += treeRecord(2, asker.ask(treeRequest(dev, first.value(QStringLiteral("type")).toString(),
                                                           first.value(QStringLiteral("id")).toInt(), types),
                                               dev, 2));
        }
        write("fuzz_treereplies", qPrintable(QStringLiteral("standin-%1").arg(dev)), records);
    }

    // Device 6: a window of a watched terminal's log (reply 2 on its own
    // request, cut to three rows; the second one is read, the first only
    // sets the total), the same under a hostile total, and the push of a
    // change; device 20: the users of a terminal.
    const QList<int> watched = StandinTrmStatusDevice::of(&server)->terminalIds();
    const qint32 logged = watched.isEmpty() ? 1001 : watched.first();
    const QByteArray logRequest = le32(26) + le32(77) + le32(logged) + le32(0) + le32(3) + hex("8100") + QByteArray(8, '\0');
    const QByteArray window = asker.ask(frame(6, 1, logRequest), 6, 2);
    // The operations of fuzz_trmreplies: 0 own reply, 2 push, 3 visible range.
    write("fuzz_trmreplies", "log-window",
          QByteArray(1, 0) + recordOf(0, window) + recordOf(0, window) + recordOf(3, le32(0) + le32(20))
              + recordOf(2, le32(1001)));
    QByteArray hostile = window;
    if (hostile.size() >= 16)
        qToLittleEndian<qint32>(0x7FFFFFFF, hostile.data() + 12);
    write("fuzz_trmreplies", "log-total-max", QByteArray(1, 0) + recordOf(0, hostile) + recordOf(0, hostile));
    QByteArray users;
    for (qint32 trmId = 1001; trmId < 1041 && users.size() <= 8; ++trmId)
        users = asker.ask(frame(20, 5, le32(trmId)), 20, 6);
    write("fuzz_trmreplies", "trm-users", QByteArray(1, 1) + recordOf(0, users) + recordOf(2, users));

    // Devices 21 to 23: a page of three types for the table and the tree,
    // the categories and the vendors. The operations of fuzz_zipreplies:
    // 0 table page, 1 tree page, 3 categories, 4 vendors, 5 fetch.
    MoxOStream types;
    types.writeInt32(88);
    types.writeInt32(0);
    types.writeInt32(3);
    types.writeInt16(qint16(0x40));
    types.writeInt32(0);
    types.writeInt32(0);
    types.writeString(QString());
    const QByteArray typePage = asker.ask(frame(21, 1, bytesOf(types)), 21, 2);
    const QByteArray named = le32(89) + le32(0) + le32(5) + hex("4000");
    const QByteArray categories = asker.ask(frame(23, 1, named), 23, 2);
    const QByteArray vendors = asker.ask(frame(22, 1, named), 22, 2);
    write("fuzz_zipreplies", "types-table", recordOf(0, typePage) + recordOf(5, QByteArray()) + recordOf(0, typePage));
    write("fuzz_zipreplies", "types-tree", recordOf(1, typePage) + recordOf(5, QByteArray()) + recordOf(1, typePage));
    write("fuzz_zipreplies", "named", recordOf(3, categories) + recordOf(4, vendors));

    // JSON lists (users, organisations, settlement lines) cut to a few
    // entries, and the id lists of a branch and a service term. The
    // operations of fuzz_listreplies: 0 users, 1 organisations, 2
    // settlements, 3 and 4 a branch's terminals and users, 5 a term's
    // terminals.
    write("fuzz_listreplies", "users", recordOf(0, cutJsonList(asker.ask(frame(8, 1), 8, 2), 3)));
    write("fuzz_listreplies", "orgs", recordOf(1, cutJsonList(asker.ask(frame(9, 7), 9, 8), 3)));
    write("fuzz_listreplies", "settlements", recordOf(2, cutJsonList(asker.ask(frame(34, 7), 34, 8), 3)));
    const QList<qint32> candidates{1, 2, 3, 4, 5, 6, 7, 8};
    write("fuzz_listreplies", "branch-members",
          recordOf(3, firstIdList(asker, 10, 7, candidates)) + recordOf(4, firstIdList(asker, 10, 11, candidates)));
    write("fuzz_listreplies", "term-terminals", recordOf(5, firstIdList(asker, 17, 7, candidates)));

    // Login and update: the login reply, the information file of the
    // update check and a download's part. The operations of
    // fuzz_sessionreplies: 6 (0 + 3 * 2) login reply 2, 1 update check,
    // 2 and 128 the download's replies 2 and 4.
    const QByteArray lastVersion =
        asker.ask(frame(19, 3, text(QStringLiteral("kelc-win32-1.lastver")) + le32(0)), 19, 4);
    MoxOStream info;
    info.writeInt8(quint8(1));
    info.writeString(QStringLiteral("kelc-win32-1.lastver"));
    info.writeInt32(0);
    info.writeInt32(0);
    info.writeInt32(lastVersion.size());
    info.writeInt32(0);
    write("fuzz_sessionreplies", "login", recordOf(6, login));
    write("fuzz_sessionreplies", "update-check", recordOf(1, lastVersion));
    write("fuzz_sessionreplies", "download", recordOf(2, bytesOf(info)) + recordOf(128, lastVersion));

    // Device 4: the stamps, a download of the users in pages of two, one
    // row of them pushed, and a small table whole under its index for the
    // named operations. The operations of fuzz_tabledata: 0 stamps, 1 page,
    // 2 push, 3 named page.
    MoxOStream subscription;
    for (const QByteArray& name : StaticTableModel::subscribedTableNames())
        subscription.writeByteArray(name);
    const QByteArray stamps = asker.ask(frame(4, 1, bytesOf(subscription)), 4, 2);
    const QByteArray firstUsers = asker.ask(tableRowsRequest("User", 0, 2), 4, 6);
    const QByteArray nextUsers = asker.ask(tableRowsRequest("User", 2, 2), 4, 6);
    const QByteArray oneUser = asker.ask(tableRowsRequest("User", 1, 1), 4, 6);
    write("fuzz_tabledata", "download",
          recordOf(0, stamps) + recordOf(1, firstUsers) + recordOf(1, nextUsers) + recordOf(2, oneUser));
    const int regions = int(StaticTableModel::tableNames().indexOf("Region"));
    QByteArray region = asker.ask(tableRowsRequest("Region", 0, 3), 4, 6);
    write("fuzz_tabledata", "named-region", recordOf(3, QByteArray(1, char(regions)) + withoutName(region)));

    // Device 29 again: the file asked for as the file manager asks, in the
    // modes edit (first byte 0: "акт.txt" of project 1; second: mode 301),
    // save-to (303) and properties (306). The operations of
    // fuzz_filemanager: 0 queue, 1 own answer, 2 own chunk, 5 events.
    const QByteArray fileManagerRun = recordOf(1, download) + recordOf(2, chunk) + recordOf(5, QByteArray());
    write("fuzz_filemanager", "edit", recordOf(0, QByteArray::fromHex("0001")) + fileManagerRun);
    write("fuzz_filemanager", "save-to", recordOf(0, QByteArray::fromHex("0003")) + fileManagerRun);
    write("fuzz_filemanager", "properties", recordOf(0, QByteArray::fromHex("0006")) + recordOf(1, download)
                                                + recordOf(5, QByteArray()));
    // The rest of fuzz_filemanager (10 operations; bit 0x80 keeps the body's
    // status, 0x40 its size or offset, or, for 1, takes the copy's MD5): a
    // copy with the same bytes already in the cache (queue bit 0x20), one to
    // be replaced in the save folder, more bad chunks than the manager
    // takes, and uploads (6 queue, 7 own answer, 8 own acknowledgement)
    // accepted and refused.
    constexpr int FileOperations = 10;
    write("fuzz_filemanager", "same-md5", recordOf(0, QByteArray::fromHex("2001") + content)
                                              + recordOf(flagged(1, FileOperations, 0x40), download)
                                              + recordOf(5, QByteArray()));
    write("fuzz_filemanager", "replace", recordOf(0, QByteArray::fromHex("2003") + "старый текст") + fileManagerRun);
    const auto withStatus = [](const QByteArray& record, int status, bool chunked) {
        MoxFixedBuf buf;
        buf.data = record;
        buf.len = record.size();
        MoxIStream in(&buf, 0);
        TrasportFileInfo info;
        chunked ? info.readChunk(in) : info.readFileInfo(in);
        info.status = status;
        if (chunked)
            info.checksum ^= 1;
        MoxOStream out;
        chunked ? info.writeChunk(out) : info.writeFileInfo(out);
        return bytesOf(out);
    };
    QByteArray badChunks = recordOf(0, QByteArray::fromHex("0001")) + recordOf(1, download);
    const QByteArray badChunk = withStatus(chunk, TrasportFileInfo::StatusContinue, true);
    for (int i = 0; i <= FileManagerCvdh::MaxBadChunks; ++i)
        badChunks += recordOf(flagged(2, FileOperations, 0x80), badChunk);
    write("fuzz_filemanager", "bad-chunks", badChunks + recordOf(5, QByteArray()));
    const QByteArray queueUpload = recordOf(6, QByteArray(1, '\0') + content);
    write("fuzz_filemanager", "upload",
          queueUpload + recordOf(7, upload) + recordOf(8, ack) + recordOf(5, QByteArray()));
    write("fuzz_filemanager", "upload-refused",
          queueUpload
              + recordOf(flagged(7, FileOperations, 0x80),
                         withStatus(upload, TrasportFileInfo::StatusForbidden, false))
              + recordOf(5, QByteArray()));
    write("fuzz_filemanager", "upload-chunk-refused",
          queueUpload + recordOf(7, upload)
              + recordOf(flagged(8, FileOperations, 0x80), withStatus(ack, TrasportFileInfo::StatusCannotStore, true))
              + recordOf(5, QByteArray()));

    // Devices 1, 5, 20 and 21 to 23 for fuzz_cmdreplies: 0 the server's
    // error text, 1 keepalive, 2 a watchdog command's answer, 3 a user's
    // terminals, 4 vendors, 5 categories, 6 a part type; two slices of
    // demo's objects (32/14) for fuzz_slicereplies.
    MoxOStream serverError;
    serverError.writeString(QStringLiteral("Сервер перегружен"));
    const QByteArray keepalive = asker.ask(frame(1, 10), 1, 11);
    const QByteArray answer = asker.ask(frame(5, 1, le32(8) + le32(1001) + le32(20019)), 5, 2);
    write("fuzz_cmdreplies", "system", recordOf(0, bytesOf(serverError)) + recordOf(1, keepalive) + recordOf(2, answer));
    // The first user bound to terminals; the fuzzer puts its own user in.
    QByteArray userTerminals;
    for (qint32 userId = 1; userId <= 40 && userTerminals.size() <= 8; ++userId)
        userTerminals = asker.ask(frame(20, 1, le32(userId)), 20, 2);
    write("fuzz_cmdreplies", "user-terminals", recordOf(3, userTerminals));
    write("fuzz_slicereplies", "slices",
          recordOf(0, cutTreeReply(asker.ask(sliceRequest(10, QStringLiteral("team")), 32, 14)))
              + recordOf(0, cutTreeReply(asker.ask(sliceRequest(10, QStringLiteral("user")), 32, 14))));
    QByteArray type;
    for (qint32 id = 1; id <= 16 && type.size() <= 4; ++id)
        type = asker.ask(frame(21, 3, le32(id)), 21, 4);
    write("fuzz_cmdreplies", "type-editor", recordOf(4, vendors) + recordOf(5, categories) + recordOf(6, type));

    // The paged lists, two rows a page: operations 0 and 1 of
    // fuzz_pagedreplies (issue table and list, 25/10), 2 the calendar
    // (33/2), 3 and 4 the request pages (11/8, 11/10), 5 other replies (the
    // filter lists), 6 fetch.
    const QByteArray issues = asker.ask(issuePageRequest(0x51, 0, 2), 25, 10);
    const QByteArray moreIssues = asker.ask(issuePageRequest(0x52, 2, 2), 25, 10);
    write("fuzz_pagedreplies", "issues",
          recordOf(0, issues) + recordOf(6, QByteArray()) + recordOf(0, moreIssues) + recordOf(1, issues));
    write("fuzz_pagedreplies", "calendar", recordOf(2, asker.ask(calendarPageRequest(0x53, 0, 2), 33, 2)));
    write("fuzz_pagedreplies", "requests",
          recordOf(3, asker.ask(taskPageRequest(7, 2), 11, 8)) + recordOf(6, QByteArray())
              + recordOf(4, asker.ask(taskPageRequest(9, 2), 11, 10))
              + recordOf(5, QByteArray::fromHex("020f") + asker.ask(frame(11, 14), 11, 15)));
    write("fuzz_pagedreplies", "issue-filters",
          recordOf(5, QByteArray::fromHex("0011") + asker.ask(frame(25, 16), 25, 17)));

    // The terminal list and the terminals' live state, operations of
    // fuzz_trmwindows: 0 a list page (7/10), 1 the list asks again, 2 the
    // table (7/8), 3 its change notice, 4 the states (3/4), 5 a command.
    QByteArray tableRecords;
    for (const QByteArray& page : asker.bodies(7, 8, before).mid(0, 3))
        tableRecords += recordOf(2, page);
    const QByteArray firstPage = cutJsonPage(list, QStringLiteral("devices"), 2);
    write("fuzz_trmwindows", "table-and-states", tableRecords + recordOf(4, states.left(4 + 8 * record)));
    write("fuzz_trmwindows", "list-pages",
          recordOf(0, firstPage) + recordOf(0, firstPage) + recordOf(1, QByteArray()) + recordOf(0, firstPage)
              + recordOf(3, QByteArray()) + recordOf(5, le32(8) + le32(1)));

    // The issue and request cards, the issue editor, a project's members
    // and the file window; operations of fuzz_issuewindows: 0 the issue
    // with its steps (25/14), 2 a step's answer (25/8), 4 a comment's
    // deletion answered (25/25), 5 a request's log (11/12), 7 the issue to
    // edit (25/12), 8 the user's projects (26/15), 9 the edit sent and
    // answered (25/6), 10 a project's members (26/11), 11 their change
    // answered (26/13), 13 to 15 the file window's open, read and check
    // (27/6, 27/12, 27/10). The fuzzer puts its own ids in. The project
    // editor's answer (26/4, JSON) goes to fuzz_projectreplies: asked
    // (operation 0) and unasked (128).
    QByteArray issue;
    for (qint32 id = 1; id <= 40 && issue.size() <= 200; ++id)
        issue = asker.ask(frame(25, 13, le32(id)), 25, 14);
    QByteArray editedIssue;
    for (qint32 id = 1; id <= 40 && editedIssue.size() <= 8; ++id)
        editedIssue = asker.ask(frame(25, 11, le32(id)), 25, 12);
    write("fuzz_issuewindows", "issue-card",
          recordOf(0, issue) + recordOf(2, le32(0)) + recordOf(4, le32(0) + le32(1)) + recordOf(0, issue));
    // The same issue with its steps as demo's own comments, which the card
    // lets its user edit and delete (3 and 4; the target logs in as demo).
    {
        MoxFixedBuf buf = bufferOf(issue);
        MoxIStream in(&buf, 0);
        qint32 code = 0;
        IssueTableRow row;
        QList<IssueStepTableRow> steps;
        if (IssueTableVD::readIssueWithSteps(in, code, row, steps)) {
            MoxOStream out;
            out.writeInt32(code);
            row.writeDataTo(out);
            for (IssueStepTableRow& step : steps) {
                step.authorId = 10;
                step.code = 2;
                step.writeDataTo(out);
            }
            const QByteArray own = bytesOf(out);
            QByteArray deleted = le32(0);
            deleted += le32(steps.isEmpty() ? 0 : steps.first().id);
            write("fuzz_issuewindows", "own-comments",
                  recordOf(0, own) + recordOf(3, le32(0)) + recordOf(4, deleted) + recordOf(0, own));
        }
    }
    write("fuzz_issuewindows", "request-card", recordOf(5, asker.ask(frame(11, 11, le32(1001)), 11, 12)));
    write("fuzz_issuewindows", "issue-editor",
          recordOf(7, editedIssue) + recordOf(8, asker.ask(frame(26, 14, le32(10)), 26, 15)) + recordOf(9, le32(0)));
    write("fuzz_issuewindows", "project", recordOf(10, firstIdList(asker, 26, 10, candidates)) + recordOf(11, le32(0)));
    const QByteArray projectTree = cutTreeReply(asker.ask(treeRequest(30, QString(), 0, QString()), 30, 2));
    write("fuzz_projectreplies", "project", recordOf(0, projectTree));
    write("fuzz_projectreplies", "created-unasked", recordOf(128, projectTree));
    const QByteArray fileOpened = asker.ask(frame(27, 5, bytesOf(open)), 27, 6);
    write("fuzz_issuewindows", "file-window", recordOf(13, fileOpened) + recordOf(14, read) + recordOf(14, read.left(13))
                                                  + recordOf(15, checked));

    // The pickers and the part catalogue's cards, operations of
    // fuzz_dictwindows: 0 and 2 a branch's terminals and users (10/8,
    // 10/12), 1 and 3 their changes answered, 4 a term's terminals (17/8),
    // 5 their change answered, 6 a terminal's users (20/6), 7 their change
    // answered, 8 a part type (21/4), 9 its models (21/2), 10 a category
    // (23/4), 11 its change answered.
    QByteArray category;
    for (qint32 id = 1; id <= 16 && category.size() <= 4; ++id)
        category = asker.ask(frame(23, 3, le32(id)), 23, 4);
    write("fuzz_dictwindows", "branch",
          recordOf(0, firstIdList(asker, 10, 7, candidates)) + recordOf(2, firstIdList(asker, 10, 11, candidates))
              + recordOf(1, le32(0)) + recordOf(3, le32(0)));
    write("fuzz_dictwindows", "term-and-terminal",
          recordOf(4, firstIdList(asker, 17, 7, candidates)) + recordOf(5, le32(0)) + recordOf(6, users)
              + recordOf(7, le32(0)));
    write("fuzz_dictwindows", "part-catalogue",
          recordOf(8, type) + recordOf(9, typePage) + recordOf(10, category) + recordOf(11, le32(0)));

    // The whole-file downloads of device 27 and the wait for a deletion,
    // operations of fuzz_filetransfers: 0 and 1 a download without and with
    // its panel, 2 to 4 the open, check and read answers (27/6, 27/10,
    // 27/12), 5 a deletion's answer (25/4). The fuzzer puts its own
    // requester and handle in. Last, as a deletion changes what the
    // stand-in holds.
    const QByteArray endRead = asker.ask(frame(27, 11, le32(handle) + le32(1 << 20) + le32(64)), 27, 12);
    const QByteArray wholeFile = recordOf(2, opened) + recordOf(3, checked) + recordOf(4, read) + recordOf(4, endRead);
    write("fuzz_filetransfers", "download", recordOf(0, QByteArray()) + wholeFile);
    write("fuzz_filetransfers", "panel", recordOf(1, QByteArray()) + wholeFile);
    const QByteArray refused = asker.ask(frame(25, 3, le32(0x7FFF)), 25, 4);
    QByteArray deleted;
    for (qint32 id = 1; id <= 40 && (deleted.size() < 8 || qFromLittleEndian<qint32>(deleted.constData() + 4) != 0);
         ++id)
        deleted = asker.ask(frame(25, 3, le32(id)), 25, 4);
    write("fuzz_filetransfers", "delete", recordOf(5, refused) + recordOf(5, deleted));

    return failures ? 1 : 0;
}
