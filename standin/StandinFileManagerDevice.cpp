/*
 * Keeps files in memory and moves them to and from clients in checksummed chunks. An upload is
 * opened by uploadRequest, which gives it an id; uploadChunk then appends the pieces in order,
 * answers each with the offset it expects next, and stores the content once size and MD5 agree. A
 * download is pulled by the client: downloadRequest opens it and each downloadAck names the offset
 * to send from. Open transfers sit in m_uploads and m_downloads under ids from one counter, belong
 * to the connection that opened them and are dropped with it. Rights are asked again at each
 * chunk, and m_script can spoil chosen steps on purpose.
 */
#include "StandinFileManagerDevice.h"

#include "CommFrameAssembler.h"
#include "PortableFileName.h"
#include "StandinBytes.h"
#include "StandinConnection.h"
#include "StandinServer.h"
#include "StandinSessionDevices.h"
#include "StandinTreeDevices.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QtEndian>

#include <array>

namespace {

constexpr quint8 DevFileManager = 29;
// These statuses travel in the messages, so their values are part of the agreement with the
// client.
constexpr int Continue = 201;
constexpr int Finished = 205;
constexpr int NotFound = 207;
constexpr int CannotStore = 203;
constexpr int Forbidden = 204;
// The largest buffer of a replaced file kept for the next upload.
constexpr quint32 MaxSpareBuffer = 64 * 1024 * 1024;

// Gives 32 lower-case hex digits. An upload's announced MD5 is compared with such a text exactly,
// so upper-case digits would not match.
QString md5Hex(const QByteArray& content)
{
    return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
}

// The chunk checksum, written out here rather than taken from the client:
// CRC-16/X-25, reflected polynomial 0x8408, initial and final 0xFFFF.
quint16 crc16x25(const QByteArray& data)
{
    // Eight tables: table k steps the register over a byte and k zero bytes.
    static const auto tables = [] {
        std::array<std::array<quint16, 256>, 8> t{};
        // Table 0 is the usual one-byte table: eight shifts, mixing in the polynomial whenever a 1
        // falls out. For i = 1 the register goes 0x8408, 0x4204, 0x2102, 0x1081, 0x8C48, 0x4624,
        // 0x2312 and ends at 0x1189.
        for (int i = 0; i < 256; ++i) {
            quint16 crc = quint16(i);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 1) ? quint16((crc >> 1) ^ 0x8408) : quint16(crc >> 1);
            t[0][size_t(i)] = crc;
        }
        // Each table carries the previous one over one more zero byte, so they have to be filled
        // in rising order of k.
        for (size_t k = 1; k < 8; ++k) {
            for (size_t i = 0; i < 256; ++i)
                t[k][i] = quint16((t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF]);
        }
        return t;
    }();
    const auto* p = reinterpret_cast<const quint8*>(data.constData());
    const quint8* end = p + data.size();
    quint16 crc = 0xFFFF;
    for (; end - p >= 8; p += 8) {
        // The register is 16 bits wide, so it mixes with the first two bytes of a block only; the
        // other six are looked up as they are. Byte 0 has seven bytes after it and uses table 7,
        // byte 7 has none and uses table 0.
        const quint16 x = quint16(crc ^ (p[0] | (p[1] << 8)));
        crc = tables[7][x & 0xFF] ^ tables[6][x >> 8] ^ tables[5][p[2]] ^ tables[4][p[3]] ^ tables[3][p[4]]
            ^ tables[2][p[5]] ^ tables[1][p[6]] ^ tables[0][p[7]];
    }
    // The up to seven bytes left over go one at a time: 20 bytes make two blocks and four single
    // steps.
    for (; p < end; ++p)
        crc = quint16((crc >> 8) ^ tables[0][(crc ^ *p) & 0xFF]);
    // For empty data the register is still 0xFFFF, so the checksum is 0.
    return quint16(~crc);
}

