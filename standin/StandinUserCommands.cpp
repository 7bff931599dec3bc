#include "StandinUserCommands.h"

#include "StandinBytes.h"
#include "StandinConnection.h"
#include "StandinData.h"
#include "StandinObjectTrees.h"
#include "StandinSchema.h"
#include "StandinServer.h"
#include "StandinSessionDevices.h"
#include "StandinTreeDevices.h"
#include "UserTable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using Key = StandinObjectTrees::Key;

enum Commands : CommMsgHeader::MsgId { ReqList = 1, ResList = 2, ReqAdd = 3, ReqEdit = 5, ReqRemove = 7,
                                       ReqSetPassword = 9 };

constexpr int AdministratorsGroup = 1;
constexpr quint64 OwnerWord = 32;
constexpr quint64 ReadWord = 2;
const QByteArray UserTableName = QByteArrayLiteral("User");

QByteArray codeBody(qint32 code)
{
    MoxOStream out;
    out.writeInt32(code);
    return bytesOf(out);
}

QJsonObject userJson(const UserTableRow& row, quint64 word, const QString& ownerName)
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), row.id);
    object.insert(QStringLiteral("name"), row.name);
    object.insert(QStringLiteral("login"), row.login);
    object.insert(QStringLiteral("phone"), row.phone);
    object.insert(QStringLiteral("email"), row.email);
    object.insert(QStringLiteral("job_id"), row.job_id);
    object.insert(QStringLiteral("city_id"), row.city_id);
    object.insert(QStringLiteral("lat"), double(row.lat));
    object.insert(QStringLiteral("lon"), double(row.lon));
    object.insert(QStringLiteral("ratePerHour"), double(row.ratePerHour));
    object.insert(QStringLiteral("permission"), qint64(word));
    object.insert(QStringLiteral("owner_name"), ownerName);
    return object;
}

// One binary user row from the body, as bytes: exactly the schema's fields.
bool takeRow(MoxIStream& body, QByteArray* bytes)
{
    const StandinSchema::Table* table = StandinSchema::find(UserTableName);
    const int start = body.pos();
    if (!table || !StandinSchema::skipRow(*table, body))
        return false;
    *bytes = QByteArray(body.buffer()->constData() + start, body.pos() - start);
    return true;
}

void setRowId(QByteArray* bytes, qint32 id)
{
    MoxOStream out;
    out.writeInt32(id);
    bytes->replace(0, 4, bytesOf(out));
}

} // namespace

bool StandinUserCommands::serves(CommMsgHeader::MsgId msgId)
{
    switch (msgId) {
    case ReqList:
    case ReqAdd:
    case ReqEdit:
    case ReqRemove:
    case ReqSetPassword:
        return true;
    default:
        return false;
    }
}

int StandinUserCommands::sessionUser(StandinConnection* connection) const
{
    const StandinAuthDevice* auth = m_server ? m_server->authDevice() : nullptr;
    return auth && auth->isLoggedIn(connection) ? auth->userId(connection) : 0;
}

bool StandinUserCommands::isAdministrator(int userId) const
{
    for (const StandinData::Account& account : m_server->data().accounts()) {
        if (account.userId == userId)
            return account.groupId == AdministratorsGroup;
    }
    return false;
}

quint64 StandinUserCommands::wordOn(int sessionUser, int userId) const
{
    if (!sessionUser)
        return 0;
    if (isAdministrator(sessionUser))
        return OwnerWord;
    StandinObjectTrees* trees = standinObjectTrees(m_server);
    const StandinObjectTrees::Object* object = trees ? trees->object(Key(QStringLiteral("user"), userId)) : nullptr;
    return object && object->ownerId == sessionUser ? OwnerWord : ReadWord;
}

void StandinUserCommands::handle(StandinConnection* connection, CommMsgHeader::MsgId msgId, MoxIStream& body)
{
    if (StandinObjectTrees* trees = standinObjectTrees(m_server)) {
        if (!trees->isBuilt())
            trees->build(m_server->data());
    }
    if (msgId == ReqList) {
        sendList(connection);
        return;
    }
    const int user = sessionUser(connection);
    qint32 code = Refused;
    if (user) {
        switch (msgId) {
        case ReqAdd: code = add(user, body); break;
        case ReqEdit: code = edit(user, body); break;
        case ReqRemove: code = remove(user, body); break;
        case ReqSetPassword: code = setPassword(user, body); break;
        default: return;
        }
    }
    connection->send(8, CommMsgHeader::MsgId(msgId + 1), codeBody(code));
}

void StandinUserCommands::sendList(StandinConnection* connection)
{
    const int user = sessionUser(connection);
    StandinObjectTrees* trees = standinObjectTrees(m_server);
    QJsonArray users;
    if (auto* table = dynamic_cast<UserTable*>(m_server->data().table(UserTableName))) {
        for (const UserTableRow* row : table->rows()) {
            const StandinObjectTrees::Object* object =
                trees ? trees->object(Key(QStringLiteral("user"), row->id)) : nullptr;
            users.append(userJson(*row, wordOn(user, row->id), object ? object->ownerName : QString()));
        }
    }
    QJsonObject envelope;
    envelope.insert(QStringLiteral("status"), 0);
    envelope.insert(QStringLiteral("data"), users);
    MoxOStream out;
    out.writeByteArray(QJsonDocument(envelope).toJson(QJsonDocument::Compact));
    connection->send(8, ResList, bytesOf(out));
}

