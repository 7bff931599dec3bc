/*
 * Keeps two maps in step, project to terminals and terminal to project, so that a terminal's old
 * project is found without a search.
 */
#include "StandinProjectTerminals.h"

#include "TrmTable.h"

#include <algorithm>

void StandinProjectTerminals::rebuild(const TrmTable& table)
{
    m_terminals.clear();
    m_projectOf.clear();
    m_projectOf.reserve(table.size());
    for (const TrmTableRow* row : table.rows())
        put(row->id, row->project_id);
}

void StandinProjectTerminals::put(int trmId, int projectId)
{
    // Leaving the old project first keeps a moved terminal in one set only; with project 0 it just
    // leaves.
    remove(trmId);
    if (projectId == 0)
        return;
    m_terminals[projectId].insert(trmId);
    m_projectOf.insert(trmId, projectId);
}

void StandinProjectTerminals::remove(int trmId)
{
    const auto was = m_projectOf.find(trmId);
    if (was == m_projectOf.end())
        return;
    const auto terminals = m_terminals.find(was.value());
    if (terminals != m_terminals.end()) {
        terminals->remove(trmId);
        // A project that loses its last terminal keeps no empty set behind.
        if (terminals->isEmpty())
            m_terminals.erase(terminals);
    }
    m_projectOf.erase(was);
}

QVector<int> StandinProjectTerminals::terminalsOf(int projectId) const
{
    const QSet<int> terminals = m_terminals.value(projectId);
    QVector<int> ids(terminals.cbegin(), terminals.cend());
    std::sort(ids.begin(), ids.end());
    return ids;
}
