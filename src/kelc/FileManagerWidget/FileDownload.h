#ifndef FILEDOWNLOAD_H
#define FILEDOWNLOAD_H

#include "MoxModel.h"

#include <QFile>
#include <QObject>
#include <QString>

// One whole-file download over device 27 into a local file: the open, the
// size check, then the pieces from the offset on until the empty one ends it
// and hands the handle back. A step the server refuses ends the download
// where it is. The download without a window and the panel of the
// "Загрузки" window both run on it and only show what it says.
class FileDownload : public QObject, public MoxHandler
{
    Q_OBJECT
public:
    FileDownload(const QString& name, const QString& localPath, QObject* parent = nullptr);

    // Opens the local file for writing and asks the server for the file;
    // false, and nothing asked, when the local file cannot be written.
    bool start();

    const QString& name() const { return m_name; }
    qint32 requester() const { return m_requester; }
    // -1 before the open and after the last piece.
    qint32 handle() const { return m_handle; }
    qint32 offset() const { return m_offset; }
    // As the server's check gave it; 0 until then.
    qint32 size() const { return m_size; }

signals:
    // The server's code for the step it refused; changed() follows.
    void refused(qint32 error);
    // After each reply to this download, a refusal included.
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

#endif // FILEDOWNLOAD_H
