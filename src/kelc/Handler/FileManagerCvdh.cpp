/*
 * Moves files between the client and the server and uploads cached copies again after the user
 * edits them. Uploads run one at a time from the head of their queue, with at most one download
 * beside them: a start slot sends the request, recvMsg() routes each reply, and the handlers send
 * the next chunk or acknowledgement. The queues are guarded by m_mutex, which callers of the
 * methods ending in Locked already hold. Messages to the user are collected as deferred actions
 * and run once the mutex is released. Timers report progress, end silent transfers and drive the
 * edit watch.
 */
#include "FileManagerCvdh.h"

#include "CommTcpSocket.h"
#include "CurrentUser.h"
#include "DesktopShell.h"
#include "FileManagerUi.h"
#include "MoxHelpers.h"
#include "MoxPrivateFiles.h"
#include "PortableFileName.h"
#include "RootModel.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryFile>

// Traces for a developer; QT_LOGGING_RULES="kelc.files.debug=true" shows them.
namespace {
Q_LOGGING_CATEGORY(lcFiles, "kelc.files", QtInfoMsg)


constexpr CommMsgHeader::MsgId CmdUploadRequest = 1;
// The server sets the pace of an upload: answer 2 gives the transfer its id, and each
// acknowledgement 4 names the offset wanted next, so a chunk 3 goes out only in reply to one of
// them.
constexpr CommMsgHeader::MsgId CmdUploadAnswer = 2;
constexpr CommMsgHeader::MsgId CmdUploadChunk = 3;
constexpr CommMsgHeader::MsgId CmdUploadAck = 4;
// A download mirrors this: 7 asks, 8 brings the id, size and MD5, each 9 reports the offset
// reached, and each 10 carries the bytes from there.
constexpr CommMsgHeader::MsgId CmdDownloadRequest = 7;
constexpr CommMsgHeader::MsgId CmdDownloadAnswer = 8;
constexpr CommMsgHeader::MsgId CmdDownloadAck = 9;
constexpr CommMsgHeader::MsgId CmdDownloadChunk = 10;

// Files the manager writes are never executable. Those in its own cache
// are private; a copy saved where the user chose reads like the user's
// other files.
constexpr QFile::Permissions SavedPermissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;

// The temporary file is made in the target's own folder, so the final rename stays within one file
// system. Its leading dot hides it from ordinary listings, but removeOldFiles() lists hidden files
// too and so clears leftovers of a crash.
const QString TempFileTemplate = QStringLiteral(".kelc-download-XXXXXX.part");

QString defaultCacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/KELC");
}

// The setting may be empty or name a folder of the user's, so callers must not assume that the
// manager owns it. The default is used only while there is no client model.
QString cacheFolderSetting()
{
    if (CommClientModel* comm = commClientModel())
        return comm->loadTempFolder->value();
    return defaultCacheFolder();
}

// Works on the text of the path: "/a/b/../c/" becomes "/a/c", while symbolic links are not
// resolved.
QString cleanAbsolute(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The chunk form serves commands 3 and 9, the file info form the requests 1 and 7. False means
// that nothing was sent; the start slots mark an entry as running only after true.
bool sendRecord(CommTcpSocket* socket, CommMsgHeader::MsgId cmd, const TrasportFileInfo& info, bool chunkForm)
{
    if (!socket)
        return false;
    TxCommMsg* tx = socket->txMsg();
    tx->setMsgHeader(KelcDev::FileManager, cmd);
    if (chunkForm)
        info.writeChunk(*tx);
    else
        info.writeFileInfo(*tx);
    return socket->sendTxMsg();
}

// The folder a path lies directly in, compared as cleaned absolute paths.
bool liesDirectlyIn(const QString& path, const QString& folder)
{
    // Dropping the last component leaves the parent. For the folder /c the path /c/a passes, while
    // /c/x/a and /c/../a do not.
    return QFileInfo(path).absolutePath() == cleanAbsolute(folder);
}

// Keeps a name from the server on one line when it is shown in a message: a line feed between "a"
// and "b" gives "a?b".
QString printable(QString text)
{
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    }
    return text;
}

} // namespace

// The parent counts only when the manager is created; later calls get the existing one whatever
// they pass. It serves as the parent of message boxes and is not made the owner, and a destroyed
// manager is replaced on the next call.
FileManagerCvdh* FileManagerCvdh::instance(QWidget* parent)
{
    static QPointer<FileManagerCvdh> manager;
    if (!manager)
        manager = new FileManagerCvdh(parent);
    return manager;
}

FileManagerCvdh::FileManagerCvdh(QWidget* parent)
    : VirtualDevHandler(KelcDev::FileManager)
    , m_parentWidget(parent)
    , m_newLogin(NewLogin::OtherUser, [this] { dropQueues(); })
{
    // A queued connection copies its arguments by registered type, so the mode could not travel
    // through one without this.
    qRegisterMetaType<TrasportFileInfo::OpenMode>("TrasportFileInfo::OpenMode");
    connect(this, &FileManagerCvdh::signal_openFile, this, &FileManagerCvdh::slot_openFile);
    connect(&m_saveTimer, &QTimer::timeout, this, &FileManagerCvdh::slot_timerSave);
    connect(&m_progressTimer, &QTimer::timeout, this, &FileManagerCvdh::slot_timerProgress);
    m_saveTimer.setInterval(SaveInterval);
    m_progressTimer.setInterval(ProgressInterval);
    m_saveTimer.start();
    m_progressTimer.start();

    // Transfers cut off by a drop start again once the next login succeeds.
    if (DataModel* data = dataModel()) {
        m_appStateModel = MoxModelPtr(data->appStateModel);
        attach(m_appStateModel);
        // Taken at once, so that the first model event is compared with the real state and not
        // mistaken for a fresh login.
        m_loggedIn = isLoggedIn();
    }
    restrictCacheFolder();
    removeOldFiles();
}

FileManagerCvdh::~FileManagerCvdh()
{
    m_saveTimer.stop();
    m_progressTimer.stop();
    QMutexLocker locker(&m_mutex);
    // The file of an upload is the user's own and is only closed. That of a download is an
    // unfinished temporary and leaves the disk as well; complete cached copies stay.
    for (TrasportFileInfo& info : m_uploadList) {
        if (info.file) {
            info.file->close();
            delete info.file;
            info.file = nullptr;
        }
    }
    for (Download& entry : m_downloadList)
        discardTempFile(entry.info);
}

QString FileManagerCvdh::cacheMarkerName()
{
    return QStringLiteral(".kelc-cache");
}

bool FileManagerCvdh::isLoggedIn() const
{
    return appState() >= APPSTATE_LOGIN_SUCCESS;
}

