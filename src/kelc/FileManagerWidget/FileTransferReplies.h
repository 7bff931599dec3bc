#ifndef FILETRANSFERREPLIES_H
#define FILETRANSFERREPLIES_H

#include "MoxModel.h"

class QByteArray;
class QFile;
struct MoxFixedBuf;

// Steps the device-27 readers share: the file window and both kinds of
// download.

// The receive buffer when the message in it is the file transfer device's;
// null otherwise.
MoxFixedBuf* fileTransferMessage(const MoxModelPtr& rxBuf);

// Closes the local file and hands the server's handle back; the handle is
// -1 from then on, so late replies to it are ignored.
void finishFileRead(QFile& file, qint32& handle);

// One chunk of a whole-file download: stored, and the rest asked for from
// the new offset; the empty chunk after the last one ends the download.
void takeFileChunk(QFile& file, qint32& handle, qint32& offset, const QByteArray& chunk);

#endif // FILETRANSFERREPLIES_H
