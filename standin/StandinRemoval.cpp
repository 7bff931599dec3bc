#include "StandinRemoval.h"

#include "StandinBranchDevice.h"
#include "StandinBytes.h"
#include "StandinConnection.h"
#include "StandinData.h"
#include "StandinFileManagerDevice.h"
#include "StandinIssueDevices.h"
#include "StandinIssueStore.h"
#include "StandinSchema.h"
#include "StandinServer.h"
#include "StandinSessionDevices.h"
#include "StandinTableDataDevice.h"
#include "StandinTaskDevice.h"
#include "StandinTreeDevices.h"
#include "StandinTrmTableDevice.h"
#include "StandinTrmUserDevice.h"

#include "StaticTableModel.h"
#include "TrmTable.h"
#include "UserTable.h"

#include <QHash>

namespace {

const QByteArray UserRows = QByteArrayLiteral("User");
const QByteArray OrgRows = QByteArrayLiteral("org");
const QByteArray ProjectRows = QByteArrayLiteral("IssueProject");
const QByteArray TrmRows = QByteArrayLiteral("Trm");
const QByteArray GroupRows = QByteArrayLiteral("Group");
const QByteArray BranchRows = QByteArrayLiteral("branchorg");
const QByteArray TermRows = QByteArrayLiteral("Liability");

constexpr CommMsgHeader::DevId TaskDevice = 11;
constexpr CommMsgHeader::DevId IssueDevice = 25;
constexpr CommMsgHeader::DevId FileDevice = 29;
// The issue device's notice that its list changed.
constexpr CommMsgHeader::MsgId IssueListChanged = 15;

using StandinReferences::OnRemoval;
using StandinReferences::Reference;

// The ids of the rows of the holder whose field names one of ids.
QList<int> holdersOf(const StandinData& data, const Reference& reference, const QSet<int>& ids)
{
    return standinRowsNaming(&data, reference.holder, QLatin1String(reference.field), ids);
}

// The name a row of the table carries (a user's, for an owner's name
// beside the owner's id); empty for none.
QString nameOf(const StandinData& data, const QByteArray& table, int id)
{
    const StandinSchema::Table* schema = StandinSchema::find(table);
    StandinSchema::Values row;
    if (id == 0 || !schema || !standinRowValues(&data, table, id, &row))
        return QString();
    return row.value(StandinSchema::fieldIndex(*schema, QStringLiteral("name"))).toString();
}

} // namespace

StandinRemoval::StandinRemoval(StandinServer* server)
    : m_server(server)
{
}

void StandinRemoval::noteReach(const StandinReachChange::Scope& scope)
{
    if (!m_reach)
        m_reach.emplace(m_server, scope);
}

StandinReachChange::Scope StandinRemoval::reachScopeOf(const QList<Key>& keys) const
{
    const StandinObjectTrees* trees = standinBuiltObjectTrees(m_server);
    const QList<Key> taken = (trees ? trees->cascadeOf(keys) : QList<Key>()) + keys;
    QSet<int> projects;
    for (const Key& key : taken) {
        if (key.first == QLatin1String("user") || key.first == QLatin1String("org"))
            return StandinReachChange::Scope::everything();
        if (key.first == QLatin1String("project"))
            projects.insert(key.second);
    }
    QSet<int> terminals;
    const StaticTableModel* set = m_server->data().tableSet();
    if (!projects.isEmpty() && set && set->trmTableModel) {
        for (const TrmTableRow* trm : set->trmTableModel->table()->rows()) {
            if (projects.contains(trm->project_id))
                terminals.insert(trm->id);
        }
    }
    return StandinReachChange::Scope::rights().andTerminals(terminals);
}

StandinRemoval::~StandinRemoval()
{
    finish();
}

bool StandinRemoval::inUse(const StandinServer* server, const QByteArray& table, int id)
{
    for (const Reference& reference : StandinReferences::all()) {
        if (reference.onRemoval == OnRemoval::Refuse && table == reference.target
            && !holdersOf(server->data(), reference, {id}).isEmpty())
            return true;
    }
    return false;
}