void FileManagerCvdh::changeModelEvent(MoxChangeModelEvent* event)
{
    if (event->model != m_appStateModel)
        return;
    // Only crossing the login boundary matters. A move between two states on the same side of it
    // is ignored.
    const bool loggedIn = isLoggedIn();
    if (loggedIn == m_loggedIn)
        return;
    m_loggedIn = loggedIn;
    if (!loggedIn) {
        // The state may drop inside a send made under the lock: requeue from
        // the event loop, never on that stack.
        QTimer::singleShot(0, this, [this] {
            if (isLoggedIn())
                return;
            QMutexLocker locker(&m_mutex);
            requeueRunningLocked();
        });
        return;
    }
    QTimer::singleShot(0, this, &FileManagerCvdh::slot_startUpload);
    QTimer::singleShot(0, this, &FileManagerCvdh::slot_startDownload);
}

// Puts running transfers back to where they stood before their request, as ids and offsets belong
// to the lost session. Nothing is started here: the next login posts both start slots. The caller
// holds the mutex.
void FileManagerCvdh::requeueRunningLocked()
{
    // Only the head of the upload queue can be running, so there is no need to look further.
    if (!m_uploadList.isEmpty() && m_uploadList.first().status == TrasportFileInfo::StatusRunning) {
        TrasportFileInfo& info = m_uploadList.first();
        if (info.file) {
            info.file->close();
            delete info.file;
            info.file = nullptr;
        }
        info.status = TrasportFileInfo::StatusQueued;
        info.id = 0;
        info.offset = 0;
        info.chunk.clear();
        info.checksum = 0;
    }
    for (Download& entry : m_downloadList) {
        if (entry.info.status != TrasportFileInfo::StatusRunning)
            continue;
        discardTempFile(entry.info);
        // The answer has overwritten parts of the entry, so the saved request is restored whole.
        // For example, cachePath may have turned from the chosen folder "/home/u/Docs" into
        // "/home/u/Docs/a.pdf"; asking again with that would treat the file as a folder.
        entry.info = entry.request;
        entry.info.status = TrasportFileInfo::StatusQueued;
        entry.info.id = 0;
        entry.info.offset = 0;
        entry.found = false;
        entry.failed = false;
        entry.written.reset();
    }
}

// Forgets both queues together with the error and the properties that wait to be shown. Cached
// files remain on disk, but with their entries gone they are no longer watched for edits; only
// unfinished temporaries are deleted.
void FileManagerCvdh::dropQueues()
{
    bool hadUploads = false;
    {
        QMutexLocker locker(&m_mutex);
        // Read before the list is cleared, because the end of uploads is announced only if there
        // were some.
        hadUploads = !m_uploadList.isEmpty();
        for (TrasportFileInfo& info : m_uploadList) {
            if (info.file) {
                info.file->close();
                delete info.file;
                info.file = nullptr;
            }
        }
        m_uploadList.clear();
        for (Download& entry : m_downloadList)
            discardTempFile(entry.info);
        m_downloadList.clear();
        m_pendingError.clear();
        m_propertiesInfo = TrasportFileInfo();
    }
    // Told from the event loop: this runs while the login is announced.
    QTimer::singleShot(0, this, [this, hadUploads] {
        emit signal_updateProgress(0, 0);
        if (hadUploads)
            emit signal_uploadsFinished();
    });
}

// ---------------------------------------------------------------------------
// Deferred UI work

void FileManagerCvdh::runDeferred(Deferred& deferred)
{
    // Must be called with the mutex released. An action may ask the user something, and the event
    // loop of a dialog can deliver slots that lock the mutex or can even destroy the manager; the
    // guard then stops before the next action touches it.
    QPointer<FileManagerCvdh> self(this);
    for (const std::function<void()>& action : deferred) {
        if (!self)
            return;
        action();
    }
    deferred.clear();
}

void FileManagerCvdh::postDeferred(const Deferred& deferred)
{
    // Replies are handled inside the socket's dispatch: boxes and dialogs
    // wait for the event loop.
    if (deferred.isEmpty())
        return;
    QTimer::singleShot(0, this, [this, deferred] {
        // runDeferred() clears the list it is given, and the captured one is const inside the
        // lambda, so a copy is run.
        Deferred actions = deferred;
        runDeferred(actions);
    });
}

// Only stores the message. Callers hold the mutex, and the box appears after they have released
// it.
void FileManagerCvdh::deferError(Deferred& deferred, const QString& text)
{
    deferred.append([this, text] { showError(text); });
}

void FileManagerCvdh::showError(const QString& text)
{
    if (FileManagerUi* ui = FileManagerUi::instance())
        ui->showError(m_parentWidget, text);
}

// ---------------------------------------------------------------------------
// Uploads

bool FileManagerCvdh::upload(const QList<TrasportFileInfo>& files)
{
    for (const TrasportFileInfo& file : files)
        addUpload(file);
    // True says no more than that the files are queued. A missing or unreadable one comes to light
    // when its turn comes in slot_startUpload().
    return true;
}

bool FileManagerCvdh::addUpload(const TrasportFileInfo& file)
{
    QMutexLocker locker(&m_mutex);
    // Only an empty queue needs a push. Otherwise the next start is posted when the current head
    // leaves, or after the next login. The slot runs from the event loop, by which time the entry
    // is in the list.
    if (m_uploadList.isEmpty())
        QTimer::singleShot(0, this, &FileManagerCvdh::slot_startUpload);
    TrasportFileInfo entry = file;
    // The caller's open file and chunk are not the manager's to use.
    entry.file = nullptr;
    entry.chunk.clear();
    entry.status = TrasportFileInfo::StatusQueued;
    entry.offset = 0;
    m_uploadList.append(entry);
    return true;
}

bool FileManagerCvdh::hasUploads() const
{
    QMutexLocker locker(&m_mutex);
    return !m_uploadList.isEmpty();
}

QList<TrasportFileInfo> FileManagerCvdh::uploads() const
{
    QMutexLocker locker(&m_mutex);
    return m_uploadList;
}

QList<TrasportFileInfo> FileManagerCvdh::downloads() const
{
    QMutexLocker locker(&m_mutex);
    QList<TrasportFileInfo> result;
    for (const Download& entry : m_downloadList)
        result.append(entry.info);
    return result;
}

// Takes the head off the queue, whether it was sent, refused or failed, and posts the start of the
// next one. A reference to the head dangles afterwards, so callers build their message texts
// before they come here. The caller holds the mutex.
void FileManagerCvdh::removeUploadLocked(Deferred& deferred)
{
    if (!m_uploadList.isEmpty()) {
        TrasportFileInfo info = m_uploadList.takeFirst();
        if (info.file) {
            info.file->close();
            delete info.file;
        }
        if (m_uploadList.isEmpty())
            deferred.append([this] { emit signal_uploadsFinished(); });
    }
    QTimer::singleShot(0, this, &FileManagerCvdh::slot_startUpload);
}