// The checksum that PNG chunks carry, reflected polynomial 0xEDB88320, worked out bit by bit.
quint32 crc32(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        // char may be signed: without the cast a byte of 0x80 or more would be sign-extended and
        // flip the upper 24 bits.
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

QByteArray be32(quint32 v)
{
    QByteArray out(4, '\0');
    qToBigEndian(v, out.data());
    return out;
}

QByteArray pngChunk(const char* type, const QByteArray& data)
{
    const QByteArray typed = QByteArray(type) + data;
    // The length counts the data alone, while the checksum covers the type and the data. IEND
    // therefore has length 0 but still a checksum over its four letters.
    return be32(quint32(data.size())) + typed + be32(crc32(typed));
}

void writeText(MoxOStream& out, const QString& s)
{
    out.writeString(s);
}

qint32 daysAgo(int days)
{
    // The product is taken in 64 bits, as a 32-bit one would overflow beyond 24855 days.
    return qint32(QDateTime::currentSecsSinceEpoch() - qint64(days) * 86400);
}

} // namespace

bool StandinFileManagerDevice::FileInfoBody::read(MoxIStream& in)
{
    // A text of an odd number of bytes is no UTF-16: it is passed over as
    // bytes, so that the fields after it still name the request in its
    // refusal, and the request is not read whole.
    bool texts = true;
    const auto readText = [&in, &texts](QString& text) {
        // Relies on a failed readString leaving the stream at the start of the text, so that
        // readByteArray can take the same field again.
        if (in.readString(text))
            return true;
        QByteArray bytes;
        if (!in.readByteArray(bytes))
            return false;
        texts = false;
        return true;
    };
    // The order is that of the message and must match encode. Reading stops at the first field
    // that fails, and the later ones keep the values they had.
    const bool fields = readText(remoteName) && readText(sourcePath) && readText(md5) && in.readInt32(size)
        && in.readInt32(projectId) && in.readInt32(ownerId) && in.readInt32(status) && in.readInt64(id)
        && in.readInt32(created) && in.readInt32(modified);
    // False for a bad text even though the remaining fields have been filled in; refuseUnread
    // sends those back.
    return fields && texts;
}

QByteArray StandinFileManagerDevice::FileInfoBody::encode() const
{
    MoxOStream out;
    writeText(out, remoteName);
    writeText(out, sourcePath);
    writeText(out, md5);
    out.writeInt32(size);
    out.writeInt32(projectId);
    out.writeInt32(ownerId);
    out.writeInt32(status);
    out.writeInt64(id);
    out.writeInt32(created);
    out.writeInt32(modified);
    return bytesOf(out);
}

// One layout serves data chunks and acknowledgements; the acknowledgements sent here leave data
// empty. The field order must stay the same as in encode.
bool StandinFileManagerDevice::ChunkBody::read(MoxIStream& in)
{
    return in.readInt64(id) && in.readInt32(status) && in.readInt32(size) && in.readInt32(offset)
        && in.readInt16(checksum) && in.readByteArray(data);
}

QByteArray StandinFileManagerDevice::ChunkBody::encode() const
{
    MoxOStream out;
    out.writeInt64(id);
    out.writeInt32(status);
    out.writeInt32(size);
    out.writeInt32(offset);
    out.writeInt16(checksum);
    out.writeByteArray(data);
    return bytesOf(out);
}

StandinFileManagerDevice::StandinFileManagerDevice()
    : StandinDevice(DevFileManager)
{
}

// Ten hex digits of the content's MD5, so equal contents get equal keys. Two such files under one
// project and owner would share a single entry.
QString StandinFileManagerDevice::linkKey(const QByteArray& content)
{
    return md5Hex(content).left(10);
}

