#include "FileTransfer.h"

#include "CommMsg.h"
#include "FileTransferReplies.h"
#include "FileTransferRequests.h"
#include "RootModel.h"

FileTransfer::FileTransfer(QObject* parent, const QString& name, const QString& localPath)
    : QObject(parent)
    , m_name(name)
    , m_requester(nextFileRequesterCookie())
    , m_file(localPath)
{
    if (!m_file.open(QIODevice::WriteOnly))
        return;
    if (CommClientModel* comm = commClientModel()) {
        m_rxBuf = MoxModelPtr(comm->rxBuf);
        attach(m_rxBuf);
    }
    FileTransferContainer::instance()->add(this);
    sendReqFileOpen(m_requester, m_name, 1);
}

void FileTransfer::changeModelEvent(MoxChangeModelEvent* event)
{
    if (!(event->model == m_rxBuf))
        return;
    MoxFixedBuf* buf = fileTransferMessage(m_rxBuf);
    if (!buf)
        return;
    RxCommMsg msg(buf);
    switch (msg.msgId()) {
    case FileOpenReply::Cmd: {
        FileOpenReply reply;
        if (!reply.read(msg) || reply.requester != m_requester)
            return;
        if (reply.error == 0) {
            m_handle = reply.handle;
            m_offset = 0;
            sendReqFileCheck(m_handle, 0, 0);
        }
        emit changed();
        return;
    }
    case FileCheckReply::Cmd: {
        FileCheckReply reply;
        if (!reply.read(msg) || m_handle == -1 || reply.handle != m_handle)
            return;
        if (reply.error == 0) {
            m_size = reply.fileSize();
            sendReqFileRead(m_handle, m_offset, -1);
        }
        emit changed();
        return;
    }
    case FileReadReply::Cmd: {
        FileReadReply reply;
        if (!reply.read(msg) || m_handle == -1 || reply.handle != m_handle || reply.error != 0)
            return;
        takeFileChunk(m_file, m_handle, m_offset, reply.data);
        emit changed();
        return;
    }
    default:
        return;
    }
}

FileTransferContainer* FileTransferContainer::instance()
{
    static FileTransferContainer* container = new FileTransferContainer;
    return container;
}

void FileTransferContainer::add(FileTransfer* transfer)
{
    transfer->setParent(this);
    connect(transfer, &FileTransfer::changed, this, &FileTransferContainer::changed);
}

QList<FileTransfer*> FileTransferContainer::transfers() const
{
    return findChildren<FileTransfer*>(QString(), Qt::FindDirectChildrenOnly);
}