// With an empty text the upload is dropped without a message.
void FileManagerCvdh::failUploadLocked(Deferred& deferred, const QString& text)
{
    removeUploadLocked(deferred);
    if (!text.isEmpty())
        deferError(deferred, text);
}

void FileManagerCvdh::slot_startUpload()
{
    CommTcpSocket* socket = commSocket();
    // Entries simply stay queued while there is no connection or login; changeModelEvent() posts
    // this slot again after the login.
    if (!socket || !isLoggedIn())
        return;
    Deferred deferred;
    {
        QMutexLocker locker(&m_mutex);
        // Makes extra calls harmless: while the head is running, another start does nothing, so
        // two requests are never out together.
        if (m_uploadList.isEmpty() || m_uploadList.first().status != TrasportFileInfo::StatusQueued)
            return;
        TrasportFileInfo& info = m_uploadList.first();
        const QFileInfo local(info.sourcePath);
        // A file that has vanished since it was queued is dropped without a message, unlike one
        // that exists but cannot be sent.
        if (!local.exists()) {
            removeUploadLocked(deferred);
        } else {
            const QString failure = QStringLiteral("Не удалось отправить файл %1").arg(info.sourcePath);
            // Size and MD5 are taken when the turn comes and not when the file is queued, so they
            // describe the content about to be sent even if it changed while waiting.
            const QString md5 = fileMd5Hex(info.sourcePath);
            // The size travels as 32 bits: 4 GiB and more cannot be described.
            if (!local.isFile() || md5.isNull() || local.size() > qint64(0xFFFFFFFFu)) {
                failUploadLocked(deferred, failure);
            } else {
                // The field is signed but holds an unsigned size. A file of 3221225472 bytes (3
                // GiB) is stored as -1073741824, and every comparison has to cast it back to
                // quint32 to get the real size.
                info.size = qint32(quint32(local.size()));
                info.md5 = md5;
                info.status = TrasportFileInfo::StatusQueued;
                if (sendRecord(socket, CmdUploadRequest, info, false)) {
                    // Running with no open file is the mark of a request waiting for its answer,
                    // which handleUpload() relies on.
                    info.status = TrasportFileInfo::StatusRunning;
                    m_uploadActivity.start();
                } else {
                    failUploadLocked(deferred, failure);
                }
            }
        }
    }
    runDeferred(deferred);
}

// False means that the transfer is over: quietly for StatusExists, with a message for the four
// refusals. True is not yet permission to go on, as any other status gives it too; callers still
// test for StatusContinue.
bool FileManagerCvdh::checkStatusLocked(const TrasportFileInfo& reply, Deferred& deferred)
{
    switch (reply.status) {
    case TrasportFileInfo::StatusExists:
        return false;
    case TrasportFileInfo::StatusNoSpace:
    case TrasportFileInfo::StatusCannotStore:
    case TrasportFileInfo::StatusForbidden:
    case TrasportFileInfo::StatusNotFound:
        deferError(deferred, TrasportFileInfo::statusText(reply.status, reply.sourcePath));
        return false;
    default:
        return true;
    }
}

// Sends the part of the head file that starts at the offset the server named, or ends the upload
// when nothing is left. The result becomes the claim on the message being handled. If the send
// itself fails, the entry stays running until the stall check or a lost login deals with it.
bool FileManagerCvdh::sendDataLocked(CommTcpSocket* socket, qint64 id, qint32 offset, Deferred& deferred)
{
    if (m_uploadList.isEmpty())
        return false;
    TrasportFileInfo& info = m_uploadList.first();
    // Later acknowledgements are matched against this id, which the first answer brought.
    info.id = id;
    info.offset = offset;
    if (!info.file) {
        // Only the entry's own path is ever opened, never one from a reply.
        auto* file = new QFile(info.sourcePath);
        // Each chunk is read once, straight into its buffer: a read-ahead
        // buffer would only copy every byte twice.
        if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            delete file;
            removeUploadLocked(deferred);
            return false;
        }
        // From here on the open file marks the transfer as accepted, and handleUpload() expects
        // acknowledgements instead of an answer.
        info.file = file;
    }
    const quint32 size = quint32(info.size);
    // Both values are compared unsigned; as qint32, anything from 2 GiB up would be negative and
    // seem to be finished.
    const quint32 position = quint32(info.offset);
    if (position < size) {
        const int length = int(qMin<quint32>(size - position, quint32(TrasportFileInfo::MaxChunkSize)));
        // The file is positioned for each chunk because the server chooses the offset and may ask
        // for the same part again.
        if (!info.file->seek(position)) {
            failUploadLocked(deferred, QStringLiteral("Не удалось отправить файл %1").arg(info.sourcePath));
            return false;
        }
        // The entry's chunk buffer serves every chunk of the file: the sent
        // message's copy of it is gone by the time the next one is read.
        info.chunk.resize(length);
        if (info.file->read(info.chunk.data(), length) != length) {
            // The file shrank since it was measured.
            failUploadLocked(deferred, QStringLiteral("Не удалось отправить файл %1").arg(info.sourcePath));
            return false;
        }
        info.checksum = fileChunkChecksum(info.chunk);
        TrasportFileInfo message = info;
        message.status = TrasportFileInfo::StatusRunning;
        return sendRecord(socket, CmdUploadChunk, message, true);
    }
    // The offset has reached the size, so the server has everything. An empty file gets here
    // straight from the answer, as 0 < 0 is false, and no chunk is sent for it.
    qCDebug(lcFiles).noquote() << QStringLiteral("finish save file ") + info.sourcePath;
    removeUploadLocked(deferred);
    return true;
}

