#include "StandinReachCache.h"

#include "StandinData.h"
#include "StandinServer.h"
#include "StandinSessionDevices.h"
#include "StandinTerminalReach.h"

#include "StaticTableModel.h"
#include "TrmTable.h"

#include <atomic>
#include <utility>

namespace {

// One generation for every server of the process: a change on one server
// only makes the others work their reaches out once more.
std::atomic<quint64> s_generation{1};

} // namespace

void StandinReachCache::inputsChanged()
{
    ++s_generation;
}

quint64 StandinReachCache::generation()
{
    return s_generation.load();
}

const StandinReachCache::Reach& StandinReachCache::of(StandinServer* server, const StandinConnection* connection)
{
    const StandinAuthDevice* auth = server ? server->authDevice() : nullptr;
    if (auth && auth->isLoggedIn(connection))
        return ofUser(server, auth->userId(connection));
    if (server && !server->requireLogin())
        return m_everything;
    return m_nothing;
}

const StandinReachCache::Reach& StandinReachCache::ofUser(StandinServer* server, int userId)
{
    if (!server || userId <= 0)
        return m_nothing;
    const quint64 now = generation();
    auto kept = m_users.find(userId);
    if (kept != m_users.end() && kept->generation == now)
        return kept->reach;
    if (kept == m_users.end() && m_users.size() >= MaxUsers)
        m_users.clear();

    Entry entry;
    entry.generation = now;
    StandinTerminalReach reach(server, userId);
    entry.reach.all = reach.reachesAll();
    const StaticTableModel* set = server->data().tableSet();
    if (!entry.reach.all && set && set->trmTableModel) {
        const QList<TrmTableRow*>& rows = set->trmTableModel->table()->rows();
        for (int i = 0; i < rows.size(); ++i) {
            if (reach.reaches(rows.at(i)->id))
                entry.reach.rows.append(i);
        }
    }
    ++m_workedOut;
    // Working it out may build what it asks (the trees, the branches'
    // bindings): that is no change, and what was built counts from now on.
    entry.generation = generation();
    Entry& stored = m_users[userId];
    stored = std::move(entry);
    return stored.reach;
}
