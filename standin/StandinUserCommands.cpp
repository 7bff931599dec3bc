/*
 * Serves the commands that list, add, edit and remove users and set their passwords, and decides
 * who may see a user's pay. handle() finds the session's user, lets one method do the work and
 * sends the code it returns; the list has a reply of its own. Rights on another user come from
 * wordOn(), which looks at administrators, ownership and the object trees in that order. A user
 * lives both as a table row and as a login account, so the methods that change one must keep the
 * other in step. StandinPayReader asks wordOn() as well and remembers the answers.
 */
#include "StandinUserCommands.h"

#include "StandinAdministrators.h"
#include "StandinBytes.h"
#include "StandinConnection.h"
#include "StandinData.h"
#include "StandinObjectTrees.h"
#include "StandinReferences.h"
#include "StandinRemoval.h"
#include "StandinSchema.h"
#include "StandinServer.h"
#include "StandinSessionDevices.h"
#include "StandinTerminalReach.h"
#include "StandinTreeDevices.h"
#include "GroupTable.h"
#include "UserTable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace {

using Key = StandinObjectTrees::Key;

// The reply to a request has the next number, so 3 is answered by 4. Only the list reply has a
// name here, because sendList() sends it itself.
enum Commands : CommMsgHeader::MsgId { ReqList = 1, ResList = 2, ReqAdd = 3, ReqEdit = 5, ReqRemove = 7,
                                       ReqSetPassword = 9, ReqChangeOwnPassword = 11 };

constexpr int AdministratorsGroup = 1;
// Mask 0: admin and cfgEdit.
constexpr quint64 AccountManagerBits = 0x3;
constexpr quint64 OwnerWord = 32;
// These are bits of one word. wordOn() can return 32 alone, without bit 2, so a test for reading
// goes through StandinObjectTrees::grants and not through this bit.
constexpr quint64 ReadWord = 2;
const QByteArray UserTableName = QByteArrayLiteral("User");

QByteArray codeBody(qint32 code)
{
    MoxOStream out;
    out.writeInt32(code);
    return bytesOf(out);
}

QJsonObject userJson(const UserTableRow& row, quint64 word, const QString& ownerName, bool withRate)
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), row.id);
    object.insert(QStringLiteral("name"), QString(row.name));
    object.insert(QStringLiteral("login"), QString(row.login));
    object.insert(QStringLiteral("phone"), QString(row.phone));
    object.insert(QStringLiteral("email"), QString(row.email));
    object.insert(QStringLiteral("job_id"), row.job_id);
    object.insert(QStringLiteral("city_id"), row.city_id);
    object.insert(QStringLiteral("lat"), double(row.lat));
    object.insert(QStringLiteral("lon"), double(row.lon));
    // The key is there in either case; a viewer who may not read the pay gets 0.
    object.insert(QStringLiteral("ratePerHour"), withRate ? double(row.ratePerHour) : 0.0);
    object.insert(QStringLiteral("permission"), qint64(word));
    object.insert(QStringLiteral("owner_name"), ownerName);
    return object;
}

// One binary user row from the body: its bytes, and its values by the
// server's own field list.
struct UserRowBytes
{
    // putRow() stores these bytes, while the checks use the values parsed from them. setRowId()
    // changes the bytes only, so id() still gives the number the client sent.
    QByteArray bytes;
    StandinSchema::Values values;

    QVariant value(const char* key) const
    {
        const StandinSchema::Table* table = StandinSchema::find(UserTableName);
        const int index = table ? StandinSchema::fieldIndex(*table, QLatin1String(key)) : -1;
        // A key or table that is not found gives an invalid QVariant, which id() and groupId()
        // turn into 0 and login() into an empty string.
        return index >= 0 && index < values.size() ? values.at(index) : QVariant();
    }
    qint32 id() const { return value("id").toInt(); }
    QString login() const { return value("login").toString(); }
    // The int32 after the stamp names the user's group.
    int groupId() const { return value("extraInt").toInt(); }
};

bool takeRow(MoxIStream& body, UserRowBytes* row)
{
    const StandinSchema::Table* table = StandinSchema::find(UserTableName);
    const int start = body.pos();
    if (!table || !StandinSchema::readRow(*table, body, &row->values))
        return false;
    // The row's length is known only after readRow() has moved the position, so the bytes are cut
    // out afterwards, from the remembered start. They are copied and do not depend on the body's
    // buffer.
    row->bytes = QByteArray(body.buffer()->constData() + start, body.pos() - start);
    return true;
}

// Blanks alone are no password.
bool isAcceptablePassword(const QString& password)
{
    return !password.trimmed().isEmpty();
}

