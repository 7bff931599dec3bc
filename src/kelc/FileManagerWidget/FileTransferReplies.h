#ifndef FILETRANSFERREPLIES_H
#define FILETRANSFERREPLIES_H

#include "FileTransferRequests.h"
#include "MoxModel.h"

class QByteArray;
class QFile;

// Steps the device-27 readers share: the file window and both kinds of
// download.

// A reply of the file transfer device, read whole: `cmd` says which of the
// three it is, and that one holds its fields.
struct FileTransferReply
{
    quint8 cmd = 0;
    FileOpenReply open;
    FileCheckReply check;
    FileReadReply read;
};

// Reads the message in the receive buffer; false when it is not an open,
// check or read reply of the file transfer device, or does not read whole.
bool readFileTransferReply(const MoxModelPtr& rxBuf, FileTransferReply& reply);

// Closes the local file and hands the server's handle back; the handle is
// -1 from then on, so late replies to it are ignored.
void finishFileRead(QFile& file, qint32& handle);

// One chunk of a whole-file download: stored, and the rest asked for from
// the new offset; the empty chunk after the last one ends the download.
void takeFileChunk(QFile& file, qint32& handle, qint32& offset, const QByteArray& chunk);

#endif // FILETRANSFERREPLIES_H
