/*
 * Answers a connection's keepalives, logs it in and out, and serves the update-information text
 * from an offset. A login ends either in an entry in m_sessions and reply 2, or in refuse and
 * reply 3. isLoggedIn and userId read that map, and login, refusal and logout change it before
 * they call the server's updateFrameLimit. A refusal or logout also ends the connection's table
 * subscriptions in the table data device.
 */
#include "StandinSessionDevices.h"

#include "GroupTable.h"
#include "StandinBytes.h"
#include "StandinConnection.h"
#include "StandinData.h"
#include "StandinServer.h"
#include "StandinTableDataDevice.h"
#include "StandinTreeDevices.h"

namespace {

constexpr quint8 SystemDev = 1;
constexpr quint8 AuthDev = 2;
constexpr quint8 UpdateDev = 19;

} // namespace

StandinSystemDevice::StandinSystemDevice()
    : StandinDevice(SystemDev)
{
}

void StandinSystemDevice::handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream&)
{
    if (header.msgId == 10 && m_answerKeepalive)
        connection->send(SystemDev, 11);
}

bool StandinSystemDevice::pushError(StandinConnection* connection, const QString& text)
{
    MoxOStream out;
    out.writeString(text);
    return connection->send(SystemDev, 14, bytesOf(out));
}

StandinAuthDevice::StandinAuthDevice(StandinData* data)
    : StandinDevice(AuthDev)
    , m_data(data)
{
}

void StandinAuthDevice::handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body)
{
    if (header.msgId != 1 || m_silent)
        return;
    // Rights changes the connection set and did not commit are not for
    // whoever logs in now, nor for the same user after a refused login.
    if (StandinObjectTrees* trees = server() ? standinObjectTrees(server()) : nullptr)
        trees->discard(quintptr(connection));
    qint16 tag = 0;
    QString login;
    QString password;
    // The reads stop at the first field that is missing or wrong, so login and password are used
    // only when the tag and both strings were there.
    if (!body.readInt16(tag) || tag != 18 || !body.readString(login) || !body.readString(password)) {
        refuse(connection, QStringLiteral("Неверный запрос"));
        return;
    }
    if (m_refuseAll) {
        refuse(connection, m_refuseReason);
        return;
    }
    const StandinData::Account* account = m_data->account(login);
    // An unknown login and a wrong password get the same empty reason, so the reply does not tell
    // which it was.
    if (!account || !account->password.matches(password)) {
        refuse(connection, QString());
        return;
    }

    // Stays a default row when the table is not a GroupTable or has no row for the account's
    // group; the login succeeds all the same.
    GroupTableRow group;
    if (auto* groups = dynamic_cast<GroupTable*>(m_data->table(QByteArrayLiteral("Group")))) {
        if (GroupTableRow* row = groups->rowById(account->groupId))
            group = *row;
    }
    m_sessions.insert(connection, account->userId);
    if (server())
        server()->updateFrameLimit(connection);

    MoxOStream out;
    out.writeInt32(qint32(account->userId));
    out.writeInt32(qint32(m_keepalive));
    group.writeDataTo(out);
    connection->send(AuthDev, 2, bytesOf(out));
    if (server())
        server()->log(QStringLiteral("login %1 (user %2)").arg(login).arg(account->userId));
}

void StandinAuthDevice::endSession(StandinConnection* connection)
{
    m_sessions.remove(connection);
    // What the session subscribed to is not for whoever logs in next.
    if (StandinTableDataDevice* tables = server() ? server()->tableData() : nullptr)
        tables->endSubscriptions(connection);
    if (server())
        server()->updateFrameLimit(connection);
}

void StandinAuthDevice::refuse(StandinConnection* connection, const QString& reason)
{
    // Harmless for a connection that was not logged in: there is no entry to remove.
    endSession(connection);
    MoxOStream out;
    out.writeString(reason);
    connection->send(AuthDev, 3, bytesOf(out));
}

void StandinAuthDevice::connectionClosed(StandinConnection* connection)
{
    // The table data device drops the subscriptions in its own connectionClosed.
    m_sessions.remove(connection);
}

bool StandinAuthDevice::pushLogout(StandinConnection* connection)
{
    // The session is over even if the message cannot be sent; the result speaks of the send alone.
    endSession(connection);
    return connection->send(AuthDev, 4);
}

StandinUpdateDevice::StandinUpdateDevice()
    : StandinDevice(UpdateDev)
    , m_version(QStringLiteral("1.4.2"))
    , m_installer(QStringLiteral("kelc-setup-1.4.2.exe"))
{
}

void StandinUpdateDevice::setOffer(const QString& version, const QString& installer)
{
    m_version = version;
    m_installer = installer;
}

QByteArray StandinUpdateDevice::fileContent() const
{
    // Built anew at each call, so setOffer between two requests of one download changes the bytes
    // and the size.
    return (m_version + QLatin1Char('\n') + m_installer + QLatin1Char('\n')).toUtf8();
}

void StandinUpdateDevice::handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body)
{
    if (header.msgId != 3 || m_silent)
        return;
    QString name;
    qint32 offset = 0;
    if (!body.readString(name) || !body.readInt32(offset))
        return;
    const QByteArray content = fileContent();
    // The offset may equal the size: the default content has 27 bytes, so 27 is answered with flag
    // 1 and no bytes, 28 with flag 0.
    const bool known = name == QLatin1String("kelc-win32-1.lastver") && offset >= 0 && offset <= content.size();
    MoxOStream out;
    out.writeInt8(quint8(known ? 1 : 0));
    out.writeString(name);
    out.writeInt32(qint32(content.size()));
    out.writeInt32(offset);
    out.writeByteArray(known ? content.mid(offset) : QByteArray());
    connection->send(UpdateDev, 4, bytesOf(out));
}
