/*
 * Answers the commands that read and change which users are bound to a terminal, with the SMS and
 * e-mail event masks of each binding. Reads and changes both start from bindings(), which gives
 * the stored list of a changed terminal and otherwise deals one from the terminal's id. A change
 * command parses its whole body, checks the rights, then the ids and the reach, and only then
 * stores the new list in m_changed. Replies go through reply(), where a script can silence,
 * shorten or delay them.
 */
#include "StandinTrmUserDevice.h"

#include "StandinBytes.h"
#include "StandinConnection.h"
#include "StandinData.h"
#include "StandinLookups.h"
#include "StandinRandom.h"
#include "StandinReachCache.h"
#include "StandinRequestLists.h"
#include "StandinServer.h"
#include "StandinSessionDevices.h"
#include "StandinTerminalReach.h"
#include "StaticTableModel.h"

#include <QPointer>
#include <QSet>
#include <QTimer>

#include <algorithm>

namespace {

constexpr quint8 TrmUserDev = 20;
constexpr int EngineerGroup = 11;
constexpr int BankGroup = 12;
constexpr quint64 CfgEditBit = 0x2; // mask 0
constexpr quint64 TrmEditBit = 0x2; // mask 2
// Event types 0..19.
constexpr quint64 EventBits = 0xFFFFF;
// An id list ended by 0, each id once; false when the end is missing or
// the list is longer than cap.
bool readIdList(MoxIStream& body, QVector<int>* ids, int cap = StandinRequestLists::MaxIds)
{
    ids->clear();
    return StandinRequestLists::zeroEndedIds(body, ids, cap) == StandinRequestLists::Read::Done;
}

int indexOfUser(const QVector<StandinTrmUserDevice::Binding>& list, int userId)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).userId == userId)
            return i;
    }
    return -1;
}

} // namespace

StandinTrmUserDevice::StandinTrmUserDevice(StandinData* data)
    : StandinDevice(TrmUserDev)
    , m_data(data)
{
}

StandinTrmUserDevice* StandinTrmUserDevice::of(StandinServer* server)
{
    return server ? dynamic_cast<StandinTrmUserDevice*>(server->device(TrmUserDev)) : nullptr;
}

void StandinTrmUserDevice::handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body)
{
    // Requests have odd numbers and the reply to each is the next even one, so 3 is answered by 4.
    // An unknown command is logged and gets no reply.
    switch (header.msgId) {
    case 1: trmsOfUser(connection, body); break;
    case 3: setTrmsOfUser(connection, body); break;
    case 5: usersOfTrm(connection, body); break;
    case 7: setUsersOfTrm(connection, body); break;
    case 9: setSmsRules(connection, body); break;
    default:
        if (server())
            server()->log(QStringLiteral("#%1: device 20 has no command %2").arg(connection->id()).arg(header.msgId));
        break;
    }
}

bool StandinTrmUserDevice::hasTerminal(int trmId) const
{
    StandinLookups::count();
    const StaticTableModel* set = m_data ? m_data->tableSet() : nullptr;
    return set && set->trmTableModel && set->trmTableModel->table()->rowById(trmId);
}

bool StandinTrmUserDevice::isPerson(int userId) const
{
    StandinLookups::count();
    const StaticTableModel* set = m_data ? m_data->tableSet() : nullptr;
    // The lower bound keeps system accounts out even when they have a row, so commands 3 and 7
    // cannot bind them.
    return userId >= StandinData::FirstPersonId && set && set->userTableModel
        && set->userTableModel->table()->rowById(userId);
}