void FileManagerCvdh::handleUpload(CommTcpSocket* socket, int cmd, bool& claimed)
{
    RxCommMsg in = socket->rxMsg();
    TrasportFileInfo reply;
    // The answer has the file info form, the acknowledgement the chunk form. A record that cannot
    // be read matters only if a transfer was waiting for it, which is decided under the lock.
    const bool readable = cmd == CmdUploadAnswer ? reply.readFileInfo(in) : reply.readChunk(in);
    Deferred deferred;
    {
        QMutexLocker locker(&m_mutex);
        TrasportFileInfo* running = nullptr;
        if (!m_uploadList.isEmpty() && m_uploadList.first().status == TrasportFileInfo::StatusRunning)
            running = &m_uploadList.first();
        // Answer 2 belongs to a request that is out; acknowledgement 4 to the
        // transfer with its id. Anything else is not ours.
        const bool requestOut = running && !running->file;
        // The open file separates the two phases, so a late answer cannot restart a transfer that
        // is under way.
        const bool transferOn = running && running->file;
        // Evaluated only in branches where an upload is running, so the pointer is not null there.
        // It also yields its text before failUploadLocked() removes the entry it reads from.
        const auto cannotStore = [running] {
            return TrasportFileInfo::statusText(TrasportFileInfo::StatusCannotStore, running->sourcePath);
        };
        if (cmd == CmdUploadAnswer) {
            if (!requestOut) {
                // not ours
            } else if (!readable) {
                removeUploadLocked(deferred);
            } else if (!checkStatusLocked(reply, deferred)) {
                removeUploadLocked(deferred);
                claimed = true;
            } else if (reply.status == TrasportFileInfo::StatusContinue) {
                // Each accepted reply restarts the clock that checkStallsLocked() reads.
                m_uploadActivity.start();
                // The server must repeat the announced size; with a different one the offsets of
                // the two sides would not describe the same file.
                if (reply.size != running->size) {
                    failUploadLocked(deferred, cannotStore());
                    claimed = true;
                } else {
                    claimed = sendDataLocked(socket, reply.id, 0, deferred);
                }
            }
        } else {
            if (!transferOn) {
                // not ours
            } else if (!readable) {
                removeUploadLocked(deferred);
            } else if (reply.id != running->id) {
                // another transfer's acknowledgement
            } else if (reply.status != TrasportFileInfo::StatusContinue) {
                failUploadLocked(deferred, QStringLiteral("Сервер не может сохранить файл"));
            } else {
                m_uploadActivity.start();
                // An offset equal to the size is valid and ends the upload. For a file of 100
                // bytes, 100 finishes it and 101 fails it.
                if (reply.size != running->size || quint32(reply.offset) > quint32(running->size)) {
                    failUploadLocked(deferred, cannotStore());
                    claimed = true;
                } else {
                    claimed = sendDataLocked(socket, reply.id, reply.offset, deferred);
                }
            }
        }
    }
    postDeferred(deferred);
}

// ---------------------------------------------------------------------------
// Downloads

QString FileManagerCvdh::localFileName(const QString& serverPath)
{
    // An empty result means that the name cannot be used here; readAnswerLocked() then creates no
    // file.
    return PortableFileName::nameOf(serverPath);
}

// Returns the folder for cached copies and creates it if needed. A folder that already exists is
// not given the marker, so one the user picked is never purged.
QString FileManagerCvdh::getTempFolder() const
{
    const QString folder = cacheFolderSetting();
    const QDir dir(folder);
    if (!dir.exists()) {
        // A folder made here is the manager's own: private, and marked so
        // that the purge never runs in a folder of the user's.
        if (!MoxPrivateFiles::makeFolder(folder)) {
            qCWarning(lcFiles).noquote() << QStringLiteral("Cannot create temp folder ") + folder;
            // The path is returned all the same: no temporary file can be opened in it, and the
            // download then ends with an error.
            return folder;
        }
        MoxPrivateFiles::makeFile(dir.filePath(cacheMarkerName()));
    }
    return folder;
}

void FileManagerCvdh::restrictCacheFolder()
{
    const QString folder = cacheFolderSetting();
    if (folder.isEmpty())
        return;
    const bool marked = QFileInfo(QDir(folder).filePath(cacheMarkerName())).isFile();
    // Permissions are tightened only in a marked folder or in the default one, since a folder of
    // the user's may hold files that others are meant to read.
    if (!marked && cleanAbsolute(folder) != cleanAbsolute(defaultCacheFolder()))
        return;
    MoxPrivateFiles::restrictTree(folder);
}

void FileManagerCvdh::removeOldFiles()
{
    const QDir dir(cacheFolderSetting());
    // The marker is required even for the default folder, because what follows deletes files.
    if (!dir.exists() || !QFileInfo(dir.filePath(cacheMarkerName())).isFile())
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Only the folder's own files are listed, not those in subfolders. Hidden ones are included
    // for the sake of abandoned temporaries.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::System);
    for (const QFileInfo& info : entries) {
        if (info.fileName() == cacheMarkerName() || info.isSymLink() || !info.isFile())
            continue;
        if (info.lastModified().toSecsSinceEpoch() < now.toSecsSinceEpoch() - CacheMaxAgeSecs) {
            qCDebug(lcFiles).noquote() << QStringLiteral("remove old cache file: ") + info.absoluteFilePath();
            QFile::remove(info.absoluteFilePath());
        }
    }
}

