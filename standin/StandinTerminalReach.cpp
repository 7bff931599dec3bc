/*
 * Works out which terminals a user reaches, and tells sessions when a change alters that. A
 * StandinTerminalReach collects the user's masks, organisation and branch terminals when made,
 * then answers per terminal, asking the object trees last and keeping the answers. A
 * StandinReachChange must be made before the data changes: it notes the reach of the logged-in
 * users its scope concerns, and tell() notes it again afterwards and compares. Both notes go
 * through the same code, so a difference comes from the data. A process-wide counter adds up the
 * terminals visited on the way.
 */
#include "StandinTerminalReach.h"

#include "StandinBranchDevice.h"
#include "StandinData.h"
#include "StandinReachCache.h"
#include "StandinServer.h"
#include "StandinSessionDevices.h"
#include "StandinTableDataDevice.h"
#include "StandinTreeDevices.h"
#include "StandinTrmTableDevice.h"
#include "StandinTrmUserDevice.h"

#include "BranchorgTable.h"
#include "GroupTable.h"
#include "StaticTableModel.h"
#include "TrmTable.h"
#include "UserTable.h"

#include <QScopeGuard>

#include <algorithm>
#include <atomic>

namespace {

// Mask 0: admin. Mask 2: allTrm (every terminal), allOrgTrm (those of the
// user's organisation).
constexpr quint64 AdminBit = quint64(1) << 0;
constexpr quint64 AllTrmBit = quint64(1) << 4;
constexpr quint64 AllOrgTrmBit = quint64(1) << 5;

// Shared by every server in the process, hence atomic. Relaxed order is enough, since it is only a
// tally and no other data is published through it.
std::atomic<quint64> s_terminalsVisited{0};

// Finds the group through the user's account. Null when the tables, the account or the group row
// are missing, which the caller treats as no mask bits set.
const GroupTableRow* groupOf(const StandinData& data, int userId)
{
    const StaticTableModel* set = data.tableSet();
    if (!set || !set->groupTableModel)
        return nullptr;
    for (const StandinData::Account& account : data.accounts()) {
        if (account.userId == userId)
            return set->groupTableModel->table()->rowById(account.groupId);
    }
    return nullptr;
}

} // namespace

// The login is looked at first, so a logged-in user gets only their own reach even on a server
// that asks for no login. A null server ends in the last case and reaches nothing.
StandinTerminalReach StandinTerminalReach::of(StandinServer* server, const StandinConnection* connection)
{
    const StandinAuthDevice* auth = server ? server->authDevice() : nullptr;
    if (auth && auth->isLoggedIn(connection))
        return StandinTerminalReach(server, auth->userId(connection));
    if (server && !server->requireLogin())
        return StandinTerminalReach(server, Everything());
    return StandinTerminalReach(server, 0);
}

// Leaves m_userId at 0, which is why the guards elsewhere refuse a user id of 0 only when m_all is
// not set either.
StandinTerminalReach::StandinTerminalReach(StandinServer* server, Everything)
    : m_server(server)
    , m_all(true)
{
}

// Masks, organisation and branch terminals are read once, here. A later change of them does not
// show in this object, so a new one has to be made after the change.
StandinTerminalReach::StandinTerminalReach(StandinServer* server, int userId, quintptr session)
    : m_server(server)
    , m_userId(userId)
    , m_session(session)
{
    if (!server || userId <= 0)
        return;
    const StandinData& data = server->data();
    const GroupTableRow* group = groupOf(data, userId);
    const quint64 general = group ? group->masks[0] : 0;
    const quint64 terminals = group ? group->masks[2] : 0;
    // Either bit settles the matter, so the organisation and branches need not be read. A terminal
    // mask of 0x30 has both terminal bits set, and the wider one wins.
    if ((general & AdminBit) || (terminals & AllTrmBit)) {
        m_all = true;
        return;
    }
    const StaticTableModel* set = data.tableSet();
    // m_ownOrg stays 0 without the right or the user row, and 0 means no organisation when
    // terminals are compared with it.
    if ((terminals & AllOrgTrmBit) && set && set->userTableModel) {
        if (const UserTableRow* user = set->userTableModel->table()->rowById(userId))
            m_ownOrg = user->orgId;
    }
    if (StandinBranchDevice* branches = StandinBranchDevice::of(server); branches && set && set->branchorgTableModel) {
        for (const BranchorgTableRow* branch : set->branchorgTableModel->table()->rows()) {
            if (!branches->usersOf(branch->id).contains(userId))
                continue;
            // A set, so a terminal that belongs to several of the user's branches is kept once.
            for (int trmId : branches->terminalsOf(branch->id))
                m_branchTerminals.insert(trmId);
        }
    }
}

