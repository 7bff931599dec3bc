#include "FileTransferReplies.h"

#include "CommMsg.h"
#include "FileTransferRequests.h"
#include "MoxValueModels.h"
#include "VirtualDevHandler.h"

#include <QFile>

MoxFixedBuf* fileTransferMessage(const MoxModelPtr& rxBuf)
{
    auto* buf = dynamic_cast<MoxFixedBufModel*>(rxBuf.get());
    if (!buf)
        return nullptr;
    if (RxCommMsg(&buf->buffer()).devId() != KelcDev::FileTransfer)
        return nullptr;
    return &buf->buffer();
}

void finishFileRead(QFile& file, qint32& handle)
{
    file.close();
    const qint32 old = handle;
    handle = -1;
    sendReqFileClose(old);
}

void takeFileChunk(QFile& file, qint32& handle, qint32& offset, const QByteArray& chunk)
{
    offset += chunk.size();
    if (chunk.isEmpty()) {
        finishFileRead(file, handle);
    } else {
        file.write(chunk);
        sendReqFileRead(handle, offset, -1);
    }
}
