#ifndef FILETRANSFER_H
#define FILETRANSFER_H

#include "MoxModel.h"

#include <QFile>
#include <QObject>

// A download of one server file over device 27 into a local file, without a
// window. Kept by the single FileTransferContainer.
class FileTransfer : public QObject, public MoxHandler
{
    Q_OBJECT
public:
    FileTransfer(QObject* parent, const QString& name, const QString& localPath);

    const QString& name() const { return m_name; }
    qint32 requester() const { return m_requester; }
    qint32 handle() const { return m_handle; }
    qint32 offset() const { return m_offset; }
    qint32 size() const { return m_size; }

signals:
    void changed();

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    QString m_name;
    qint32 m_requester;
    qint32 m_handle = -1;
    qint32 m_offset = 0;
    qint32 m_size = 0;
    QFile m_file;
    MoxModelPtr m_rxBuf;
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