QByteArray StandinFileManagerDevice::demoPng(int width, int height)
{
    QByteArray raw;
    for (int y = 0; y < height; ++y) {
        // Each line of a PNG picture starts with a filter byte, 0 for none. A 64 by 48 picture
        // thus makes 48 * (1 + 64 * 3) = 9264 raw bytes.
        raw.append('\0');
        for (int x = 0; x < width; ++x) {
            // Red runs from 0 at the left edge to 255 at the right, green likewise downwards. qMax
            // keeps a picture one pixel wide or high from dividing by zero.
            raw.append(char(x * 255 / qMax(1, width - 1)));
            raw.append(char(y * 255 / qMax(1, height - 1)));
            raw.append(char(160));
        }
    }
    QByteArray header = be32(quint32(width)) + be32(quint32(height));
    // 8 bits per channel, colour type 2 (RGB), then the standard compression, the standard
    // filtering and no interlacing.
    header.append(char(8)).append(char(2)).append(char(0)).append(char(0)).append(char(0));
    // qCompress puts a 4-byte length in front of the zlib stream.
    const QByteArray zlib = qCompress(raw, 9).mid(4);
    return QByteArray::fromHex("89504e470d0a1a0a") + pngChunk("IHDR", header) + pngChunk("IDAT", zlib)
        + pngChunk("IEND", QByteArray());
}

void StandinFileManagerDevice::putFile(qint32 projectId, qint32 ownerId, const QString& remoteName,
                                       const StoredFile& file)
{
    StoredFile stored = file;
    // The MD5 is always worked out from the content, so whatever the caller put in the field is
    // ignored. An entry under the same key is replaced.
    stored.md5 = md5Hex(file.content);
    m_files.insert(Key(projectId, ownerId, remoteName), stored);
}

// The pointer leads into m_files and is good only until that container changes.
const StandinFileManagerDevice::StoredFile* StandinFileManagerDevice::file(qint32 projectId, qint32 ownerId,
                                                                         const QString& remoteName) const
{
    auto it = m_files.constFind(Key(projectId, ownerId, remoteName));
    return it == m_files.constEnd() ? nullptr : &it.value();
}

void StandinFileManagerDevice::seedDemoFiles()
{
    // The key is the short hash from linkKey, while the readable path is kept in the file's path.
    // A file of age 12 was modified 12 days ago and created 15 days ago.
    auto add = [this](qint32 projectId, qint32 ownerId, const QString& path, const QByteArray& content, int age) {
        StoredFile f;
        f.path = path;
        f.content = content;
        f.created = daysAgo(age + 3);
        f.modified = daysAgo(age);
        putFile(projectId, ownerId, linkKey(content), f);
    };

    QString report = QStringLiteral(
        "Отчёт о состоянии сети банкоматов\n"
        "==================================\n\n"
        "Период: ноябрь 2026 г.\n"
        "Подготовил: Демидов О. П.\n\n");
    const QStringList cities = {QStringLiteral("Москва"), QStringLiteral("Санкт-Петербург"),
                                QStringLiteral("Новосибирск"), QStringLiteral("Екатеринбург"),
                                QStringLiteral("Казань"), QStringLiteral("Нижний Новгород")};
    for (int i = 0; i < cities.size(); ++i) {
        report += QStringLiteral("%1: терминалов в работе %2, заявок закрыто %3, средний простой %4 ч.\n")
                      .arg(cities.at(i))
                      .arg(4200 - i * 530)
                      .arg(310 - i * 37)
                      .arg(2.5 + i * 0.4, 0, 'f', 1);
    }
    report += QStringLiteral("\nЗамечания: по диспенсерам NCR отмечен рост отказов после обновления ПО.\n");
    add(1, 0, QStringLiteral("Отчёты/2026/Ноябрь/отчёт_по_сети.txt"), report.toUtf8(), 12);

    QString csv = QStringLiteral("Номер;Город;Адрес;Модель;Состояние\n");
    const QStringList models = {QStringLiteral("NCR SelfServ 22"), QStringLiteral("Wincor ProCash 2050xe"),
                                QStringLiteral("Diebold Opteva 520")};
    const QStringList states = {QStringLiteral("в работе"), QStringLiteral("нет связи"),
                                QStringLiteral("ошибка диспенсера")};
    // The index steps through cities, models and states in cycles, while 100000 + i * 7 gives each
    // line a number of its own, up to 102793.
    for (int i = 0; i < 400; ++i) {
        csv += QStringLiteral("%1;%2;ул. Ленина, д. %3;%4;%5\n")
                   .arg(100000 + i * 7)
                   .arg(cities.at(i % cities.size()))
                   .arg(1 + i % 120)
                   .arg(models.at(i % models.size()))
                   .arg(states.at((i * 5) % states.size()));
    }
    add(2, 0, QStringLiteral("Модернизация/выгрузка_терминалов.csv"), csv.toUtf8(), 40);
    add(3, 0, QStringLiteral("ПО/скриншоты/экран_ошибки.png"), demoPng(64, 48), 5);
    add(0, 10, QStringLiteral("Личное/план_работ.txt"), // demo's own
        QStringLiteral("План работ на декабрь:\n1. Проверить журналы событий.\n2. Заменить картридеры в Казани.\n")
            .toUtf8(),
        2);
    add(0, 12, QStringLiteral("Заметки/выезд.txt"), // ikuznetsov's own
        QStringLiteral("Выезд на объект ул. Ленина, д. 15: замена блока питания.\n").toUtf8(), 1);
}

