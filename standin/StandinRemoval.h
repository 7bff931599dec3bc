#ifndef STANDINREMOVAL_H
#define STANDINREMOVAL_H

#include "StandinObjectTrees.h"
#include "StandinReferences.h"
#include "StandinTerminalReach.h"

#include <QByteArray>
#include <QList>
#include <QSet>

#include <optional>

class StandinConnection;
class StandinServer;

// What removing an object does, the same whichever request removes it: one
// removal per request, made before anything changes. Each remove...() takes
// the object away with everything that hangs on it:
//  - a user: the account (no login any more), the bindings (devices 20 and
//    10), the node in the trees with every right of or on it, the objects
//    the user owned (to an heir, or removed with the user; the terminals
//    she owns or made to the heir, or to nobody), the row;
//  - a project: its node with what hangs only below it, its issue project
//    row, and its terminals and service requests detached (in no project);
//  - an organisation: its node with its teams and projects, its row;
//  - a team or another node of the trees: the node with what hangs only
//    below it;
//  - a group: the row, and the accounts in it left without a group (and so
//    without rights);
//  - a terminal: its bindings (devices 20 and 10) and its row;
//  - a branch: its bindings and its row; a term of service: its row, and
//    its terminals and service requests under no term;
//  - any other row of a table: the row.
// Whatever else names the removed object follows the rule of its reference
// (StandinReferences), so no field is left naming it; only a settlement
// line keeps the user it paid, as the record of a payment.
// Ids are never given twice (StandinIdAllocator), so whatever still names a
// removed object never comes to name a new one. finish(), after the reply,
// ends the sessions of removed users (the logout push, then the connection
// closed) and tells every other session whose reach changed
// (StandinReachChange).
class StandinRemoval
{
public:
    using Key = StandinObjectTrees::Key;

    explicit StandinRemoval(StandinServer* server);
    ~StandinRemoval();

    StandinRemoval(const StandinRemoval&) = delete;
    StandinRemoval& operator=(const StandinRemoval&) = delete;

    // heirId 0: the user's objects go with the user.
    void removeUser(int userId, int heirId);
    // A node of the trees (an organisation, a project, a team): each as its
    // own removal does it.
    void removeTreeObject(const Key& key);
    // Several nodes of one request: what hangs on them is released in one
    // pass over the rows, however many nodes the request names.
    void removeTreeObjects(const QList<Key>& keys);
    void removeOrg(int orgId);
    void removeProject(int projectId);
    void removeTerminal(int trmId);
    // A row of a table, with what the table's rows carry ("Group",
    // "branchorg", "Liability", "User", "org", "Trm", "IssueProject" as
    // above). False when the table has no such row.
    bool removeRow(const QByteArray& table, int id);
    // Whether a row of another table names the row as a dictionary entry
    // it needs (a terminal's city, type, a person's job...): such a row is
    // not removed (the request is refused) while it is named.
    static bool inUse(const StandinServer* server, const QByteArray& table, int id);

    // Ends the removed users' sessions and tells the changed reach; returns
    // how many sessions were told of their reach. Called at the latest by
    // the destructor.
    int finish();

private:
    // What the trees removed (a cascade included) takes along with it.
    void treeObjectsRemoved(const QList<Key>& removed);
    // The rows and requests that name the removed rows of the table, each
    // by its reference's rule (StandinReferences): taken along (removed
    // with what they carry), left naming nothing (0) or, for the owner of
    // something, naming the heir.
    void releaseReferences(const QByteArray& table, const QSet<int>& ids, int heirId = 0);
    // The field of the holder's rows that names one of ids names value
    // (with its name, where the row carries one).
    void rewriteField(const StandinReferences::Reference& reference, const QSet<int>& ids, int value);
    void detachAccountsOfGroup(int groupId);
    void endSessionsOfRemovedUsers();

    StandinServer* m_server;
    // Notes, at the first step and before anything changes, what the
    // removal may change of users' reach (later steps are that step's
    // cascade).
    void noteReach(const StandinReachChange::Scope& scope);
    // What removing the nodes may change: the rights on the projects they
    // take and those projects' terminals, or anything when users or
    // organisations go with them.
    StandinReachChange::Scope reachScopeOf(const QList<Key>& keys) const;

    std::optional<StandinReachChange> m_reach;
    // The sessions that reached, before or after, a terminal whose row the
    // removal changed or removed: told with the reach, once.
    QSet<StandinConnection*> m_terminalsTold;
    QSet<int> m_removedUsers;
    // Terminals' rows changed in the data, pushed once by finish().
    bool m_terminalRowsChanged = false;
    bool m_finished = false;
};

#endif // STANDINREMOVAL_H