void StandinRemoval::releaseReferences(const QByteArray& table, const QSet<int>& ids, int heirId)
{
    for (const Reference& reference : StandinReferences::all()) {
        if (table != reference.target)
            continue;
        const bool requests = reference.holder == QByteArray(StandinReferences::Requests);
        switch (reference.onRemoval) {
        case OnRemoval::Refuse:
        case OnRemoval::Keep:
            break;
        case OnRemoval::Take:
            // The requests on a terminal follow the terminals' rows.
            if (!requests) {
                for (int holder : holdersOf(m_server->data(), reference, ids))
                    removeRow(reference.holder, holder);
            }
            break;
        case OnRemoval::Clear:
        case OnRemoval::HandOver: {
            const int value = reference.onRemoval == OnRemoval::HandOver ? heirId : 0;
            if (requests) {
                if (auto* tasks = dynamic_cast<StandinTaskDevice*>(m_server->device(TaskDevice)))
                    tasks->releaseReferences(reference.field, ids, value);
            } else {
                rewriteField(reference, ids, value);
            }
            break;
        }
        }
    }
}

void StandinRemoval::rewriteField(const Reference& reference, const QSet<int>& ids, int value)
{
    const QByteArray table = reference.holder;
    const StandinSchema::Table* schema = StandinSchema::find(table);
    const int index = schema ? StandinSchema::fieldIndex(*schema, QLatin1String(reference.field)) : -1;
    if (index < 0)
        return;
    const int nameIndex =
        reference.nameField ? StandinSchema::fieldIndex(*schema, QLatin1String(reference.nameField)) : -1;
    const QString name = nameIndex >= 0 ? nameOf(m_server->data(), reference.target, value) : QString();
    // The rows that name one of ids, as they are to be: only those are
    // read whole.
    const QList<int> holders = holdersOf(m_server->data(), reference, ids);
    QHash<int, StandinSchema::Values> rows =
        standinRowValues(&m_server->data(), table, QSet<int>(holders.cbegin(), holders.cend()));
    QList<QByteArray> rewritten;
    QList<int> touched;
    for (int id : holders) {
        auto row = rows.find(id);
        // Of several rows with one id, the one a put replaces, once.
        if (row == rows.end() || row->isEmpty())
            continue;
        (*row)[index] = value;
        if (nameIndex >= 0)
            (*row)[nameIndex] = name;
        MoxOStream out;
        StandinSchema::writeRow(*schema, *row, out);
        rewritten.append(bytesOf(out));
        touched.append(id);
        row->clear();
    }
    if (rewritten.isEmpty())
        return;
    if (table != TrmRows) {
        for (const QByteArray& bytes : qAsConst(rewritten))
            m_server->putRow(table, bytes);
        return;
    }
    // The terminals: those who reached them before and after are told, and
    // the rows go into the data one by one, then out in one push of the
    // table for the whole removal (finish()), so that each subscriber hears
    // of all of them at once.
    auto* terminals = dynamic_cast<StandinTrmTableDevice*>(m_server->device(7));
    if (terminals)
        m_terminalsTold += terminals->reachersOf(touched);
    for (const QByteArray& bytes : qAsConst(rewritten))
        m_server->data().putRow(TrmRows, bytes);
    emit m_server->reachMayHaveChanged();
    m_terminalRowsChanged = true;
    if (terminals)
        m_terminalsTold += terminals->reachersOf(touched);
}