qint64 StandinFileManagerDevice::uploadHeldBytes() const
{
    qint64 held = 0;
    // Counts capacity rather than size, because growing buffers hold more memory than they have
    // bytes in them. The spare buffer is not included.
    for (const Transfer& transfer : m_uploads)
        held += transfer.content.capacity();
    return held;
}

// 0 stands for nobody logged in, so callers must not take it for a user's id.
int StandinFileManagerDevice::sessionUser(const StandinConnection* connection) const
{
    const StandinAuthDevice* auth = server() ? server()->authDevice() : nullptr;
    return auth && auth->isLoggedIn(connection) ? auth->userId(connection) : 0;
}

// Must not be called with 0: personal files are kept under project 0, and those of all users would
// go.
void StandinFileManagerDevice::removeProjectFiles(int projectId)
{
    for (auto it = m_files.begin(); it != m_files.end();) {
        if (std::get<0>(it.key()) == projectId)
            it = m_files.erase(it);
        else
            ++it;
    }
}

// Moves a user's personal files to another user, or just deletes them when heirId is 0. Files in
// projects stay, even those that name the user as owner.
void StandinFileManagerDevice::handOverFiles(int userId, int heirId)
{
    // Collected first and inserted after the walk, so that the container is not added to while it
    // is being iterated.
    QList<QPair<Key, StoredFile>> handed;
    for (auto it = m_files.begin(); it != m_files.end();) {
        if (std::get<0>(it.key()) != 0 || std::get<1>(it.key()) != userId) {
            ++it;
            continue;
        }
        if (heirId != 0)
            handed.append({Key(0, heirId, std::get<2>(it.key())), it.value()});
        it = m_files.erase(it);
    }
    for (QPair<Key, StoredFile>& file : handed) {
        // The heir's own file of the same name wins, and the one handed over is gone, since it was
        // already erased above.
        if (m_files.contains(file.first))
            continue;
        // The heir counts as the uploader from now on; otherwise downloadRequest would cut the
        // path down to the bare name for them.
        file.second.uploaderId = heirId;
        m_files.insert(file.first, file.second);
    }
}

bool StandinFileManagerDevice::mayAccess(StandinConnection* connection, qint32 projectId, qint32 ownerId,
                                         quint64 right) const
{
    // A file in no project is its owner's alone; a project's files take the
    // rights of the project.
    if (projectId == 0) {
        const int user = sessionUser(connection);
        // The test for 0 matters: without it a session with nobody logged in would match a file
        // whose owner id is 0. The requested right plays no part for personal files.
        return user != 0 && user == ownerId;
    }
    // A project that is not (any more) in the trees has no files.
    const StandinObjectTrees::Key project(QStringLiteral("project"), projectId);
    // If the trees are not there, nobody gets access to project files.
    StandinObjectTrees* trees = standinBuiltObjectTrees(server());
    return trees && trees->contains(project) && standinUserHolds(server(), connection, project, right);
}

