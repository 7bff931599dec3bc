/*
 * Answers requests to two account devices, 8 for users and 9 for organisations. handle first
 * applies the scripted behaviour, which can silence a request or fix its answer, then passes list
 * and change commands to the command classes and deals with removals itself. A removal is checked
 * step by step against the session, the object trees and the administrators, and is prepared only
 * when all checks pass. The answer is sent before the prepared removal is finished.
 */
#include "StandinAccountDevices.h"

#include "StandinAdministrators.h"
#include "StandinBytes.h"
#include "StandinConnection.h"
#include "StandinData.h"
#include "StandinOrgCommands.h"
#include "StandinRemoval.h"
#include "StandinServer.h"
#include "StandinSessionDevices.h"
#include "StandinTreeDevices.h"
#include "StandinUserCommands.h"

namespace {

using Key = StandinObjectTrees::Key;

// The body of a plain answer: one 32-bit result code and nothing else.
QByteArray codeBody(qint32 code)
{
    MoxOStream out;
    out.writeInt32(code);
    return bytesOf(out);
}

// An answer carries the request's id plus one, so 5 is answered with 6 and 15 with 16.
enum Commands : CommMsgHeader::MsgId { ReqRemoveOrg = 5, ReqRemoveUser = 15 };

} // namespace

// Returns 0 when there is no server, no authentication device or no login on this connection;
// callers treat 0 as refused.
int StandinAccountDevice::sessionUser(StandinConnection* connection) const
{
    const StandinAuthDevice* auth = server() ? server()->authDevice() : nullptr;
    return auth && auth->isLoggedIn(connection) ? auth->userId(connection) : 0;
}

void StandinAccountDevice::handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body)
{
    if (devId() == 8 && StandinUserCommands::serves(header.msgId)) {
        // The list and the changes of the users device answer for themselves;
        // a scripted silence covers them too.
        if (m_script.kind == Script::Silent)
            return;
        // Request 1 is exempt from the fixed code and still gets its real answer.
        if (m_script.kind == Script::FixedCode && header.msgId != 1) {
            connection->send(devId(), CommMsgHeader::MsgId(header.msgId + 1), codeBody(m_script.code));
            return;
        }
        StandinUserCommands(server()).handle(connection, header.msgId, body);
        return;
    }
    if (devId() == 9 && StandinOrgCommands::serves(header.msgId)) {
        if (m_script.kind == Script::Silent)
            return;
        // A scripted list is sent exactly as given and takes precedence over the real one, also
        // when a fixed code is set for the other requests.
        if (header.msgId == StandinOrgCommands::ReqList && !m_script.listJson.isEmpty()) {
            MoxOStream out;
            out.writeByteArray(m_script.listJson);
            connection->send(devId(), StandinOrgCommands::ResList, bytesOf(out));
            return;
        }
        if (m_script.kind == Script::FixedCode && header.msgId != StandinOrgCommands::ReqList) {
            connection->send(devId(), CommMsgHeader::MsgId(header.msgId + 1), codeBody(m_script.code));
            return;
        }
        StandinOrgCommands(server()).handle(connection, header.msgId, body);
        return;
    }
    // The ids count only on their own device: 15 on device 8 and 5 on device 9. Anything else that
    // reaches this point gets no answer.
    const bool known = (devId() == 8 && header.msgId == ReqRemoveUser) || (devId() == 9 && header.msgId == ReqRemoveOrg);
    if (!known)
        return;
    const CommMsgHeader::MsgId answer = CommMsgHeader::MsgId(header.msgId + 1);
    switch (m_script.kind) {
    case Script::Silent:
        return;
    case Script::FixedCode:
        connection->send(devId(), answer, codeBody(m_script.code));
        return;
    case Script::Normal:
        break;
    }
    // Filled only just before Done is returned, so an invalid or refused request leaves it empty
    // and finish is not called.
    std::optional<StandinRemoval> removal;
    const qint32 code = devId() == 8 ? removeUser(connection, body, removal) : removeOrg(connection, body, removal);
    // The client gets its result code first; finish runs after that.
    connection->send(devId(), answer, codeBody(code));
    if (removal)
        removal->finish();
}