QVector<StandinTrmUserDevice::Binding> StandinTrmUserDevice::generated(int trmId) const
{
    QVector<Binding> list;
    StandinData::DealtTerminal trm;
    if (!m_data || !hasTerminal(trmId) || !m_data->dealtTerminal(trmId, &trm))
        return list;
    // The seed depends on the terminal id alone: terminal 7 gets 32000096 + 7 = 32000103. The same
    // draws follow at each call, which is why a deal need not be stored. Adding, dropping or
    // reordering a draw below changes the bindings of existing terminals.
    StandinRandom random(0x20u * 1000003u + quint64(trmId));
    QVector<int> engineers;
    QVector<int> localEngineers;
    for (const StandinData::DealtPerson& user : m_data->dealtPersons()) {
        // The e-mail mask has all twenty types, while 0x0F0F leaves of a draw only types 0 to 3
        // and 8 to 11. Each specialist uses up one draw, so their number shifts what the engineers
        // get.
        if (user.groupId == BankGroup && user.orgId == trm.orgId) {
            // Specialists hear of everything on their bank's terminals by
            // e-mail and of a few event types by SMS.
            list.append({user.id, random.next() & EventBits & 0x0F0F, EventBits});
        } else if (user.groupId == EngineerGroup) {
            engineers.append(user.id);
            if (user.cityId == trm.cityId)
                localEngineers.append(user.id);
        }
    }
    // The engineers of the terminal's city serve it; a city without one is
    // served from elsewhere.
    if (!localEngineers.isEmpty())
        engineers = localEngineers;
    const int wanted = engineers.isEmpty() ? 0 : 1 + random.below(2);
    for (int i = 0; i < wanted && !engineers.isEmpty(); ++i) {
        // takeAt() removes the pick, so a second pick cannot be the same engineer.
        const int id = engineers.takeAt(random.below(engineers.size()));
        list.append({id, random.next() & EventBits, random.next() & EventBits});
    }
    // The deal stays as it was made; a user removed since leaves it.
    if (!m_removedUsers.isEmpty()) {
        // Filtering after the draws keeps the other users' masks and picks as they were; leaving a
        // person out of the candidates earlier would shift the later draws.
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [this](const Binding& b) { return m_removedUsers.contains(b.userId); }),
                   list.end());
    }
    return list;
}

void StandinTrmUserDevice::forgetUser(int userId)
{
    // The set covers deals made from now on. Stored lists are not filtered when read, so they must
    // lose the user here.
    m_removedUsers.insert(userId);
    for (QVector<Binding>& list : m_changed) {
        const int at = indexOfUser(list, userId);
        if (at >= 0)
            list.remove(at);
    }
}

void StandinTrmUserDevice::forgetTerminal(int trmId)
{
    // After this bindings() turns to generated(), so the terminal's row must be gone from the
    // table too, or its first deal comes back.
    m_changed.remove(trmId);
}

QVector<StandinTrmUserDevice::Binding> StandinTrmUserDevice::bindings(int trmId) const
{
    // The test is whether the key is there, not whether the list has entries: a terminal whose
    // last user was unbound stays empty instead of getting its first deal back.
    const auto changed = m_changed.constFind(trmId);
    return changed != m_changed.constEnd() ? *changed : generated(trmId);
}

bool StandinTrmUserDevice::mayChange(const StandinConnection* c) const
{
    StandinAuthDevice* auth = server() ? server()->authDevice() : nullptr;
    const int userId = auth ? auth->userId(c) : 0;
    const StaticTableModel* set = m_data ? m_data->tableSet() : nullptr;
    // The user's extraInt names his group, and either edit bit in that group's masks is enough. A
    // missing user or group leaves the pointer null and so gives no right.
    const UserTableRow* user = set && set->userTableModel ? set->userTableModel->table()->rowById(userId) : nullptr;
    const GroupTableRow* group = user && set->groupTableModel ? set->groupTableModel->table()->rowById(user->extraInt)
                                                              : nullptr;
    return group && ((group->masks[0] & CfgEditBit) || (group->masks[2] & TrmEditBit));
}

void StandinTrmUserDevice::reply(StandinConnection* c, CommMsgHeader::MsgId request, QByteArray body)
{
    const StandinReplyScript s = m_scripts.value(request);
    if (s.silent)
        return;
    // cutAfter counts bytes of the body: 4 leaves just the code of a list reply. A negative value,
    // or one at or past the size, leaves the body whole.
    if (s.cutAfter >= 0 && s.cutAfter < body.size())
        body.truncate(s.cutAfter);
    const CommMsgHeader::MsgId replyId = CommMsgHeader::MsgId(request + 1);
    if (s.delayMs <= 0) {
        c->send(TrmUserDev, replyId, body);
        return;
    }
    // The connection is also the timer's context, so a late reply is dropped when the connection
    // is destroyed first. The lambda keeps its own copy of the body, since the request is over by
    // then.
    const QPointer<StandinConnection> target(c);
    QTimer::singleShot(s.delayMs, c, [target, replyId, body] {
        if (target)
            target->send(TrmUserDev, replyId, body);
    });
}

