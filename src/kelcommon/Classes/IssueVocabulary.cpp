/*
 * Turns the numeric codes of states, priorities, access levels and notification bits into display
 * texts. State texts come from one constant table with a column for each kind of text, and the six
 * public state functions differ only in the column they pass to a common lookup, which translates
 * at the time of the call. Priority and access names sit in global maps that are filled on demand
 * and are not translated. The mask methods work on bit positions instead of state codes, with a
 * name array in the same order.
 */
#include "IssueVocabulary.h"

#include <QCoreApplication>

// Each code here has an issue state name and an issue group name in the table below. Assigned
// (200) has both too but is not in this list.
const QList<TaskStateCode> defaultIssueStates = {TaskState::New,     TaskState::Accepted, TaskState::InWork,
                                                 TaskState::Suspended, TaskState::Done,   TaskState::Closed,
                                                 TaskState::Cancelled};

// Both maps start empty. The name functions fill them themselves, but code that reads a map
// directly must call its fill function first.
QMap<int, QString> issuePriorityNames;
QMap<int, QString> issueAccessNames;

namespace {

// One line per code; a null pointer means the table does not hold the code.
// The texts are the ones users know, slips included ("Востановить", the
// stray bracket of 550): the server's own texts and saved filters match them.
struct StateNames
{
    // The key of the row. Codes must stay unique, since the lookup stops at the first match.
    TaskStateCode code;
    // The three issue columns come first, then the three task columns. The rows are initialised by
    // position, so reordering these fields would silently swap texts.
    const char* issueState;
    const char* issueGroup;
    const char* issueAction;
    const char* taskState;
    const char* taskGroup;
    const char* taskAction;
};

// QT_TRANSLATE_NOOP only marks a literal for extraction and leaves it as it is; the translation
// happens in translated(). Issue and task forms use different codes for similar steps: 101 and 401
// fill only the issue columns, 100 and 400 only the task ones. The filter groups 1000, -1 and -3
// have group names only, and 1402 and 1403 only an issue action.
const StateNames stateNames[] = {
    {2, QT_TRANSLATE_NOOP("QObject", "Комментарий"), QT_TRANSLATE_NOOP("QObject", "Комментарий"),
     QT_TRANSLATE_NOOP("QObject", "Комментарий"), QT_TRANSLATE_NOOP("QObject", "Комментарий"),
     QT_TRANSLATE_NOOP("QObject", "Комментарий"), QT_TRANSLATE_NOOP("QObject", "Добавить комментарий")},
    {3, QT_TRANSLATE_NOOP("QObject", "Изменено"), nullptr, QT_TRANSLATE_NOOP("QObject", "Изменить"),
     QT_TRANSLATE_NOOP("QObject", "Изменено"), nullptr, QT_TRANSLATE_NOOP("QObject", "Изменить")},
    {100, nullptr, nullptr, nullptr, QT_TRANSLATE_NOOP("QObject", "Зарегистрирована"),
     QT_TRANSLATE_NOOP("QObject", "Зарегистрированные"), QT_TRANSLATE_NOOP("QObject", "Зарегистрировать заявку")},
    {101, QT_TRANSLATE_NOOP("QObject", "Новая"), QT_TRANSLATE_NOOP("QObject", "Новые"),
     QT_TRANSLATE_NOOP("QObject", "Востановить"), nullptr, nullptr, nullptr},
    {200, QT_TRANSLATE_NOOP("QObject", "Назначена"), QT_TRANSLATE_NOOP("QObject", "Назначенные"),
     QT_TRANSLATE_NOOP("QObject", "Переназначить"), QT_TRANSLATE_NOOP("QObject", "Назначена"),
     QT_TRANSLATE_NOOP("QObject", "Назначенные"), QT_TRANSLATE_NOOP("QObject", "Назначить заявку")},
    {300, QT_TRANSLATE_NOOP("QObject", "Принятая"), QT_TRANSLATE_NOOP("QObject", "Принятые"),
     QT_TRANSLATE_NOOP("QObject", "Принять"), QT_TRANSLATE_NOOP("QObject", "Принятая"),
     QT_TRANSLATE_NOOP("QObject", "Принятые"), QT_TRANSLATE_NOOP("QObject", "Принять заявку")},
    {400, nullptr, nullptr, nullptr, QT_TRANSLATE_NOOP("QObject", "Согласована"),
     QT_TRANSLATE_NOOP("QObject", "Согласованные"), QT_TRANSLATE_NOOP("QObject", "Заявка согласована")},
    {401, QT_TRANSLATE_NOOP("QObject", "В работе"), QT_TRANSLATE_NOOP("QObject", "В работе"),
     QT_TRANSLATE_NOOP("QObject", "В работе"), nullptr, nullptr, nullptr},
    {500, QT_TRANSLATE_NOOP("QObject", "Приостановлена"), QT_TRANSLATE_NOOP("QObject", "Приостановленные"),
     QT_TRANSLATE_NOOP("QObject", "Приостановить"), QT_TRANSLATE_NOOP("QObject", "Приостановлена"),
     QT_TRANSLATE_NOOP("QObject", "Приостановленные"), QT_TRANSLATE_NOOP("QObject", "Приостановить заявку")},
    // The issue filter shows 505 under the name of the done issues.
    {505, nullptr, QT_TRANSLATE_NOOP("QObject", "Выполненные"), nullptr,
     QT_TRANSLATE_NOOP("QObject", "Приостановлена сервисом"), QT_TRANSLATE_NOOP("QObject", "Приостановленные сервис"),
     QT_TRANSLATE_NOOP("QObject", "Приостановить заявку")},
    {510, nullptr, nullptr, nullptr, QT_TRANSLATE_NOOP("QObject", "Приостановлена запчасти"),
     QT_TRANSLATE_NOOP("QObject", "Приостановленные запчасти"), QT_TRANSLATE_NOOP("QObject", "Приостановить заявку")},
    {550, nullptr, nullptr, QT_TRANSLATE_NOOP("QObject", "Приостановить"),
     QT_TRANSLATE_NOOP("QObject", "Приостановлена клиентом)"), QT_TRANSLATE_NOOP("QObject", "Приостановленные клиентом)"),
     QT_TRANSLATE_NOOP("QObject", "Приостановить заявку")},
    {600, QT_TRANSLATE_NOOP("QObject", "Выполнена"), QT_TRANSLATE_NOOP("QObject", "Выполненные"),
     QT_TRANSLATE_NOOP("QObject", "Завершить"), QT_TRANSLATE_NOOP("QObject", "Выполнена"),
     QT_TRANSLATE_NOOP("QObject", "Выполненные"), QT_TRANSLATE_NOOP("QObject", "Заявка выполнена")},
    {700, QT_TRANSLATE_NOOP("QObject", "Проведенные работы"), QT_TRANSLATE_NOOP("QObject", "Проведенные работы"),
     QT_TRANSLATE_NOOP("QObject", "Проведенные работы"), QT_TRANSLATE_NOOP("QObject", "Проведенные работы"),
     QT_TRANSLATE_NOOP("QObject", "Проведенные работы"), QT_TRANSLATE_NOOP("QObject", "Проведенные работы")},
    {710, nullptr, nullptr, nullptr, QT_TRANSLATE_NOOP("QObject", "Запчасти"), QT_TRANSLATE_NOOP("QObject", "Запчасти"),
     QT_TRANSLATE_NOOP("QObject", "Использованные запчасти")},
    {750, nullptr, nullptr, nullptr, QT_TRANSLATE_NOOP("QObject", "Завершена"),
     QT_TRANSLATE_NOOP("QObject", "Завершена"), QT_TRANSLATE_NOOP("QObject", "Завершена")},
    {800, QT_TRANSLATE_NOOP("QObject", "Закрыта"), QT_TRANSLATE_NOOP("QObject", "Закрытые"),
     QT_TRANSLATE_NOOP("QObject", "Закрыть"), QT_TRANSLATE_NOOP("QObject", "Закрыта"),
     QT_TRANSLATE_NOOP("QObject", "Закрытые"), QT_TRANSLATE_NOOP("QObject", "Закрыть заявку")},
    {900, QT_TRANSLATE_NOOP("QObject", "Отменена"), QT_TRANSLATE_NOOP("QObject", "Отмененные"),
     QT_TRANSLATE_NOOP("QObject", "Отменить"), QT_TRANSLATE_NOOP("QObject", "Отменена"),
     QT_TRANSLATE_NOOP("QObject", "Отмененные"), QT_TRANSLATE_NOOP("QObject", "Отменить заявку")},
    {1000, nullptr, QT_TRANSLATE_NOOP("QObject", "Архивные"), nullptr, nullptr,
     QT_TRANSLATE_NOOP("QObject", "Архивные"), nullptr},
    {-1, nullptr, QT_TRANSLATE_NOOP("QObject", "Открытые"), nullptr, nullptr, QT_TRANSLATE_NOOP("QObject", "Открытые"),
     nullptr},
    {-3, nullptr, QT_TRANSLATE_NOOP("QObject", "В работе"), nullptr, nullptr, QT_TRANSLATE_NOOP("QObject", "В работе"),
     nullptr},
    {1402, nullptr, nullptr, QT_TRANSLATE_NOOP("QObject", "Изменить"), nullptr, nullptr, nullptr},
    {1403, nullptr, nullptr, QT_TRANSLATE_NOOP("QObject", "Удалить"), nullptr, nullptr, nullptr},
};

// A linear search is enough for a table this short. The returned pointer refers to static data, so
// it stays valid and is not to be freed.
const StateNames* findState(TaskStateCode code)
{
    for (const StateNames& entry : stateNames) {
        if (entry.code == code)
            return &entry;
    }
    return nullptr;
}

// The column is a pointer to member, which lets one function serve all six texts.
QString translated(TaskStateCode code, const char* StateNames::*column)
{
    const StateNames* entry = findState(code);
    // Two cases end in an empty text: no row, as for code 42, and a row without this column, as
    // for the state name of 1000. The row must be checked first, because the column is read
    // through it.
    if (!entry || !(entry->*column))
        return QString();
    // The context must equal the one in the table's macros, or no translation is found and the
    // source text is returned.
    return QCoreApplication::translate("QObject", entry->*column);
}

// The names of the mask bits, in bit order.
const char* const maskBitNames[TaskStateMask::LastBit + 1] = {
    "Комментарий",
    "Изменено",
    "Зарегистрирована",
    "Новая",
    "Назначена",
    "Принятая",
    "Согласована",
    "В работе",
    "Приостановлена",
    "Приостановлена сервисом",
    "Приостановлена запчасти",
    "Приостановлена клиентом",
    "Выполнена",
    "Проведенные работы",
    "Запчасти",
    "Завершена",
    "Закрыта",
    "Отменена",
    "Архив",
};

} // namespace