void StandinRemoval::removeUser(int userId, int heirId)
{
    noteReach(StandinReachChange::Scope::everything());
    StandinData& data = m_server->data();
    // The branches' bindings are dealt at their first use: dealt now, from
    // the data before the removal, they lose the user like any binding.
    if (StandinTrmUserDevice* users = StandinTrmUserDevice::of(m_server))
        users->forgetUser(userId);
    if (StandinBranchDevice* branches = StandinBranchDevice::of(m_server))
        branches->forgetUser(userId);
    for (const StandinData::Account& account : data.accounts()) {
        if (account.userId == userId)
            data.removeAccount(account.login);
    }
    data.handOverOrgs(userId, heirId);
    // What the other devices keep of the user: project memberships, the
    // issues and requests she made or executes, her own files.
    if (StandinIssueStore* store = standinIssueStore(m_server))
        store->removeUser(userId, heirId);
    if (auto* issues = dynamic_cast<StandinIssueDevice*>(m_server->device(IssueDevice)))
        issues->push(IssueListChanged);
    // The rows and requests that name the user: her terminals the heir's,
    // her requests' executor none (StandinReferences).
    releaseReferences(UserRows, {userId}, heirId);
    if (auto* files = dynamic_cast<StandinFileManagerDevice*>(m_server->device(FileDevice)))
        files->handOverFiles(userId, heirId);
    if (StandinObjectTrees* trees = standinBuiltObjectTrees(m_server)) {
        QList<Key> removed = trees->reassignOwner(userId, heirId);
        removed += trees->remove(Key(QStringLiteral("user"), userId));
        treeObjectsRemoved(removed);
    }
    m_server->removeRow(UserRows, userId);
    m_removedUsers.insert(userId);
}

void StandinRemoval::removeTreeObject(const Key& key)
{
    removeTreeObjects({key});
}

void StandinRemoval::removeTreeObjects(const QList<Key>& keys)
{
    noteReach(reachScopeOf(keys));
    StandinObjectTrees* trees = standinBuiltObjectTrees(m_server);
    QList<Key> removed;
    for (const Key& key : keys) {
        if (key.first == QLatin1String("user")) {
            removeUser(key.second, 0);
        } else if (trees && trees->contains(key)) {
            removed += trees->remove(key);
        } else if (key.first == QLatin1String("org") || key.first == QLatin1String("project")) {
            // A row the trees never held still goes with what points at it.
            removed.append(key);
        }
    }
    treeObjectsRemoved(removed);
}

void StandinRemoval::removeOrg(int orgId)
{
    noteReach(StandinReachChange::Scope::everything());
    const Key org(QStringLiteral("org"), orgId);
    StandinObjectTrees* trees = standinBuiltObjectTrees(m_server);
    if (trees && trees->contains(org))
        treeObjectsRemoved(trees->remove(org));
    else
        treeObjectsRemoved({org});
}

void StandinRemoval::removeProject(int projectId)
{
    const Key project(QStringLiteral("project"), projectId);
    noteReach(reachScopeOf({project}));
    StandinObjectTrees* trees = standinBuiltObjectTrees(m_server);
    if (trees && trees->contains(project))
        treeObjectsRemoved(trees->remove(project));
    else
        treeObjectsRemoved({project});
}

void StandinRemoval::removeTerminal(int trmId)
{
    noteReach(StandinReachChange::Scope::terminals({trmId}));
    if (auto* terminals = dynamic_cast<StandinTrmTableDevice*>(m_server->device(7)))
        m_terminalsTold += terminals->reachersOf({trmId});
    if (StandinTrmUserDevice* users = StandinTrmUserDevice::of(m_server))
        users->forgetTerminal(trmId);
    if (StandinBranchDevice* branches = StandinBranchDevice::of(m_server))
        branches->forgetTerminal(trmId);
    // The projects tree lists a project's terminals from their rows: the
    // row's removal takes it out there too.
    m_server->removeRow(TrmRows, trmId);
}

bool StandinRemoval::removeRow(const QByteArray& table, int id)
{
    if (m_server->data().indexOfId(table, id) < 0)
        return false;
    // A group's accounts, a branch's bindings, a term's terminals: any
    // row but those that note their own.
    if (table != UserRows && table != OrgRows && table != ProjectRows && table != TrmRows)
        noteReach(StandinReachChange::Scope::everything());
    if (table == UserRows) {
        removeUser(id, 0);
    } else if (table == OrgRows) {
        removeOrg(id);
    } else if (table == ProjectRows) {
        removeProject(id);
    } else if (table == TrmRows) {
        removeTerminal(id);
    } else {
        if (table == GroupRows)
            detachAccountsOfGroup(id);
        else if (table == BranchRows) {
            if (StandinBranchDevice* branches = StandinBranchDevice::of(m_server))
                branches->forgetBranch(id);
        }
        releaseReferences(table, {id});
        m_server->removeRow(table, id);
    }
    return true;
}

