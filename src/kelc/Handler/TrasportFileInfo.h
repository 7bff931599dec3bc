#ifndef TRASPORTFILEINFO_H
#define TRASPORTFILEINFO_H

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class MoxIStream;
class MoxOStream;
class QFile;

// One file exchanged with the server's file store (device 29): both names,
// size, MD5, times and owner, the progress of its transfer and what is done
// with it once it is local. The same record is a queue entry of the file
// manager and the body of the device's messages.
struct TrasportFileInfo
{
    enum OpenMode {
        OpenNone = 300,
        OpenEdit = 301,
        OpenReadOnly = 302,
        OpenSaveTo = 303,
        OpenWith = 304,
        OpenShowInFolder = 305,
        OpenProperties = 306
    };

    enum TransferStatus {
        StatusQueued = 0,
        StatusRunning = 100,
        StatusExists = 200,
        StatusContinue = 201,
        StatusNoSpace = 202,
        StatusCannotStore = 203,
        StatusForbidden = 204,
        StatusFinished = 205,
        StatusCached = 206,
        StatusNotFound = 207
    };

    // Largest data part of one upload chunk.
    static constexpr int MaxChunkSize = 10240;

    qint32 projectId = 0;
    qint32 ownerId = 0;
    qint32 created = 0;      // seconds since 1970-01-01 UTC
    qint32 modified = 0;     // seconds since 1970-01-01 UTC
    QString remoteName;
    QString sourcePath;
    QString cachePath;
    QString title;
    qint32 size = 0;         // compared as unsigned
    qint32 status = StatusQueued;
    qint32 openMode = OpenNone;
    qint64 id = 0;
    QString md5;
    qint32 offset = 0;       // compared as unsigned
    QFile* file = nullptr;   // not owned; the file manager closes it
    QByteArray chunk;
    quint16 checksum = 0;
    quint8 badChunks = 0;

    // A web link names no server file.
    bool namesServerFile() const { return projectId != 0 || ownerId != 0; }
    bool isSameFile(const TrasportFileInfo& other) const
    {
        return remoteName == other.remoteName && projectId == other.projectId && ownerId == other.ownerId;
    }

    // Commands 1, 2, 7 and 8.
    void writeFileInfo(MoxOStream& out) const;
    // False unless all ten fields were there; fields the message does not
    // carry keep their values.
    bool readFileInfo(MoxIStream& in);

    // Commands 3, 4, 9 and 10.
    void writeChunk(MoxOStream& out) const;
    bool readChunk(MoxIStream& in);

    // The text a refusal in a server reply is shown with; empty for codes
    // that show nothing.
    static QString statusText(int status, const QString& sourcePath);
};

// The chunk checksum: CRC-16/X-25 as qChecksum computes it.
quint16 fileChunkChecksum(const QByteArray& data);
quint16 fileChunkChecksum(const char* data, int size);

#endif // TRASPORTFILEINFO_H
