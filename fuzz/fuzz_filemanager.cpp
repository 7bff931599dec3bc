// A hostile server answering the file manager (device 29): the answers to a
// download request (29/8) and the chunks that follow (29/10), which the
// manager writes into its cache folder or a folder the user chose, and the
// answers to an upload request (29/2) and the acknowledgements of its chunks
// (29/4), which make the manager read and send a local file. Each record of
// the input (uint8 operation, uint16 length, body) queues a download or an
// upload, becomes a reply (as it stands, or with the running transfer's
// file, id, size, offset and checksum put in so that the manager takes it)
// or lets the event loop run what the manager deferred.
//
// Everything lives under one temporary folder per process, two levels
// below it, so that a name climbing out of the folders lands where it shows:
// after every record nothing may exist there but the cache folder, the save
// folder and their plain files (no folders, no links), no file may be larger
// than the input, and the desktop may only be asked to open files in those
// two folders.

#include "DesktopShell.h"
#include "FileManagerCvdh.h"
#include "FileManagerUi.h"
#include "FuzzReplies.h"
#include "MoxHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

enum Operation {
    Queue,       // a download of the file and in the mode the body picks
    OwnAnswer,   // 29/8 for the running download
    OwnChunk,    // 29/10 for the running download, at its offset
    RawAnswer,   // 29/8 as it stands
    RawChunk,    // 29/10 as it stands
    Events,      // the deferred work and the next start
    QueueUpload, // an upload of a local file holding the body
    OwnUploadAnswer, // 29/2 for the running upload
    OwnUploadAck,    // 29/4 for the running upload, asking for the next chunk
    RawUpload,   // 29/2, or 29/4 with the high bit, as it stands
    OperationCount
};

// Server names the queued downloads may take.
const char* const RemoteNames[] = {"акт.txt", "отчёт.pdf", "../../escape.txt", "photo.png"};
// The largest local file an upload reads: a few chunks.
constexpr int MaxUploadBytes = 4 * TrasportFileInfo::MaxChunkSize;

using fuzz::check;

QString folderPath(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absolutePath());
}

// The desktop: only files in the manager's folders may reach it.
class CheckingShell : public DesktopShell
{
public:
    QStringList allowed;
    bool open(const QString& path) override { return allow(path); }
    bool openWith(const QString& path) override { return allow(path); }
    bool showInFolder(const QString& path) override { return allow(path); }

private:
    bool allow(const QString& path)
    {
        check(allowed.contains(folderPath(path)));
        return true;
    }
};

// Boxes answered at once; a replace is always agreed to, so that its path
// runs too.
class AgreeingUi : public FileManagerUi
{
public:
    void showError(QWidget*, const QString&) override {}
    void showInfo(QWidget*, const QString&) override {}
    bool askReplace(QWidget*, const QString&) override { return true; }
    void showProperties(QWidget*, const TrasportFileInfo&) override {}
};

struct Environment : fuzz::ModelTree<QCoreApplication>
{
    Environment()
        : ModelTree("fuzz_filemanager")
        , temp(QDir::tempPath() + QStringLiteral("/fuzz_filemanager-XXXXXX"))
    {
        check(temp.isValid());
        top = QDir(temp.path()).filePath(QStringLiteral("a/b"));
        cache = top + QStringLiteral("/cache");
        save = top + QStringLiteral("/save");
        check(QDir().mkpath(cache) && QDir().mkpath(save));
        check(uploads.isValid());
        root->commClientModel->loadTempFolder->setValue(cache, nullptr);
        shell.allowed = QStringList{QDir::cleanPath(cache), QDir::cleanPath(save)};
        DesktopShell::setInstance(&shell);
        FileManagerUi::setInstance(&ui);
    }

    // Nothing but the two folders and their plain files, none larger than
    // the input; then both emptied for the next input.
    void checkFolders(qint64 limit) const
    {
        QDirIterator it(temp.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = QDir::cleanPath(it.next());
            const QFileInfo info = it.fileInfo();
            if (path == temp.path() + QStringLiteral("/a") || path == top || path == cache || path == save)
                continue;
            const QString folder = folderPath(path);
            check(folder == cache || folder == save);
            check(info.isFile() && !info.isSymLink());
            check(info.size() <= limit);
        }
    }

    void clear() const
    {
        for (const QString& folder : {cache, save, uploads.path()}) {
            const QDir dir(folder);
            for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
                QFile::remove(dir.filePath(name));
        }
    }

    QTemporaryDir temp;
    // The local files the uploads read, outside the checked folders.
    QTemporaryDir uploads{QDir::tempPath() + QStringLiteral("/fuzz_uploads-XXXXXX")};
    QString top;
    QString cache;
    QString save;
    fuzz::Loopback session;
    CheckingShell shell;
    AgreeingUi ui;
};

