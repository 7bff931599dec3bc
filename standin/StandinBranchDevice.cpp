/*
 * Serves the branch dictionary through its base class and keeps, in memory, which terminals and
 * users are bound to each branch. Requests and the public accessors call seed() first, which deals
 * the initial bindings once. 7 and 11 then go through list(), 9 and 13 through change(), each with
 * the map it works on. Their answers leave through reply(), where the scripted silence, cut or
 * delay is applied.
 */
#include "StandinBranchDevice.h"

#include "StandinBytes.h"
#include "StandinConnection.h"
#include "StandinData.h"
#include "StandinLookups.h"
#include "StandinReachCache.h"
#include "StandinRequestLists.h"
#include "StandinServer.h"
#include "StandinTerminalReach.h"
#include "StaticTableModel.h"

#include <QMap>
#include <QPointer>
#include <QTimer>

#include <QSet>

#include <algorithm>

namespace {

constexpr quint64 CfgEditBit = 0x2;  // mask 0
constexpr quint64 TrmEditBit = 0x2;  // mask 2

} // namespace

StandinBranchDevice::StandinBranchDevice(StandinData* data)
    : StandinDictionaryDevice(Device, data, [] {
        Rules rules;
        rules.table = QByteArrayLiteral("branchorg");
        rules.generalBits = CfgEditBit;
        rules.trmBits = TrmEditBit;
        // A branch removed takes the terminals of its users along.
        rules.shapesReach = true;
        return rules;
    }())
    , m_data(data)
{
}

StandinBranchDevice* StandinBranchDevice::of(StandinServer* server)
{
    // Null without a server, or when device 10 is of another class, so callers have to check.
    return server ? dynamic_cast<StandinBranchDevice*>(server->device(Device)) : nullptr;
}

void StandinBranchDevice::handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body)
{
    // The demo bindings are those of the branches the data came with: a
    // branch added later starts empty.
    seed();
    switch (header.msgId) {
    case 7:
        list(connection, header.msgId, body, m_terminals);
        return;
    case 9:
        change(connection, header.msgId, body, &m_terminals);
        return;
    case 11:
        list(connection, header.msgId, body, m_users);
        return;
    case 13:
        change(connection, header.msgId, body, &m_users);
        return;
    default:
        StandinDictionaryDevice::handle(connection, header, body);
        // A deleted branch takes its bindings along; a new one starts empty.
        if (header.msgId == 5)
            forgetRemovedBranches();
        return;
    }
}

void StandinBranchDevice::seed()
{
    if (m_seeded)
        return;
    // Set before the tables are looked at: the dealing is tried once, and later calls never add to
    // bindings that requests have changed since.
    m_seeded = true;
    const StaticTableModel* set = m_data ? m_data->tableSet() : nullptr;
    if (!set || !set->branchorgTableModel)
        return;
    // The branches of each organisation, in id order.
    QMap<int, QVector<int>> branchesOfOrg;
    for (const BranchorgTableRow* branch : set->branchorgTableModel->table()->rows())
        branchesOfOrg[branch->orgId].append(branch->id);
    // Sorted so that the dealing does not depend on the order of the rows in the table.
    for (QVector<int>& ids : branchesOfOrg)
        std::sort(ids.begin(), ids.end());

    // Dealt as the users and terminals were loaded, whenever the first
    // question comes: a user or terminal moved to another organisation
    // before it deals nobody anew.
    QHash<int, int> seenOfOrg;
    if (set->trmTableModel) {
        for (const TrmTableRow* trm : set->trmTableModel->table()->rows()) {
            StandinData::DealtTerminal loaded;
            // A terminal without a record of its loading stays unbound.
            if (!m_data->dealtTerminal(trm->id, &loaded))
                continue;
            const QVector<int> branches = branchesOfOrg.value(loaded.orgId);
            // Dealt in turn: with branches 4 and 9, an organisation's terminals go to 4, 9, 4 and
            // so on. The counter starts at 0 for each organisation, and the check for no branches
            // also keeps the modulo from dividing by zero.
            if (!branches.isEmpty())
                m_terminals[branches.at(seenOfOrg[loaded.orgId]++ % branches.size())].append(trm->id);
        }
    }
    // Users are counted afresh, so each organisation's first user goes to its lowest branch
    // whatever the number of its terminals.
    seenOfOrg.clear();
    if (set->userTableModel) {
        for (const StandinData::DealtPerson& user : m_data->dealtPersons()) {
            const QVector<int> branches = branchesOfOrg.value(user.orgId);
            // Someone whose row is gone is skipped without using up a turn, because the counter
            // moves only inside this branch.
            if (set->userTableModel->table()->rowById(user.id) && !branches.isEmpty())
                m_users[branches.at(seenOfOrg[user.orgId]++ % branches.size())].append(user.id);
        }
    }
}

