/*
 * Serves one shared tree of users, groups and projects, and the rights set on it, as JSON requests
 * over three devices: 30 for projects, 31 for groups and 32 for rights. handle() builds the store
 * on first use, applies a scripted answer if one is set, parses the body and passes it to the
 * method for the command, which answers through reply() or refuse(). Requests that change the tree
 * are checked against committed rights before the store is touched. Changes of rights wait per
 * connection until a commit request, and are dropped by a discard request or when the connection
 * closes. The free functions at the end register the devices and give other code the same store.
 */
#include "StandinTreeDevices.h"

#include "StandinAdministrators.h"
#include "StandinBytes.h"
#include "StandinDistinct.h"
#include "StandinConnection.h"
#include "StandinRemoval.h"
#include "StandinRequestLists.h"
#include "StandinData.h"
#include "StandinServer.h"
#include "StandinSessionDevices.h"
#include "StandinTerminalReach.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

// The JSON text is written with writeByteArray, matching the readByteArray that handle() uses on
// requests. data may be an object or a plain string: refuse() passes its message here, so a reader
// has to look at status before treating data as a node.
QByteArray envelope(int status, const QJsonValue& data)
{
    QJsonObject object;
    object.insert(QStringLiteral("status"), status);
    object.insert(QStringLiteral("data"), data);
    MoxOStream out;
    out.writeByteArray(QJsonDocument(object).toJson(QJsonDocument::Indented));
    return bytesOf(out);
}

// An answer is numbered one above its request: 11 is answered as 12. The default keeps the same
// rule, so the refusal of an unknown command such as 20 still goes out, as 21.
int replyCommand(int request)
{
    switch (request) {
    case 1: return 2;
    case 3: return 4;
    case 6: return 7;
    case 8: return 9;
    case 11: return 12;
    case 13: return 14;
    default: return request + 1;
    }
}

// A missing or non-numeric value reads as 0, and so does one outside the range of int, because
// casting such a double is undefined. A fraction is cut: 7.9 gives 7. Callers take id 0 together
// with an empty type as the root, so a bad id can turn into that case.
int intOf(const QJsonObject& o, const char* key)
{
    const double v = o.value(QLatin1String(key)).toDouble();
    return v >= -2147483648.0 && v <= 2147483647.0 ? int(v) : 0;
}

// The upper bound is 2^53, below which a double holds whole numbers exactly, so no bit of a word
// is lost on the way through JSON. A missing, negative or larger value reads as 0, a word without
// rights.
quint64 wordOf(const QJsonObject& o)
{
    const double v = o.value(QLatin1String("permission")).toDouble();
    return v >= 0 && v < 9007199254740992.0 ? quint64(v) : 0;
}

} // namespace

// The store is shared with the other tree devices, so a change made through one is seen by the
// others. data is a bare pointer and has to outlive the device, since the build happens later.
StandinTreeDevice::StandinTreeDevice(CommMsgHeader::DevId devId, std::shared_ptr<StandinObjectTrees> store,
                                     StandinData* data)
    : StandinDevice(devId)
    , m_store(std::move(store))
    , m_data(data)
{
}

// The build waits for the first request. As the store is shared, whichever device is asked first
// builds it for the others too.
void StandinTreeDevice::ensureBuilt()
{
    if (!m_store->isBuilt())
        m_store->build(*m_data);
}

// Gives 0 when there is no server or no authentication device; callers then look up rights for the
// key ("user", 0).
int StandinTreeDevice::sessionUser(StandinConnection* connection) const
{
    StandinAuthDevice* auth = server() ? server()->authDevice() : nullptr;
    return auth ? auth->userId(connection) : 0;
}

// A session is identified by the address of its connection. A later connection may get the same
// address, and without this call it could find and commit what the old one left pending.
void StandinTreeDevice::connectionClosed(StandinConnection* connection)
{
    // Changes never committed die with their session.
    m_store->discard(quintptr(connection));
}

void StandinTreeDevice::reply(StandinConnection* connection, int command, const QJsonObject& data)
{
    send(connection, command, envelope(0, data));
}

// command is the number of the request, not of the answer; send() converts it. The same holds for
// reply().
void StandinTreeDevice::refuse(StandinConnection* connection, int command, int status, const QString& text)
{
    send(connection, command, envelope(status, text));
}

// While a Late script is at work the finished bytes are queued instead of sent. The answer number
// is worked out now, so handle() can later send the entry as it stands.
void StandinTreeDevice::send(StandinConnection* connection, int command, const QByteArray& body)
{
    const quint8 answer = quint8(replyCommand(command));
    if (m_holding)
        m_held.append({connection, answer, body});
    else
        connection->send(devId(), answer, body);
}

// The word is masked to the bits of a right and passed as a double, the number type of JSON.
// childrenCount is a first value: callers that list children insert "children_count" again once
// they know how many are shown.
QJsonObject StandinTreeDevice::nodeJson(const Key& key, const QString& title, const QString& desc, int ownerId,
                                        const QString& ownerName, quint64 permission, int childrenCount) const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), key.second);
    o.insert(QStringLiteral("type"), key.first);
    o.insert(QStringLiteral("title"), title);
    o.insert(QStringLiteral("desc"), desc);
    o.insert(QStringLiteral("owner_id"), ownerId);
    o.insert(QStringLiteral("owner_name"), ownerName);
    o.insert(QStringLiteral("permission"), double(permission & StandinObjectTrees::WordMask));
    o.insert(QStringLiteral("children_count"), childrenCount);
    return o;
}

// Serves both as the root of a listing, with empty type and id 0, and as the plain success body of
// changes. changeRights() uses the permission field to echo the mode it carried out.
QJsonObject StandinTreeDevice::rootJson(quint64 permission) const
{
    return nodeJson(Key(QString(), 0), QString(), QString(), 0, QString(), permission, 0);
}

