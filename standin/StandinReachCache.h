#ifndef STANDINREACHCACHE_H
#define STANDINREACHCACHE_H

#include <QHash>
#include <QVector>

class StandinConnection;
class StandinServer;

// Which terminals each user reaches, kept between requests. Working it out
// asks every terminal's bindings, branches and project rights: for 20,000
// terminals far more than a page of the terminal list costs, so a page
// asked again and again must not work it out each time.
//
// Kept per user until anything a reach depends on may have changed. Every
// such change bumps one generation (inputsChanged()): the data's rows and
// accounts (StandinData), the object trees and their rights
// (StandinObjectTrees), the bindings of terminals to users (device 20) and
// to branches (device 10), a device registered anew, and every change that
// tells sessions their reach changed (StandinReachChange, made before the
// change and told after it, bumps at both ends). A reach worked out under
// an older generation is worked out anew on its next use. The rule is
// conservative: a change of anything else costs one working out, never a
// stale answer.
class StandinReachCache
{
public:
    // What one user reaches: everything, or the rows of the terminal table
    // (indexes, in table order) as the table stood when it was worked out;
    // the generation tells whether it still stands.
    struct Reach
    {
        bool all = false;
        QVector<int> rows;
    };

    // The reach of the connection's session, as StandinTerminalReach::of
    // gives it, kept for its user.
    const Reach& of(StandinServer* server, const StandinConnection* connection);
    // The reach of a user (0: nothing).
    const Reach& ofUser(StandinServer* server, int userId);

    // Called by everything that may change a reach; cheap.
    static void inputsChanged();
    static quint64 generation();

    // Users whose reach was worked out since the cache was made (tests and
    // benchmarks see with it that a page works out nothing anew).
    int workedOut() const { return m_workedOut; }

private:
    struct Entry
    {
        quint64 generation = 0;
        Reach reach;
    };

    // Users kept at most: the rest are worked out again when asked for.
    static constexpr int MaxUsers = 64;

    QHash<int, Entry> m_users;
    Reach m_everything{true, {}};
    Reach m_nothing;
    int m_workedOut = 0;
};

#endif // STANDINREACHCACHE_H
