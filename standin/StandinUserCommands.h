#ifndef STANDINUSERCOMMANDS_H
#define STANDINUSERCOMMANDS_H

#include "CommMsg.h"

#include <QHash>

#include <optional>

class MoxIStream;
class StandinConnection;
class StandinRemoval;
class StandinServer;

// Device 8 besides the removal through the object trees: the user list
// (1 → 2) with the session user's rights word on each user, and the changes
// 3 add, 5 edit, 7 remove, 9 set password and 11 change one's own password,
// each answered with the next command and an int32 code. Administrators and
// a user's creator hold the owner word (32) on it, everyone else what the
// object trees give them on the user (their own account at least read); a
// change of another user needs the owner word. Adding takes admin or
// cfgEdit, and giving a group (a row's extraInt names the account's group)
// takes an administrator; a row naming a group, organisation, job title or
// city that is not there is invalid (0 names none). Logins are unique. Passwords are kept only as hashes, and
// no body is logged. The list gives a user's rate per hour only to those who
// may know the user's pay (StandinPayReader), 0 to everyone else.
class StandinUserCommands
{
public:
    enum ResultCode : qint32 { Done = 0, Refused = 3, Invalid = 5, LoginTaken = 6, WrongPassword = 261 };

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
    // A removal done is left in removal, to be finished after the reply.
    qint32 remove(int sessionUser, MoxIStream& body, std::optional<StandinRemoval>& removal);
    qint32 setPassword(int sessionUser, MoxIStream& body);
    qint32 changeOwnPassword(int sessionUser, MoxIStream& body);
    // No account and no other user has the login; blanks are no login.
    bool isLoginFree(const QString& login, int exceptId) const;
    bool isAdministrator(int userId) const;
    bool mayAddUsers(int userId) const;
    int sessionUser(StandinConnection* connection) const;

    StandinServer* m_server;
};

// Whose pay one session may know (settlement lines, a user's rate per
// hour): the session user's own and that of the users whose rights word on
// device 8 reads them. Without a session nobody's, unless the server asks no
// login at all (tests of a single device), where everybody's. Made for one
// reply or push; it keeps the words it looked up.
class StandinPayReader
{
public:
    static StandinPayReader of(StandinServer* server, const StandinConnection* connection);
    // Everybody's pay.
    static StandinPayReader everything(StandinServer* server);

    bool readsAll() const { return m_all; }
    bool reads(int userId);

private:
    StandinPayReader(StandinServer* server, int viewerId, bool all);

    StandinServer* m_server;
    int m_viewerId;
    bool m_all;
    QHash<int, bool> m_known;
};

#endif // STANDINUSERCOMMANDS_H