// Steps run in a fixed order: take over held answers, apply a script, parse, dispatch. A scripted
// answer other than Late returns before the body is read, so such a request changes nothing in the
// store.
void StandinTreeDevice::handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body)
{
    ensureBuilt();
    const int command = header.msgId;
    // Answers held back by a Late script follow the answer to this request.
    const QVector<HeldReply> held = std::exchange(m_held, {});
    // Runs on every way out, the scripted returns included. It sends the copy taken above and not
    // m_held, so an answer held during this call waits for the next one: if A is late and B is
    // not, B's answer goes out first and A's after it.
    const auto sendHeld = qScopeGuard([this, held] {
        m_holding = false;
        for (const HeldReply& reply : held) {
            if (reply.connection)
                reply.connection->send(devId(), reply.answer, reply.body);
        }
    });
    // after counts the requests still served normally before the script acts, and times the ones
    // it then acts on; a times of 0 keeps the script in place. With after 2 and times 1, two
    // requests are served, the third gets the scripted answer and the script is erased.
    auto script = m_scripts.find(command);
    if (script != m_scripts.end() && script->kind != Script::None && script->after > 0) {
        --script->after;
    } else if (script != m_scripts.end() && script->kind != Script::None) {
        const quint8 answer = quint8(replyCommand(command));
        // Copied first, because the erase below leaves the iterator invalid while the switch still
        // needs the kind, status and text.
        const Script current = *script;
        if (script->times > 0 && --script->times == 0)
            m_scripts.erase(script);
        switch (current.kind) {
        case Script::Status:
            connection->send(devId(), answer, envelope(current.status, current.text));
            return;
        case Script::Status1000:
            connection->send(devId(), answer, envelope(1000, rootJson()));
            return;
        // A success status with a string where a node object is expected.
        case Script::NotObject:
            connection->send(devId(), answer, envelope(0, current.text));
            return;
        // The byte array around the text is complete, so reading it works; it is the JSON inside
        // that ends too early.
        case Script::BrokenJson: {
            MoxOStream out;
            out.writeByteArray(QByteArrayLiteral("{\"status\": 0, \"data\": {"));
            connection->send(devId(), answer, bytesOf(out));
            return;
        }
        // The request is still carried out below, and just its answer is kept back by send(). The
        // guard clears the flag at the end of this call, so the answers to later requests are not
        // held unless they are scripted too.
        case Script::Late:
            m_holding = true;
            break;
        case Script::Silence:
        case Script::None:
            return;
        }
    }

    // Parsed only when no longer than a request of any client: the text of
    // a request far past its caps costs nothing to refuse.
    QByteArray text;
    QJsonParseError error;
    QJsonDocument document;
    // If the read fails or the text is too long, the document stays null and fails the isObject()
    // test. Unparsable text and a JSON array end in the same refusal.
    if (body.readByteArray(text) && text.size() <= StandinRequestLists::MaxTreeRequestBytes)
        document = QJsonDocument::fromJson(text, &error);
    if (!document.isObject()) {
        refuse(connection, command, StatusBadRequest, QStringLiteral("Некорректный запрос"));
        return;
    }
    const QJsonObject request = document.object();
    // Commands 1 and 11 mean different things by device: on 32 they list and change rights,
    // elsewhere they list and move nodes. 3 and 6 are served on the devices other than 32, and 13
    // on 32 alone.
    switch (command) {
    case 1:
        if (devId() == 32)
            rightsChildren(connection, request);
        else
            children(connection, request);
        break;
    case 8:
        remove(connection, request);
        break;
    case 11:
        if (devId() == 32)
            changeRights(connection, request);
        else
            move(connection, request);
        break;
    case 3:
        if (devId() == 32)
            refuse(connection, command, StatusBadRequest, QStringLiteral("Команда не поддерживается"));
        else
            editNode(connection, request);
        break;
    case 6:
        if (devId() == 32)
            refuse(connection, command, StatusBadRequest, QStringLiteral("Команда не поддерживается"));
        else
            createNode(connection, request);
        break;
    case 13:
        if (devId() == 32)
            slice(connection, request);
        else
            refuse(connection, command, StatusBadRequest, QStringLiteral("Команда не поддерживается"));
        break;
    default:
        refuse(connection, command, StatusBadRequest, QStringLiteral("Команда не поддерживается"));
        break;
    }
}

// Lists the nodes below one parent, with the caller's rights on them. In this request "desc" is no
// description but a comma-separated list of extra types to include, so "device, task" asks for
// those two as well.
void StandinTreeDevice::children(StandinConnection* connection, const QJsonObject& request)
{
    const Key parent(request.value(QLatin1String("type")).toString(), intOf(request, "id"));
    const bool root = parent.first.isEmpty() && parent.second == 0;
    if (!root && !m_store->contains(parent)) {
        refuse(connection, 1, StatusNotFound, QStringLiteral("Объект не найден"));
        return;
    }
    QStringList extra;
    for (const QString& t : request.value(QLatin1String("desc")).toString().split(QLatin1Char(','), Qt::SkipEmptyParts))
        extra.append(t.trimmed());
    // The cap applies before repeats are folded, so a list made long by repeats is refused as
    // well.
    if (!StandinRequestLists::fits(extra.size(), StandinRequestLists::MaxExtraTypes)) {
        refuse(connection, 1, StatusBadRequest, QStringLiteral("Некорректный запрос"));
        return;
    }
    foldRepeats(extra);
    const Key user(QStringLiteral("user"), sessionUser(connection));
    // One filter for the whole answer: what the user reaches is worked out
    // once, not once per leaf.
    const StandinObjectTrees::LeafFilter readable = m_store->leafFilter(user.second);
    // The words shown are the ones every change is checked against: the
    // committed rights, not the session's pending changes.
    QJsonObject node = rootJson();
    quint64 parentWord = 0;
    if (!root) {
        // Not null: the contains() test above has already turned away an unknown parent.
        const StandinObjectTrees::Object* p = m_store->object(parent);
        parentWord = m_store->effectiveWord(user, parent, 0);
        node = nodeJson(parent, p->title, p->desc, p->ownerId, p->ownerName, parentWord, 0);
    }
    const QList<StandinObjectTrees::Object> kids = readableChildren(parent, extra, readable);
    QJsonArray array;
    for (const StandinObjectTrees::Object& c : kids) {
        // A child that the store does not contain is a leaf. Its owner gets 32 whatever the
        // project says; others get the word of the parent, which is 0 at the root.
        const bool held = m_store->contains(c.key);
        // Issues, terminals and requests take the rights of their project.
        const quint64 word = held ? m_store->effectiveWord(user, c.key, 0)
                                  : c.ownerId == user.second ? 32 : parentWord;
        // Counted with the same filter and extra types as the listing itself, so the number agrees
        // with what opening the child with the same "desc" would show.
        const int count = held ? readableChildren(c.key, extra, readable).size() : 0;
        array.append(nodeJson(c.key, c.title, c.desc, c.ownerId, c.ownerName, word, count));
    }
    node.insert(QStringLiteral("children_count"), array.size());
    node.insert(QStringLiteral("children"), array);
    reply(connection, 1, node);
}

