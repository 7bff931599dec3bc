/*
 * Builds the file transfer requests and parses their replies. A sender starts a message, writes
 * its fields in wire order and ends with sendCommRequest, which takes no message, so those steps
 * belong together. The handle from an open reply goes into the later check, read and close
 * requests.
 */
#include "FileTransferRequests.h"

#include "CommTcpSocket.h"
#include "VirtualDevHandler.h"

namespace {

constexpr CommMsgHeader::MsgId CmdOpen = 5;
constexpr CommMsgHeader::MsgId CmdClose = 7;
constexpr CommMsgHeader::MsgId CmdCheck = 9;
constexpr CommMsgHeader::MsgId CmdRead = 11;

// All three values are qint32, so swapped arguments would still compile; both callers pass handle,
// offset, size.
bool sendThree(CommMsgHeader::MsgId cmd, qint32 a, qint32 b, qint32 c)
{
    TxCommMsg* tx = beginCommRequest(KelcDev::FileTransfer, cmd);
    if (!tx)
        return false;
    tx->writeInt32(a);
    tx->writeInt32(b);
    tx->writeInt32(c);
    return sendCommRequest();
}

} // namespace

bool sendReqFileOpen(qint32 requester, const QString& name, quint8 flag)
{
    TxCommMsg* tx = beginCommRequest(KelcDev::FileTransfer, CmdOpen);
    if (!tx)
        return false;
    tx->writeInt32(requester);
    tx->writeString(name);
    tx->writeInt8(flag);
    return sendCommRequest();
}

bool sendReqFileClose(qint32 handle)
{
    TxCommMsg* tx = beginCommRequest(KelcDev::FileTransfer, CmdClose);
    if (!tx)
        return false;
    tx->writeInt32(handle);
    return sendCommRequest();
}

bool sendReqFileCheck(qint32 handle, qint32 offset, qint32 size)
{
    return sendThree(CmdCheck, handle, offset, size);
}

bool sendReqFileRead(qint32 handle, qint32 offset, qint32 size)
{
    return sendThree(CmdRead, handle, offset, size);
}

qint32 nextFileRequesterCookie()
{
    static qint32 next = 0;
    // Restarts at 1 after 0x7FFFFFFF, where adding 1 would overflow. The first cookie is 1, and 0,
    // the default requester of a FileOpenReply, is never handed out.
    next = next == 0x7FFFFFFF ? 1 : next + 1;
    return next;
}

bool FileOpenReply::read(MoxIStream& in)
{
    // The chain follows the wire order and stops at the first field that fails, so after false the
    // earlier fields may already be overwritten.
    return in.readInt8(error) && in.readInt32(requester) && in.readString(name) && in.readInt8(flag)
        && in.readInt32(handle);
}

bool FileCheckReply::read(MoxIStream& in)
{
    return in.readInt8(error) && in.readInt32(handle) && in.readInt32(values[0]) && in.readInt32(values[1])
        && in.readInt32(values[2]) && in.readInt32(values[3]);
}

bool FileReadReply::read(MoxIStream& in)
{
    return in.readInt8(error) && in.readInt32(handle) && in.readInt32(offset) && in.readInt32(size)
        && in.readByteArray(data);
}
