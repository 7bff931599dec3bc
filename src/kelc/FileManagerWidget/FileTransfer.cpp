/*
 * Runs downloads that have no window and keeps them under one container that lives for the whole
 * run. A transfer starts in its constructor; if the start succeeds, it moves from the caller's
 * parent to the container, which repeats its changed signal.
 */
#include "FileTransfer.h"

FileTransfer::FileTransfer(QObject* parent, const QString& name, const QString& localPath)
    : QObject(parent)
    , m_download(name, localPath)
{
    connect(&m_download, &FileDownload::changed, this, &FileTransfer::changed);
    if (m_download.start())
        FileTransferContainer::instance()->add(this);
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
    // The child list is the register itself, so a deleted transfer drops out of it.
    return findChildren<FileTransfer*>(QString(), Qt::FindDirectChildrenOnly);
}