// Tree nodes pass whatever the rights on them are; the filter applies to leaves. children() uses
// the result both for the list and for the counts, which keeps the two in step.
QList<StandinObjectTrees::Object> StandinTreeDevice::readableChildren(
    const Key& parent, const QStringList& extraTypes, const StandinObjectTrees::LeafFilter& readable) const
{
    QList<StandinObjectTrees::Object> kids = m_store->childrenOf(devId(), parent, extraTypes);
    // Leaves live outside the tree; each is listed only to a user who may
    // read it, whatever the user may do on its project.
    kids.erase(std::remove_if(kids.begin(), kids.end(),
                              [&](const StandinObjectTrees::Object& c) {
                                  return !m_store->contains(c.key) && !readable(c.key);
                              }),
               kids.end());
    return kids;
}

// Decides whether a subject appears in the rights listing. Filter 0 shows everything, 2 wants an
// effective right, and 3 wants a word set directly on the edited object.
bool StandinTreeDevice::shownInRights(const Key& subject, const Key& edited, int filter, quintptr session) const
{
    if (filter == 0)
        return true;
    if (filter == 2) {
        // The mask is 62, so a word made up of other bits alone does not count as access.
        const quint64 w = m_store->effectiveWord(subject, edited, session);
        if (w & (2 | 4 | 8 | 16 | 32))
            return true;
    } else if (m_store->directWord(subject, edited, session) != 0) {
        return true;
    }
    // A subject that does not match is still shown when something below it does, or the path down
    // to the match would be missing. This call and rightsChildCount() recurse into each other,
    // which ends only if the subject tree has no loops.
    return rightsChildCount(subject, edited, filter, session) > 0;
}

int StandinTreeDevice::rightsChildCount(const Key& subject, const Key& edited, int filter, quintptr session) const
{
    int n = 0;
    for (const StandinObjectTrees::Object& c : m_store->childrenOf(32, subject, QStringList())) {
        if (shownInRights(c.key, edited, filter, session))
            ++n;
    }
    return n;
}

// Two objects come in one request: "type" and "id" name the subject whose children are listed,
// while "owner_name" and "owner_id" carry the type and id of the object whose rights are shown.
void StandinTreeDevice::rightsChildren(StandinConnection* connection, const QJsonObject& request)
{
    const Key parent(request.value(QLatin1String("type")).toString(), intOf(request, "id"));
    // A request, issue or terminal has the rights of its project.
    const Key edited = m_store->rightsHolder(
        Key(request.value(QLatin1String("owner_name")).toString(), intOf(request, "owner_id")));
    const bool root = parent.first.isEmpty() && parent.second == 0;
    if ((!root && !m_store->contains(parent)) || !m_store->contains(edited)) {
        refuse(connection, 1, StatusNotFound, QStringLiteral("Объект не найден"));
        return;
    }
    const Key user(QStringLiteral("user"), sessionUser(connection));
    // The words listed below are read with this session, so its uncommitted changes show up. The
    // permission check that follows passes 0 and goes by committed rights.
    const quintptr session = quintptr(connection);
    // Reading the rights takes read: a lock is a word, yet it reads nothing.
    if (!StandinObjectTrees::grants(m_store->effectiveWord(user, edited, 0), StandinObjectTrees::Read)) {
        refuse(connection, 1, StatusRefused, QStringLiteral("Нет прав на просмотр прав доступа объекта"));
        return;
    }
    const QString desc = request.value(QLatin1String("desc")).toString();
    // An unknown or missing text gives filter 0, which hides nobody.
    const int filter = desc == QLatin1String("allow") ? 2 : desc == QLatin1String("direct") ? 3 : 0;

    QJsonObject node = rootJson();
    if (!root) {
        const StandinObjectTrees::Object* p = m_store->object(parent);
        node = nodeJson(parent, p->title, QString(), p->ownerId, p->ownerName,
                        m_store->effectiveWord(parent, edited, session), 0);
    }
    QJsonArray array;
    for (const StandinObjectTrees::Object& c : m_store->childrenOf(32, parent, QStringList())) {
        if (!shownInRights(c.key, edited, filter, session))
            continue;
        // effectiveWord() also fills in where the rights come from. The map travels as compact
        // JSON text in the "desc" field of the node, its numbers turned into decimal keys; without
        // sources the field is empty.
        QMap<quint64, QStringList> sources;
        const quint64 word = m_store->effectiveWord(c.key, edited, session, &sources);
        QJsonObject sourceJson;
        for (auto it = sources.constBegin(); it != sources.constEnd(); ++it)
            sourceJson.insert(QString::number(it.key()), QJsonArray::fromStringList(it.value()));
        const QString sourceText = sourceJson.isEmpty()
            ? QString() : QString::fromUtf8(QJsonDocument(sourceJson).toJson(QJsonDocument::Compact));
        array.append(nodeJson(c.key, c.title, sourceText, c.ownerId, c.ownerName, word,
                              rightsChildCount(c.key, edited, filter, session)));
    }
    node.insert(QStringLiteral("children_count"), array.size());
    node.insert(QStringLiteral("children"), array);
    reply(connection, 1, node);
}

