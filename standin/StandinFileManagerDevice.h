#ifndef STANDINFILEMANAGERDEVICE_H
#define STANDINFILEMANAGERDEVICE_H

#include "StandinDevice.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QHash>
#include <QMap>
#include <QString>
#include <memory>
#include <tuple>

// Device 29: the server's file store. Files live in memory under (project,
// owner, remote name); client names are keys only, never paths. Uploads are
// taken chunk by chunk and kept only when their CRCs and MD5 match; downloads
// are sent in chunks of a settable size. A file in no project is its owner's
// alone; a project's file needs the read right on the project to download
// and the write right to upload, for every chunk; anything else is refused
// with 204, and so is an upload whose source ends in no name that Windows
// and Linux both take, or whose remote name is not such a name by itself
// (PortableFileName). Tests script faults through
// script().
class StandinFileManagerDevice : public StandinDevice
{
public:
    struct StoredFile
    {
        QString path;          // as the server names it; may be nested
        QByteArray content;
        qint32 created = 0;
        qint32 modified = 0;
        // MD5 of content in hex; the store sets it when the file is put or
        // uploaded, so that an answer never hashes the whole file again.
        QString md5;
        // Who uploaded it (0: the server's own); path is that user's.
        int uploaderId = 0;
    };

    // What the device does wrong on purpose; chunk indexes count from 0
    // within one transfer, -1 never.
    struct Script
    {
        int uploadRefusal = 0;      // answer 2 status instead of 201; 0 accepts
        int downloadRefusal = 0;    // answer 8 status instead of 201
        int badCrcChunk = -1;       // download chunk sent with a wrong CRC...
        int badCrcTimes = 1;        // ...this many times in a row
        int wrongOffsetChunk = -1;  // download chunk sent with a wrong offset
        int oversizeChunk = -1;     // download chunk carrying data past the size
        bool wrongMd5 = false;      // answer 8 names another MD5
        bool upperCaseMd5 = false;  // answer 8 writes the MD5 in capitals
        qint32 sizeDelta = 0;       // answer 8 names another size
        int ackStatus = 201;        // upload acknowledgement status...
        int ackStatusChunk = -1;    // ...for this chunk
        int backwardAckChunk = -1;  // acknowledgement of this chunk goes back one chunk
        int pastSizeAckChunk = -1;  // acknowledgement names an offset past the size
        bool silent = false;        // answers nothing at all
        int dropAtChunk = -1;       // closes the connection instead of this chunk
        QString sourcePathOverride; // answer 8 names this server path (hostile names)
        bool answerWithoutNames = false; // answer 8 with another remote name
    };

    static constexpr int DefaultChunkSize = 10240;

    StandinFileManagerDevice();

    void handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body) override;
    void connectionClosed(StandinConnection* connection) override;

    Script& script() { return m_script; }
    void setChunkSize(int size) { m_chunkSize = qMax(1, size); }

    // Seeds a file; replaces one under the same key.
    void putFile(qint32 projectId, qint32 ownerId, const QString& remoteName, const StoredFile& file);
    const StoredFile* file(qint32 projectId, qint32 ownerId, const QString& remoteName) const;
    int fileCount() const { return m_files.size(); }
    // A removed project's files go with it; the files in no project of a
    // removed user are the heir's (with heir 0, or where the heir has one
    // of the name, they go).
    void removeProjectFiles(int projectId);
    void handOverFiles(int userId, int heirId);
    // The demo store: reports, tables and pictures of the demo projects and users.
    void seedDemoFiles();

    int chunksSent() const { return m_chunksSent; }
    int chunksReceived() const { return m_chunksReceived; }
    // What the open uploads hold: about what has arrived of them, whatever
    // size they announced.
    qint64 uploadHeldBytes() const;

    // The first ten hex digits of a content's MD5: the key of a comment link.
    static QString linkKey(const QByteArray& content);
    static QByteArray demoPng(int width, int height);

private:
    using Key = std::tuple<qint32, qint32, QString>;

    struct FileInfoBody
    {
        QString remoteName, sourcePath, md5;
        qint32 size = 0, projectId = 0, ownerId = 0, status = 0;
        qint64 id = 0;
        qint32 created = 0, modified = 0;
        // False unless every field was there and every text was UTF-16;
        // the fields read so far stay set.
        bool read(MoxIStream& in);
        QByteArray encode() const;
    };
    struct ChunkBody
    {
        qint64 id = 0;
        qint32 status = 0, size = 0, offset = 0;
        quint16 checksum = 0;
        QByteArray data;
        bool read(MoxIStream& in);
        QByteArray encode() const;
    };
    struct Transfer
    {
        StandinConnection* connection = nullptr;
        Key key;
        FileInfoBody info;
        QByteArray content;   // received so far (upload) or to send (download)
        qint32 offset = 0;
        int chunkIndex = 0;
        int badCrcLeft = 0;
        // Upload: MD5 of content[0, hashed), fed as the chunks arrive.
        std::shared_ptr<QCryptographicHash> md5;
        qint32 hashed = 0;
    };

    void refuseUnread(StandinConnection* connection, CommMsgHeader::MsgId answer, FileInfoBody request);
    void uploadRequest(StandinConnection* connection, MoxIStream& body);
    void uploadChunk(StandinConnection* connection, MoxIStream& body);
    void downloadRequest(StandinConnection* connection, MoxIStream& body);
    void downloadAck(StandinConnection* connection, MoxIStream& body);
    bool dropIfScripted(StandinConnection* connection, int chunkIndex);
    int sessionUser(const StandinConnection* connection) const;
    bool mayAccess(StandinConnection* connection, qint32 projectId, qint32 ownerId, quint64 right) const;
    // What an upload needs, at its opening and for each chunk.
    bool mayUpload(StandinConnection* connection, const FileInfoBody& info) const;

    QMap<Key, StoredFile> m_files;
    QHash<qint64, Transfer> m_uploads;
    QHash<qint64, Transfer> m_downloads;
    // The buffer of the last file that an upload replaced (the edit watch
    // uploads the same file again and again), reused for the next upload so
    // that every upload does not fault in fresh memory. At most one.
    QByteArray m_spareBuffer;
    ChunkBody m_rxChunk;   // the upload chunk being handled
    qint64 m_nextId = 1000;
    int m_chunkSize = DefaultChunkSize;
    Script m_script;
    int m_chunksSent = 0;
    int m_chunksReceived = 0;
};

#endif // STANDINFILEMANAGERDEVICE_H
