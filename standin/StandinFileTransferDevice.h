#ifndef STANDINFILETRANSFERDEVICE_H
#define STANDINFILETRANSFERDEVICE_H

#include "StandinDevice.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>

// Device 27: named server files opened by handle, read in pieces, checked
// and closed. Serves "license.txt" by default.
class StandinFileTransferDevice : public StandinDevice
{
public:
    // Read size the device uses when the client asks for -1.
    static constexpr int DefaultReadSize = 4096;

    StandinFileTransferDevice();

    void handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body) override;
    void connectionClosed(StandinConnection* connection) override;

    void setFile(const QString& name, const QByteArray& content) { m_files.insert(name, content); }
    int openHandles() const { return m_handles.size(); }
    static QByteArray licenseText();

private:
    struct Handle
    {
        StandinConnection* connection = nullptr;
        QString name;
    };

    QMap<QString, QByteArray> m_files;
    QHash<qint32, Handle> m_handles;
    qint32 m_nextHandle = 1;
};

#endif // STANDINFILETRANSFERDEVICE_H