void StandinRemoval::treeObjectsRemoved(const QList<Key>& removed)
{
    StandinData& data = m_server->data();
    QSet<int> projects;
    QSet<int> orgs;
    for (const Key& key : removed) {
        if (key.first == QLatin1String("project"))
            projects.insert(key.second);
        else if (key.first == QLatin1String("org"))
            orgs.insert(key.second);
    }
    if (!orgs.isEmpty()) {
        releaseReferences(OrgRows, orgs);
        for (int orgId : qAsConst(orgs)) {
            data.setOrgCreator(orgId, 0);
            m_server->removeRow(OrgRows, orgId);
        }
    }
    if (projects.isEmpty())
        return;
    StandinObjectTrees* trees = standinObjectTrees(m_server);
    StandinIssueStore* store = standinIssueStore(m_server);
    auto* files = dynamic_cast<StandinFileManagerDevice*>(m_server->device(FileDevice));
    int issuesRemoved = 0;
    for (int projectId : qAsConst(projects)) {
        if (trees)
            trees->setProjectCreator(projectId, 0);
        // Its issues and files go with it: nobody could edit, remove or
        // reach them in a project that is no more.
        if (store)
            issuesRemoved += store->removeProject(projectId);
        if (files)
            files->removeProjectFiles(projectId);
        m_server->removeRow(ProjectRows, projectId);
    }
    if (issuesRemoved > 0) {
        if (auto* issues = dynamic_cast<StandinIssueDevice*>(m_server->device(IssueDevice)))
            issues->push(IssueListChanged);
    }
    // A terminal of a removed project is in none: it takes the rights of the
    // whole tree, not those of whatever comes to bear the number.
    releaseReferences(ProjectRows, projects);
}

void StandinRemoval::detachAccountsOfGroup(int groupId)
{
    StandinData& data = m_server->data();
    // An account without a group has no rights; the user row names none.
    for (StandinData::Account account : data.accounts()) {
        if (account.groupId != groupId)
            continue;
        account.groupId = 0;
        data.putAccount(account);
    }
    const StaticTableModel* set = data.tableSet();
    if (!set || !set->userTableModel)
        return;
    QList<UserTableRow> rows;
    for (const UserTableRow* user : set->userTableModel->table()->rows()) {
        if (user->extraInt == groupId)
            rows.append(*user);
    }
    for (UserTableRow& row : rows) {
        row.extraInt = 0;
        m_server->putRow(UserRows, row);
    }
}

void StandinRemoval::endSessionsOfRemovedUsers()
{
    StandinAuthDevice* auth = m_server->authDevice();
    if (!auth || m_removedUsers.isEmpty())
        return;
    for (StandinConnection* connection : m_server->connections()) {
        if (!auth->isLoggedIn(connection) || !m_removedUsers.contains(auth->userId(connection)))
            continue;
        // The logout the client knows, then the end of the connection: a
        // removed user's session has nothing more to ask.
        auth->pushLogout(connection);
        connection->closeAfterWriting(QStringLiteral("user removed"));
    }
}

int StandinRemoval::finish()
{
    if (m_finished)
        return 0;
    m_finished = true;
    if (m_terminalRowsChanged) {
        if (StandinTableDataDevice* tables = m_server->tableData())
            tables->tableRewritten(TrmRows);
    }
    endSessionsOfRemovedUsers();
    // The removed users' sessions have ended: nothing more for them.
    for (auto it = m_terminalsTold.begin(); it != m_terminalsTold.end();) {
        if ((*it)->isOpen())
            ++it;
        else
            it = m_terminalsTold.erase(it);
    }
    return m_reach ? m_reach->tell(m_terminalsTold) : 0;
}