// Works in three passes: check every node, work out whether an administrator would remain, then
// remove. One refused node therefore stops the whole request before anything is removed.
void StandinTreeDevice::remove(StandinConnection* connection, const QJsonObject& request)
{
    const Key user(QStringLiteral("user"), sessionUser(connection));
    QList<Key> order;
    if (!readNodes(connection, 8, request, &order))
        return;
    for (const Key& k : qAsConst(order)) {
        const StandinObjectTrees::Object* o = m_store->object(k);
        // A node may have gone since the client listed it, and the node that stands for "all
        // objects" cannot be removed. Both get the same answer.
        if (!o || k == m_store->allObjects()) {
            refuse(connection, 8, StatusNotFound, QStringLiteral("Объект не найден"));
            return;
        }
        if (k.first == QLatin1String("user")) {
            refuse(connection, 8, StatusRefused,
                   QStringLiteral("Пользователь «%1» удаляется в таблице пользователей").arg(o->title));
            return;
        }
        if (!StandinObjectTrees::grants(m_store->effectiveWord(user, k, 0), StandinObjectTrees::Write)) {
            refuse(connection, 8, StatusRefused, QStringLiteral("Нет прав на удаление «%1»").arg(o->title));
            return;
        }
    }
    // The administrators' team, or what it hangs under, stays.
    StandinAdministrators administrators(server());
    // Goes through the whole list before asking, because several removals that are harmless one by
    // one can together take the last administrator away.
    for (const Key& k : order)
        administrators.removeTreeObject(k);
    if (!administrators.leavesOne()) {
        refuse(connection, 8, StatusRefused, StandinAdministrators::refusalText());
        return;
    }
    // Each as its own removal does it: an organisation with its row, a
    // project with its row and its terminals detached, and every right on
    // them.
    StandinRemoval removal(server());
    removal.removeTreeObjects(order);
    reply(connection, 8, rootJson());
    removal.finish();
}

