#ifndef STANDINTERMINALREACH_H
#define STANDINTERMINALREACH_H

#include "StandinObjectTrees.h"

#include <QHash>
#include <QSet>
#include <QVector>

class StandinConnection;
class StandinServer;

// Which terminals one user reaches, and so hears of: their rows and changes
// (device 7 and the replicated "Trm" table of device 4), live states (3),
// logs (6), bound users (20), watchdog commands (5), the service requests on
// them (11), the terminals of branches (10) and terms (17) and those in the
// projects tree (30). A user reaches
//  - every terminal as an administrator (admin) or with allTrm;
//  - the terminals of the user's own organisation with allOrgTrm;
//  - the terminals the user is bound to (device 20), and those of the
//    branches the user is bound to (device 10);
//  - the terminals the object trees give the user read on: a terminal
//    takes the rights of its project, one in no project those of the whole
//    tree (as the terminal's rights dialog shows them).
// Made for one reply or one push and dropped after it: it keeps what it
// worked out meanwhile, so a long list asks each project once.
class StandinTerminalReach
{
public:
    // The user of the connection's session, by the committed rights alone:
    // uncommitted changes grant nothing. Without a session nothing is
    // reached, unless the server asks no login at all (tests of a single
    // device), where everything is.
    static StandinTerminalReach of(StandinServer* server, const StandinConnection* connection);

    // userId 0 reaches nothing.
    StandinTerminalReach(StandinServer* server, int userId, quintptr session = 0);

    int userId() const { return m_userId; }
    // Every terminal there is (reaches() still says no for an id without a
    // row).
    bool reachesAll() const { return m_all; }
    bool reaches(int trmId);

private:
    struct Everything {};
    StandinTerminalReach(StandinServer* server, Everything);

    bool boundTo(int trmId) const;
    bool treesGrant(int trmId);

    StandinServer* m_server = nullptr;
    int m_userId = 0;
    quintptr m_session = 0;
    bool m_all = false;
    int m_ownOrg = 0;
    QSet<int> m_branchTerminals;
    QHash<int, bool> m_known;
    QHash<StandinObjectTrees::Key, bool> m_holders;
};

// A change that may change which terminals users reach: a binding (devices
// 20 and 10), committed rights, a team's members, a move or removal in the
// trees, a user's group or organisation, a group's rights. Made before the
// change, it notes what each logged-in user reaches; tell(), after the
// change, tells each session whose reach changed as a change of a terminal
// does: its own "Trm" rows (4/4) when it subscribed to them, and a terminal
// change notice (7/11).
class StandinReachChange
{
public:
    explicit StandinReachChange(StandinServer* server);

    // Returns how many sessions were told of their reach. The sessions of
    // terminalsChanged (whose terminals' rows the same change changed) get
    // the one notice too, so that nobody hears of one change twice.
    int tell(const QSet<StandinConnection*>& terminalsChanged = {});

private:
    // The terminals each logged-in user reaches, in table order; {-1} for
    // one who reaches all.
    QHash<int, QVector<int>> reachedByUser() const;

    StandinServer* m_server;
    QHash<int, QVector<int>> m_before;
};

#endif // STANDINTERMINALREACH_H
