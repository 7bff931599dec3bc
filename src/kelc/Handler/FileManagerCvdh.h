#ifndef FILEMANAGERCVDH_H
#define FILEMANAGERCVDH_H

#include "MoxModel.h"
#include "MoxModelPtr.h"
#include "NewLogin.h"
#include "TrasportFileInfo.h"
#include "VirtualDevHandler.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QTimer>

#include <functional>
#include <memory>

class QWidget;

// The file store of the server (device 29): uploads the files of comments,
// downloads linked files into a private cache folder, opens them by their
// open mode through the desktop shell and uploads files opened for editing
// again when they change. One instance lives for the whole run, so that
// queued transfers survive a re-login of the same user; every session
// offers it the device's messages (SharedDevHandlers).
//
// One upload and one download run at a time, one chunk in flight each. Starts
// are queued calls that run once the event loop is back, never inside the
// call that queues or ends a transfer, and never after a fixed wait. The
// queues are guarded by a non-recursive mutex that every path takes once;
// boxes, dialogs, signals and file opening wait until it is released.
class FileManagerCvdh : public VirtualDevHandler, public MoxHandler
{
    Q_OBJECT
public:
    static constexpr int SaveInterval = 5000;
    static constexpr int ProgressInterval = 100;
    // A transfer that hears nothing from the server for this long fails.
    static constexpr int DefaultStallTimeout = 60000;
    // Consecutive chunks that may be refused before the download stops.
    static constexpr int MaxBadChunks = 5;
    // Cache files older than this are deleted when the manager is built.
    static constexpr qint64 CacheMaxAgeSecs = 2592000;

    // The one file manager of the program, created on the first call.
    static FileManagerCvdh* instance(QWidget* parent = nullptr);

    // Tests build their own; the program uses instance().
    explicit FileManagerCvdh(QWidget* parent = nullptr);
    ~FileManagerCvdh() override;

    // Queues local files (sourcePath, status 0) for upload, in order.
    bool upload(const QList<TrasportFileInfo>& files);
    bool addUpload(const TrasportFileInfo& file);
    bool hasUploads() const;

    // Starts a download, or opens a cached copy at once. False for a web
    // link, a file already queued or running, or a failed copy (mode 303).
    bool download(const TrasportFileInfo& file);

    bool recvMsg(CommTcpSocket* socket) override;

    // The private cache folder; created owner-only with the manager's
    // marker file when it does not exist.
    QString getTempFolder() const;
    // Deletes cache files older than 30 days, only in a folder that carries
    // the marker file.
    void removeOldFiles();
    // Makes the cache private, folders 0700 and files 0600, when it is the
    // manager's own: the default folder, or one that carries the marker. An
    // older version left it as the umask made it; a folder of the user's
    // chosen as the cache is left as it is.
    void restrictCacheFolder();
    static QString cacheMarkerName();

    // Copies of the queues, in order.
    QList<TrasportFileInfo> uploads() const;
    QList<TrasportFileInfo> downloads() const;

    void setStallTimeout(int ms) { m_stallTimeout = ms; }

    // The last component of a server path, or an empty string when it
    // cannot name a local file: the rule the server stores names by
    // (PortableFileName).
    static QString localFileName(const QString& serverPath);

signals:
    void signal_openFile(TrasportFileInfo::OpenMode mode, QString path);
    // Sums over the unfinished transfers; (0, 0) when none runs.
    void signal_updateProgress(uint done, uint total);
    // The upload queue has become empty.
    void signal_uploadsFinished();

public slots:
    // One pass of the edit watch: shows the pending error and properties,
    // forgets cached files that are gone and queues changed files opened for
    // editing for upload.
    void slot_timerSave();
    void slot_timerProgress();
    void slot_openFile(TrasportFileInfo::OpenMode mode, const QString& path);

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override;

private slots:
    void slot_startUpload();
    void slot_startDownload();

private:
    // A download entry with the request as the caller made it, so that a
    // dropped connection can queue it again unchanged.
    struct Download
    {
        TrasportFileInfo info;
        TrasportFileInfo request;
        bool found = false;    // the local copy is current, nothing to write
        bool failed = false;   // the transfer broke off (write error, bad chunks)
        // MD5 of the bytes written to the temporary file so far: chunks are
        // written in order and never rewritten, so the finished copy need not
        // be read again to be checked. Shared by copies of the entry.
        std::shared_ptr<QCryptographicHash> written;
    };
    // UI work collected under the lock and run after its release.
    using Deferred = QList<std::function<void()>>;

    void runDeferred(Deferred& deferred);
    void postDeferred(const Deferred& deferred);
    void deferError(Deferred& deferred, const QString& text);
    void showError(const QString& text);

    // All of these expect the lock to be held.
    void removeUploadLocked(Deferred& deferred);
    void failUploadLocked(Deferred& deferred, const QString& text);
    bool sendDataLocked(CommTcpSocket* socket, qint64 id, qint32 offset, Deferred& deferred);
    bool checkStatusLocked(const TrasportFileInfo& reply, Deferred& deferred);
    int runningDownloadLocked() const;
    bool readAnswerLocked(CommTcpSocket* socket, int index, const TrasportFileInfo& reply, Deferred& deferred);
    bool readChunkLocked(CommTcpSocket* socket, int index, const TrasportFileInfo& reply, Deferred& deferred);
    bool sendAckLocked(CommTcpSocket* socket, const TrasportFileInfo& info);
    void finishDownloadLocked(int index, Deferred& deferred);
    void discardTempFile(TrasportFileInfo& info);
    void requeueRunningLocked();
    // Every queued, running and watched transfer goes; temporary files are
    // removed, the copies already complete stay on disk.
    void dropQueues();
    void checkStallsLocked(Deferred& deferred);

    bool isLoggedIn() const;
    void handleUpload(CommTcpSocket* socket, int cmd, bool& claimed);
    void handleDownload(CommTcpSocket* socket, int cmd, bool& claimed);

    QWidget* m_parentWidget;
    mutable QMutex m_mutex;
    QList<TrasportFileInfo> m_uploadList;
    QList<Download> m_downloadList;
    QTimer m_saveTimer;
    QTimer m_progressTimer;
    QString m_pendingError;
    TrasportFileInfo m_propertiesInfo;
    bool m_inSavePass = false;
    bool m_loggedIn = false;
    MoxModelPtr m_appStateModel;
    int m_stallTimeout = DefaultStallTimeout;
    QElapsedTimer m_uploadActivity;
    QElapsedTimer m_downloadActivity;
    // A login as another user drops the queues: the last user's files must
    // not go to the server, nor theirs be fetched, in the new user's name.
    NewLogin m_newLogin;
};

Q_DECLARE_METATYPE(TrasportFileInfo::OpenMode)

#endif // FILEMANAGERCVDH_H