// Names the state of a single item, such as "Принятая" for 300; codes that only the request forms
// use, such as 100, give an empty text.
QString issueStateName(TaskStateCode code)
{
    return translated(code, &StateNames::issueState);
}

// Also answers for the filter groups that are no state: -1 gives "Открытые" although
// issueStateName(-1) is empty.
QString issueStateGroupName(TaskStateCode code)
{
    return translated(code, &StateNames::issueGroup);
}

// The caption belongs to the state the action leads to: 300 gives "Принять", not what can be done
// with an accepted issue.
QString issueActionName(TaskStateCode code)
{
    return translated(code, &StateNames::issueAction);
}

// Empty for the issue-only codes 101 and 401; requests use 100 and 400 instead.
QString taskStateName(TaskStateCode code)
{
    return translated(code, &StateNames::taskState);
}

QString taskStateGroupName(TaskStateCode code)
{
    return translated(code, &StateNames::taskGroup);
}

// Captions here can be shared: 500, 505, 510 and 550 all give "Приостановить заявку", so a caption
// does not identify its code.
QString taskActionName(TaskStateCode code)
{
    return translated(code, &StateNames::taskAction);
}

void fillIssuePriorityNames()
{
    // Any entry already present counts as filled, so adding one by hand before the first call
    // would keep the standard names out.
    if (!issuePriorityNames.isEmpty())
        return;
    issuePriorityNames.insert(IssuePriorities::Low, QStringLiteral("Низкий"));
    issuePriorityNames.insert(IssuePriorities::Normal, QStringLiteral("Нормальный"));
    issuePriorityNames.insert(IssuePriorities::High, QStringLiteral("Высокий"));
    issuePriorityNames.insert(IssuePriorities::Urgent, QStringLiteral("Срочный"));
    issuePriorityNames.insert(IssuePriorities::Immediate, QStringLiteral("Немедленный"));
}

