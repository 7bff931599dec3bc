#ifndef AUTHCVDH_H
#define AUTHCVDH_H

#include "VirtualDevHandler.h"

// Device 2: the login request and the server's verdict on it.
class AuthCvdh : public VirtualDevHandler
{
    Q_OBJECT
public:
    enum Command : CommMsgHeader::MsgId {
        ReqLogin = 1,
        ResLoginOk = 2,
        ResLoginFail = 3,
        Logout = 4
    };

    // The first field of every login request.
    static constexpr qint16 LoginRequestTag = 18;

    AuthCvdh();

    bool recvMsg(CommTcpSocket* socket) override;

    static bool sendReqLogin(const QString& login, const QString& password);

private:
    bool recvLoginOk(CommTcpSocket* socket);
    bool recvLoginFail(CommTcpSocket* socket);
    bool recvLogout();
};

#endif // AUTHCVDH_H