// Fetches a server file, or reuses the cached copy if the list has one. True means that the file
// was queued, handed on for opening or saved. False means that it names no server file, is already
// on its way, or could not be saved, which includes the user declining to replace a file.
bool FileManagerCvdh::download(const TrasportFileInfo& file)
{
    if (!file.namesServerFile()) {
        qCDebug(lcFiles).noquote() << QStringLiteral("incorect type of file");
        return false;
    }
    const int mode = file.openMode;
    QString copySource;
    QString copyTarget;
    {
        QMutexLocker locker(&m_mutex);
        int index = -1;
        for (int i = 0; i < m_downloadList.size(); ++i) {
            if (m_downloadList.at(i).info.isSameFile(file)) {
                index = i;
                break;
            }
        }
        if (index >= 0) {
            TrasportFileInfo& cached = m_downloadList[index].info;
            // Any other status means that the file is still queued or running, so a second request
            // for it is refused.
            if (cached.status != TrasportFileInfo::StatusCached) {
                qCDebug(lcFiles).noquote() << QStringLiteral("dublicate loading: ") + file.remoteName;
                return false;
            }
            if (mode == TrasportFileInfo::OpenProperties) {
                qCDebug(lcFiles).noquote() << QStringLiteral("reload file info: ") + cached.cachePath;
                m_downloadList.removeAt(index);
            } else if (!QFileInfo(cached.cachePath).isFile()) {
                qCDebug(lcFiles).noquote() << QStringLiteral("remove bad file from list: ") + cached.cachePath;
                // The copy was deleted from disk. With its entry gone and copySource still empty,
                // the code below queues a new download.
                m_downloadList.removeAt(index);
            } else {
                // A file opened for editing stays watched whatever it is
                // opened with later.
                if (cached.openMode != TrasportFileInfo::OpenEdit)
                    cached.openMode = mode;
                if (mode != TrasportFileInfo::OpenSaveTo) {
                    const QString path = cached.cachePath;
                    // Released before the signal, as slot_openFile() may run at once and show a
                    // message box.
                    locker.unlock();
                    emit signal_openFile(TrasportFileInfo::OpenMode(mode), path);
                    return true;
                }
                copySource = cached.cachePath;
                // In a request to save, cachePath names the target folder. The folder
                // "/home/u/Docs" and the cached file "a.pdf" give "/home/u/Docs/a.pdf".
                copyTarget = QDir(file.cachePath).filePath(QFileInfo(cached.cachePath).fileName());
            }
        }
        if (copySource.isEmpty()) {
            QTimer::singleShot(0, this, &FileManagerCvdh::slot_startDownload);
            Download entry;
            entry.info = file;
            entry.info.status = TrasportFileInfo::StatusQueued;
            entry.info.id = 0;
            entry.info.offset = 0;
            entry.info.file = nullptr;
            entry.info.chunk.clear();
            entry.info.badChunks = 0;
            // Kept unchanged beside the working copy, so that requeueRunningLocked() can start
            // over after a lost login.
            entry.request = entry.info;
            m_downloadList.append(entry);
            return true;
        }
    }

    // Saving a cached copy into a folder, with the lock released.
    FileManagerUi* ui = FileManagerUi::instance();
    const QFileInfo target(copyTarget);
    // Links are resolved for the comparison, so the same file reached by another path is
    // recognised. If it were missed, removing the target below would delete the very file to be
    // copied.
    if (target.exists() && target.canonicalFilePath() == QFileInfo(copySource).canonicalFilePath()) {
        // Saved into the cache folder itself: the copy is already there.
        if (ui)
            ui->showInfo(m_parentWidget, QStringLiteral("Файл %1 был успешно сохранен").arg(copyTarget));
        return true;
    }
    // exists() follows links and is false for a broken one, so links are tested separately.
    if (target.exists() || target.isSymLink()) {
        // Folders and links are never replaced, and without a user interface there is nobody to
        // ask, so the existing file is kept.
        if (target.isDir() || target.isSymLink() || !ui || !ui->askReplace(m_parentWidget, copyTarget))
            return false;
        // QFile::copy() does not overwrite, so the old file has to go first.
        QFile::remove(copyTarget);
    }
    if (!QFile::copy(copySource, copyTarget)) {
        showError(QStringLiteral("Не удалось сохранить файл %1").arg(copyTarget));
        return false;
    }
    // The copy takes over the permissions of the private cached file, which would be too narrow
    // for a folder the user chose.
    QFile::setPermissions(copyTarget, SavedPermissions);
    if (ui)
        ui->showInfo(m_parentWidget, QStringLiteral("Файл %1 был успешно сохранен").arg(copyTarget));
    return true;
}

void FileManagerCvdh::slot_startDownload()
{
    CommTcpSocket* socket = commSocket();
    if (!socket || !isLoggedIn())
        return;
    Deferred deferred;
    {
        QMutexLocker locker(&m_mutex);
        // Cached entries are passed over, and a running one ends the search, so only one download
        // is out at a time. Otherwise the first queued entry is requested.
        for (int i = 0; i < m_downloadList.size(); ++i) {
            TrasportFileInfo& info = m_downloadList[i].info;
            if (info.status == TrasportFileInfo::StatusRunning) {
                qCDebug(lcFiles).noquote() << QStringLiteral("Wait last download...");
                break;
            }
            if (info.status != TrasportFileInfo::StatusQueued)
                continue;
            if (sendRecord(socket, CmdDownloadRequest, info, false)) {
                info.status = TrasportFileInfo::StatusRunning;
                m_downloadActivity.start();
            } else {
                deferError(deferred, QStringLiteral("Не удалось загрузить файл %1").arg(info.cachePath));
                m_downloadList[i].failed = true;
                finishDownloadLocked(i, deferred);
            }
            // The search must stop here: after a failed send the entry at this index is gone, and
            // finishDownloadLocked() has already posted the next attempt.
            break;
        }
    }
    runDeferred(deferred);
}

// Replies are matched against this single entry. The index holds only until the list changes, so
// it is looked up anew for each message under the lock.
int FileManagerCvdh::runningDownloadLocked() const
{
    for (int i = 0; i < m_downloadList.size(); ++i) {
        if (m_downloadList.at(i).info.status == TrasportFileInfo::StatusRunning)
            return i;
    }
    return -1;
}

void FileManagerCvdh::handleDownload(CommTcpSocket* socket, int cmd, bool& claimed)
{
    RxCommMsg in = socket->rxMsg();
    TrasportFileInfo reply;
    const bool readable = cmd == CmdDownloadAnswer ? reply.readFileInfo(in) : reply.readChunk(in);
    Deferred deferred;
    {
        QMutexLocker locker(&m_mutex);
        const int index = runningDownloadLocked();
        if (index < 0) {
            // nothing runs: not ours
        } else if (cmd == CmdDownloadAnswer) {
            Download& entry = m_downloadList[index];
            // The answer belongs to the request that is out: no id yet.
            if (entry.info.id != 0) {
                // not ours
            } else if (!readable) {
                entry.failed = true;
                finishDownloadLocked(index, deferred);
            } else if (!checkStatusLocked(reply, deferred)) {
                entry.failed = true;
                finishDownloadLocked(index, deferred);
                claimed = true;
            } else if (reply.status == TrasportFileInfo::StatusContinue && reply.isSameFile(entry.info)
                       && reply.id != 0) {
                // A reply with id 0 does not get here, because 0 marks a request still without an
                // answer; storing it would let a second answer be taken for the first.
                m_downloadActivity.start();
                claimed = readAnswerLocked(socket, index, reply, deferred);
            }
        } else {
            Download& entry = m_downloadList[index];
            // Chunks are accepted only once the answer has set an id and a temporary file has been
            // opened for them.
            const bool transferOn = entry.info.id != 0 && entry.info.file;
            if (!transferOn) {
                // not ours
            } else if (!readable) {
                entry.failed = true;
                finishDownloadLocked(index, deferred);
            } else if (reply.id != entry.info.id) {
                // another transfer's chunk
            } else if (reply.status != TrasportFileInfo::StatusContinue) {
                deferError(deferred, QStringLiteral("Сервер не может отправить файл"));
                entry.failed = true;
                finishDownloadLocked(index, deferred);
            } else {
                m_downloadActivity.start();
                claimed = readChunkLocked(socket, index, reply, deferred);
            }
        }
    }
    postDeferred(deferred);
}

// Reports the state of the download to the server. The offset names the byte expected next and the
// status says whether more is wanted; names and the MD5 are left out.
bool FileManagerCvdh::sendAckLocked(CommTcpSocket* socket, const TrasportFileInfo& info)
{
    TrasportFileInfo ack;
    ack.id = info.id;
    ack.status = info.status;
    ack.size = info.size;
    ack.offset = info.offset;
    return sendRecord(socket, CmdDownloadAck, ack, true);
}

