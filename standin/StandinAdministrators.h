#ifndef STANDINADMINISTRATORS_H
#define STANDINADMINISTRATORS_H

#include "StandinObjectTrees.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

class StandinServer;

// Somebody must be left who can hand out rights: an account of the
// administrators' group (group 1), and a member of the administrators'
// team (team 1, which owns every object). A request that would leave
// either without anybody is refused whole. The request tells what it is
// about to do, before it does anything, and asks leavesOne():
//  - users removed (8/7, 8/15);
//  - a user's group changed (8/5);
//  - nodes of the trees removed, with what hangs only below them (30/8,
//    31/8, an organisation by 9/5);
//  - members taken out of a team (31/11: leaving, or moved elsewhere).
class StandinAdministrators
{
public:
    using Key = StandinObjectTrees::Key;

    static constexpr int Group = 1;
    static Key team() { return Key(QStringLiteral("team"), 1); }

    explicit StandinAdministrators(StandinServer* server);

    void removeUser(int userId) { m_removedUsers.insert(userId); }
    void setGroup(int userId, int groupId) { m_groups.insert(userId, groupId); }
    void removeNode(const Key& key) { m_removedNodes.insert(key); }
    void takeOut(const Key& member, const Key& from) { m_takenOut.insert(qMakePair(member, from)); }

    // Whether, after all of it, an account of the group and a member of the
    // team are left.
    bool leavesOne() const;
    // What a refusal tells, where the answer carries a text.
    static QString refusalText() { return QStringLiteral("Не останется ни одного администратора"); }

private:
    bool accountLeft() const;
    bool memberLeft() const;
    // Whether a node goes: removed itself, or hanging only below nodes that
    // go (users stay: they leave through the users table).
    bool goes(const Key& key, QSet<Key>& seen) const;
    // Whether a team, or a team below it, keeps a user that stays.
    bool keepsMember(const Key& team, QSet<Key>& seen) const;

    StandinServer* m_server;
    QSet<int> m_removedUsers;
    QHash<int, int> m_groups;
    QSet<Key> m_removedNodes;
    QSet<QPair<Key, Key>> m_takenOut;
};

#endif // STANDINADMINISTRATORS_H