const TrmTableRow* StandinTerminalReach::rowOf(int trmId) const
{
    const StaticTableModel* set = m_server ? m_server->data().tableSet() : nullptr;
    return set && set->trmTableModel ? set->trmTableModel->table()->rowById(trmId) : nullptr;
}

// Keeps both yes and no answers, so asking again for the same id costs no lookup and is not
// counted as another visit.
bool StandinTerminalReach::reaches(int trmId)
{
    if (!m_server || (m_userId <= 0 && !m_all))
        return false;
    const auto known = m_known.constFind(trmId);
    if (known != m_known.constEnd())
        return known.value();
    ++m_visited;
    // Only a terminal that has a row: "every terminal" is every one there
    // is, never one removed or not yet added.
    const TrmTableRow* trm = rowOf(trmId);
    // The row and the other ways come first because the tree may have to be built. The trees are
    // asked only when everything else said no.
    const bool reached = trm && (reachesBesidesRights(*trm) || treesGrant(trmId));
    m_known.insert(trmId, reached);
    return reached;
}

// The answer is not put into m_known: a no here only means that the rights in the trees still have
// to be asked, and reaches() would take it for the final word.
bool StandinTerminalReach::reachesBesidesRights(int trmId) const
{
    if (!m_server || (m_userId <= 0 && !m_all))
        return false;
    ++m_visited;
    const TrmTableRow* trm = rowOf(trmId);
    return trm && reachesBesidesRights(*trm);
}

// The test for 0 keeps a user without an organisation from reaching all terminals whose orgId is
// 0. The bindings come last, as they are searched one by one.
bool StandinTerminalReach::reachesBesidesRights(const TrmTableRow& trm) const
{
    return m_all || (m_ownOrg != 0 && trm.orgId == m_ownOrg) || m_branchTerminals.contains(trm.id) || boundTo(trm.id);
}

bool StandinTerminalReach::boundTo(int trmId) const
{
    const StandinTrmUserDevice* users = StandinTrmUserDevice::of(m_server);
    if (!users)
        return false;
    for (const StandinTrmUserDevice::Binding& binding : users->bindings(trmId)) {
        if (binding.userId == m_userId)
            return true;
    }
    return false;
}

// Asks for the node whose rights the terminal takes and keeps the answer under that node. A
// hundred terminals of one project so need a single look at the user's effective rights.
bool StandinTerminalReach::treesGrant(int trmId)
{
    StandinObjectTrees* trees = standinObjectTrees(m_server);
    if (!trees)
        return false;
    // Built on first use; the holder and the rights below are read from the built trees.
    if (!trees->isBuilt())
        trees->build(m_server->data());
    const StandinObjectTrees::Key terminal(QStringLiteral("device"), trmId);
    const StandinObjectTrees::Key holder = trees->rightsHolder(terminal);
    const auto known = m_holders.constFind(holder);
    if (known != m_holders.constEnd())
        return known.value();
    const StandinObjectTrees::Key user(QStringLiteral("user"), m_userId);
    const bool granted =
        StandinObjectTrees::grants(trees->effectiveWord(user, holder, m_session), StandinObjectTrees::Read);
    m_holders.insert(holder, granted);
    return granted;
}

StandinReachChange::Scope StandinReachChange::Scope::everything()
{
    Scope scope;
    scope.m_everything = true;
    return scope;
}

// With an empty set the scope concerns nobody, so nothing is noted and tell() finds no changed
// session by itself.
StandinReachChange::Scope StandinReachChange::Scope::terminals(const QSet<int>& trmIds)
{
    Scope scope;
    scope.m_terminals = trmIds;
    return scope;
}