// Moves nodes below one target, or on device 31 takes users out of groups. The list is flat:
// [target, node A, old parent of A, node B, old parent of B]. Nodes, rights and the administrators
// are checked before the first link is changed.
void StandinTreeDevice::move(StandinConnection* connection, const QJsonObject& request)
{
    const QJsonArray items = request.value(QLatin1String("children")).toArray();
    // A target, then a node and its old parent for each move.
    if (items.isEmpty() || !StandinRequestLists::fits(items.size(), 1 + 2 * StandinRequestLists::MaxTreeNodes)) {
        refuse(connection, 11, StatusBadRequest, QStringLiteral("Некорректный запрос"));
        return;
    }
    auto keyOf = [this](const QJsonValue& v) {
        const QJsonObject o = v.toObject();
        Key k(o.value(QLatin1String("type")).toString(), intOf(o, "id"));
        // The top level of a tree hangs under "all objects".
        if (k.first == QLatin1String("root") || (k.first.isEmpty() && k.second == 0))
            k = m_store->allObjects();
        return k;
    };
    const Key user(QStringLiteral("user"), sessionUser(connection));
    // A user moved to no place (type "" and id 0) leaves its group.
    const QJsonObject rawTarget = items.at(0).toObject();
    // Tested on the raw JSON, because keyOf() would turn the empty type and id 0 into "all
    // objects". A target of type "root" does not match here and is taken below as a move to the
    // top level.
    if (devId() == 31 && rawTarget.value(QLatin1String("type")).toString().isEmpty() && intOf(rawTarget, "id") == 0) {
        QList<QPair<Key, Key>> leaving;
        QSet<QPair<Key, Key>> seen;   // each pair once, whatever the request repeats
        // Reads pairs, so a last node without an old parent is not looked at: with six items the
        // pairs are 1 and 2, then 3 and 4, and item 5 is left out.
        for (int i = 1; i + 1 < items.size(); i += 2) {
            const Key moved = keyOf(items.at(i));
            const Key from = keyOf(items.at(i + 1));
            if (seen.contains(qMakePair(moved, from)))
                continue;
            seen.insert(qMakePair(moved, from));
            const StandinObjectTrees::Object* group = m_store->object(from);
            const StandinObjectTrees::Object* member = m_store->object(moved);
            // Besides being a known user, the node must really hang under the named group, so that
            // the later unlink has a link to take away.
            if (moved.first != QLatin1String("user") || !member || !group || !member->parents.contains(from)) {
                refuse(connection, 11, StatusNotFound, QStringLiteral("Объект не найден"));
                return;
            }
            // Leaving takes only oneself out; taking another member out
            // changes the team, which takes write on it.
            if (moved != user
                && !StandinObjectTrees::grants(m_store->effectiveWord(user, from, 0), StandinObjectTrees::Write)) {
                refuse(connection, 11, StatusRefused, QStringLiteral("Нет прав на изменение «%1»").arg(group->title));
                return;
            }
            leaving.append(qMakePair(moved, from));
        }
        StandinAdministrators administrators(server());
        for (const auto& pair : leaving)
            administrators.takeOut(pair.first, pair.second);
        if (!administrators.leavesOne()) {
            refuse(connection, 11, StatusRefused, StandinAdministrators::refusalText());
            return;
        }
        // Created before the first unlink and told after the answer has gone out; the move below
        // and the commit in changeRights() keep the same order.
        StandinReachChange reachChange(server(), StandinReachChange::Scope::rights());
        for (const auto& pair : leaving)
            m_store->unlink(pair.first, pair.second);
        reply(connection, 11, rootJson());
        reachChange.tell();
        return;
    }
    const Key target = keyOf(items.at(0));
    const StandinObjectTrees::Object* t = m_store->object(target);
    if (!t) {
        refuse(connection, 11, StatusNotFound, QStringLiteral("Объект не найден"));
        return;
    }
    // Adding below the target takes bit 8 or bit 32 on it. The nodes moved are checked one by one
    // further down, for 16 or 32.
    if (!(m_store->effectiveWord(user, target, 0) & (8 | 32))) {
        refuse(connection, 11, StatusRefused, QStringLiteral("Нет прав на добавление в «%1»").arg(t->title));
        return;
    }
    QList<QPair<Key, Key>> moves;
    QList<int> issues;
    // Each move once, whatever the request repeats.
    QSet<QPair<Key, Key>> seen;
    for (int i = 1; i + 1 < items.size(); i += 2) {
        const Key moved = keyOf(items.at(i));
        // Issues live in the issue store: one moves to another project.
        if (moved.first == QLatin1String("task")) {
            // Needs the project device, a project as target and a mover set on the store. The old
            // parent in the pair is not used for an issue, as the mover gets just the issue, the
            // project and the user.
            if (devId() != 30 || target.first != QLatin1String("project") || !m_store->issueMover()) {
                refuse(connection, 11, StatusBadRequest, QStringLiteral("Некорректный запрос"));
                return;
            }
            issues.append(moved.second);
            continue;
        }
        const QJsonObject from = items.at(i + 1).toObject();
        // An empty old parent (a user dragged from the users table) adds.
        const bool adding = from.value(QLatin1String("type")).toString().isEmpty() && intOf(from, "id") == 0;
        const Key oldParent = adding ? Key() : keyOf(from);
        if (seen.contains(qMakePair(moved, oldParent)))
            continue;
        seen.insert(qMakePair(moved, oldParent));
        const StandinObjectTrees::Object* m = m_store->object(moved);
        if (!m || moved == m_store->allObjects()) {
            refuse(connection, 11, StatusNotFound, QStringLiteral("Объект не найден"));
            return;
        }
        if (!(m_store->effectiveWord(user, moved, 0) & (16 | 32))) {
            refuse(connection, 11, StatusRefused, QStringLiteral("Нет прав на перемещение «%1»").arg(m->title));
            return;
        }
        // Prevents loops, which would leave recursive walks without an end. Checking against the
        // unchanged tree is enough for several moves, because they share one target: if no moved
        // node leads to it now, none will after the others are linked.
        if (moved == target || m_store->isAncestor(moved, target)) {
            refuse(connection, 11, StatusRefused,
                   QStringLiteral("«%1» нельзя переместить внутрь самого себя").arg(m->title));
            return;
        }
        moves.append(qMakePair(moved, oldParent));
    }
    StandinAdministrators administrators(server());
    // Plays the moves through for the administrators before the store changes. When old parent and
    // target are the same, nothing is taken out, as the user stays where it was.
    for (const auto& mv : moves) {
        if (!mv.second.first.isEmpty() && mv.second != target)
            administrators.takeOut(mv.first, mv.second);
        administrators.putIn(mv.first, target);
    }
    if (!administrators.leavesOne()) {
        refuse(connection, 11, StatusRefused, StandinAdministrators::refusalText());
        return;
    }
    foldRepeats(issues);
    for (int issueId : issues) {
        // An empty string means the issue was moved, other text is the reason for refusing. This
        // runs before the links change, so a refusal here leaves the tree links as they were.
        const QString why = m_store->issueMover()(issueId, target.second, user.second);
        if (!why.isEmpty()) {
            refuse(connection, 11, StatusRefused, why);
            return;
        }
    }
    // A member of a team, a project or a terminal moved takes other rights.
    StandinReachChange reachChange(server(), StandinReachChange::Scope::rights());
    // The old link goes before the new one is made. With the old parent equal to the target, the
    // reverse order would remove the link just wanted.
    for (const auto& mv : moves) {
        if (!mv.second.first.isEmpty())
            m_store->unlink(mv.first, mv.second);
        m_store->link(mv.first, target);
    }
    reply(connection, 11, rootJson());
    reachChange.tell();
}

// On false the refusal has already been sent, so the caller just returns and must not answer
// again. On true the keys are distinct but not checked: they may name nodes that do not exist.
bool StandinTreeDevice::readNodes(StandinConnection* connection, int command, const QJsonObject& request,
                                  QList<Key>* nodes)
{
    const QJsonArray children = request.value(QLatin1String("children")).toArray();
    if (!StandinRequestLists::fits(children.size(), StandinRequestLists::MaxTreeNodes)) {
        refuse(connection, command, StatusBadRequest, QStringLiteral("Некорректный запрос"));
        return false;
    }
    for (const QJsonValue& v : children) {
        const QJsonObject child = v.toObject();
        nodes->append(Key(child.value(QLatin1String("type")).toString(), intOf(child, "id")));
    }
    // Each node once, whatever the request repeats.
    foldRepeats(*nodes);
    return true;
}

// The result is a mask of the bits the user may put into a word, or 0 if he may hand out nothing.
// Someone with Read and Write but without Create can give Read, Write and Lock, but not Create.
quint64 StandinTreeDevice::grantableOn(const Key& user, const Key& edited) const
{
    // Rights on a node are handed out by those who may write it (the rights
    // dialog opens editable on write), by the committed rights alone: what a
    // session has set but not committed grants nothing, so nobody raises his
    // own rights step by step. Nobody grants a right he does not hold
    // himself; ownership is passed on only by an owner, and a lock, which
    // takes rights away, by anyone who may write the node.
    quint64 held = m_store->effectiveWord(user, edited, 0);
    if (held & StandinObjectTrees::Owner)
        held |= StandinObjectTrees::Read | StandinObjectTrees::Notify | StandinObjectTrees::Create
            | StandinObjectTrees::Write;
    if (!(held & StandinObjectTrees::Write))
        return 0;
    // Adding Lock makes the result non-zero for everyone who gets this far, so callers can take 0
    // as a plain "no".
    return held | StandinObjectTrees::Lock;
}