void StandinTrmUserDevice::replyCode(StandinConnection* c, CommMsgHeader::MsgId request, qint32 code)
{
    const StandinReplyScript s = m_scripts.value(request);
    MoxOStream out;
    out.writeInt32(s.overrideCode ? s.code : code);
    reply(c, request, bytesOf(out));
}

void StandinTrmUserDevice::trmsOfUser(StandinConnection* c, MoxIStream& body)
{
    qint32 userId = 0;
    MoxOStream out;
    const StandinReplyScript s = m_scripts.value(1);
    if (s.overrideCode || !body.readInt32(userId) || !isPerson(userId)) {
        out.writeInt32(s.overrideCode ? s.code : qint32(NotFound));
        reply(c, 1, bytesOf(out));
        return;
    }
    out.writeInt32(0);
    out.writeInt32(userId);
    const StaticTableModel* set = m_data->tableSet();
    StandinTerminalReach reach = StandinTerminalReach::of(server(), c);
    for (const TrmTableRow* trm : set->trmTableModel->table()->rows()) {
        // Bindings are kept by terminal, so finding a user's terminals means going through the
        // whole table and dealing each unchanged terminal again. The reach is asked only for
        // terminals the user is bound to.
        if (indexOfUser(bindings(trm->id), userId) >= 0 && reach.reaches(trm->id))
            out.writeInt32(trm->id);
    }
    reply(c, 1, bytesOf(out));
}

void StandinTrmUserDevice::setTrmsOfUser(StandinConnection* c, MoxIStream& body)
{
    qint32 userId = 0;
    QVector<int> removed;
    QVector<int> added;
    // Each terminal's bindings are worked out and stored anew.
    constexpr int Cap = StandinRequestLists::MaxRewrittenTerminals;
    if (!body.readInt32(userId) || !readIdList(body, &removed, Cap) || !readIdList(body, &added, Cap)) {
        replyCode(c, 3, Invalid);
        return;
    }
    if (!mayChange(c)) {
        replyCode(c, 3, Refused);
        return;
    }
    if (!isPerson(userId)) {
        replyCode(c, 3, NotFound);
        return;
    }
    StandinTerminalReach reach = StandinTerminalReach::of(server(), c);
    // Each terminal is checked before the first one is changed, so a single bad id ends the
    // request with nothing stored.
    for (int trmId : removed + added) {
        if (!hasTerminal(trmId) || !reach.reaches(trmId)) {
            replyCode(c, 3, NotFound);
            return;
        }
    }
    // With a scripted code the request stops after the checks: replyCode() sends that code in
    // place of Done, and the bindings stay as they are.
    if (m_scripts.value(3).overrideCode) {
        replyCode(c, 3, Done);
        return;
    }
    StandinReachChange reachChange(
        server(), StandinReachChange::Scope::terminals(QSet<int>(removed.cbegin(), removed.cend())
                                                       + QSet<int>(added.cbegin(), added.cend())));
    // Removals run before additions, so a terminal named in both lists ends up bound, with the
    // user's masks back at 0 and his place at the end.
    for (int trmId : removed) {
        QVector<Binding> list = bindings(trmId);
        const int at = indexOfUser(list, userId);
        if (at >= 0)
            list.remove(at);
        // The list is stored even when the user was not in it; from then on the terminal uses this
        // copy and not its deal.
        m_changed.insert(trmId, list);
        StandinReachCache::inputsChanged();
    }
    for (int trmId : added) {
        QVector<Binding> list = bindings(trmId);
        if (indexOfUser(list, userId) < 0)
            list.append({userId, 0, 0});
        m_changed.insert(trmId, list);
        StandinReachCache::inputsChanged();
    }
    replyCode(c, 3, Done);
    // A user bound or unbound reaches other terminals.
    reachChange.tell();
}