void StandinBranchDevice::forgetRemovedBranches()
{
    StandinReachCache::inputsChanged();
    for (Bindings* bound : {&m_terminals, &m_users}) {
        for (auto it = bound->begin(); it != bound->end();) {
            // Step on only when the entry stays; erase() already returns the next one.
            if (branchExists(it.key()))
                ++it;
            else
                it = bound->erase(it);
        }
    }
}

void StandinBranchDevice::forgetUser(int userId)
{
    seed();
    for (QVector<int>& ids : m_users)
        ids.removeAll(userId);
}

void StandinBranchDevice::forgetTerminal(int trmId)
{
    seed();
    for (QVector<int>& ids : m_terminals)
        ids.removeAll(trmId);
}

void StandinBranchDevice::forgetBranch(int branchId)
{
    seed();
    m_terminals.remove(branchId);
    m_users.remove(branchId);
}

QVector<int> StandinBranchDevice::terminalsOf(int branchId)
{
    seed();
    return m_terminals.value(branchId);
}

QVector<int> StandinBranchDevice::usersOf(int branchId)
{
    seed();
    return m_users.value(branchId);
}

bool StandinBranchDevice::branchExists(int branchId) const
{
    return m_data && m_data->indexOfId(QByteArrayLiteral("branchorg"), branchId) >= 0;
}

bool StandinBranchDevice::hasTerminal(int trmId) const
{
    StandinLookups::count();
    const StaticTableModel* set = m_data ? m_data->tableSet() : nullptr;
    return set && set->trmTableModel && set->trmTableModel->table()->rowById(trmId);
}

bool StandinBranchDevice::isPerson(int userId) const
{
    StandinLookups::count();
    const StaticTableModel* set = m_data ? m_data->tableSet() : nullptr;
    // The id is compared first, so a system account is no person even though it has a row.
    return userId >= StandinData::FirstPersonId && set && set->userTableModel
        && set->userTableModel->table()->rowById(userId);
}

bool StandinBranchDevice::mayChangeBindings(const StandinConnection* connection) const
{
    // A connection for which no group is found is refused. Either bit is enough, each in its own
    // mask.
    const GroupTableRow* group = standinSessionGroup(server(), *m_data, connection);
    return group && ((group->masks[0] & CfgEditBit) || (group->masks[2] & TrmEditBit));
}

void StandinBranchDevice::list(StandinConnection* connection, CommMsgHeader::MsgId request, MoxIStream& body,
                               const Bindings& bound)
{
    const StandinReplyScript script = m_scripts.value(request);
    qint32 branchId = 0;
    // A scripted code answers before the body is read, so even a torn request gets it. Otherwise
    // the body has to be exactly one int32 naming an existing branch.
    if (script.overrideCode || !body.readInt32(branchId) || body.remaining() != 0 || !branchExists(branchId)) {
        replyCode(connection, request, script.overrideCode ? script.code : qint32(Invalid));
        return;
    }
    MoxOStream out;
    out.writeInt32(0);
    out.writeInt32(m_listScript.branchId ? m_listScript.branchId : branchId);
    // A terminal the user does not reach does not exist for him, bound or
    // not; a change (9) names what it removes and adds, so the others stay.
    StandinTerminalReach reach = StandinTerminalReach::of(server(), connection);
    // Ids go out in the order they were bound. Only terminals are filtered by reach; the users of
    // 11 are listed whole.
    for (int id : bound.value(branchId)) {
        if (request != 7 || reach.reaches(id))
            out.writeInt32(id);
    }
    QByteArray bytes = bytesOf(out);
    bytes.append(QByteArray(qMax(0, m_listScript.strayBytes), '\0'));
    reply(connection, request, bytes);
}

