#ifndef TASKWORKFLOW_H
#define TASKWORKFLOW_H

#include <QSet>
#include <QtGlobal>

// Which steps a user may take on a service request: decided from the
// request's state, the user's role on it, the user's request rights and
// whether the log already holds a works-done record. The client shows
// exactly these steps; the server checks a step against the same rules.

// Bits of the request rights mask (mask 3 of a group).
namespace TaskRight {
enum : int {
    Window = 0,
    AllowOther = 1,
    Comment = 2,
    Reg = 3,
    Assign = 4,
    Accept = 5,
    Agreement = 6,
    Suspend = 7,
    SuspendIntr = 8,
    SuspendIntrZip = 9,
    SuspendClient = 10,
    Success = 11,
    Report = 12,
    ReportZip = 13,
    Complete = 14,
    Close = 15,
    Reject = 16,
    Recept = 17,
    AssignSelf = 18
};
}

// Bit of the general rights mask (mask 0) of users who see internal steps.
constexpr int InternalUserRight = 3;

inline bool hasRight(quint64 mask, int bit)
{
    return bit >= 0 && bit < 64 && (mask >> bit) & 1u;
}

struct TaskRole
{
    bool creator = false;
    bool executor = false;
};

// The target codes allowed; registration (100) is never one of them.
QSet<int> allowedTaskSteps(int state, TaskRole role, quint64 rights, bool worksDone);

// The suspension codes a step of 500 may turn into.
inline bool isSuspendStep(int code)
{
    return code >= 500 && code <= 599;
}

// Suspension types that only internal users choose, sent as internal steps.
inline bool isInternalSuspendStep(int code)
{
    return code >= 505 && code <= 549;
}

#endif // TASKWORKFLOW_H