void StandinTrmUserDevice::usersOfTrm(StandinConnection* c, MoxIStream& body)
{
    qint32 trmId = 0;
    MoxOStream out;
    const StandinReplyScript s = m_scripts.value(5);
    if (s.overrideCode || !body.readInt32(trmId) || !hasTerminal(trmId)
        || !StandinTerminalReach::of(server(), c).reaches(trmId)) {
        // An error carries nothing after it.
        out.writeInt32(s.overrideCode ? s.code : qint32(NotFound));
        reply(c, 5, bytesOf(out));
        return;
    }
    out.writeInt32(0);
    out.writeInt32(trmId);
    // Each user takes five int32: the id, then the low and high half of the SMS mask and of the
    // e-mail mask. A mask of 0x100000005 goes out as 5 and 1.
    for (const Binding& b : bindings(trmId)) {
        out.writeInt32(b.userId);
        out.writeInt32(quint32(b.sms));
        out.writeInt32(quint32(b.sms >> 32));
        out.writeInt32(quint32(b.email));
        out.writeInt32(quint32(b.email >> 32));
    }
    reply(c, 5, bytesOf(out));
}

void StandinTrmUserDevice::setUsersOfTrm(StandinConnection* c, MoxIStream& body)
{
    qint32 trmId = 0;
    QVector<int> removed;
    QVector<int> added;
    if (!body.readInt32(trmId) || !readIdList(body, &removed) || !readIdList(body, &added)) {
        replyCode(c, 7, Invalid);
        return;
    }
    if (!mayChange(c)) {
        replyCode(c, 7, Refused);
        return;
    }
    if (!hasTerminal(trmId) || !StandinTerminalReach::of(server(), c).reaches(trmId)) {
        replyCode(c, 7, NotFound);
        return;
    }
    // Only the users to bind are checked; an id to unbind that is not in the list is simply passed
    // over below.
    for (int userId : added) {
        // System accounts are never bound.
        if (!isPerson(userId)) {
            replyCode(c, 7, Invalid);
            return;
        }
    }
    if (m_scripts.value(7).overrideCode) {
        replyCode(c, 7, Done);
        return;
    }
    StandinReachChange reachChange(server(), StandinReachChange::Scope::terminals({trmId}));
    QVector<Binding> list = bindings(trmId);
    for (int userId : removed) {
        const int at = indexOfUser(list, userId);
        if (at >= 0)
            list.remove(at);
    }
    for (int userId : added) {
        if (indexOfUser(list, userId) < 0)
            list.append({userId, 0, 0});
    }
    m_changed.insert(trmId, list);
    StandinReachCache::inputsChanged();
    if (server())
        server()->log(QStringLiteral("#%1: terminal %2 users -%3 +%4")
                          .arg(c->id()).arg(trmId).arg(removed.size()).arg(added.size()));
    replyCode(c, 7, Done);
    reachChange.tell();
}

void StandinTrmUserDevice::setSmsRules(StandinConnection* c, MoxIStream& body)
{
    qint32 trmId = 0;
    QVector<int> userIds;
    quint32 low = 0;
    quint32 high = 0;
    if (!body.readInt32(trmId) || !readIdList(body, &userIds) || !body.readInt32(low) || !body.readInt32(high)) {
        replyCode(c, 9, Invalid);
        return;
    }
    if (!mayChange(c)) {
        replyCode(c, 9, Refused);
        return;
    }
    if (!hasTerminal(trmId) || !StandinTerminalReach::of(server(), c).reaches(trmId)) {
        replyCode(c, 9, NotFound);
        return;
    }
    if (m_scripts.value(9).overrideCode) {
        replyCode(c, 9, Done);
        return;
    }
    QVector<Binding> list = bindings(trmId);
    // Low 5 and high 1 give 0x100000005. The high half is widened before the shift, because
    // shifting a 32-bit value by 32 is undefined.
    const quint64 mask = quint64(low) | (quint64(high) << 32);
    for (int userId : userIds) {
        // Ids that are not bound are passed over and the reply is still Done. The e-mail mask is
        // not touched.
        const int at = indexOfUser(list, userId);
        if (at >= 0)
            list[at].sms = mask;
    }
    m_changed.insert(trmId, list);
    StandinReachCache::inputsChanged();
    replyCode(c, 9, Done);
}