StandinReachChange::Scope StandinReachChange::Scope::users(const QSet<int>& userIds)
{
    Scope scope;
    scope.m_users = userIds;
    return scope;
}

// Concerns every user but is whole for none, so notedOf() notes project rights instead of walking
// all terminals.
StandinReachChange::Scope StandinReachChange::Scope::rights()
{
    Scope scope;
    scope.m_rights = true;
    return scope;
}

quint64 StandinReachChange::terminalsVisited()
{
    return s_terminalsVisited.load(std::memory_order_relaxed);
}

void StandinReachChange::visit(quint64 terminals)
{
    s_terminalsVisited.fetch_add(terminals, std::memory_order_relaxed);
}

// noted() reads m_server and m_scope, so m_before has to stay declared after them in the class:
// members are initialised in the order of declaration.
StandinReachChange::StandinReachChange(StandinServer* server, const Scope& scope)
    : m_server(server)
    , m_scope(scope)
    , m_before(noted())
{
    // Whatever is about to change, kept reaches are worked out anew: the
    // one hook every path that changes a reach passes.
    StandinReachCache::inputsChanged();
}

// Keyed by user, not by connection, so several sessions of one user cost one calculation. Without
// a login device or a terminal table the result is empty.
QHash<int, StandinReachChange::Noted> StandinReachChange::noted() const
{
    QHash<int, Noted> noted;
    const StandinAuthDevice* auth = m_server ? m_server->authDevice() : nullptr;
    const StaticTableModel* set = m_server ? m_server->data().tableSet() : nullptr;
    if (!auth || !set || !set->trmTableModel)
        return noted;
    for (const StandinConnection* connection : m_server->connections()) {
        if (!auth->isLoggedIn(connection))
            continue;
        const int userId = auth->userId(connection);
        if (noted.contains(userId) || !m_scope.concerns(userId))
            continue;
        noted.insert(userId, notedOf(userId));
    }
    return noted;
}

// Picks the cheapest note that still shows a change: a marker for users who reach everything, the
// named terminals and project rights for a narrow scope, or the whole table for a user whose
// entire reach may change.
StandinReachChange::Noted StandinReachChange::notedOf(int userId) const
{
    Noted noted;
    StandinTerminalReach reach(m_server, userId);
    // Runs on every way out, so the early returns are counted too.
    const auto counted = qScopeGuard([&reach] { visit(reach.visited()); });
    // The marker stays the same when terminals are added or removed, so such a user's reach does
    // not count as changed by that.
    if (reach.reachesAll()) {
        noted.terminals = {-1};
        return noted;
    }
    if (!m_scope.whole(userId)) {
        QVector<int> ids(m_scope.m_terminals.cbegin(), m_scope.m_terminals.cend());
        // A QSet has no fixed order, and the notes are compared as vectors. Unsorted, the same ids
        // could look like a change.
        std::sort(ids.begin(), ids.end());
        for (int id : qAsConst(ids)) {
            if (reach.reaches(id))
                noted.terminals.append(id);
        }
        StandinObjectTrees* trees = m_scope.m_rights ? standinObjectTrees(m_server) : nullptr;
        if (!trees)
            return noted;
        if (!trees->isBuilt())
            trees->build(m_server->data());
        const StandinObjectTrees::Key user(QStringLiteral("user"), userId);
        const auto reads = [&](const StandinObjectTrees::Key& holder) {
            return StandinObjectTrees::grants(trees->effectiveWord(user, holder, 0), StandinObjectTrees::Read);
        };
        // Key 0 holds the answer for the whole tree, which rightsChangeReach() uses for projects
        // that are not listed.
        noted.projectsRead.insert(0, reads(trees->allObjects()));
        for (const StandinObjectTrees::Key& project : trees->keysOfType(QStringLiteral("project")))
            noted.projectsRead.insert(project.second, reads(project));
        return noted;
    }
    const auto terminals = m_server->data().tableSet()->trmTableModel->table()->rows();
    for (const TrmTableRow* trm : terminals) {
        if (reach.reaches(trm->id))
            noted.terminals.append(trm->id);
    }
    // Every terminal, whichever way: the same reach as "all".
    if (noted.terminals.size() == terminals.size())
        noted.terminals = {-1};
    return noted;
}