// The body of 9 and 11: int32 user id, a text (empty for 9, the current
// password for 11), the new password; nothing after it.
struct PasswordChange
{
    qint32 id = 0;
    QString current;
    QString password;
};

std::optional<PasswordChange> readPasswordChange(MoxIStream& body)
{
    PasswordChange change;
    // A short body, bytes left over and a blank new password all give nullopt, which both callers
    // answer with Invalid before they look at any rights.
    if (!body.readInt32(change.id) || !body.readString(change.current) || !body.readString(change.password)
        || body.remaining() != 0 || !isAcceptablePassword(change.password))
        return std::nullopt;
    return change;
}

void setRowId(QByteArray* bytes, qint32 id)
{
    MoxOStream out;
    out.writeInt32(id);
    // The id is the first int32 of a row, so the leading four bytes are replaced and the rest of
    // the row stays as sent.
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
    case ReqChangeOwnPassword:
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
    // The group is taken from the account, not from the user's row. A changed group therefore
    // counts here only once edit() has copied it to the account.
    for (const StandinData::Account& account : m_server->data().accounts()) {
        if (account.userId == userId)
            return account.groupId == AdministratorsGroup;
    }
    return false;
}

// The first case that fits decides: no session user gives 0, an administrator or the owner gets
// 32, and others get what the trees hold. Without trees only one's own account can be read. On
// oneself the read bit is added, so an effective word of 0 becomes 0 | 2 = 2.
quint64 StandinUserCommands::wordOn(int sessionUser, int userId) const
{
    if (!sessionUser)
        return 0;
    if (isAdministrator(sessionUser))
        return OwnerWord;
    StandinObjectTrees* trees = standinObjectTrees(m_server);
    if (!trees)
        return sessionUser == userId ? ReadWord : 0;
    if (!trees->isBuilt())
        trees->build(m_server->data());
    const Key user(QStringLiteral("user"), userId);
    const StandinObjectTrees::Object* object = trees->object(user);
    if (object && object->ownerId == sessionUser)
        return OwnerWord;
    // What the session user's teams and organisations hold on the user;
    // one's own account is always readable.
    const quint64 word = trees->effectiveWord(Key(QStringLiteral("user"), sessionUser), user, 0);
    return sessionUser == userId ? word | ReadWord : word;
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
    // A session without a user keeps this code, and its body is not read.
    qint32 code = Refused;
    std::optional<StandinRemoval> removal;
    if (user) {
        switch (msgId) {
        case ReqAdd: code = add(user, body); break;
        case ReqEdit: code = edit(user, body); break;
        case ReqRemove: code = remove(user, body, removal); break;
        case ReqSetPassword: code = setPassword(user, body); break;
        case ReqChangeOwnPassword: code = changeOwnPassword(user, body); break;
        default: return;
        }
    }
    // remove() has already taken the user away by now; finish() waits until the code has been
    // sent. The removal is empty when the request was refused or was another command.
    connection->send(8, CommMsgHeader::MsgId(msgId + 1), codeBody(code));
    if (removal)
        removal->finish();
}

void StandinUserCommands::sendList(StandinConnection* connection)
{
    const int user = sessionUser(connection);
    StandinObjectTrees* trees = standinObjectTrees(m_server);
    // One reader serves the whole list. It follows the session's login state, while the permission
    // word of each row comes from wordOn().
    StandinPayReader pay = StandinPayReader::of(m_server, connection);
    QJsonArray users;
    if (auto* table = dynamic_cast<UserTable*>(m_server->data().table(UserTableName))) {
        for (const UserTableRow* row : table->rows()) {
            const StandinObjectTrees::Object* object =
                trees ? trees->object(Key(QStringLiteral("user"), row->id)) : nullptr;
            users.append(userJson(*row, wordOn(user, row->id), object ? QString(object->ownerName) : QString(),
                                  pay.reads(row->id)));
        }
    }
    QJsonObject envelope;
    envelope.insert(QStringLiteral("status"), 0);
    envelope.insert(QStringLiteral("data"), users);
    MoxOStream out;
    out.writeByteArray(QJsonDocument(envelope).toJson(QJsonDocument::Compact));
    connection->send(8, ResList, bytesOf(out));
}

bool StandinUserCommands::isLoginFree(const QString& login, int exceptId) const
{
    if (login.trimmed().isEmpty())
        return false;
    const StandinData& data = m_server->data();
    // Accounts and rows are both searched, since a row can have a login without an account. The
    // account's user decides at once when there is one. add() passes 0 as exceptId; edit() passes
    // the user's own id, so that his present login does not count as taken.
    if (const StandinData::Account* account = data.account(login))
        return account->userId == exceptId;
    if (auto* table = dynamic_cast<const UserTable*>(data.table(UserTableName))) {
        for (const UserTableRow* existing : table->rows()) {
            if (existing->id != exceptId && existing->login == login)
                return false;
        }
    }
    return true;
}

