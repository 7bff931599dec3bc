#include "StandinAdministrators.h"

#include "StandinData.h"
#include "StandinServer.h"
#include "StandinTreeDevices.h"

StandinAdministrators::StandinAdministrators(StandinServer* server)
    : m_server(server)
{
}

bool StandinAdministrators::leavesOne() const
{
    return accountLeft() && memberLeft();
}

bool StandinAdministrators::accountLeft() const
{
    // The system's own accounts log in to nobody: they hand out nothing.
    for (const StandinData::Account& account : m_server->data().accounts()) {
        if (account.userId < StandinData::FirstPersonId || m_removedUsers.contains(account.userId))
            continue;
        if (m_groups.value(account.userId, account.groupId) == Group)
            return true;
    }
    return false;
}

bool StandinAdministrators::memberLeft() const
{
    const StandinObjectTrees* trees = standinBuiltObjectTrees(m_server);
    if (!trees)
        return true;   // a server without trees has no team to keep
    QSet<Key> seen;
    if (!trees->contains(team()) || goes(team(), seen))
        return false;
    seen.clear();
    return keepsMember(team(), seen);
}

bool StandinAdministrators::goes(const Key& key, QSet<Key>& seen) const
{
    if (m_removedNodes.contains(key))
        return true;
    const StandinObjectTrees::Object* node = standinObjectTrees(m_server)->object(key);
    if (!node || key.first == QLatin1String("user") || node->parents.isEmpty() || seen.contains(key))
        return false;
    seen.insert(key);
    for (const Key& parent : node->parents) {
        if (!goes(parent, seen))
            return false;
    }
    return true;
}

bool StandinAdministrators::keepsMember(const Key& team, QSet<Key>& seen) const
{
    if (seen.contains(team))
        return false;
    seen.insert(team);
    const StandinObjectTrees* trees = standinObjectTrees(m_server);
    const StandinObjectTrees::Object* node = trees->object(team);
    if (!node)
        return false;
    for (const Key& child : node->children) {
        if (m_takenOut.contains(qMakePair(child, team)))
            continue;
        if (child.first == QLatin1String("user")) {
            if (!m_removedUsers.contains(child.second))
                return true;
        } else if (child.first == QLatin1String("team") && !m_removedNodes.contains(child)
                   && keepsMember(child, seen)) {
            return true;
        }
    }
    return false;
}