void fillIssueAccessNames()
{
    // The same guard as for the priorities: repeated calls cost one check and do not overwrite the
    // map.
    if (!issueAccessNames.isEmpty())
        return;
    issueAccessNames.insert(IssueAccesses::Public, QStringLiteral("Публичная"));
    issueAccessNames.insert(IssueAccesses::Private, QStringLiteral("Приватная"));
}

QString issuePriorityName(IssuePriority code)
{
    // Filling here lets callers ask for a name without any set-up. An unknown code such as 35 then
    // gets QMap's default, an empty string.
    fillIssuePriorityNames();
    return issuePriorityNames.value(code);
}

QString issueAccessName(int code)
{
    fillIssueAccessNames();
    // The fallback is itself looked up in the map, so it depends on the fill above. Code 7, for
    // instance, reads as "Публичная".
    return issueAccessNames.value(code, issueAccessNames.value(IssueAccesses::Public));
}

bool TaskStateMask::testBit(unsigned bit) const
{
    // Besides limiting the range, this keeps the shift below 32, where it is defined. A negative
    // argument turns into a large unsigned number and is refused as well.
    if (bit > LastBit)
        return false;
    // The low word suffices because LastBit is 18; a LastBit above 31 would have to involve m_high
    // here and in setBit().
    return (m_low >> bit) & 1u;
}

void TaskStateMask::setBit(unsigned bit, bool on)
{
    // An out-of-range bit is ignored without notice, so the mask keeps its value.
    if (bit > LastBit)
        return;
    // Only the addressed bit changes: setBit(3) ORs in 8, and setBit(3, false) ANDs with the
    // complement of 8. Bits beyond LastBit loaded through the constructor survive both.
    if (on)
        m_low |= 1u << bit;
    else
        m_low &= ~(1u << bit);
}

// Takes a bit position, not a state code: bit 7 is "В работе", whose code is 401.
QString TaskStateMask::bitName(unsigned bit)
{
    // The array has exactly LastBit + 1 entries, so this check also guards the index. Raising
    // LastBit needs a new name as well, or the added entry would be a null pointer.
    if (bit > LastBit)
        return QString();
    return QString::fromUtf8(maskBitNames[bit]);
}