qint32 StandinAccountDevice::removeUser(StandinConnection* connection, MoxIStream& body,
                                        std::optional<StandinRemoval>& removal)
{
    QString type;
    qint32 id = 0;
    quint32 newOwner = 0;
    // The body must hold exactly the type, the id and the new owner; leftover bytes make it
    // invalid as well.
    if (!body.readString(type) || !body.readInt32(id) || !body.readInt32(newOwner) || body.remaining() != 0)
        return Invalid;
    if (type != QLatin1String("user"))
        return Invalid;
    const int userId = sessionUser(connection);
    StandinObjectTrees* trees = standinObjectTrees(server());
    // A nonzero userId also proves that server() is set, which the lines below rely on.
    if (!userId || !trees)
        return Refused;
    // The trees are built on first need and must exist before contains or any rights check is
    // asked.
    if (!trees->isBuilt())
        trees->build(server()->data());
    // An unknown id is Invalid, but a system account or the caller's own id is Refused, whether or
    // not the tree contains it.
    const Key removed(QStringLiteral("user"), id);
    // The system's own accounts and the session's own user stay.
    if (id < StandinData::FirstPersonId || id == userId || !trees->contains(removed))
        return id == userId || id < StandinData::FirstPersonId ? Refused : Invalid;
    if (!standinUserHolds(server(), connection, removed, StandinObjectTrees::Write))
        return Refused;
    // A new owner of 0 means no heir and skips both checks. Otherwise the heir must exist and
    // differ from the removed user.
    const Key heir(QStringLiteral("user"), int(newOwner));
    if (newOwner != 0 && (int(newOwner) == id || !trees->contains(heir)))
        return Invalid;
    // Only a person inherits: a system account owns nothing of anybody's.
    if (newOwner != 0 && int(newOwner) < StandinData::FirstPersonId)
        return Refused;
    // The effect on the administrators is worked out before any removal is prepared: if none would
    // be left, the request ends here as Refused.
    StandinAdministrators administrators(server());
    administrators.removeUser(id, int(newOwner));
    if (!administrators.leavesOne())
        return Refused;
    // Heir 0: the objects go with the user.
    removal.emplace(server()).removeUser(id, int(newOwner));
    return Done;
}

qint32 StandinAccountDevice::removeOrg(StandinConnection* connection, MoxIStream& body,
                                       std::optional<StandinRemoval>& removal)
{
    qint32 id = 0;
    if (!body.readInt32(id) || body.remaining() != 0)
        return Invalid;
    const int userId = sessionUser(connection);
    StandinObjectTrees* trees = standinObjectTrees(server());
    if (!userId || !trees)
        return Refused;
    if (!trees->isBuilt())
        trees->build(server()->data());
    const Key org(QStringLiteral("org"), id);
    // The organisation must be found both in the tree and in the server's data; missing from
    // either makes the request Invalid.
    if (!trees->contains(org) || server()->data().indexOfId(QByteArrayLiteral("org"), id) < 0)
        return Invalid;
    // Removing takes the write right, as on the organisation's tree node.
    if (!standinUserHolds(server(), connection, org, StandinObjectTrees::Write))
        return Refused;
    // The administrators' team hangs under an organisation.
    StandinAdministrators administrators(server());
    // Removing the organisation could take the administrators' team with it, so the same test as
    // for users applies: at least one administrator must remain.
    administrators.removeTreeObject(org);
    if (!administrators.leavesOne())
        return Refused;
    removal.emplace(server()).removeOrg(id);
    return Done;
}

void registerStandinAccountDevices(StandinServer* server)
{
    // One class serves both devices; each instance tells by its devId which requests are its own.
    // The server is handed ownership of them.
    for (int dev : {8, 9})
        server->registerDevice(std::make_unique<StandinAccountDevice>(CommMsgHeader::DevId(dev)));
}
