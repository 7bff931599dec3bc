/*
 * Decodes replies of the file transfer device and carries a whole-file read forward. Each
 * non-empty chunk triggers the request for the next one, so replies pace the transfer until an
 * empty chunk closes it.
 */
#include "FileTransferReplies.h"

#include "CommMsg.h"
#include "MoxValueModels.h"
#include "VirtualDevHandler.h"

#include <QFile>

bool readFileTransferReply(const MoxModelPtr& rxBuf, FileTransferReply& reply)
{
    auto* buf = dynamic_cast<MoxFixedBufModel*>(rxBuf.get());
    if (!buf)
        return false;
    RxCommMsg msg(&buf->buffer());
    if (msg.devId() != KelcDev::FileTransfer)
        return false;
    reply.cmd = msg.msgId();
    switch (reply.cmd) {
    case FileOpenReply::Cmd:
        return reply.open.read(msg);
    case FileCheckReply::Cmd:
        return reply.check.read(msg);
    case FileReadReply::Cmd:
        return reply.read.read(msg);
    default:
        return false;
    }
}

void finishFileRead(QFile& file, qint32& handle)
{
    file.close();
    // Saved because the caller's handle is already -1 when the close request goes out.
    const qint32 old = handle;
    handle = -1;
    sendReqFileClose(old);
}

void takeFileChunk(QFile& file, qint32& handle, qint32& offset, const QByteArray& chunk)
{
    // Advanced first, since the next request uses it: at offset 4096 a 1024-byte chunk makes it
    // 5120.
    offset += chunk.size();
    if (chunk.isEmpty()) {
        finishFileRead(file, handle);
    } else {
        file.write(chunk);
        sendReqFileRead(handle, offset, -1);
    }
}
