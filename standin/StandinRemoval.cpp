#include "StandinRemoval.h"

#include "StandinBranchDevice.h"
#include "StandinBytes.h"
#include "StandinConnection.h"
#include "StandinData.h"
#include "StandinIssueDevices.h"
#include "StandinIssueStore.h"
#include "StandinSchema.h"
#include "StandinServer.h"
#include "StandinSessionDevices.h"
#include "StandinTableDataDevice.h"
#include "StandinTreeDevices.h"
#include "StandinTrmTableDevice.h"
#include "StandinTrmUserDevice.h"

#include "StaticTableModel.h"
#include "UserTable.h"

namespace {

const QByteArray UserRows = QByteArrayLiteral("User");
const QByteArray OrgRows = QByteArrayLiteral("org");
const QByteArray ProjectRows = QByteArrayLiteral("IssueProject");
const QByteArray TrmRows = QByteArrayLiteral("Trm");
const QByteArray GroupRows = QByteArrayLiteral("Group");
const QByteArray BranchRows = QByteArrayLiteral("branchorg");
const QByteArray TermRows = QByteArrayLiteral("Liability");

} // namespace

StandinRemoval::StandinRemoval(StandinServer* server)
    : m_server(server)
    , m_reach(server)
{
}

StandinRemoval::~StandinRemoval()
{
    finish();
}

void StandinRemoval::removeUser(int userId, int heirId)
{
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
    if (key.first == QLatin1String("org")) {
        removeOrg(key.second);
    } else if (key.first == QLatin1String("project")) {
        removeProject(key.second);
    } else if (key.first == QLatin1String("user")) {
        removeUser(key.second, 0);
    } else if (StandinObjectTrees* trees = standinBuiltObjectTrees(m_server)) {
        treeObjectsRemoved(trees->remove(key));
    }
}

void StandinRemoval::removeOrg(int orgId)
{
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
    StandinObjectTrees* trees = standinBuiltObjectTrees(m_server);
    if (trees && trees->contains(project))
        treeObjectsRemoved(trees->remove(project));
    else
        treeObjectsRemoved({project});
}

void StandinRemoval::removeTerminal(int trmId)
{
    if (auto* terminals = dynamic_cast<StandinTrmTableDevice*>(m_server->device(7)))
        m_terminalsTold += terminals->reachersOf({trmId});
    if (StandinTrmUserDevice* users = StandinTrmUserDevice::of(m_server))
        users->forgetTerminal(trmId);
    if (StandinBranchDevice* branches = StandinBranchDevice::of(m_server))
        branches->forgetTerminal(trmId);
    if (StandinObjectTrees* trees = standinObjectTrees(m_server))
        trees->forgetTerminal(trmId);
    m_server->removeRow(TrmRows, trmId);
}

bool StandinRemoval::removeRow(const QByteArray& table, int id)
{
    if (m_server->data().indexOfId(table, id) < 0)
        return false;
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
        } else if (table == TermRows)
            detachTerminals("liabilityId", {id});
        m_server->removeRow(table, id);
    }
    return true;
}

void StandinRemoval::treeObjectsRemoved(const QList<Key>& removed)
{
    StandinData& data = m_server->data();
    QSet<int> projects;
    for (const Key& key : removed) {
        if (key.first == QLatin1String("project")) {
            projects.insert(key.second);
        } else if (key.first == QLatin1String("org")) {
            data.setOrgCreator(key.second, 0);
            m_server->removeRow(OrgRows, key.second);
        }
    }
    if (projects.isEmpty())
        return;
    StandinObjectTrees* trees = standinObjectTrees(m_server);
    StandinIssueStore* store = standinIssueStore(m_server);
    for (int projectId : qAsConst(projects)) {
        if (trees)
            trees->setProjectCreator(projectId, 0);
        if (store)
            store->removeProject(projectId);
        m_server->removeRow(ProjectRows, projectId);
    }
    // A terminal of a removed project is in none: it takes the rights of the
    // whole tree, not those of whatever comes to bear the number.
    detachTerminals("project_id", projects);
}

void StandinRemoval::detachTerminals(const char* field, const QSet<int>& ids)
{
    const StandinSchema::Table* schema = StandinSchema::find(TrmRows);
    QVector<StandinSchema::Values> rows;
    if (!schema || !standinTableValues(&m_server->data(), TrmRows, &rows))
        return;
    const int index = StandinSchema::fieldIndex(*schema, QLatin1String(field));
    if (index < 0)
        return;
    QList<int> touched;
    for (const StandinSchema::Values& row : qAsConst(rows)) {
        if (ids.contains(row.at(index).toInt()))
            touched.append(row.at(0).toInt());
    }
    if (touched.isEmpty())
        return;
    auto* terminals = dynamic_cast<StandinTrmTableDevice*>(m_server->device(7));
    if (terminals)
        m_terminalsTold += terminals->reachersOf(touched);
    // Row by row into the data, then one push of the table: each
    // subscriber hears of all of them at once.
    QList<int> changed;
    for (StandinSchema::Values& row : rows) {
        if (!ids.contains(row.at(index).toInt()))
            continue;
        row[index] = 0;
        MoxOStream out;
        StandinSchema::writeRow(*schema, row, out);
        if (m_server->data().putRow(TrmRows, bytesOf(out)))
            changed.append(row.at(0).toInt());
    }
    if (changed.isEmpty())
        return;
    emit m_server->reachMayHaveChanged();
    if (StandinTableDataDevice* tables = m_server->tableData())
        tables->tableChanged(TrmRows, 0);
    if (terminals)
        m_terminalsTold += terminals->reachersOf(changed);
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
    endSessionsOfRemovedUsers();
    // The removed users' sessions have ended: nothing more for them.
    for (auto it = m_terminalsTold.begin(); it != m_terminalsTold.end();) {
        if ((*it)->isOpen())
            ++it;
        else
            it = m_terminalsTold.erase(it);
    }
    return m_reach.tell(m_terminalsTold);
}