bool StandinFileManagerDevice::mayUpload(StandinConnection* connection, const FileInfoBody& info) const
{
    // The owner of a file is who sends it (0: a project's file of nobody in
    // particular).
    const bool ownOrNobodys = info.ownerId == 0 || info.ownerId == sessionUser(connection);
    // Both parts are needed. User 10 cannot send a file as owner 12, and owner 0 passes the first
    // part, but in project 0 the second refuses it.
    return ownOrNobodys && mayAccess(connection, info.projectId, info.ownerId, StandinObjectTrees::Write);
}

bool StandinFileManagerDevice::dropIfScripted(StandinConnection* connection, int chunkIndex)
{
    if (m_script.dropAtChunk >= 0 && chunkIndex == m_script.dropAtChunk) {
        // Works once: the index is cleared before closing, so a client that connects again and
        // retries gets through. Callers must return at once on true, as closing the connection
        // costs them the transfer they refer to.
        m_script.dropAtChunk = -1;
        connection->close(QStringLiteral("dropped mid-transfer"));
        return true;
    }
    return false;
}

void StandinFileManagerDevice::handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body)
{
    // Nothing is read or recorded either, so no transfer is opened while the script is silent.
    if (m_script.silent)
        return;
    // Answers take the request's number plus one: 1 gets 2, 3 gets 4, 7 gets 8 and 9 gets 10.
    switch (header.msgId) {
    case 1:
        uploadRequest(connection, body);
        break;
    case 3:
        uploadChunk(connection, body);
        // A chunk far longer than a client sends does not keep its room.
        CommFrameAssembler::settle(m_rxChunk.data);
        break;
    case 7:
        downloadRequest(connection, body);
        break;
    case 9:
        downloadAck(connection, body);
        break;
    default:
        break;
    }
}

// Half-received uploads are thrown away, so the client has to start them again; files already
// stored are not touched.
void StandinFileManagerDevice::connectionClosed(StandinConnection* connection)
{
    for (auto* transfers : {&m_uploads, &m_downloads}) {
        for (auto it = transfers->begin(); it != transfers->end();) {
            if (it->connection == connection)
                it = transfers->erase(it);
            else
                ++it;
        }
    }
}

void StandinFileManagerDevice::refuseUnread(StandinConnection* connection, CommMsgHeader::MsgId answer,
                                            FileInfoBody request)
{
    // The client waits for the answer to its first queued file: a request
    // that cannot be read whole is refused, never left unanswered.
    request.status = Forbidden;
    request.id = 0;
    connection->send(DevFileManager, answer, request.encode());
}

void StandinFileManagerDevice::uploadRequest(StandinConnection* connection, MoxIStream& body)
{
    FileInfoBody request;
    if (!request.read(body)) {
        refuseUnread(connection, 2, request);
        return;
    }
    FileInfoBody answer = request;
    // An upload is a file: its source names one that every system the
    // client runs on can write, which is all other users ever get of it.
    // Its key goes to others too, in the links of comments: a name by the
    // same rule, whole (no path, nothing that the rule would take away).
    const bool allowed = !PortableFileName::nameOf(request.sourcePath).isEmpty()
        && !request.remoteName.isEmpty() && PortableFileName::nameOf(request.remoteName) == request.remoteName
        && mayUpload(connection, request);
    // A scripted refusal takes precedence over the real verdict, and its number is sent as the
    // status.
    if (m_script.uploadRefusal || !allowed) {
        answer.status = m_script.uploadRefusal ? m_script.uploadRefusal : Forbidden;
        connection->send(DevFileManager, 2, answer.encode());
        return;
    }
    // A file already stored under this key stays available until the upload is complete. If two
    // uploads for one key run together, the one finished last remains.
    Transfer transfer;
    transfer.connection = connection;
    transfer.key = Key(request.projectId, request.ownerId, request.remoteName);
    transfer.info = request;
    transfer.info.id = m_nextId++;
    // QCryptographicHash cannot be copied, but a Transfer is when it goes into the container, so
    // the copies share one hash object.
    transfer.md5 = std::make_shared<QCryptographicHash>(QCryptographicHash::Md5);
    m_uploads.insert(transfer.info.id, transfer);
    answer.status = Continue;
    answer.id = transfer.info.id;
    connection->send(DevFileManager, 2, answer.encode());
}