Environment* env = nullptr;

QByteArray bytesOf(const MoxOStream& out)
{
    return QByteArray(out.buffer()->constData(), out.buffer()->len);
}

// The running download as the manager holds it; false when none runs.
bool running(const FileManagerCvdh& manager, TrasportFileInfo* info)
{
    for (const TrasportFileInfo& entry : manager.downloads()) {
        if (entry.status == TrasportFileInfo::StatusRunning) {
            *info = entry;
            return true;
        }
    }
    return false;
}

void queue(FileManagerCvdh& manager, const QByteArray& body)
{
    const quint8 pick = body.isEmpty() ? 0 : quint8(body.at(0));
    TrasportFileInfo file;
    file.remoteName = QString::fromUtf8(RemoteNames[pick % 4]);
    file.projectId = (pick & 0x10) ? 0 : 1;
    file.ownerId = (pick & 0x10) ? 12 : 0;
    file.openMode = TrasportFileInfo::OpenNone + (body.size() > 1 ? quint8(body.at(1)) % 7 : 0);
    if (file.openMode == TrasportFileInfo::OpenSaveTo)
        file.cachePath = env->save;
    // A copy of the file is there already, with the rest of the body in it:
    // the same bytes as the server's make an old file whose MD5 matches, other
    // bytes a file that a save replaces.
    if (pick & 0x20) {
        const QString name = FileManagerCvdh::localFileName(file.remoteName);
        if (!name.isEmpty()) {
            QFile copy(QDir(file.openMode == TrasportFileInfo::OpenSaveTo ? env->save : env->cache).filePath(name));
            if (copy.open(QIODevice::WriteOnly))
                copy.write(body.mid(2));
        }
    }
    manager.download(file);
}

// A local file of the body's bytes (a missing one when the first byte says
// so) queued for upload into project 1 or as the user's own.
void queueUpload(FileManagerCvdh& manager, const QByteArray& body, int count)
{
    const quint8 pick = body.isEmpty() ? 0 : quint8(body.at(0));
    TrasportFileInfo file;
    file.remoteName = QString::fromUtf8(RemoteNames[pick % 4]);
    file.projectId = (pick & 0x10) ? 0 : 1;
    file.ownerId = (pick & 0x10) ? 12 : 0;
    file.sourcePath = QDir(env->uploads.path()).filePath(QStringLiteral("upload-%1.bin").arg(count));
    if (!(pick & 0x20)) {
        QFile local(file.sourcePath);
        check(local.open(QIODevice::WriteOnly));
        local.write(body.mid(1, MaxUploadBytes));
    }
    manager.addUpload(file);
}

// The body read as far as it goes, the running download's file put in.
QByteArray ownAnswer(const FileManagerCvdh& manager, const QByteArray& body, quint8 operation)
{
    MoxFixedBuf buf;
    buf.data = body;
    buf.len = body.size();
    MoxIStream in(&buf, 0);
    TrasportFileInfo reply;
    reply.readFileInfo(in);
    TrasportFileInfo current;
    if (running(manager, &current)) {
        reply.remoteName = current.remoteName;
        reply.projectId = current.projectId;
        reply.ownerId = current.ownerId;
        // With bit 0x40, the file as the copy already there has it: name,
        // size and MD5.
        const QString name = FileManagerCvdh::localFileName(current.remoteName);
        const QString folder = current.openMode == TrasportFileInfo::OpenSaveTo ? env->save : env->cache;
        const QFileInfo copy(QDir(folder).filePath(name));
        if ((operation & 0x40) && !name.isEmpty() && copy.isFile()) {
            reply.sourcePath = current.remoteName;
            reply.size = qint32(copy.size());
            reply.md5 = fileMd5Hex(copy.filePath());
        }
    }
    if (!(operation & 0x80))
        reply.status = TrasportFileInfo::StatusContinue;
    if (reply.id == 0)
        reply.id = 1;
    MoxOStream out;
    reply.writeFileInfo(out);
    return bytesOf(out);
}

QByteArray ownChunk(const FileManagerCvdh& manager, const QByteArray& body, quint8 operation)
{
    MoxFixedBuf buf;
    buf.data = body;
    buf.len = body.size();
    MoxIStream in(&buf, 0);
    TrasportFileInfo reply;
    reply.readChunk(in);
    TrasportFileInfo current;
    if (running(manager, &current)) {
        reply.id = current.id;
        reply.size = current.size;
        if (!(operation & 0x40))
            reply.offset = current.offset;
    }
    if (!(operation & 0x80)) {
        reply.status = TrasportFileInfo::StatusContinue;
        reply.checksum = fileChunkChecksum(reply.chunk);
    }
    MoxOStream out;
    reply.writeChunk(out);
    return bytesOf(out);
}