// Turns the server's answer into a transfer. It ends in one of three ways: nothing needs loading,
// a temporary file is opened for the chunks, or no file can be created. In the first and last case
// the acknowledgement already says finished.
bool FileManagerCvdh::readAnswerLocked(CommTcpSocket* socket, int index, const TrasportFileInfo& reply,
                                       Deferred& deferred)
{
    Download& entry = m_downloadList[index];
    TrasportFileInfo& info = entry.info;
    if (info.openMode == TrasportFileInfo::OpenProperties) {
        const QString title = info.title;
        info = reply;
        info.openMode = TrasportFileInfo::OpenProperties;
        info.title = title;
        qCDebug(lcFiles).noquote() << QStringLiteral("get file info: ") + info.sourcePath;
        // Properties need no content, so the offset is moved to the end and the check below
        // finishes the entry at once. Setting found keeps the missing file from being reported as
        // an error.
        info.offset = info.size;
        entry.found = true;
    } else {
        info.id = reply.id;
        info.size = reply.size;
        info.md5 = reply.md5;
        // Until now cachePath held the target folder, or was empty for the cache; from here on it
        // is the path of the file itself.
        const QString folder = info.cachePath.isEmpty() ? getTempFolder() : info.cachePath;
        const QString name = localFileName(reply.sourcePath);
        // The unaltered last part of the server's path is used only in the error text, when no
        // usable local name could be made from it.
        const QString rawName = reply.sourcePath.mid(
            qMax(reply.sourcePath.lastIndexOf(QLatin1Char('/')), reply.sourcePath.lastIndexOf(QLatin1Char('\\'))) + 1);
        info.cachePath = QDir(folder).filePath(name.isEmpty() ? printable(rawName) : name);
        const QFileInfo target(info.cachePath);
        // The name comes from the server, so the result must lie directly in the folder and must
        // not be a link or a directory. Otherwise the entry is finished without a file, which is
        // reported as an error below.
        if (name.isEmpty() || !liesDirectlyIn(info.cachePath, folder) || target.isSymLink() || target.isDir()) {
            info.status = TrasportFileInfo::StatusFinished;
        } else if (target.isFile() && sameMd5Hex(info.md5, fileMd5Hex(info.cachePath))) {
            qCDebug(lcFiles).noquote() << QStringLiteral("it is old file: ") + info.cachePath;
            // The folder already has this content, so no bytes are requested and the existing file
            // is used as it is.
            info.offset = info.size;
            entry.found = true;
        } else {
            // Written beside the copy and renamed over it only when complete
            // with the server's MD5.
            auto* temp = new QTemporaryFile(QDir(folder).filePath(TempFileTemplate));
            if (temp->open()) {
                temp->setPermissions(MoxPrivateFiles::FilePermissions);
                info.file = temp;
                // Fed with each chunk as it is written, which avoids reading the whole file again
                // at the end.
                entry.written = std::make_shared<QCryptographicHash>(QCryptographicHash::Md5);
            } else {
                delete temp;
                info.status = TrasportFileInfo::StatusFinished;
            }
        }
    }
    // Also true for an empty file, as 0 > 0 is false. It finishes with the answer, and its empty
    // temporary still goes through the MD5 check.
    if (!(quint32(info.size) > quint32(info.offset))) {
        qCDebug(lcFiles).noquote() << QStringLiteral("finish to load file: ") + info.cachePath;
        info.status = TrasportFileInfo::StatusFinished;
    }
    // Sent before the entry is finished, because finishing may remove it from the list and leave
    // info dangling.
    const bool sent = sendAckLocked(socket, info);
    if (info.status == TrasportFileInfo::StatusFinished) {
        // Finished with neither an open file nor a usable copy can only mean that no file could be
        // created. The text is shown by the next pass of slot_timerSave().
        if (!info.file && !entry.found) {
            m_pendingError = QStringLiteral("не удалось создать файл %1").arg(info.cachePath);
            entry.failed = true;
        }
        finishDownloadLocked(index, deferred);
    }
    return sent;
}

bool FileManagerCvdh::readChunkLocked(CommTcpSocket* socket, int index, const TrasportFileInfo& reply,
                                      Deferred& deferred)
{
    Download& entry = m_downloadList[index];
    TrasportFileInfo& info = entry.info;
    const QByteArray& data = reply.chunk;
    // Added in 64 bits so that the sum cannot wrap. Offset 4294967290 plus 100 bytes is
    // 4294967390; in 32 bits it would be 94 and would pass the size test.
    const quint64 end = quint64(quint32(info.offset)) + quint64(data.size());
    // A chunk that does not fit where the file stands is not written; the
    // acknowledgement repeats the offset so that the server sends it again.
    const bool fits = !data.isEmpty() && quint32(reply.offset) == quint32(info.offset)
        && end <= quint64(quint32(info.size)) && fileChunkChecksum(data) == reply.checksum;
    if (!fits) {
        ++info.badChunks;
        // Only misfits in a row count, since a good chunk resets the counter. MaxBadChunks of them
        // are tolerated, and the next one ends the download.
        if (info.badChunks > MaxBadChunks) {
            m_pendingError = QStringLiteral("bad checksum of file");
            info.status = TrasportFileInfo::StatusFinished;
            entry.failed = true;
            qCDebug(lcFiles).noquote() << QStringLiteral("bad checksum of file for transporting,") + info.sourcePath;
        }
    } else {
        info.badChunks = 0;
        const qint64 written = info.file->write(data);
        // A short write, as on a full disk, ends the download: the offset could no longer be
        // trusted to match the file.
        if (written != data.size()) {
            m_pendingError = QStringLiteral("не удалось создать файл %1").arg(info.cachePath);
            info.status = TrasportFileInfo::StatusFinished;
            entry.failed = true;
        } else {
            info.offset = qint32(quint32(end));
            if (entry.written)
                entry.written->addData(data);
        }
    }
    if (info.status != TrasportFileInfo::StatusFinished && !(quint32(info.size) > quint32(info.offset))) {
        qCDebug(lcFiles).noquote() << QStringLiteral("finish to load file: ") + info.cachePath;
        info.status = TrasportFileInfo::StatusFinished;
    }
    // Sent in every case: after a good chunk with the new offset, after a misfit with the old one,
    // and at the end with the finished status.
    const bool sent = sendAckLocked(socket, info);
    if (info.status == TrasportFileInfo::StatusFinished)
        finishDownloadLocked(index, deferred);
    return sent;
}

// Does nothing for an entry without an open file, so it can be called on any download, whatever
// its state.
void FileManagerCvdh::discardTempFile(TrasportFileInfo& info)
{
    if (!info.file)
        return;
    // Only the manager's own temporary files are ever put here.
    info.file->close();
    QFile::remove(info.file->fileName());
    delete info.file;
    info.file = nullptr;
}