void StandinFileManagerDevice::uploadChunk(StandinConnection* connection, MoxIStream& body)
{
    // Read into the same buffer every time: the data is copied into the
    // transfer, and a fresh buffer per chunk costs more than the copy.
    ChunkBody& chunk = m_rxChunk;
    if (!chunk.read(body))
        return;
    auto it = m_uploads.find(chunk.id);
    // An id that is unknown or belongs to another connection gets no answer at all.
    if (it == m_uploads.end() || it->connection != connection)
        return;
    Transfer& transfer = *it;
    // Counts chunks as they arrive, rejected and repeated ones included, and the script's chunk
    // numbers refer to this count.
    const int index = transfer.chunkIndex++;
    ++m_chunksReceived;
    if (dropIfScripted(connection, index))
        return;

    ChunkBody ack;
    ack.id = transfer.info.id;
    ack.status = Continue;
    ack.size = transfer.info.size;
    // Each chunk takes what the upload's opening took: a right withdrawn
    // (or another login on the connection) since ends the upload unstored.
    if (!mayUpload(connection, transfer.info)) {
        ack.status = Forbidden;
        ack.offset = transfer.offset;
        // transfer refers into m_uploads and is gone after this line, which is why ack was filled
        // in before.
        m_uploads.erase(it);
        connection->send(DevFileManager, 4, ack.encode());
        return;
    }
    // A chunk must start exactly where the content ends, match its checksum and stay within the
    // announced size. With size 1000 and 900 bytes received, a chunk of 200 makes 1100 and is
    // rejected. The sum is taken in 64 bits so it cannot wrap, and the size is read as unsigned.
    const bool good = chunk.offset == transfer.offset && crc16x25(chunk.data) == chunk.checksum
        && qint64(transfer.offset) + chunk.data.size() <= qint64(quint32(transfer.info.size));
    if (good) {
        // The spare buffer is taken for the first bytes of an upload, and only if nothing else
        // shares it; writing to a shared one would copy it and save nothing.
        if (transfer.content.isEmpty() && m_spareBuffer.isDetached() && m_spareBuffer.capacity() > 0) {
            // Memory the store holds already; nothing is reserved for the
            // announced size, which is the client's word: the content
            // grows with what arrives (doubling, so that a large file is
            // copied a few times only).
            transfer.content.swap(m_spareBuffer);
            m_spareBuffer.clear();
            transfer.content.resize(0);   // the capacity stays
        }
        transfer.content.append(chunk.data);
        transfer.offset += chunk.data.size();
        // hashed says how many bytes the MD5 has seen. While it keeps up, the last chunk needs no
        // pass over the whole file; if it has fallen behind, the hash is redone before the
        // comparison.
        if (transfer.hashed == transfer.content.size() - chunk.data.size()) {
            transfer.md5->addData(chunk.data);
            transfer.hashed = transfer.content.size();
        }
    }
    // A rejected chunk is not an error to the client: the status remains Continue and the
    // unchanged offset tells it where to resume.
    ack.offset = transfer.offset;
    if (index == m_script.ackStatusChunk)
        ack.status = m_script.ackStatus;
    if (index == m_script.backwardAckChunk) {
        // Forget the last chunk: the client must send it again.
        const int back = qMin(transfer.offset, qint32(chunk.data.size()));
        transfer.offset -= back;
        transfer.content.chop(back);
        ack.offset = transfer.offset;
        if (transfer.hashed > transfer.content.size()) {
            // A hash cannot be taken back: start it again from what is kept.
            transfer.md5->reset();
            transfer.md5->addData(transfer.content);
            transfer.hashed = transfer.content.size();
        }
    }
    // Claims an offset beyond the end. The condition below then keeps the file from being stored,
    // though a transfer that has reached its size is still dropped.
    if (index == m_script.pastSizeAckChunk)
        ack.offset = transfer.info.size + 1;

    // An empty file is complete at offset 0, but this is reached only when a chunk arrives, so its
    // upload takes one empty chunk too.
    if (ack.status == Continue && quint32(transfer.offset) >= quint32(transfer.info.size)
        && index != m_script.pastSizeAckChunk) {
        if (transfer.hashed != transfer.content.size()) {
            transfer.md5->reset();
            transfer.md5->addData(transfer.content);
            transfer.hashed = transfer.content.size();
        }
        const QString md5 = QString::fromLatin1(transfer.md5->result().toHex());
        if (md5 != transfer.info.md5) {
            // The received content is discarded further down, and a file already stored under the
            // key stays as it was.
            ack.status = CannotStore;
        } else {
            StoredFile stored;
            stored.path = transfer.info.sourcePath;
            // downloadRequest uses this to decide who gets to see the full path.
            stored.uploaderId = sessionUser(connection);
            stored.content = transfer.content;
            stored.md5 = md5;
            stored.created = transfer.info.created ? transfer.info.created : qint32(QDateTime::currentSecsSinceEpoch());
            stored.modified = qint32(QDateTime::currentSecsSinceEpoch());
            auto old = m_files.find(transfer.key);
            // The buffer of the file being replaced is kept for the next upload. The old entry is
            // emptied to give up its reference, and the insert below overwrites it.
            if (old != m_files.end() && quint32(old->content.capacity()) <= MaxSpareBuffer) {
                m_spareBuffer = old->content;   // left alone unless the store held the only reference
                old->content.clear();
            }
            // A download still running shares the old content. The buffer is then not free to be
            // written to, so it is let go here.
            if (!m_spareBuffer.isDetached())
                m_spareBuffer.clear();
            m_files.insert(transfer.key, stored);
            if (server())
                server()->log(QStringLiteral("#%1: stored file %2 (%3 bytes)")
                                  .arg(connection->id())
                                  .arg(std::get<2>(transfer.key))
                                  .arg(stored.content.size()));
        }
    }
    const qint64 id = transfer.info.id;
    // Ends the upload when it was stored, failed its MD5 or got a scripted status. After a
    // scripted step back the offset is below the size again, so the upload stays open.
    if (ack.status != Continue || quint32(transfer.offset) >= quint32(transfer.info.size))
        m_uploads.remove(id);
    connection->send(DevFileManager, 4, ack.encode());
}

