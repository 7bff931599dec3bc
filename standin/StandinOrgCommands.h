#ifndef STANDINORGCOMMANDS_H
#define STANDINORGCOMMANDS_H

#include "CommMsg.h"

class MoxIStream;
class StandinConnection;
class StandinServer;

// Device 9 besides the removal through the object trees: 1 adds an
// organisation, 3 changes one (each answered with the next command and an
// int32 code), 7 lists them as JSON (answer 8) with the session user's
// rights word on each and its creator. Administrators and an organisation's
// creator hold the owner word (32) on it, everyone else read (2). Adding
// takes an administrator or cfgEdit, a change the owner word. A new
// organisation also becomes an "org" node of the object trees.
class StandinOrgCommands
{
public:
    enum ResultCode : qint32 { Done = 0, Refused = 3, Invalid = 5 };
    enum Command : CommMsgHeader::MsgId { ReqAdd = 1, ReqEdit = 3, ReqList = 7, ResList = 8 };

    explicit StandinOrgCommands(StandinServer* server) : m_server(server) {}

    // False for a command this class does not serve.
    static bool serves(CommMsgHeader::MsgId msgId);
    void handle(StandinConnection* connection, CommMsgHeader::MsgId msgId, MoxIStream& body);

    // The rights word of the session user on an organisation.
    quint64 wordOn(StandinConnection* connection, int orgId) const;

private:
    void sendList(StandinConnection* connection);
    qint32 add(StandinConnection* connection, MoxIStream& body);
    qint32 edit(StandinConnection* connection, MoxIStream& body);
    int sessionUser(StandinConnection* connection) const;

    StandinServer* m_server;
};

#endif // STANDINORGCOMMANDS_H