bool StandinUserCommands::mayAddUsers(int userId) const
{
    if (isAdministrator(userId))
        return true;
    const StandinData& data = m_server->data();
    auto* groups = dynamic_cast<GroupTable*>(data.table(QByteArrayLiteral("Group")));
    for (const StandinData::Account& account : data.accounts()) {
        if (account.userId != userId)
            continue;
        const GroupTableRow* group = groups ? groups->rowById(account.groupId) : nullptr;
        // Either of the two bits is enough: a mask of 0x2 passes, since 0x2 & 0x3 is not 0.
        return group && (group->masks[0] & AccountManagerBits);
    }
    return false;
}

qint32 StandinUserCommands::add(int sessionUser, MoxIStream& body)
{
    UserRowBytes row;
    QString password;
    if (!takeRow(body, &row) || !body.readString(password) || body.remaining() != 0
        || !isAcceptablePassword(password))
        return Invalid;
    StandinData& data = m_server->data();
    StandinObjectTrees* trees = standinObjectTrees(m_server);
    auto* table = dynamic_cast<UserTable*>(data.table(UserTableName));
    if (!table || !trees)
        return Invalid;
    // Only administrators hand out rights.
    if (!mayAddUsers(sessionUser) || (row.groupId() != 0 && !isAdministrator(sessionUser)))
        return Refused;
    if (StandinReferences::dangling(m_server, UserTableName, row.values))
        return Invalid;
    const QString login = row.login();
    if (login.trimmed().isEmpty())
        return Invalid;
    if (!isLoginFree(login, 0))
        return LoginTaken;
    // The id is taken after the checks, so a refused request uses none up. It replaces whatever id
    // the client put in the row.
    const int newId = data.takeRowId(UserTableName, StandinData::FirstPersonId);
    if (newId == 0)
        return Invalid;
    setRowId(&row.bytes, newId);
    // The row goes in first: when it is not accepted, no account and no tree object are left
    // behind for a user who does not exist.
    if (!m_server->putRow(UserTableName, row.bytes))
        return Invalid;
    StandinData::Account account;
    account.userId = newId;
    account.login = login;
    account.groupId = row.groupId();
    account.password = StandinPassword::make(password);
    data.putAccount(account);
    // The session user created it, and owns it.
    trees->addObject(Key(QStringLiteral("user"), newId), row.value("name").toString(), Key(), sessionUser);
    return Done;
}

qint32 StandinUserCommands::edit(int sessionUser, MoxIStream& body)
{
    UserRowBytes row;
    if (!takeRow(body, &row) || body.remaining() != 0)
        return Invalid;
    const qint32 id = row.id();
    StandinData& data = m_server->data();
    auto* table = dynamic_cast<UserTable*>(data.table(UserTableName));
    const UserTableRow* before = table ? table->rowById(id) : nullptr;
    // An unknown id is Invalid, while a system account that has a row is Refused.
    if (!before || id < StandinData::FirstPersonId)
        return before ? Refused : Invalid;
    if (!(wordOn(sessionUser, id) & OwnerWord))
        return Refused;
    if (row.groupId() != before->extraInt && !isAdministrator(sessionUser))
        return Refused;
    // Its group, organisation, job title and city are there (0: none).
    if (StandinReferences::dangling(m_server, UserTableName, row.values))
        return Invalid;
    // This is asked before anything is stored, so a change that would leave no administrator is
    // refused with the row and the account untouched.
    if (row.groupId() != before->extraInt) {
        StandinAdministrators administrators(m_server);
        administrators.setGroup(id, row.groupId());
        if (!administrators.leavesOne())
            return Refused;
    }
    // The old login is copied because the row behind the pointer may be replaced by putRow(), and
    // the rename below still needs it.
    const QString previousLogin = before->login;
    const QString login = row.login();
    if (login != previousLogin) {
        if (login.trimmed().isEmpty())
            return Invalid;
        if (!isLoginFree(login, id))
            return LoginTaken;
    }
    // A user's group and organisation decide which terminals he reaches.
    StandinReachChange reachChange(m_server, StandinReachChange::Scope::users({id}));
    if (!m_server->putRow(UserTableName, row.bytes))
        return Invalid;
    // The rename has to come before the lookup below, which searches by the new login. In the
    // other order the account would not be found and would keep its old group.
    if (login != previousLogin)
        data.renameAccount(previousLogin, login);
    // The row names the group, so the account's rights follow it.
    if (const StandinData::Account* known = data.account(login)) {
        StandinData::Account account = *known;
        account.groupId = row.groupId();
        data.putAccount(account);
    }
    reachChange.tell();
    return Done;
}