// The upload the manager is sending; false when none runs.
bool runningUpload(const FileManagerCvdh& manager, TrasportFileInfo* info)
{
    const QList<TrasportFileInfo> uploads = manager.uploads();
    if (uploads.isEmpty() || uploads.first().status != TrasportFileInfo::StatusRunning)
        return false;
    *info = uploads.first();
    return true;
}

QByteArray ownUploadAnswer(const FileManagerCvdh& manager, const QByteArray& body, quint8 operation)
{
    MoxFixedBuf buf;
    buf.data = body;
    buf.len = body.size();
    MoxIStream in(&buf, 0);
    TrasportFileInfo reply;
    reply.readFileInfo(in);
    TrasportFileInfo current;
    if (runningUpload(manager, &current) && !(operation & 0x40))
        reply.size = current.size;
    if (!(operation & 0x80))
        reply.status = TrasportFileInfo::StatusContinue;
    if (reply.id == 0)
        reply.id = 1;
    MoxOStream out;
    reply.writeFileInfo(out);
    return bytesOf(out);
}

// The acknowledgement of the chunk last sent, asking for the one after it
// (or for the offset the body gives, with bit 0x40).
QByteArray ownUploadAck(const FileManagerCvdh& manager, const QByteArray& body, quint8 operation)
{
    MoxFixedBuf buf;
    buf.data = body;
    buf.len = body.size();
    MoxIStream in(&buf, 0);
    TrasportFileInfo reply;
    reply.readChunk(in);
    TrasportFileInfo current;
    if (runningUpload(manager, &current)) {
        reply.id = current.id;
        reply.size = current.size;
        if (!(operation & 0x40))
            reply.offset = current.offset + current.chunk.size();
    }
    if (!(operation & 0x80))
        reply.status = TrasportFileInfo::StatusContinue;
    MoxOStream out;
    reply.writeChunk(out);
    return bytesOf(out);
}

void deliver(FileManagerCvdh& manager, CommTcpSocket* socket, quint8 cmd, const QByteArray& body)
{
    fuzz::putMessage(*socket->rxBuf(), KelcDev::FileManager, cmd, body);
    manager.recvMsg(socket);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Environment& environment = *(env = new Environment);
    if (size > (1u << 20))
        return 0;
    CommTcpSocket* socket = environment.session.socket.get();
    {
        FileManagerCvdh manager;
        fuzz::Records records(data, size);
        quint8 operation = 0;
        QByteArray body;
        int queued = 0;
        int queuedUploads = 0;
        while (records.next(&operation, &body)) {
            switch (operation % OperationCount) {
            case Queue:
                if (queued < 8) {
                    ++queued;
                    queue(manager, body);
                }
                QMetaObject::invokeMethod(&manager, "slot_startDownload");
                break;
            case OwnAnswer:
                deliver(manager, socket, 8, ownAnswer(manager, body, operation));
                break;
            case OwnChunk:
                deliver(manager, socket, 10, ownChunk(manager, body, operation));
                break;
            case RawAnswer:
                deliver(manager, socket, 8, body);
                break;
            case RawChunk:
                deliver(manager, socket, 10, body);
                break;
            case Events:
                QCoreApplication::processEvents();
                QMetaObject::invokeMethod(&manager, "slot_startDownload");
                QMetaObject::invokeMethod(&manager, "slot_startUpload");
                break;
            case QueueUpload:
                if (queuedUploads < 8) {
                    ++queuedUploads;
                    queueUpload(manager, body, queuedUploads);
                }
                QMetaObject::invokeMethod(&manager, "slot_startUpload");
                break;
            case OwnUploadAnswer:
                deliver(manager, socket, 2, ownUploadAnswer(manager, body, operation));
                break;
            case OwnUploadAck:
                deliver(manager, socket, 4, ownUploadAck(manager, body, operation));
                break;
            case RawUpload:
                deliver(manager, socket, (operation & 0x80) ? 4 : 2, body);
                break;
            }
            check(manager.downloads().size() <= queued);
            check(manager.uploads().size() <= queuedUploads);
            for (const TrasportFileInfo& info : manager.uploads()) {
                check(quint32(info.offset) <= quint32(info.size));
                check(info.chunk.size() <= TrasportFileInfo::MaxChunkSize);
            }
            for (const TrasportFileInfo& info : manager.downloads())
                check(info.status != TrasportFileInfo::StatusRunning || quint32(info.offset) <= quint32(info.size));
            environment.checkFolders(qint64(size));
        }
        QCoreApplication::processEvents();
        environment.checkFolders(qint64(size));
    }
    // The manager's deferred work dies with it; what the far end got is
    // dropped.
    fuzz::settle();
    fuzz::dropDeadObservers(environment.root.get());
    environment.checkFolders(qint64(size));
    environment.clear();
    return 0;
}
