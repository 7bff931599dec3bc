#ifndef FILETRANSFER_H
#define FILETRANSFER_H

#include "FileDownload.h"

#include <QList>
#include <QObject>
#include <QString>

// A download of one server file over device 27 into a local file, without a
// window. Kept by the single FileTransferContainer.
class FileTransfer : public QObject
{
    Q_OBJECT
public:
    FileTransfer(QObject* parent, const QString& name, const QString& localPath);

    const QString& name() const { return m_download.name(); }
    qint32 requester() const { return m_download.requester(); }
    qint32 handle() const { return m_download.handle(); }
    qint32 offset() const { return m_download.offset(); }
    qint32 size() const { return m_download.size(); }

signals:
    void changed();

private:
    FileDownload m_download;
};

// The transfers of the program; lives for the whole run.
class FileTransferContainer : public QObject
{
    Q_OBJECT
public:
    static FileTransferContainer* instance();

    void add(FileTransfer* transfer);
    QList<FileTransfer*> transfers() const;

signals:
    void changed();

private:
    FileTransferContainer() = default;
};

#endif // FILETRANSFER_H