// One command with three uses, chosen by "permission": 16 commits what the session has pending, 1
// throws it away, and other values, 0 or missing included, add to it. The answer carries 16, 1 or
// 0 in the same field.
void StandinTreeDevice::changeRights(StandinConnection* connection, const QJsonObject& request)
{
    const Key edited(request.value(QLatin1String("type")).toString(), intOf(request, "id"));
    const quint64 mode = wordOf(request);
    const Key user(QStringLiteral("user"), sessionUser(connection));
    const quintptr session = quintptr(connection);
    if (mode == 16) {
        // Checked again at the commit, by the committed rights of whoever
        // commits now: a right lost since the change was set, or a login as
        // another user, leaves nothing that may be handed out.
        for (const StandinObjectTrees::Change& change : m_store->pending(session)) {
            const quint64 grantable = grantableOn(user, change.object);
            // The first test is needed besides the mask: a word of 0 has no bit outside any mask,
            // so it would pass even for a user who may not write the object. One failing change
            // refuses the whole commit and leaves the pending changes in place.
            if (!grantable || (change.word & ~grantable)) {
                const StandinObjectTrees::Object* o = m_store->object(change.object);
                refuse(connection, 11, StatusRefused, QStringLiteral("Нет прав на изменение прав доступа «%1»")
                                                          .arg(o ? o->title : QString()));
                return;
            }
        }
        StandinReachChange reachChange(server(), StandinReachChange::Scope::rights());
        m_store->commit(session);
        reply(connection, 11, rootJson(16));
        reachChange.tell();
        return;
    }
    // Comes before the lookup of the object, as discarding concerns the session as a whole and
    // needs no valid type or id.
    if (mode == 1) {
        m_store->discard(session);
        reply(connection, 11, rootJson(1));
        return;
    }
    const StandinObjectTrees::Object* o = m_store->object(edited);
    if (!o) {
        refuse(connection, 11, StatusNotFound, QStringLiteral("Объект не найден"));
        return;
    }
    const auto refuseRights = [&] {
        refuse(connection, 11, StatusRefused, QStringLiteral("Нет прав на изменение прав доступа «%1»").arg(o->title));
    };
    const quint64 grantable = grantableOn(user, edited);
    if (!grantable) {
        refuseRights();
        return;
    }
    // One word per subject, the last one given, whatever the request repeats.
    const QJsonArray children = request.value(QLatin1String("children")).toArray();
    if (!StandinRequestLists::fits(children.size(), StandinRequestLists::MaxTreeNodes)) {
        refuse(connection, 11, StatusBadRequest, QStringLiteral("Некорректный запрос"));
        return;
    }
    // Collected first and set as pending after the loop, so a bad entry late in the list leaves
    // the session's earlier changes as they were.
    QHash<Key, quint64> changes;
    for (const QJsonValue& v : children) {
        const QJsonObject child = v.toObject();
        const Key subject(child.value(QLatin1String("type")).toString(), intOf(child, "id"));
        if (!m_store->contains(subject)) {
            refuse(connection, 11, StatusNotFound, QStringLiteral("Объект не найден"));
            return;
        }
        const quint64 word = wordOf(child);
        // What remains are the bits the user may not give. With 2 and 16 grantable but not 8, a
        // word of 10 (2 and 8) leaves 8 and is refused.
        if (word & ~grantable) {
            refuseRights();
            return;
        }
        changes.insert(subject, word);
    }
    for (auto change = changes.constBegin(); change != changes.constEnd(); ++change)
        m_store->setPending(session, change.key(), edited, change.value());
    reply(connection, 11, rootJson(0));
}

// Compares with the direct children of one parent, exactly and by case, and only within the same
// type: a project and a group may share a title. An unknown parent gives false.
bool StandinTreeDevice::nameInUse(const Key& parent, const QString& type, const QString& title,
                                  const Key& self) const
{
    const StandinObjectTrees::Object* p = m_store->object(parent);
    if (!p)
        return false;
    for (const Key& k : p->children) {
        const StandinObjectTrees::Object* c = m_store->object(k);
        // self lets a node keep its own title when just the description is edited. createNode()
        // passes an empty key, which excludes no sibling.
        if (c && k != self && k.first == type && c->title == title)
            return true;
    }
    return false;
}

namespace {

// What a tree device creates and renames: projects on 30, groups on 31.
bool editableType(int device, const QString& type)
{
    return device == 30 ? type == QLatin1String("project") : type == QLatin1String("team");
}

// Names of nodes the client may send: what its dialog allows.
constexpr int MaxTitleLength = 128;
// Both limits are compared with QString::size(), which counts UTF-16 units: a character outside
// the basic plane, such as an emoji, takes two.
constexpr int MaxDescLength = 65536;

} // namespace

