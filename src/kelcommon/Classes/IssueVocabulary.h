#ifndef ISSUEVOCABULARY_H
#define ISSUEVOCABULARY_H

// The vocabulary shared by project issues and service requests: state codes
// and their names, the plural names of the filters, the captions of the
// actions that move an item into a state, issue priorities and access
// levels, and the mask of event types a user is notified of.
//
// Names starting with "issue" are the issue forms, "task" the request forms.
// A code a table does not hold gives an empty text unless said otherwise.

#include <QList>
#include <QMap>
#include <QString>
#include <QtGlobal>

typedef qint32 TaskStateCode;

namespace TaskState {
enum : TaskStateCode {
    Comment = 2,
    Changed = 3,
    Registered = 100,
    New = 101,
    Assigned = 200,
    Accepted = 300,
    Agreed = 400,
    InWork = 401,
    Suspended = 500,
    SuspendedByService = 505,
    SuspendedForParts = 510,
    SuspendedByClient = 550,
    Done = 600,
    WorksDone = 700,
    PartsUsed = 710,
    Completed = 750,
    Closed = 800,
    Cancelled = 900,
    // Filter groups, never the state of an item.
    ArchiveGroup = 1000,
    OpenGroup = -1,
    InWorkGroup = -3,
    // Actions of the issue buttons that are no state.
    EditIssueAction = 1402,
    DeleteIssueAction = 1403
};
}

typedef qint32 IssuePriority;
namespace IssuePriorities {
enum : IssuePriority { Low = 20, Normal = 30, High = 40, Urgent = 50, Immediate = 60 };
}

typedef quint8 IssueAccess;
namespace IssueAccesses {
enum : IssueAccess { Public = 0, Private = 1 };
}

// The states the issue lists offer in their state filters.
extern const QList<TaskStateCode> defaultIssueStates;

// Translated in the context "QObject".
QString issueStateName(TaskStateCode code);
QString issueStateGroupName(TaskStateCode code);
QString issueActionName(TaskStateCode code);
QString taskStateName(TaskStateCode code);
QString taskStateGroupName(TaskStateCode code);
QString taskActionName(TaskStateCode code);

// Filled once, on first use; the texts are not translated.
extern QMap<int, QString> issuePriorityNames;
extern QMap<int, QString> issueAccessNames;
void fillIssuePriorityNames();
void fillIssueAccessNames();

// Empty for a code that is no priority.
QString issuePriorityName(IssuePriority code);
// Any code that is not private reads as public.
QString issueAccessName(int code);

// The 64-bit mask of event types, low word first. Only bits 0 to 18 carry a
// meaning (the states 2, 3, 100, 101, 200, 300, 400, 401, 500, 505, 510,
// 550, 600, 700, 710, 750, 800, 900 and the archive, in that order); the
// others are carried but never tested or set.
class TaskStateMask
{
public:
    static constexpr unsigned LastBit = 18;

    TaskStateMask() = default;
    explicit TaskStateMask(quint64 value) : m_low(quint32(value)), m_high(quint32(value >> 32)) {}

    quint64 value() const { return (quint64(m_high) << 32) | m_low; }
    quint32 lowWord() const { return m_low; }
    quint32 highWord() const { return m_high; }

    void clear() { m_low = m_high = 0; }
    bool testBit(unsigned bit) const;
    void setBit(unsigned bit, bool on = true);

    // Not translated; empty above LastBit.
    static QString bitName(unsigned bit);

    bool operator==(const TaskStateMask& other) const { return value() == other.value(); }
    bool operator!=(const TaskStateMask& other) const { return !(*this == other); }

private:
    quint32 m_low = 0;
    quint32 m_high = 0;
};

#endif // ISSUEVOCABULARY_H
