/*
 * Prunes a copy of each top node, then relinks the parents once the list stops growing.
 */
#include "FilterProjects.h"

#include <QString>

NodeInfoList filterProjectsOf(const NodeInfoList& nodes)
{
    NodeInfoList projects;
    for (const NodeInfo& node : nodes) {
        NodeInfo copy = node;
        projects.append(copy.pruneByType(QStringLiteral("project")));
    }
    NodeInfo::rebuildParents(projects);
    return projects;
}
