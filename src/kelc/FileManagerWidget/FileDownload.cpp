/*
 * Runs a download as a chain in which each reply triggers the next request: open, check, read,
 * then takeFileChunk() for each piece. start() begins it and changeModelEvent() carries it on. The
 * open reply is matched by requester cookie, later ones by the handle it brought.
 */
#include "FileDownload.h"

#include "FileTransferReplies.h"
#include "FileTransferRequests.h"
#include "RootModel.h"

FileDownload::FileDownload(const QString& name, const QString& localPath, QObject* parent)
    : QObject(parent)
    , m_name(name)
    , m_requester(nextFileRequesterCookie())
    , m_file(localPath)
{
}

bool FileDownload::start()
{
    if (!m_file.open(QIODevice::WriteOnly))
        return false;
    // Attached before the open request goes out, so its reply can't be missed.
    if (CommClientModel* comm = commClientModel()) {
        m_rxBuf = MoxModelPtr(comm->rxBuf);
        attach(m_rxBuf);
    }
    sendReqFileOpen(m_requester, m_name, 1);
    return true;
}

void FileDownload::changeModelEvent(MoxChangeModelEvent* event)
{
    if (!(event->model == m_rxBuf))
        return;
    FileTransferReply reply;
    if (!readFileTransferReply(m_rxBuf, reply))
        return;
    quint8 error = 0;
    switch (reply.cmd) {
    case FileOpenReply::Cmd:
        // The receive buffer is shared with other transfers, so replies to them arrive here as
        // well.
        if (reply.open.requester != m_requester)
            return;
        error = reply.open.error;
        if (error == 0) {
            m_handle = reply.open.handle;
            m_offset = 0;
            sendReqFileCheck(m_handle, 0, 0);
        }
        break;
    case FileCheckReply::Cmd:
        // Without the -1 test, a reply carrying handle -1 would match a download that has no open
        // file.
        if (m_handle == -1 || reply.check.handle != m_handle)
            return;
        error = reply.check.error;
        if (error == 0) {
            m_size = reply.check.fileSize();
            sendReqFileRead(m_handle, m_offset, -1);
        }
        break;
    case FileReadReply::Cmd:
        if (m_handle == -1 || reply.read.handle != m_handle)
            return;
        error = reply.read.error;
        if (error == 0)
            takeFileChunk(m_file, m_handle, m_offset, reply.read.data);
        break;
    default:
        return;
    }
    // No further request was sent for a refused step, so the chain stops here.
    if (error != 0)
        emit refused(error);
    emit changed();
}
