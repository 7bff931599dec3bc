/*
 * Answers the organisation commands of device 9. handle() passes a list request to sendList() and
 * the two changes to add() or edit(), then sends back the code they return. Both changes decode
 * the body by the table's schema, check rights, encode the row again and store it through the
 * server's putRow(). Rights come from the session: sessionUser() finds the user, and wordOn()
 * makes a word from that user's group and the creator that add() recorded.
 */
#include "StandinOrgCommands.h"

#include "GroupTable.h"
#include "OrgTable.h"
#include "StandinBytes.h"
#include "StandinConnection.h"
#include "StandinData.h"
#include "StandinDictionaryDevices.h"
#include "StandinSchema.h"
#include "StandinServer.h"
#include "StandinSessionDevices.h"
#include "StandinTreeDevices.h"
#include "UserTable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr int AdministratorsGroup = 1;
constexpr quint64 CfgEditBit = 0x2;  // mask 0
// Same bits as Owner and Read in StandinObjectTrees::Right, so a word means the same here as in
// the trees.
constexpr quint64 OwnerWord = 32;
constexpr quint64 ReadWord = 2;
const QByteArray OrgTableName = QByteArrayLiteral("org");

QByteArray codeBody(qint32 code)
{
    MoxOStream out;
    out.writeInt32(code);
    return bytesOf(out);
}

} // namespace

bool StandinOrgCommands::serves(CommMsgHeader::MsgId msgId)
{
    return msgId == ReqAdd || msgId == ReqEdit || msgId == ReqList;
}

// 0 stands for nobody: no server, no auth device, or a connection that is not logged in.
int StandinOrgCommands::sessionUser(StandinConnection* connection) const
{
    const StandinAuthDevice* auth = m_server ? m_server->authDevice() : nullptr;
    return auth && auth->isLoggedIn(connection) ? auth->userId(connection) : 0;
}

quint64 StandinOrgCommands::wordOn(StandinConnection* connection, int orgId) const
{
    const int user = sessionUser(connection);
    // Must come before the creator test: an organisation without a creator gives 0, which would
    // equal a missing user and yield the owner word.
    if (!user)
        return 0;
    const GroupTableRow* group = standinSessionGroup(m_server, m_server->data(), connection);
    if ((group && group->id == AdministratorsGroup) || m_server->data().orgCreator(orgId) == user)
        return OwnerWord;
    return ReadWord;
}

void StandinOrgCommands::handle(StandinConnection* connection, CommMsgHeader::MsgId msgId, MoxIStream& body)
{
    if (msgId == ReqList) {
        sendList(connection);
        return;
    }
    // Stays Refused for a connection without a user, whose body is then not read at all.
    qint32 code = Refused;
    if (sessionUser(connection)) {
        if (msgId == ReqAdd)
            code = add(connection, body);
        else if (msgId == ReqEdit)
            code = edit(connection, body);
        else
            return;
    }
    // The answer's number is the request's plus one: 1 is answered by 2, 3 by 4.
    connection->send(9, CommMsgHeader::MsgId(msgId + 1), codeBody(code));
}

