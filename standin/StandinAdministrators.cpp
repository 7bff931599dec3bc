/*
 * Weighs a request before it is carried out: would an administrator account and a team member
 * still be there afterwards? The remove calls and the header's inline setters only record ids and
 * keys in sets and maps. leavesOne() then reads the server's current accounts and trees and lays
 * these records over them. So the whole request has to be recorded first, and the question asked
 * while the server's data is still unchanged.
 */
#include "StandinAdministrators.h"

#include "StandinData.h"
#include "StandinServer.h"
#include "StandinTreeDevices.h"

StandinAdministrators::StandinAdministrators(StandinServer* server)
    : m_server(server)
{
}

void StandinAdministrators::removeUser(int userId, int heirId)
{
    // A second record for the same user replaces the first: heir 7 followed by heir 0 counts as no
    // heir.
    m_removedUsers.insert(userId, heirId);
}

void StandinAdministrators::removeTreeObject(const Key& key)
{
    if (key.first == QLatin1String("user"))
        removeUser(key.second, 0);
    else
        m_removedNodes.append(key);
}

void StandinAdministrators::removeRow(const QByteArray& table, int id)
{
    if (table == "User")
        removeUser(id, 0);
    else if (table == "org")
        removeTreeObject(Key(QStringLiteral("org"), id));
    else if (table == "IssueProject")
        removeTreeObject(Key(QStringLiteral("project"), id));
    else if (table == "Group")
        m_removedGroups.insert(id);
}

bool StandinAdministrators::leavesOne() const
{
    return accountLeft() && memberLeft();
}

bool StandinAdministrators::accountLeft() const
{
    // Every account logs in: the data gives none to the system's own ids,
    // and no request makes one for them.
    for (const StandinData::Account& account : m_server->data().accounts()) {
        if (m_removedUsers.contains(account.userId))
            continue;
        // A recorded move wins over the stored group: an account moved from 1 to 4 no longer
        // counts, one moved from 4 to 1 does.
        const int group = m_groups.value(account.userId, account.groupId);
        if (group == Group && !m_removedGroups.contains(group))
            return true;
    }
    return false;
}

bool StandinAdministrators::memberLeft() const
{
    const StandinObjectTrees* trees = standinBuiltObjectTrees(m_server);
    if (!trees)
        return true;   // a server without trees has no team to keep
    QList<Key> removed = m_removedNodes;
    for (auto user = m_removedUsers.constBegin(); user != m_removedUsers.constEnd(); ++user) {
        removed.append(Key(QStringLiteral("user"), user.key()));
        // Objects handed to an heir who goes as well are not kept by him.
        if (user.value() == 0 || m_removedUsers.contains(user.value()))
            removed += trees->ownedBy(user.key());
    }
    // One call for all removed nodes together: a node below two of them goes only because both are
    // in the list.
    const QList<Key> cascade = trees->cascadeOf(removed);
    const QSet<Key> gone(cascade.cbegin(), cascade.cend());
    if (!trees->contains(team()) || gone.contains(team()))
        return false;
    QSet<Key> seen;
    return keepsMember(*trees, team(), gone, seen);
}

bool StandinAdministrators::keepsMember(const StandinObjectTrees& trees, const Key& team, const QSet<Key>& gone,
                                        QSet<Key>& seen) const
{
    // Ends the walk on teams that contain each other. A team met twice loses nothing, as its first
    // visit would have ended the search on success.
    if (seen.contains(team))
        return false;
    seen.insert(team);
    const StandinObjectTrees::Object* node = trees.object(team);
    if (!node)
        return false;
    const auto kept = [&](const Key& child) {
        if (gone.contains(child) || !trees.contains(child))
            return false;
        if (child.first == QLatin1String("user"))
            return true;
        // A member of a team below counts: the team's rights are his.
        return child.first == QLatin1String("team") && keepsMember(trees, child, gone, seen);
    };
    for (const Key& child : node->children) {
        // The pair cuts one membership only: a user taken out of this team still counts through a
        // team below it.
        if (!m_takenOut.contains(qMakePair(child, team)) && kept(child))
            return true;
    }
    for (const Key& child : m_putIn.value(team)) {
        if (kept(child))
            return true;
    }
    return false;
}