void StandinFileManagerDevice::downloadRequest(StandinConnection* connection, MoxIStream& body)
{
    FileInfoBody request;
    if (!request.read(body)) {
        refuseUnread(connection, 8, request);
        return;
    }
    FileInfoBody answer = request;
    const StoredFile* stored = file(request.projectId, request.ownerId, request.remoteName);
    const bool allowed = mayAccess(connection, request.projectId, request.ownerId, StandinObjectTrees::Read);
    if (m_script.downloadRefusal || !stored || !allowed) {
        // A missing right outranks a missing file: a user who may not read gets Forbidden whether
        // or not the file exists.
        answer.status = m_script.downloadRefusal ? m_script.downloadRefusal : !allowed ? Forbidden : NotFound;
        connection->send(DevFileManager, 8, answer.encode());
        return;
    }
    Transfer transfer;
    transfer.connection = connection;
    transfer.key = Key(request.projectId, request.ownerId, request.remoteName);
    // Shares the stored bytes instead of copying them, and keeps them alive: a file replaced
    // meanwhile is still delivered as it was when the download opened.
    transfer.content = stored->content;
    transfer.badCrcLeft = m_script.badCrcTimes;
    answer.status = Continue;
    answer.id = m_nextId++;
    answer.size = stored->content.size() + m_script.sizeDelta;
    answer.md5 = m_script.wrongMd5 ? md5Hex(stored->content + "x") : stored->md5;
    if (m_script.upperCaseMd5)
        answer.md5 = answer.md5.toUpper();
    // Where an uploader kept the file is the uploader's business: anybody
    // else learns the file's name alone.
    QString path = stored->path;
    // A file with uploader id 0 goes out with its full path to whoever may read it.
    if (stored->uploaderId != 0 && stored->uploaderId != sessionUser(connection))
        path = PortableFileName::nameOf(path);
    answer.sourcePath = m_script.sourcePathOverride.isEmpty() ? path : m_script.sourcePathOverride;
    answer.created = stored->created;
    answer.modified = stored->modified;
    if (m_script.answerWithoutNames)
        answer.remoteName = QStringLiteral("другое");
    // Holds the answer as sent, scripted size included. downloadAck takes the chunk's size field
    // and the project and owner for the rights check from here.
    transfer.info = answer;
    m_downloads.insert(answer.id, transfer);
    // No data follows by itself; the first chunk leaves when the client acknowledges with offset
    // 0.
    connection->send(DevFileManager, 8, answer.encode());
}