// An answer goes out in every case; without a login or the table its "data" is an empty array.
void StandinOrgCommands::sendList(StandinConnection* connection)
{
    const StandinData& data = m_server->data();
    auto* users = dynamic_cast<const UserTable*>(data.table(QByteArrayLiteral("User")));
    QJsonArray orgs;
    if (sessionUser(connection)) {
        if (auto* table = dynamic_cast<const OrgTable*>(data.table(OrgTableName))) {
            for (const OrgTableRow* row : table->rows()) {
                const int ownerId = data.orgCreator(row->id);
                // Without a creator or a matching user row the name is sent empty, while owner_id
                // still carries the recorded id.
                const UserTableRow* owner = users && ownerId ? users->rowById(ownerId) : nullptr;
                QJsonObject object;
                object.insert(QStringLiteral("id"), row->id);
                object.insert(QStringLiteral("name"), QString(row->name));
                object.insert(QStringLiteral("phone"), QString(row->phone));
                object.insert(QStringLiteral("email"), QString(row->email));
                object.insert(QStringLiteral("site"), QString(row->site));
                object.insert(QStringLiteral("permission"), qint64(wordOn(connection, row->id)));
                object.insert(QStringLiteral("owner_name"), owner ? QString(owner->name) : QString());
                object.insert(QStringLiteral("owner_id"), ownerId);
                orgs.append(object);
            }
        }
    }
    QJsonObject envelope;
    envelope.insert(QStringLiteral("status"), 0);
    envelope.insert(QStringLiteral("data"), orgs);
    MoxOStream out;
    out.writeByteArray(QJsonDocument(envelope).toJson(QJsonDocument::Compact));
    connection->send(9, ResList, bytesOf(out));
}

qint32 StandinOrgCommands::add(StandinConnection* connection, MoxIStream& body)
{
    const StandinSchema::Table* schema = StandinSchema::find(OrgTableName);
    StandinSchema::Values row;
    // The body must hold exactly one row, so bytes left over make it Invalid. This is checked
    // before the rights, so a malformed body gives 5 even to a user who may not add.
    if (!schema || !StandinSchema::readRow(*schema, body, &row) || body.remaining() != 0)
        return Invalid;
    const GroupTableRow* group = standinSessionGroup(m_server, m_server->data(), connection);
    if (!group || (group->id != AdministratorsGroup && !(group->masks[0] & CfgEditBit)))
        return Refused;
    const int nameField = StandinSchema::fieldIndex(*schema, QStringLiteral("name"));
    // A name of blanks only counts as empty, but a valid name is stored as sent, untrimmed.
    if (row.at(nameField).toString().trimmed().isEmpty())
        return Invalid;
    // Asked for only after the checks, so a rejected request takes no id.
    const int id = m_server->data().takeRowId(OrgTableName);
    if (id == 0)
        return Invalid;
    // Column 0 is the id; whatever the client sent there is overwritten.
    row[0] = id;
    MoxOStream out;
    StandinSchema::writeRow(*schema, row, out);
    if (!m_server->putRow(OrgTableName, bytesOf(out)))
        return Invalid;
    // Recorded only once the row is stored; from here on wordOn() gives this user the owner word
    // on the new organisation.
    m_server->data().setOrgCreator(id, sessionUser(connection));
    if (StandinObjectTrees* trees = standinObjectTrees(m_server)) {
        // A first build takes in the data's organisations, the new row among them, so the node is
        // added by hand only to trees that already stand.
        if (!trees->isBuilt())
            trees->build(m_server->data());
        else
            trees->addObject(StandinObjectTrees::Key(QStringLiteral("org"), id), row.at(nameField).toString(),
                             trees->allObjects());
    }
    return Done;
}

qint32 StandinOrgCommands::edit(StandinConnection* connection, MoxIStream& body)
{
    const StandinSchema::Table* schema = StandinSchema::find(OrgTableName);
    StandinSchema::Values row;
    if (!schema || !StandinSchema::readRow(*schema, body, &row) || body.remaining() != 0)
        return Invalid;
    const int id = row.at(0).toInt();
    // The id comes from the client and must name an existing row, so a change cannot create an
    // organisation.
    if (m_server->data().indexOfId(OrgTableName, id) < 0)
        return Invalid;
    // A plain reader's word is 2, and 2 & 32 is 0, so only administrators and the creator pass.
    if (!(wordOn(connection, id) & OwnerWord))
        return Refused;
    const int nameField = StandinSchema::fieldIndex(*schema, QStringLiteral("name"));
    if (row.at(nameField).toString().trimmed().isEmpty())
        return Invalid;
    MoxOStream out;
    StandinSchema::writeRow(*schema, row, out);
    return m_server->putRow(OrgTableName, bytesOf(out)) ? Done : Invalid;
}