qint32 StandinUserCommands::add(int sessionUser, MoxIStream& body)
{
    QByteArray row;
    QString password;
    if (!takeRow(body, &row) || !body.readString(password) || body.remaining() != 0 || password.isEmpty())
        return Invalid;
    StandinData& data = m_server->data();
    StandinObjectTrees* trees = standinObjectTrees(m_server);
    auto* table = dynamic_cast<UserTable*>(data.table(UserTableName));
    if (!table || !trees)
        return Invalid;
    int newId = StandinData::FirstPersonId;
    for (const UserTableRow* existing : table->rows())
        newId = qMax(newId, existing->id + 1);
    setRowId(&row, newId);
    if (!m_server->putRow(UserTableName, row))
        return Invalid;
    const UserTableRow* added = table->rowById(newId);
    const QString login = added ? added->login : QString();
    bool taken = login.isEmpty() || data.account(login);
    for (const UserTableRow* existing : table->rows())
        taken = taken || (existing->id != newId && existing->login == login);
    if (taken) {
        m_server->removeRow(UserTableName, newId);
        return login.isEmpty() ? Invalid : LoginTaken;
    }
    StandinData::Account account;
    account.userId = newId;
    account.login = login;
    // The group the row names; an unknown one leaves the account without rights.
    account.groupId = added->extraInt;
    account.password = StandinPassword::make(password);
    data.putAccount(account);
    // The session user created it, and owns it.
    trees->addObject(Key(QStringLiteral("user"), newId), added->name, Key(), sessionUser);
    return Done;
}

qint32 StandinUserCommands::edit(int sessionUser, MoxIStream& body)
{
    QByteArray row;
    if (!takeRow(body, &row) || body.remaining() != 0)
        return Invalid;
    MoxFixedBuf buf;
    buf.data = row;
    buf.len = row.size();
    MoxIStream in(&buf, 0);
    qint32 id = 0;
    in.readInt32(id);
    StandinData& data = m_server->data();
    auto* table = dynamic_cast<UserTable*>(data.table(UserTableName));
    const UserTableRow* before = table ? table->rowById(id) : nullptr;
    if (!before || id < StandinData::FirstPersonId)
        return before ? Refused : Invalid;
    if (!(wordOn(sessionUser, id) & OwnerWord))
        return Refused;
    const UserTableRow previous = *before;
    if (!m_server->putRow(UserTableName, row))
        return Invalid;
    const UserTableRow* after = table->rowById(id);
    const QString login = after ? after->login : previous.login;
    if (login == previous.login)
        return Done;
    bool taken = login.isEmpty() || data.account(login);
    for (const UserTableRow* other : table->rows())
        taken = taken || (other->id != id && other->login == login);
    if (taken) {
        m_server->putRow(UserTableName, previous);
        return login.isEmpty() ? Invalid : LoginTaken;
    }
    data.renameAccount(previous.login, login);
    return Done;
}

qint32 StandinUserCommands::remove(int sessionUser, MoxIStream& body)
{
    qint32 id = 0;
    if (!body.readInt32(id) || body.remaining() != 0)
        return Invalid;
    StandinData& data = m_server->data();
    auto* table = dynamic_cast<UserTable*>(data.table(UserTableName));
    const UserTableRow* row = table ? table->rowById(id) : nullptr;
    if (!row)
        return Invalid;
    if (id < StandinData::FirstPersonId || id == sessionUser || !(wordOn(sessionUser, id) & OwnerWord))
        return Refused;
    data.removeAccount(row->login);
    if (StandinObjectTrees* trees = standinObjectTrees(m_server)) {
        trees->reassignOwner(id, sessionUser);
        trees->remove(Key(QStringLiteral("user"), id));
    }
    m_server->removeRow(UserTableName, id);
    return Done;
}

qint32 StandinUserCommands::setPassword(int sessionUser, MoxIStream& body)
{
    qint32 id = 0;
    QString empty;
    QString password;
    if (!body.readInt32(id) || !body.readString(empty) || !body.readString(password) || body.remaining() != 0
        || password.isEmpty())
        return Invalid;
    auto* table = dynamic_cast<UserTable*>(m_server->data().table(UserTableName));
    const UserTableRow* row = table ? table->rowById(id) : nullptr;
    if (!row)
        return Invalid;
    if (id < StandinData::FirstPersonId || !(wordOn(sessionUser, id) & OwnerWord))
        return Refused;
    StandinData::Account account;
    if (const StandinData::Account* known = m_server->data().account(row->login))
        account = *known;
    account.userId = id;
    account.login = row->login;
    account.password = StandinPassword::make(password);
    m_server->data().putAccount(account);
    return Done;
}
