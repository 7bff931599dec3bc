#ifndef FILETRANSFERREQUESTS_H
#define FILETRANSFERREQUESTS_H

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class MoxIStream;

// Device 27: a server file opened by name, read through a handle, checked
// and closed. Each sender returns false without a socket.
bool sendReqFileOpen(qint32 requester, const QString& name, quint8 flag = 1);
bool sendReqFileClose(qint32 handle);
bool sendReqFileCheck(qint32 handle, qint32 offset, qint32 size);
bool sendReqFileRead(qint32 handle, qint32 offset, qint32 size);

// Identifies the object that sent an open request: a number, never an
// address, so that a reply cannot point anywhere.
qint32 nextFileRequesterCookie();

// Replies; each read is true only when every field is there.
struct FileOpenReply // command 6
{
    static constexpr quint8 Cmd = 6;
    quint8 error = 0;
    qint32 requester = 0;
    QString name;
    quint8 flag = 0;
    qint32 handle = -1;
    bool read(MoxIStream& in);
};

struct FileCheckReply // command 10
{
    static constexpr quint8 Cmd = 10;
    quint8 error = 0;
    qint32 handle = -1;
    qint32 values[4] = {0, 0, 0, 0};
    qint32 fileSize() const { return values[2]; }
    bool read(MoxIStream& in);
};

struct FileReadReply // command 12
{
    static constexpr quint8 Cmd = 12;
    quint8 error = 0;
    qint32 handle = -1;
    qint32 offset = 0;
    qint32 size = 0;
    QByteArray data;   // empty at the end of the file
    bool read(MoxIStream& in);
};

#endif // FILETRANSFERREQUESTS_H
