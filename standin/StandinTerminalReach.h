#ifndef STANDINTERMINALREACH_H
#define STANDINTERMINALREACH_H

#include "StandinObjectTrees.h"

#include <QHash>
#include <QSet>
#include <QVector>

class StandinConnection;
class StandinServer;
class TrmTableRow;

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
    // Whether the terminal is reached some other way than by the rights
    // the trees give on its project.
    bool reachesBesidesRights(int trmId) const;
    // Terminals whose reach this one has worked out.
    quint64 visited() const { return m_visited; }

private:
    struct Everything {};
    StandinTerminalReach(StandinServer* server, Everything);

    const TrmTableRow* rowOf(int trmId) const;
    bool reachesBesidesRights(const TrmTableRow& trm) const;
    bool boundTo(int trmId) const;
    bool treesGrant(int trmId);

    friend class StandinReachChange;

    StandinServer* m_server = nullptr;
    int m_userId = 0;
    quintptr m_session = 0;
    bool m_all = false;
    int m_ownOrg = 0;
    QSet<int> m_branchTerminals;
    QHash<int, bool> m_known;
    QHash<StandinObjectTrees::Key, bool> m_holders;
    mutable quint64 m_visited = 0;
};

// A change that may change which terminals users reach: a binding (devices
// 20 and 10), committed rights, a team's members, a move or removal in the
// trees, a user's group or organisation, a group's rights. Made before the
// change with what the change may touch (its scope), it notes what each
// logged-in user reaches of that; tell(), after the change, works out the
// same again and tells each session whose reach changed as a change of a
// terminal does: its own "Trm" rows (4/4) when it subscribed to them, and a
// terminal change notice (7/11). Only what the scope names is worked out,
// so a change of one terminal costs one terminal per session, not the
// whole network.
class StandinReachChange
{
public:
    // What a change may touch. Whatever is outside it keeps its reach for
    // every user, so the scope must name all the change touches.
    class Scope
    {
    public:
        // Anything (a group's rights, a user's removal with its cascade).
        static Scope everything();
        // These terminals, for every user: their rows, their bindings to
        // users or branches.
        static Scope terminals(const QSet<int>& trmIds);
        // Everything these users reach: their group, organisation or
        // branches.
        static Scope users(const QSet<int>& userIds);
        // The rights the trees give on projects (members, moves, committed
        // rights, nodes removed), never a terminal's row or binding.
        static Scope rights();

        // The terminals as well.
        Scope& andTerminals(const QSet<int>& trmIds)
        {
            m_terminals += trmIds;
            return *this;
        }

    private:
        friend class StandinReachChange;
        Scope() = default;
        // Whether what the user reaches may change at all, and whether all
        // of it may.
        bool concerns(int userId) const { return whole(userId) || m_rights || !m_terminals.isEmpty(); }
        bool whole(int userId) const { return m_everything || m_users.contains(userId); }

        bool m_everything = false;
        bool m_rights = false;
        QSet<int> m_terminals;
        QSet<int> m_users;
    };

    explicit StandinReachChange(StandinServer* server, const Scope& scope = Scope::everything());

    // Terminals whose reach the changes of every server have worked out,
    // before and after, since the process started: what a change costs is
    // told by counting, not timing (tests take differences).
    static quint64 terminalsVisited();

    // Returns how many sessions were told of their reach. The sessions of
    // terminalsChanged (whose terminals' rows the same change changed) get
    // the one notice too, so that nobody hears of one change twice.
    int tell(const QSet<StandinConnection*>& terminalsChanged = {});

private:
    // What one user reaches of the scope: the terminals (ids in table
    // order, or {-1} for every terminal there is), or for the rights
    // whether the user reads each project (0: the whole tree).
    struct Noted
    {
        QVector<int> terminals;
        QHash<int, bool> projectsRead;
        bool operator==(const Noted& other) const
        {
            return terminals == other.terminals && projectsRead == other.projectsRead;
        }
        bool operator!=(const Noted& other) const { return !(*this == other); }
    };

    QHash<int, Noted> noted() const;
    Noted notedOf(int userId) const;
    static void visit(quint64 terminals);
    // Whether a user whose project rights went from before to after
    // reaches other terminals: only those of a project whose read changed,
    // not reached some other way, count (those the scope names are
    // compared one by one).
    bool rightsChangeReach(int userId, const QHash<int, bool>& before, const QHash<int, bool>& after) const;

    StandinServer* m_server;
    Scope m_scope;
    QHash<int, Noted> m_before;
};

#endif // STANDINTERMINALREACH_H
