#ifndef STANDINUSERCOMMANDS_H
#define STANDINUSERCOMMANDS_H

#include "CommMsg.h"

class MoxIStream;
class StandinConnection;
class StandinServer;

// Device 8 besides the removal through the object trees: the user list
// (1 → 2) with the session user's rights word on each user, and the changes
// 3 add, 5 edit, 7 remove and 9 set password, each answered with the next
// command and an int32 code. Administrators and a user's creator hold the
// owner word (32) on it, everyone else read (2); a change needs the owner
// word. Passwords are kept only as hashes, and no body is logged.
class StandinUserCommands
{
public:
    enum ResultCode : qint32 { Done = 0, Refused = 3, Invalid = 5, LoginTaken = 6 };

    explicit StandinUserCommands(StandinServer* server) : m_server(server) {}

    // False for a command this class does not serve.
    static bool serves(CommMsgHeader::MsgId msgId);
    void handle(StandinConnection* connection, CommMsgHeader::MsgId msgId, MoxIStream& body);

    // The rights word of the session user on a user.
    quint64 wordOn(int sessionUser, int userId) const;

private:
    void sendList(StandinConnection* connection);
    qint32 add(int sessionUser, MoxIStream& body);
    qint32 edit(int sessionUser, MoxIStream& body);
    qint32 remove(int sessionUser, MoxIStream& body);
    qint32 setPassword(int sessionUser, MoxIStream& body);
    bool isAdministrator(int userId) const;
    int sessionUser(StandinConnection* connection) const;

    StandinServer* m_server;
};

#endif // STANDINUSERCOMMANDS_H