void StandinBranchDevice::change(StandinConnection* connection, CommMsgHeader::MsgId request, MoxIStream& body,
                                 Bindings* bound)
{
    qint32 branchId = 0;
    QVector<int> removed;
    QVector<int> added;
    // The removed ids end with a 0, the added ones with the body.
    if (!body.readInt32(branchId) || StandinRequestLists::zeroEndedIds(body, &removed) != StandinRequestLists::Read::Done
        || StandinRequestLists::idsToEnd(body, &added) != StandinRequestLists::Read::Done) {
        replyCode(connection, request, Invalid);
        return;
    }
    // Checked before the branch is looked up, so a session without the right gets 3 for an unknown
    // branch too.
    if (!mayChangeBindings(connection)) {
        replyCode(connection, request, Refused);
        return;
    }
    if (!branchExists(branchId)) {
        replyCode(connection, request, Invalid);
        return;
    }
    const bool terminals = request == 9;
    // All added ids are checked before anything is changed, so one unknown id leaves the bindings
    // as they were. Removed ids are not checked: those not bound here simply drop out below.
    for (int id : added) {
        if (terminals ? !hasTerminal(id) : !isPerson(id)) {
            replyCode(connection, request, Invalid);
            return;
        }
    }
    // Done is only a placeholder here, since replyCode() puts the scripted code in its place. The
    // bindings stay untouched, though the request has passed every check.
    if (m_scripts.value(request).overrideCode) {
        replyCode(connection, request, Done);
        return;
    }
    // By sets: each id of the lists costs one look-up, whatever the
    // branch holds.
    QVector<int>& ids = (*bound)[branchId];
    QSet<int> present(ids.cbegin(), ids.cend());
    const QSet<int> gone = QSet<int>(removed.cbegin(), removed.cend()) & present;
    // What is bound or unbound indeed: the reach of nothing else changes.
    QSet<int> touched = gone;
    for (int id : added) {
        if (!present.contains(id) || gone.contains(id))
            touched.insert(id);
    }
    // Built while the old bindings still stand and told only after replyCode() at the end; the
    // edit has to stay between the two.
    StandinReachChange reachChange(server(), terminals ? StandinReachChange::Scope::terminals(touched)
                                                       : StandinReachChange::Scope::users(touched));
    ids.erase(std::remove_if(ids.begin(), ids.end(), [&gone](int id) { return gone.contains(id); }), ids.end());
    present.subtract(gone);
    for (int id : added) {
        // Recording each id as it is appended also drops duplicates within the added list.
        if (!present.contains(id)) {
            ids.append(id);
            present.insert(id);
        }
    }
    StandinReachCache::inputsChanged();
    // The counts are those of the request, including duplicates and ids that changed nothing.
    if (server())
        server()->log(QStringLiteral("#%1: branch %2 %3 -%4 +%5")
                          .arg(connection->id())
                          .arg(branchId)
                          .arg(terminals ? QStringLiteral("terminals") : QStringLiteral("users"))
                          .arg(removed.size())
                          .arg(added.size()));
    replyCode(connection, request, Done);
    reachChange.tell();
}

void StandinBranchDevice::replyCode(StandinConnection* connection, CommMsgHeader::MsgId request, qint32 code)
{
    const StandinReplyScript script = m_scripts.value(request);
    MoxOStream out;
    // A scripted code wins over whatever the caller worked out.
    out.writeInt32(script.overrideCode ? script.code : code);
    reply(connection, request, bytesOf(out));
}

void StandinBranchDevice::reply(StandinConnection* connection, CommMsgHeader::MsgId request, QByteArray body)
{
    const StandinReplyScript script = m_scripts.value(request);
    if (script.silent)
        return;
    // A negative cutAfter leaves the body whole, 0 sends it empty, and a value at or beyond its
    // size changes nothing.
    if (script.cutAfter >= 0 && script.cutAfter < body.size())
        body.truncate(script.cutAfter);
    // Each answer carries the number after its request: 7 gives 8, 13 gives 14.
    const CommMsgHeader::MsgId answer = CommMsgHeader::MsgId(request + 1);
    if (script.delayMs <= 0) {
        connection->send(Device, answer, body);
        return;
    }
    const QPointer<StandinConnection> target(connection);
    // The connection is the timer's context, so the late reply is dropped if the connection is
    // destroyed first. The body is captured by value because this call has returned by then.
    QTimer::singleShot(script.delayMs, connection, [target, answer, body] {
        if (target)
            target->send(Device, answer, body);
    });
}

void registerStandinBranchDevice(StandinServer* server)
{
    // The device keeps this pointer without owning the data, which therefore has to outlive its
    // use.
    server->registerDevice(std::make_unique<StandinBranchDevice>(&server->data()));
}
