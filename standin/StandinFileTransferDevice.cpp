/*
 * Serves named files from memory over numbered messages: 5 turns a name into a handle, 9 reports
 * the file's size, 11 returns a piece of it and 7 gives the handle up. A handle works only on the
 * connection that opened it, and it ends with that connection. Messages 5, 9 and 11 are answered
 * under the next higher number; 7 has no answer, and a body that cannot be read in full gets none
 * either.
 */
#include "StandinFileTransferDevice.h"

#include "StandinBytes.h"
#include "StandinConnection.h"

namespace {

constexpr quint8 DevFileTransfer = 27;
constexpr quint8 ErrorNone = 0;
constexpr quint8 ErrorNoFile = 2;
constexpr quint8 ErrorBadHandle = 9;

} // namespace

StandinFileTransferDevice::StandinFileTransferDevice()
    : StandinDevice(DevFileTransfer)
{
    m_files.insert(QStringLiteral("license.txt"), licenseText());
}

QByteArray StandinFileTransferDevice::licenseText()
{
    return QByteArrayLiteral(
        "Brevantor monitoring and service server\n"
        "LICENSE CERTIFICATE\n\n"
        "Licensee: Ulmar demo installation\n"
        "Terminals licensed: 50000\n"
        "Operator seats: 250\n"
        "Modules: monitoring, service requests, issues, spare parts, settlements, file store\n"
        "Valid until: 2027-12-31\n\n"
        "The licensee may run the server on one installation and connect any number of\n"
        "operator clients up to the number of seats above. Copying the server software to\n"
        "other installations requires a separate certificate.\n");
}

void StandinFileTransferDevice::connectionClosed(StandinConnection* connection)
{
    // erase() already returns the next entry, so the loop steps forward by itself only past
    // entries it keeps.
    for (auto it = m_handles.begin(); it != m_handles.end();) {
        if (it->connection == connection)
            it = m_handles.erase(it);
        else
            ++it;
    }
}

void StandinFileTransferDevice::handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body)
{
    MoxOStream out;
    switch (header.msgId) {
    case 5: {
        qint32 requester = 0;
        QString name;
        quint8 flag = 0;
        if (!body.readInt32(requester) || !body.readString(name) || !body.readInt8(flag))
            return;
        // An unknown name is still answered, with handle -1 and ErrorNoFile.
        qint32 handle = -1;
        quint8 error = ErrorNoFile;
        if (m_files.contains(name)) {
            handle = m_nextHandle++;
            // Only the name is kept, so each later read sees the content stored under it at that
            // moment.
            m_handles.insert(handle, Handle{connection, name});
            error = ErrorNone;
        }
        out.writeInt8(error);
        out.writeInt32(requester);
        out.writeString(name);
        out.writeInt8(flag);
        out.writeInt32(handle);
        connection->send(DevFileTransfer, 6, bytesOf(out));
        return;
    }
    case 7: {
        qint32 handle = 0;
        // For an unknown number value() yields a Handle with a null connection, so this one
        // comparison turns down both unknown handles and those of other connections.
        if (body.readInt32(handle) && m_handles.value(handle).connection == connection)
            m_handles.remove(handle);
        return;
    }
    case 9: {
        qint32 handle = 0, offset = 0, size = 0;
        if (!body.readInt32(handle) || !body.readInt32(offset) || !body.readInt32(size))
            return;
        const bool known = m_handles.value(handle).connection == connection;
        const qint32 fileSize = known ? qint32(m_files.value(m_handles.value(handle).name).size()) : 0;
        out.writeInt8(known ? ErrorNone : ErrorBadHandle);
        out.writeInt32(handle);
        out.writeInt32(offset);
        out.writeInt32(size);
        out.writeInt32(fileSize);   // the third of the four values: the file size
        out.writeInt32(0);
        connection->send(DevFileTransfer, 10, bytesOf(out));
        return;
    }
    case 11: {
        qint32 handle = 0, offset = 0, size = 0;
        if (!body.readInt32(handle) || !body.readInt32(offset) || !body.readInt32(size))
            return;
        const bool known = m_handles.value(handle).connection == connection;
        const QByteArray content = known ? m_files.value(m_handles.value(handle).name) : QByteArray();
        // A negative size means 4096 bytes, and a large one is cut to 1048576. mid() then stops at
        // the end of the content: offset 4000 with size -1 in a 5000-byte file gives 1000 bytes,
        // and an offset past the end gives none.
        const int length = size < 0 ? DefaultReadSize : qMin(size, 1 << 20);
        const QByteArray data = offset >= 0 ? content.mid(offset, length) : QByteArray();
        out.writeInt8(known ? ErrorNone : ErrorBadHandle);
        out.writeInt32(handle);
        out.writeInt32(offset);
        // The length sent is that of the piece, which may be less than the size asked for.
        out.writeInt32(data.size());
        out.writeByteArray(data);
        connection->send(DevFileTransfer, 12, bytesOf(out));
        return;
    }
    default:
        return;
    }
}
