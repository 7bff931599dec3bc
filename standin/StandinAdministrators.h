#ifndef STANDINADMINISTRATORS_H
#define STANDINADMINISTRATORS_H

#include "StandinObjectTrees.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

class StandinServer;

// Somebody must be left who can hand out rights: an account of the
// administrators' group (group 1), and a member of the administrators'
// team (team 1, which owns every object), directly or through a team
// below it. A request that would leave either without anybody is refused
// whole.
//
// The request tells what it is about to do, in the words of StandinRemoval
// and of the trees' moves, before anything changes; leavesOne() then weighs
// the state all of it would leave, whole cascades included: the nodes that
// hang only below removed ones (StandinObjectTrees::cascadeOf, which the
// removal itself applies), the objects of a user removed without an heir,
// the node of a removed user with what hangs below it, the accounts of a
// removed group.
class StandinAdministrators
{
public:
    using Key = StandinObjectTrees::Key;

    static constexpr int Group = 1;
    static Key team() { return Key(QStringLiteral("team"), 1); }

    explicit StandinAdministrators(StandinServer* server);

    // As StandinRemoval::removeUser: the account, the node, and with heir 0
    // the objects the user owns.
    void removeUser(int userId, int heirId);
    // As StandinRemoval::removeTreeObject (an organisation or a project
    // whose row goes as well): the node with what hangs only below it; a
    // user's node is the user removed without an heir.
    void removeTreeObject(const Key& key);
    // As StandinRemoval::removeRow: a user, an organisation, a project, or
    // a group whose accounts are left without one; the rows of the other
    // tables carry no account and no node.
    void removeRow(const QByteArray& table, int id);
    // A user's account moved to another group (8/5).
    void setGroup(int userId, int groupId) { m_groups.insert(userId, groupId); }
    // A member taken out of a team or an organisation (leaving, or a move),
    // or put into one (a move).
    void takeOut(const Key& member, const Key& from) { m_takenOut.insert(qMakePair(member, from)); }
    void putIn(const Key& member, const Key& to) { m_putIn[to].append(member); }

    // Whether, after all of it, an account of the group and a member of the
    // team are left.
    bool leavesOne() const;
    // What a refusal tells, where the answer carries a text.
    static QString refusalText() { return QStringLiteral("Не останется ни одного администратора"); }

private:
    bool accountLeft() const;
    bool memberLeft() const;
    // Whether a team, or a team below it, keeps a user that stays.
    bool keepsMember(const StandinObjectTrees& trees, const Key& team, const QSet<Key>& gone,
                     QSet<Key>& seen) const;

    StandinServer* m_server;
    // The users removed, each with its heir (0: none).
    QHash<int, int> m_removedUsers;
    QList<Key> m_removedNodes;
    QSet<int> m_removedGroups;
    QHash<int, int> m_groups;
    QSet<QPair<Key, Key>> m_takenOut;
    QHash<Key, QList<Key>> m_putIn;
};

#endif // STANDINADMINISTRATORS_H
