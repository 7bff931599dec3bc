/*
 * Sends the login request and turns the server's answers into application state. recvMsg() picks a
 * handler by message id; a handler reads its fields first, then updates the shared models and sets
 * the application state last. A false result means that the id is unknown or a field could not be
 * read.
 */
#include "AuthCvdh.h"

#include "CommTcpSocket.h"
#include "CurrentUser.h"
#include "GroupTable.h"
#include "MoxLogFile.h"
#include "RootModel.h"

namespace {

void logDebug(const QString& text)
{
    MoxLogFile::debug(text);
}

} // namespace

AuthCvdh::AuthCvdh()
    : VirtualDevHandler(KelcDev::Auth)
{
}

bool AuthCvdh::recvMsg(CommTcpSocket* socket)
{
    switch (socket->rxMsg().msgId()) {
    case ResLoginOk: return recvLoginOk(socket);
    case ResLoginFail: return recvLoginFail(socket);
    case Logout: return recvLogout();
    default: return false;
    }
}

bool AuthCvdh::sendReqLogin(const QString& login, const QString& password)
{
    TxCommMsg* msg = beginCommRequest(KelcDev::Auth, ReqLogin);
    if (!msg)
        return false;
    msg->writeInt16(LoginRequestTag);
    msg->writeString(login);
    msg->writeString(password);
    // Kept in a local so that the wipe below runs whether or not sending worked.
    const bool sent = sendCommRequest();
    // The password must not linger in the transmit buffer, where the model
    // window or a later short request could show it.
    if (CommTcpSocket* socket = commSocket()) {
        socket->txBuf()->data.fill('\0');
        socket->txMsg()->setMsgHeader(0, 0);
    }
    return sent;
}

bool AuthCvdh::recvLoginOk(CommTcpSocket* socket)
{
    RxCommMsg msg = socket->rxMsg();
    // The fields are read in message order: user id, keepalive time, group row. Nothing is stored
    // until all three are in, so a short message leaves the current login data untouched.
    qint32 userId = 0;
    if (!msg.readInt32(userId)) {
        logDebug(QStringLiteral("iStream.readInt(userId) == false"));
        return false;
    }
    qint32 keepalive = 0;
    if (!msg.readInt32(keepalive)) {
        logDebug(QStringLiteral("iStream.readInt(sessionKeepaliveTime) == false"));
        return false;
    }
    GroupTableRow group;
    if (!group.readDataFrom(msg)) {
        logDebug(QStringLiteral("groupTableRow.readDataFrom(rxMsg) == false"));
        return false;
    }

    if (CommClientModel* comm = commClientModel()) {
        comm->failConnectingCount->setValue(0, this);
        comm->sessionKeepaliveTime->setValue(keepalive, this);
    }
    if (DataModel* data = dataModel()) {
        // Whoever watches the login can tell a login as another user.
        data->userBefore = data->userId->value();
        // Replaced only after the old id is saved: user 8 logging in after user 5 leaves 5 in
        // userBefore.
        data->userId->setValue(userId, this);
    }
    setCurrentUserGroup(group);
    // Set last, so whoever reacts to the state finds the new user and group in place.
    setAppState(APPSTATE_LOGIN_SUCCESS, this);
    return true;
}

bool AuthCvdh::recvLoginFail(CommTcpSocket* socket)
{
    RxCommMsg msg = socket->rxMsg();
    QString reason;
    if (!msg.readString(reason))
        return false;
    // Stored before the state changes, so the reason is there for whoever reacts to the failure.
    if (DataModel* data = dataModel())
        data->lastErrorStr->setValue(reason, this);
    setAppState(APPSTATE_LOGIN_FAIL, this);
    return true;
}

bool AuthCvdh::recvLogout()
{
    setAppState(APPSTATE_LOGOUT, this);
    return true;
}
