/*
 * Works out the step codes a user may take on a request. State-based candidates from a table are
 * narrowed by per-target rights, while a few steps are granted or withdrawn outside that table.
 * The result depends only on the arguments, and the order of additions and removals decides it.
 */
#include "TaskWorkflow.h"

#include <QVector>

namespace {

QVector<int> stateTargets(int state)
{
    switch (state) {
    case 100:
        return {200, 900};
    case 200:
        return {300, 600, 700, 710, 900};
    case 300:
        return {400, 600, 700, 710, 900};
    case 400:
        return {600, 700, 710, 900};
    case 500:
    case 550:
        return {400, 900};
    case 505:
    case 510:
        return {600, 700, 710, 900};
    case 600:
        return {700, 710, 750};
    case 750:
        return {800};
    default:
        break;
    }
    // Reached by codes without a case of their own: 520 yields only 900, while 700 or 800 yields
    // nothing.
    if (state >= 100 && state <= 599)
        return {900};
    return {};
}

struct Gate
{
    int target;
    int right;
};

const Gate gates[] = {
    {200, TaskRight::Assign},   {300, TaskRight::Accept}, {400, TaskRight::Agreement},
    {600, TaskRight::Success},  {700, TaskRight::Report}, {710, TaskRight::ReportZip},
    {750, TaskRight::Complete}, {800, TaskRight::Close},  {900, TaskRight::Reject},
};

} // namespace

QSet<int> allowedTaskSteps(int state, TaskRole role, quint64 rights, bool worksDone)
{
    QSet<int> allowed;
    const bool involved = role.creator || role.executor;
    if (hasRight(rights, TaskRight::AllowOther) || involved) {
        const bool maySuspend = hasRight(rights, TaskRight::Suspend) || hasRight(rights, TaskRight::SuspendIntr)
                                || hasRight(rights, TaskRight::SuspendIntrZip)
                                || hasRight(rights, TaskRight::SuspendClient);
        if (maySuspend && state >= 100 && state <= 599)
            allowed.insert(500);
        if (hasRight(rights, TaskRight::Comment) || involved)
            allowed.insert(2);
        for (int target : stateTargets(state))
            allowed.insert(target);
        // Targets absent from the table, such as 2 and 500, pass untouched.
        for (const Gate& gate : gates) {
            if (!hasRight(rights, gate.right))
                allowed.remove(gate.target);
        }
    }
    // Added after the gates, which would otherwise remove 200 from a user without Assign. It needs
    // neither involvement nor AllowOther.
    if (state == 100 && hasRight(rights, TaskRight::AssignSelf))
        allowed.insert(200);
    if (!worksDone)
        allowed.remove(750);
    return allowed;
}