// Ends the download at this index, good or bad, and posts the start of the next. The entry
// survives only as a cached copy for opening; in the other cases it is removed, so references into
// the list must not be used afterwards. The caller holds the mutex.
void FileManagerCvdh::finishDownloadLocked(int index, Deferred& deferred)
{
    QTimer::singleShot(0, this, &FileManagerCvdh::slot_startDownload);
    if (index < 0 || index >= m_downloadList.size())
        return;
    Download& entry = m_downloadList[index];
    TrasportFileInfo& info = entry.info;
    // The finished status alone is not enough, as it is also set on failures to tell the server to
    // stop.
    const bool complete = info.status == TrasportFileInfo::StatusFinished && !entry.failed;
    const int mode = info.openMode;

    QString tempPath;
    if (info.file) {
        // The MD5 was taken from the chunks as they were written. A flush that
        // the disk refuses would leave a copy shorter than what was hashed, so
        // the copy on disk must also have the full size.
        const bool flushed = info.file->flush();
        info.file->close();
        tempPath = info.file->fileName();
        const QString writtenMd5 =
            entry.written ? QString::fromLatin1(entry.written->result().toHex()) : QString();
        entry.written.reset();
        const bool good = complete && flushed && quint32(info.offset) == quint32(info.size)
            && QFileInfo(tempPath).size() == qint64(quint32(info.size)) && sameMd5Hex(info.md5, writtenMd5);
        if (!good) {
            discardTempFile(info);
            m_downloadList.removeAt(index);
            deferError(deferred, QStringLiteral("некорректная MD5 сумма файла"));
            return;
        }
        // The cast holds because downloads only ever get the temporary file made in
        // readAnswerLocked(). Automatic removal is switched off, or deleting the object would
        // delete the file that is about to be renamed.
        static_cast<QTemporaryFile*>(info.file)->setAutoRemove(false);
        delete info.file;
        info.file = nullptr;
    }

    if (!complete) {
        // An earlier good copy at cachePath is left alone.
        m_downloadList.removeAt(index);
        return;
    }

    if (mode == TrasportFileInfo::OpenProperties) {
        // Kept for slot_timerSave(), which shows the dialog outside this lock; it is posted below
        // so that the user need not wait for the timer.
        m_propertiesInfo = info;
        // Files of a project, and the user's own, are shown as editable. With projectId 0 and
        // ownerId 7, user 7 gets OpenEdit and user 8 gets OpenReadOnly.
        m_propertiesInfo.openMode = (info.projectId != 0 || info.ownerId == currentUserId())
            ? TrasportFileInfo::OpenEdit
            : TrasportFileInfo::OpenReadOnly;
        const QString name = localFileName(info.sourcePath);
        m_propertiesInfo.cachePath = name.isEmpty() ? QString() : QDir(cacheFolderSetting()).filePath(name);
        // A local path is passed on only if the cache holds a copy with the server's MD5, so an
        // outdated copy is not presented as the current file.
        if (m_propertiesInfo.cachePath.isEmpty() || !QFileInfo(m_propertiesInfo.cachePath).isFile()
            || !sameMd5Hex(info.md5, fileMd5Hex(m_propertiesInfo.cachePath)))
            m_propertiesInfo.cachePath.clear();
        m_downloadList.removeAt(index);
        QTimer::singleShot(0, this, &FileManagerCvdh::slot_timerSave);
        return;
    }

    const QString target = info.cachePath;
    if (mode == TrasportFileInfo::OpenSaveTo) {
        // A file saved to a folder is not watched for edits, so its entry goes now. The action
        // below works on copies of the two paths and can ask the user after the mutex is released.
        m_downloadList.removeAt(index);
        deferred.append([this, tempPath, target] {
            FileManagerUi* ui = FileManagerUi::instance();
            // An empty path means that the folder already held the same content, so there is
            // nothing to move, only a success to report.
            if (!tempPath.isEmpty()) {
                const QFileInfo existing(target);
                if (existing.exists() || existing.isSymLink()) {
                    if (existing.isDir() || existing.isSymLink() || !ui || !ui->askReplace(m_parentWidget, target)) {
                        // Automatic removal is off by now, so a temporary that is not wanted has
                        // to be deleted by hand.
                        QFile::remove(tempPath);
                        return;
                    }
                    // QFile::rename() fails if the target exists.
                    QFile::remove(target);
                }
                if (!QFile::rename(tempPath, target)) {
                    QFile::remove(tempPath);
                    showError(QStringLiteral("Не удалось сохранить файл %1").arg(target));
                    return;
                }
                // The temporary was created private; the saved file gets the permissions of an
                // ordinary document.
                QFile::setPermissions(target, SavedPermissions);
            }
            if (ui)
                ui->showInfo(m_parentWidget, QStringLiteral("Файл %1 был успешно сохранен").arg(target));
        });
        return;
    }

    // Empty when the cache already held the same content; the existing copy is then kept and
    // opened.
    if (!tempPath.isEmpty()) {
        QFile::remove(target);
        if (!QFile::rename(tempPath, target)) {
            QFile::remove(tempPath);
            m_pendingError = QStringLiteral("не удалось создать файл %1").arg(target);
            m_downloadList.removeAt(index);
            return;
        }
    }
    // The server's MD5 stays as the baseline of the edit watch: a change
    // made before its first pass is still seen.
    info.status = TrasportFileInfo::StatusCached;
    // With the offset at the size, the entry no longer counts in the progress sum.
    info.offset = info.size;
    deferred.append([this, mode, target] { emit signal_openFile(TrasportFileInfo::OpenMode(mode), target); });
}

// ---------------------------------------------------------------------------
// Dispatch, progress, stalls

bool FileManagerCvdh::recvMsg(CommTcpSocket* socket)
{
    if (!socket)
        return false;
    const int cmd = socket->rxMsg().msgId();
    bool claimed = false;
    // Commands not listed here are left unclaimed. For the others the handlers decide, as a reply
    // that fits no transfer of this manager is not claimed either.
    switch (cmd) {
    case CmdUploadAnswer:
    case CmdUploadAck:
        handleUpload(socket, cmd, claimed);
        break;
    case CmdDownloadAnswer:
    case CmdDownloadChunk:
        handleDownload(socket, cmd, claimed);
        break;
    default:
        break;
    }
    return claimed;
}