// Changed project rights need not change the reach: the project may have no terminals, or the user
// may reach them in another way. This looks for one terminal that really is gained or lost.
bool StandinReachChange::rightsChangeReach(int userId, const QHash<int, bool>& before,
                                           const QHash<int, bool>& after) const
{
    const StaticTableModel* set = m_server->data().tableSet();
    if (!set || !set->trmTableModel)
        return false;
    // A terminal takes the rights of its project, or of the whole tree
    // when its project is not in the trees.
    const bool wholeBefore = before.value(0);
    const bool wholeAfter = after.value(0);
    // A project removed from the trees leaves its terminals to the whole
    // tree's rights: only a project read otherwise than before counts.
    const auto readChanged = [&](int project) {
        // If project 7 was read before and is then removed while the whole tree is read, both
        // sides are true and nothing changed. Had 7 been unreadable before, false against true
        // would count.
        return before.value(project, wholeBefore) != after.value(project, wholeAfter);
    };
    // Keys found in both maps come twice, which does no harm. Key 0 is among them, so a change of
    // the whole tree's rights is noticed even when no listed project changed.
    const QList<int> projects = before.keys() + after.keys();
    if (std::none_of(projects.cbegin(), projects.cend(), readChanged))
        return false;
    StandinTerminalReach reach(m_server, userId);
    const auto terminals = set->trmTableModel->table()->rows();
    // The overload that takes a row leaves the reach's own counter alone, so the walk counts its
    // terminals itself.
    quint64 visited = 0;
    bool changed = false;
    for (const TrmTableRow* trm : terminals) {
        ++visited;
        // Terminals named by the scope are left out because tell() has already compared them by
        // id.
        if (readChanged(trm->project_id) && !m_scope.m_terminals.contains(trm->id)
            && !reach.reachesBesidesRights(*trm)) {
            changed = true;
            break;
        }
    }
    visit(visited + reach.visited());
    return changed;
}

// To be called after the change. Compares each user once, then gathers all sessions of the users
// whose reach differs. Without a login device it returns 0 before anything is sent.
int StandinReachChange::tell(const QSet<StandinConnection*>& terminalsChanged)
{
    const StandinAuthDevice* auth = m_server ? m_server->authDevice() : nullptr;
    if (!auth)
        return 0;
    // Whatever keeps users' reach must let go of it before it is worked out
    // anew (the terminal list's reach cache listens).
    emit m_server->reachMayHaveChanged();
    const QHash<int, Noted> after = noted();
    QHash<int, bool> changedOf;
    QList<StandinConnection*> changed;
    for (StandinConnection* connection : m_server->connections()) {
        if (!auth->isLoggedIn(connection))
            continue;
        const int userId = auth->userId(connection);
        if (!m_scope.concerns(userId))
            continue;
        auto known = changedOf.constFind(userId);
        if (known == changedOf.constEnd()) {
            // A user who logged in after the first note has no entry there and gets an empty one,
            // so whatever they reach now counts as gained.
            const Noted before = m_before.value(userId);
            const Noted now = after.value(userId);
            // The walk over the terminal table is left for last: it runs only when the terminals
            // match and some project right differs.
            const bool differs = before.terminals != now.terminals
                || (before.projectsRead != now.projectsRead
                    && rightsChangeReach(userId, before.projectsRead, now.projectsRead));
            known = changedOf.insert(userId, differs);
        }
        if (known.value())
            changed.append(connection);
    }
    // A second tell() then compares with this state and reports only what changed since.
    m_before = after;
    if (changed.isEmpty() && terminalsChanged.isEmpty())
        return 0;
    // As a change of a terminal: the rows first, then the notice.
    if (StandinTableDataDevice* tables = m_server->tableData())
        tables->sessionRowsChanged(QByteArrayLiteral("Trm"), changed);
    // Skipped when device 7 is absent or of another type. Joining the two sets gives a session
    // that is in both a single notice.
    if (auto* terminals = dynamic_cast<StandinTrmTableDevice*>(m_server->device(7)))
        terminals->announceChange({}, QSet<StandinConnection*>(changed.cbegin(), changed.cend()) + terminalsChanged);
    // Counts only sessions whose own reach changed, not those passed in terminalsChanged.
    return changed.size();
}