// Changes title and description together, both taken from the request: a missing "desc" is stored
// as empty text. A node of a type this device does not edit, such as a group on 30, is answered as
// not found.
void StandinTreeDevice::editNode(StandinConnection* connection, const QJsonObject& request)
{
    const Key k(request.value(QLatin1String("type")).toString(), intOf(request, "id"));
    const QString title = request.value(QLatin1String("title")).toString();
    const QString desc = request.value(QLatin1String("desc")).toString();
    const StandinObjectTrees::Object* o = m_store->object(k);
    if (!o || !editableType(devId(), k.first)) {
        refuse(connection, 3, StatusNotFound, QStringLiteral("Объект не найден"));
        return;
    }
    if (title.isEmpty() || title.size() > MaxTitleLength || desc.size() > MaxDescLength) {
        refuse(connection, 3, StatusBadRequest, QStringLiteral("Некорректный запрос"));
        return;
    }
    const Key user(QStringLiteral("user"), sessionUser(connection));
    if (!(m_store->effectiveWord(user, k, 0) & (16 | 32))) {
        refuse(connection, 3, StatusRefused, QStringLiteral("Нет прав на изменение «%1»").arg(o->title));
        return;
    }
    // A node can hang under several parents, and the new title has to be free under every one of
    // them.
    for (const Key& parent : o->parents) {
        if (nameInUse(parent, k.first, title, k)) {
            refuse(connection, 3, StatusNameInUse, QStringLiteral("Объект с таким именем уже существует"));
            return;
        }
    }
    // Uses the call that also creates nodes. The existing owner is passed back in, so editing does
    // not make the editor the owner, and the empty key names no parent.
    StandinObjectTrees::Object& edited = m_store->addObject(k, title, Key(), o->ownerId, desc);
    reply(connection, 3, nodeJson(k, edited.title, edited.desc, edited.ownerId, edited.ownerName,
                                  m_store->effectiveWord(user, k, 0), edited.children.size()));
}

// Adds a project or group and makes the caller its owner. Nothing is stored, and no id is taken,
// until type, place, rights and name have been checked.
void StandinTreeDevice::createNode(StandinConnection* connection, const QJsonObject& request)
{
    // Top level: the node itself with id 0; below a node: the parent with
    // the new node as its one child.
    Key parent(request.value(QLatin1String("type")).toString(), intOf(request, "id"));
    QJsonObject created = request;
    // The id alone tells the two forms apart. With id 5 the request names the parent and its
    // single child is the new node; with id 0 the request itself is the new node.
    if (parent.second == 0) {
        parent = m_store->allObjects();
    } else {
        const QJsonArray children = request.value(QLatin1String("children")).toArray();
        if (children.size() != 1) {
            refuse(connection, 6, StatusBadRequest, QStringLiteral("Некорректный запрос"));
            return;
        }
        created = children.at(0).toObject();
    }
    const QString type = created.value(QLatin1String("type")).toString();
    const QString title = created.value(QLatin1String("title")).toString();
    const QString desc = created.value(QLatin1String("desc")).toString();
    const StandinObjectTrees::Object* p = m_store->object(parent);
    if (!p) {
        refuse(connection, 6, StatusNotFound, QStringLiteral("Объект не найден"));
        return;
    }
    const bool underProject = parent.first == QLatin1String("project");
    // The new node must come without an id, since the store assigns it. Groups go under a group,
    // an organisation or the top level; projects may also go under another project.
    if (!editableType(devId(), type) || intOf(created, "id") != 0 || title.isEmpty()
        || title.size() > MaxTitleLength || desc.size() > MaxDescLength
        || (devId() == 31 && !(parent.first == QLatin1String("team") || parent.first == QLatin1String("org")
                               || parent == m_store->allObjects()))
        || (devId() == 30 && !(underProject || parent.first == QLatin1String("team")
                               || parent.first == QLatin1String("org") || parent == m_store->allObjects()))) {
        refuse(connection, 6, StatusBadRequest, QStringLiteral("Некорректный запрос"));
        return;
    }
    const Key user(QStringLiteral("user"), sessionUser(connection));
    if (!(m_store->effectiveWord(user, parent, 0) & (8 | 32))) {
        refuse(connection, 6, StatusRefused, QStringLiteral("Нет прав на добавление в «%1»").arg(p->title));
        return;
    }
    if (nameInUse(parent, type, title, Key())) {
        refuse(connection, 6, StatusNameInUse, QStringLiteral("Объект с таким именем уже существует"));
        return;
    }
    // Taken last, so a refused request uses up no number. An id of 0 is turned away because it
    // marks a node not yet created.
    const Key k(type, m_store->takeId(type));
    if (k.second == 0) {
        refuse(connection, 6, StatusBadRequest, QStringLiteral("Некорректный запрос"));
        return;
    }
    const StandinObjectTrees::Object& o = m_store->addObject(k, title, parent, user.second, desc);
    // The word is 32 without a lookup, because the caller was stored as owner just above.
    reply(connection, 6, nodeJson(k, o.title, o.desc, o.ownerId, o.ownerName, 32, 0));
}

// Builds the JSON of one object as the subject sees it. "desc" carries the sources of the rights,
// in the form rightsChildren() uses, not the object's own description.
QJsonObject StandinTreeDevice::sliceNode(const Key& subject, const StandinObjectTrees::Object& object,
                                         quintptr session, SliceWords* words) const
{
    // The leaves of a project share its word: worked out once for all of
    // them.
    const Key holder = m_store->rightsHolder(object.key);
    // The cache is keyed by rights holder alone, not by subject or session, so one SliceWords must
    // serve a single slice() call. With 200 issues in one project the word is worked out once.
    auto known = words->constFind(holder);
    if (known == words->constEnd()) {
        QMap<quint64, QStringList> sources;
        const quint64 word = m_store->effectiveWord(subject, holder, session, &sources);
        QJsonObject sourceJson;
        for (auto it = sources.constBegin(); it != sources.constEnd(); ++it)
            sourceJson.insert(QString::number(it.key()), QJsonArray::fromStringList(it.value()));
        const QString sourceText = sourceJson.isEmpty()
            ? QString() : QString::fromUtf8(QJsonDocument(sourceJson).toJson(QJsonDocument::Compact));
        known = words->insert(holder, qMakePair(word, sourceText));
    }
    return nodeJson(object.key, object.title, known->second, object.ownerId, object.ownerName, known->first, 0);
}