void StandinFileManagerDevice::downloadAck(StandinConnection* connection, MoxIStream& body)
{
    ChunkBody ack;
    if (!ack.read(body))
        return;
    auto it = m_downloads.find(ack.id);
    if (it == m_downloads.end() || it->connection != connection)
        return;
    Transfer& transfer = *it;
    // Ends the download when the client says so or names an offset outside the content. An empty
    // file ends here at offset 0 without a chunk being sent.
    if (ack.status == Finished || ack.offset < 0 || ack.offset >= transfer.content.size()) {
        m_downloads.erase(it);
        return;
    }
    const int index = transfer.chunkIndex++;
    if (dropIfScripted(connection, index))
        return;
    ChunkBody chunk;
    chunk.id = transfer.info.id;
    chunk.status = Continue;
    chunk.size = transfer.info.size;
    // The client's offset is taken as it comes and no position is kept here, so a damaged chunk is
    // fetched again by naming the same offset.
    chunk.offset = ack.offset;
    // Each chunk takes the read right the download's opening took: one
    // withdrawn since ends the download.
    if (!mayAccess(connection, transfer.info.projectId, transfer.info.ownerId, StandinObjectTrees::Read)) {
        chunk.status = Forbidden;
        m_downloads.erase(it);
        connection->send(DevFileManager, 10, chunk.encode());
        return;
    }
    // mid stops at the end of the content: with 1000 bytes and a chunk size of 400, offset 800
    // gives the last 200.
    chunk.data = transfer.content.mid(ack.offset, m_chunkSize);
    chunk.checksum = crc16x25(chunk.data);
    // Spoils as many chunks in a row as badCrcTimes said when the download opened. From chunk 2
    // with 3 times, indexes 2, 3 and 4 are hit, and repeats count as new indexes.
    if (index >= m_script.badCrcChunk && m_script.badCrcChunk >= 0 && transfer.badCrcLeft > 0) {
        --transfer.badCrcLeft;
        // The XOR value is not zero, so the result always differs from the right checksum.
        chunk.checksum ^= 0x5A5A;
    }
    if (index == m_script.wrongOffsetChunk)
        chunk.offset += 1;
    if (index == m_script.oversizeChunk) {
        // Adds more than the whole file, so the chunk is too long at any offset. The checksum is
        // worked out again so that the length is what the client must object to.
        chunk.data.append(QByteArray(transfer.content.size() + 1, 'Z'));
        chunk.checksum = crc16x25(chunk.data);
    }
    if (index == m_script.ackStatusChunk)
        chunk.status = m_script.ackStatus;
    ++m_chunksSent;
    connection->send(DevFileManager, 10, chunk.encode());
}