void FileManagerCvdh::checkStallsLocked(Deferred& deferred)
{
    // The clock restarts with the request and with each accepted reply, so the limit applies to
    // the server's silence and not to the length of the whole transfer.
    if (!m_uploadList.isEmpty() && m_uploadList.first().status == TrasportFileInfo::StatusRunning
        && m_uploadActivity.isValid() && m_uploadActivity.elapsed() > m_stallTimeout) {
        failUploadLocked(deferred,
                         QStringLiteral("Не удалось отправить файл %1").arg(m_uploadList.first().sourcePath));
    }
    const int index = runningDownloadLocked();
    if (index >= 0 && m_downloadActivity.isValid() && m_downloadActivity.elapsed() > m_stallTimeout) {
        const TrasportFileInfo& info = m_downloadList.at(index).info;
        // Before the answer cachePath may still be empty, so the server's path names the file
        // instead.
        const QString name = info.cachePath.isEmpty() ? info.sourcePath : info.cachePath;
        deferError(deferred, QStringLiteral("Не удалось загрузить файл %1").arg(name));
        m_downloadList[index].failed = true;
        if (info.file) {
            // Not the MD5 complaint: the server fell silent.
            discardTempFile(m_downloadList[index].info);
        }
        finishDownloadLocked(index, deferred);
    }
}

void FileManagerCvdh::slot_timerProgress()
{
    quint32 done = 0;
    quint32 total = 0;
    Deferred deferred;
    {
        QMutexLocker locker(&m_mutex);
        checkStallsLocked(deferred);
        auto add = [&](const TrasportFileInfo& info) {
            // Entries at 30 of 100 and 0 of 50 bytes give 30 of 150. Finished and cached entries
            // add nothing, and neither do those whose size is still 0.
            if (quint32(info.offset) < quint32(info.size)) {
                done += quint32(info.offset);
                total += quint32(info.size);
            }
        };
        for (const TrasportFileInfo& info : m_uploadList)
            add(info);
        for (const Download& entry : m_downloadList)
            add(entry.info);
    }
    runDeferred(deferred);
    emit signal_updateProgress(done, total);
}

// ---------------------------------------------------------------------------
// Opening and the edit watch

void FileManagerCvdh::slot_openFile(TrasportFileInfo::OpenMode mode, const QString& path)
{
    const QString cleaned = QDir::cleanPath(path);
    DesktopShell* shell = DesktopShell::instance();
    QString action;
    // Showing a file in its folder starts no program with it, so this needs no check of its type.
    if (mode == TrasportFileInfo::OpenShowInFolder) {
        action = QStringLiteral("show in folder");
        if (shell)
            shell->showInFolder(cleaned);
    } else {
        // Applies to opening with a chosen program as well. The reason is shown even when no shell
        // is installed.
        const QString refusal = DesktopShell::refusalReason(cleaned);
        if (!refusal.isEmpty()) {
            // A downloaded program is never started: the user sees where it is.
            action = QStringLiteral("refused, show in folder");
            if (shell)
                shell->showInFolder(cleaned);
            showError(refusal);
        } else if (mode == TrasportFileInfo::OpenWith) {
            action = QStringLiteral("open with");
            if (shell)
                shell->openWith(cleaned);
        } else {
            action = QStringLiteral("open");
            if (shell)
                shell->open(cleaned);
        }
    }
    qCDebug(lcFiles).noquote() << QStringLiteral("try to open file: ") + action + QLatin1Char(' ') + cleaned;
}

void FileManagerCvdh::slot_timerSave()
{
    // A box or dialog shown below may run an event loop, which can deliver another call of this
    // slot while the first is still busy.
    if (m_inSavePass)
        return;
    m_inSavePass = true;
    QPointer<FileManagerCvdh> self(this);
    m_saveTimer.stop();

    // Taken out and cleared before it is shown, so that the same error does not appear twice.
    const QString error = m_pendingError;
    m_pendingError.clear();
    if (!error.isEmpty())
        showError(error);
    if (!self)
        return;
    // A nonzero id marks properties waiting to be shown. They are cleared first, for the same
    // reason as the error text.
    if (m_propertiesInfo.id != 0) {
        const TrasportFileInfo properties = m_propertiesInfo;
        m_propertiesInfo = TrasportFileInfo();
        if (FileManagerUi* ui = FileManagerUi::instance())
            ui->showProperties(m_parentWidget, properties);
        // The manager may have been destroyed while the dialog was open; no member may be touched
        // then.
        if (!self)
            return;
    }

    QList<TrasportFileInfo> changed;
    {
        QMutexLocker locker(&m_mutex);
        for (int i = 0; i < m_downloadList.size(); ++i) {
            TrasportFileInfo& info = m_downloadList[i].info;
            if (info.status != TrasportFileInfo::StatusCached)
                continue;
            if (!QFileInfo(info.cachePath).isFile()) {
                qCDebug(lcFiles).noquote() << QStringLiteral("remove empty item ") + info.cachePath;
                m_downloadList.removeAt(i);
                QTimer::singleShot(0, this, &FileManagerCvdh::slot_timerSave);
                // Removing the entry has shifted the ones behind it, so this scan stops and a new
                // pass is posted for the rest.
                break;
            }
            if (info.openMode != TrasportFileInfo::OpenEdit)
                continue;
            bool queued = false;
            for (const TrasportFileInfo& upload : m_uploadList) {
                if (upload.remoteName == info.remoteName) {
                    queued = true;
                    break;
                }
            }
            // While an upload of this file is still queued or running, its baseline MD5 is left
            // alone. An edit made in the meantime therefore still differs from it and is picked up
            // by a later pass.
            if (queued)
                continue;
            const QString md5 = fileMd5Hex(info.cachePath);
            // The file cannot be read just now, perhaps because a program is writing it; the next
            // pass tries again.
            if (md5.isNull())
                continue;
            if (info.md5.isEmpty()) {
                // Without a known MD5 the present content becomes the baseline, and only later
                // changes are uploaded.
                info.md5 = md5;
            } else if (!sameMd5Hex(info.md5, md5)) {
                // The baseline moves on at once, or each following pass would take the same edit
                // for a new one.
                info.md5 = md5;
                qCDebug(lcFiles).noquote() << md5 + QStringLiteral(" file was changed ") + info.cachePath;
                changed.append(info);
            }
        }
    }
    for (TrasportFileInfo& info : changed) {
        info.id = 0;
        info.offset = 0;
        // The cached copy becomes the source of the upload. Its size and MD5 are filled in by
        // slot_startUpload() when its turn comes.
        info.sourcePath = info.cachePath;
        info.md5.clear();
        info.status = TrasportFileInfo::StatusQueued;
        info.file = nullptr;
    }
    // Called after the lock is released, because addUpload() takes the mutex itself.
    if (!changed.isEmpty())
        upload(changed);
    // The interval is counted from the end of the pass, so slow hashing or an open dialog does not
    // make passes pile up.
    m_saveTimer.start(SaveInterval);
    m_inSavePass = false;
}