// Shows what one user can reach, for one type of object. Issues and terminals come as a flat list,
// groups, users and projects nested by their own type.
void StandinTreeDevice::slice(StandinConnection* connection, const QJsonObject& request)
{
    const QString type = request.value(QLatin1String("type")).toString();
    const Key subject(QStringLiteral("user"), intOf(request, "id"));
    static const QStringList sliceTypes{QStringLiteral("team"), QStringLiteral("user"), QStringLiteral("project"),
                                        QStringLiteral("device"), QStringLiteral("task")};
    if (!sliceTypes.contains(type) || !m_store->contains(subject)) {
        refuse(connection, 13, StatusNotFound, QStringLiteral("Объект не найден"));
        return;
    }
    // Who may look: the owner of the user.
    const Key user(QStringLiteral("user"), sessionUser(connection));
    const quintptr session = quintptr(connection);
    // The check goes by committed rights, while the words shown are read with the session, so an
    // owner sees the effect of pending changes before committing them.
    if (!(m_store->effectiveWord(user, subject, 0) & 32)) {
        refuse(connection, 13, StatusRefused, QStringLiteral("Нет прав на просмотр объектов пользователя"));
        return;
    }
    // Leaves are judged by their rights holder. The mask of 62 is the one shownInRights() uses for
    // its "allow" filter.
    const auto reachable = [&](const Key& k) {
        return (m_store->effectiveWord(subject, m_store->rightsHolder(k), session) & (2 | 4 | 8 | 16 | 32)) != 0;
    };
    SliceWords words;
    QJsonArray top;
    if (type == QLatin1String("task") || type == QLatin1String("device")) {
        // Leaves hang under their projects; each is listed once, flat.
        for (const Key& project : m_store->keysOfType(QStringLiteral("project"))) {
            if (!reachable(project))
                continue;
            for (const StandinObjectTrees::Object& leaf : m_store->leavesOfProject(project.second, type))
                top.append(sliceNode(subject, leaf, session, &words));
        }
    } else {
        // Nested objects of the type: each reachable one below its nearest
        // reachable ancestor of the same type.
        const QList<Key> keys = m_store->keysOfType(type);
        // Held in a std::function so that the lambda can call itself by name. The object lookups
        // need no null test, because the keys come from the store and it does not change during
        // the request.
        std::function<QJsonObject(const Key&, QList<Key>&)> build = [&](const Key& k, QList<Key>& seen) {
            seen.append(k);
            QJsonObject node = sliceNode(subject, *m_store->object(k), session, &words);
            QJsonArray children;
            for (const Key& c : m_store->object(k)->children) {
                // seen is shared by the whole answer: an object with two reachable parents is
                // listed once, under the one visited first. It also stops the recursion if links
                // should form a loop.
                if (c.first == type && !seen.contains(c) && reachable(c))
                    children.append(build(c, seen));
            }
            node.insert(QStringLiteral("children_count"), children.size());
            node.insert(QStringLiteral("children"), children);
            return node;
        };
        QList<Key> seen;
        for (const Key& k : keys) {
            if (!reachable(k) || seen.contains(k))
                continue;
            // Direct parents of the same type are looked at. With group 2 under group 1 and both
            // reachable, 2 is skipped here and comes in through build() for 1, whichever of them
            // stands first in keys.
            bool nested = false;
            for (const Key& p : m_store->object(k)->parents)
                nested = nested || (p.first == type && reachable(p));
            if (!nested)
                top.append(build(k, seen));
        }
    }
    // Echoes the requested type and user id. The permission is 0, since this node is just a
    // wrapper for the list.
    QJsonObject node = nodeJson(Key(type, subject.second), QString(), QString(), 0, QString(), 0, top.size());
    node.insert(QStringLiteral("children"), top);
    reply(connection, 13, node);
}

// Creates the one store and registers the three devices on it. The store keeps pointers into the
// server's data, so that data has to outlive it.
void registerStandinTreeDevices(StandinServer* server)
{
    auto store = std::make_shared<StandinObjectTrees>();
    // The administrators' group by the accounts as they are now: a group
    // changed later counts at once.
    const StandinData* data = &server->data();
    // Looks through the accounts at every call instead of keeping a result. A user id without an
    // account is not an administrator.
    store->setAdministratorCheck([data](int userId) {
        for (const StandinData::Account& account : data->accounts()) {
            if (account.userId == userId)
                return account.groupId == StandinObjectTrees::AdministratorsGroup;
        }
        return false;
    });
    store->setIdAllocator(&server->data().ids());
    for (int dev : {30, 31, 32})
        server->registerDevice(std::make_unique<StandinTreeDevice>(CommMsgHeader::DevId(dev), store, &server->data()));
}

// Gives null when device 30 is not registered or is of another class; server itself must not be
// null. The store is reached through the device, and it may not be built yet.
StandinObjectTrees* standinObjectTrees(StandinServer* server)
{
    auto* device = dynamic_cast<StandinTreeDevice*>(server->device(30));
    return device ? &device->store() : nullptr;
}

// For code that may need the tree before a client has sent a first tree request; null is passed on
// when there is no store.
StandinObjectTrees* standinBuiltObjectTrees(StandinServer* server)
{
    StandinObjectTrees* trees = standinObjectTrees(server);
    if (trees && !trees->isBuilt())
        trees->build(server->data());
    return trees;
}

// Lets other code ask whether the logged-in user has a right on an object. Without a server, a
// login or a store the answer is no. A leaf is judged by its rights holder, so issues and
// terminals can be passed directly.
bool standinUserHolds(StandinServer* server, StandinConnection* connection, const StandinObjectTrees::Key& object,
                      quint64 right)
{
    const StandinAuthDevice* auth = server ? server->authDevice() : nullptr;
    StandinObjectTrees* trees = server ? standinObjectTrees(server) : nullptr;
    // Tested before userId() is read, so a connection without a login is not looked up as a user.
    if (!auth || !auth->isLoggedIn(connection) || !trees)
        return false;
    if (!trees->isBuilt())
        trees->build(server->data());
    const StandinObjectTrees::Key user(QStringLiteral("user"), auth->userId(connection));
    // Committed rights only: pending changes of the session grant nothing.
    const quint64 word = trees->effectiveWord(user, trees->rightsHolder(object), 0);
    return StandinObjectTrees::grants(word, right);
}