qint32 StandinUserCommands::remove(int sessionUser, MoxIStream& body, std::optional<StandinRemoval>& removal)
{
    qint32 id = 0;
    if (!body.readInt32(id) || body.remaining() != 0)
        return Invalid;
    StandinData& data = m_server->data();
    auto* table = dynamic_cast<UserTable*>(data.table(UserTableName));
    const UserTableRow* row = table ? table->rowById(id) : nullptr;
    if (!row)
        return Invalid;
    // Nobody can remove himself, and for others the read right is not enough: 2 & 32 is 0.
    if (id < StandinData::FirstPersonId || id == sessionUser || !(wordOn(sessionUser, id) & OwnerWord))
        return Refused;
    // The remover takes the user's objects.
    StandinAdministrators administrators(m_server);
    administrators.removeUser(id, sessionUser);
    if (!administrators.leavesOne())
        return Refused;
    // The removal is built in the caller's variable so that it outlives this method, because
    // handle() still has to call finish() on it.
    removal.emplace(m_server).removeUser(id, sessionUser);
    return Done;
}

qint32 StandinUserCommands::setPassword(int sessionUser, MoxIStream& body)
{
    const std::optional<PasswordChange> change = readPasswordChange(body);
    if (!change)
        return Invalid;
    const qint32 id = change->id;
    auto* table = dynamic_cast<UserTable*>(m_server->data().table(UserTableName));
    const UserTableRow* row = table ? table->rowById(id) : nullptr;
    if (!row)
        return Invalid;
    if (id < StandinData::FirstPersonId || !(wordOn(sessionUser, id) & OwnerWord))
        return Refused;
    StandinData::Account account;
    // An existing account is copied first, so that its other fields survive the new password. A
    // user whose row has no account yet gets one here.
    if (const StandinData::Account* known = m_server->data().account(row->login))
        account = *known;
    account.userId = id;
    account.login = row->login;
    account.password = StandinPassword::make(change->password);
    m_server->data().putAccount(account);
    return Done;
}

qint32 StandinUserCommands::changeOwnPassword(int sessionUser, MoxIStream& body)
{
    const std::optional<PasswordChange> change = readPasswordChange(body);
    if (!change)
        return Invalid;
    // Only one's own password, and only with the current one; the system's
    // own ids take no password at all.
    if (change->id != sessionUser || change->id < StandinData::FirstPersonId)
        return Refused;
    StandinData& data = m_server->data();
    const StandinData::Account* known = nullptr;
    // Accounts are looked up by login but the session knows only the user id, so the list is
    // searched for the login first.
    for (const StandinData::Account& account : data.accounts()) {
        if (account.userId == sessionUser) {
            known = data.account(account.login);
            break;
        }
    }
    if (!known)
        return Refused;
    // The current password is compared only after the id was found to be the session's own, so
    // WrongPassword is told about one's own account alone.
    if (!known->password.matches(change->current))
        return WrongPassword;
    StandinData::Account account = *known;
    account.password = StandinPassword::make(change->password);
    data.putAccount(account);
    return Done;
}

StandinPayReader StandinPayReader::of(StandinServer* server, const StandinConnection* connection)
{
    const StandinAuthDevice* auth = server ? server->authDevice() : nullptr;
    if (auth && auth->isLoggedIn(connection))
        return StandinPayReader(server, auth->userId(connection), false);
    // Without a login the reader sees all pay when the server does not require one, and none when
    // it does or when there is no server.
    return StandinPayReader(server, 0, server && !server->requireLogin());
}

StandinPayReader StandinPayReader::everything(StandinServer* server)
{
    return StandinPayReader(server, 0, true);
}

StandinPayReader::StandinPayReader(StandinServer* server, int viewerId, bool all)
    : m_server(server)
    , m_viewerId(viewerId)
    , m_all(all)
{
}

bool StandinPayReader::reads(int userId)
{
    if (m_all)
        return true;
    if (m_viewerId == 0 || !m_server)
        return false;
    // Answers are kept as long as the reader lives, so a right changed meanwhile is not noticed.
    // sendList() makes a new reader for each reply.
    const auto known = m_known.constFind(userId);
    if (known != m_known.constEnd())
        return known.value();
    // One's own pay needs no lookup. For others an owner's or administrator's word of 32 is handed
    // to grants() together with the right asked for.
    const bool may = userId == m_viewerId
        || StandinObjectTrees::grants(StandinUserCommands(m_server).wordOn(m_viewerId, userId),
                                      StandinObjectTrees::Read);
    m_known.insert(userId, may);
    return may;
}
