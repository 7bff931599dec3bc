#include "StandinIssueStore.h"

#include "GroupTable.h"
#include "IssueProjectTable.h"
#include "MoxStream.h"
#include "StandinData.h"
#include "UserTable.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <limits>
#include <random>

namespace {

// The issue row as the server writes it: field, wire type.
//   id i32, kept word A i32, comment id i32, order f64, created dt, updated dt,
//   start dt, deadline dt, done dt, estimate i32, project i32, access u8,
//   kept word B i32, state i32, priority i32, creator i32, executor i32,
//   notify u8, subject str, description str, readers str, rights u64,
//   project name str.
// The step row: id i32, time dt, flags u64, kept word i32, code i32,
//   author i32, text str.

bool readTime(MoxIStream& in, qint64& ms)
{
    // Passes the value through with no conversion of its own, so a time on the wire and a time in
    // the store are the same number, 0 included.
    return in.readInt64(ms);
}

// The states isOpen() accepts. Of the eight states generate() hands out, 600, 800 and 900 are not
// among them.
const qint32 openStates[] = {101, 200, 300, 401, 500};

// Each text needs its %1, which takes the terminal number. The pick is by array size, so adding a
// text needs no other edit but changes what a given seed produces.
const char* const subjectTemplates[] = {
    "Заменить диспенсер на АТМ %1",
    "Обновить ПО терминала %1 до версии 3.2",
    "Проверить журнал событий АТМ %1",
    "Настроить оповещения по терминалу %1",
    "Подключить АТМ %1 к мониторингу",
    "Выезд инженера на АТМ %1: замятие купюр",
    "Согласовать график обслуживания АТМ %1",
    "Подготовить отчёт по инцидентам за неделю %1",
    "Провести инструктаж дежурной смены №%1",
    "Заменить кардридер на АТМ %1",
    "Проверить каталог D:\\kels\\logs на АТМ %1",
    "Восстановить связь с АТМ %1",
    "Обновить сертификаты шифрования на АТМ %1",
    "Перенести АТМ %1 на новый адрес",
    "Разобрать обращение клиента по АТМ %1",
};

const char* const commentTexts[] = {
    "Принято, выезжаю.",
    "Запчасти заказаны, ожидаем поставку.",
    "Проверил удалённо: ошибка повторяется.",
    "Заказчик просит перенести работы на следующую неделю.",
    "Работы выполнены, прошу проверить.",
    "Нужен доступ в помещение, согласую с охраной.",
    "Обновление прошло успешно.",
    "Есть замечания к отчёту, см. вложение.",
};

// Ids count from 1 and wrap after nine: 1 and 10 give the same name. An id below 1 would index
// before the array.
QString defaultUserName(int id)
{
    static const char* const names[] = {"Демидов О. П.", "Смирнова А. В.", "Кузнецов И. С.", "Волков Д. А.",
                                        "Морозова Е. Н.", "Лебедев П. Ю.", "Новикова Т. И.", "Соколов А. В.",
                                        "Фёдорова М. А."};
    return QString::fromUtf8(names[(id - 1) % 9]);
}

} // namespace

bool StandinIssueStore::Issue::isOpen() const
{
    return std::find(std::begin(openStates), std::end(openStates), state) != std::end(openStates);
}

// The brackets are part of the match: in "[12][7]" user 7 is found, while user 1 is not, although
// "12" contains a 1.
bool StandinIssueStore::Issue::isReadBy(int userId) const
{
    return readers.contains(QLatin1Char('[') + QString::number(userId) + QLatin1Char(']'));
}

void StandinIssueStore::Issue::markReadBy(int userId)
{
    // The check keeps each id in the string once, so repeated reads do not make it grow.
    if (!isReadBy(userId))
        readers += QLatin1Char('[') + QString::number(userId) + QLatin1Char(']');
}

// Fields must be read in the order writeIssue() writes them, since the row carries no field tags.
// The chain stops at the first failed read and leaves the earlier fields filled, so a row that
// returned false is to be dropped whole.
bool StandinIssueStore::ClientRow::readFrom(MoxIStream& in)
{
    return in.readInt32(id) && in.readInt32(keptWordA) && in.readInt32(commentId) && in.readInt64(order)
        && readTime(in, created) && readTime(in, updated) && readTime(in, start) && readTime(in, deadline)
        && readTime(in, done) && in.readInt32(estimate) && in.readInt32(projectId) && in.readInt8(access)
        && in.readInt32(keptWordB) && in.readInt32(state) && in.readInt32(priority) && in.readInt32(creatorId)
        && in.readInt32(executorId) && in.readInt8(notify) && in.readString(subject)
        && in.readString(description) && in.readString(readers) && in.readInt64(rights)
        && in.readString(projectName);
}

StandinIssueStore::StandinIssueStore() = default;

// Replaces the whole content. The result hangs on the data, count, seed, date and system zone. All
// draws come from one sequence, so adding, removing or moving a pick() call changes everything
// generated after it, even for the same seed.
void StandinIssueStore::generate(const StandinData& data, int count, quint32 seed, const QDate& today)
{
    m_issues.clear();
    m_indexById.clear();
    m_projectNames.clear();
    m_userNames.clear();
    m_people.clear();
    m_privateProjects.clear();
    m_members.clear();
    m_viewAll.clear();
    m_lastProjectId = 0;
    // A fresh allocator makes a repeated generation number its issues and steps from the same
    // start.
    m_ids = StandinIdAllocator();

    // A missing table and one of another type both come out null here, and the defaults below step
    // in.
    if (auto* projects = dynamic_cast<IssueProjectTable*>(data.table(QByteArrayLiteral("IssueProject")))) {
        for (const IssueProjectTableRow* project : projects->rows()) {
            m_projectNames.insert(project->id, project->name);
            if (project->isPrivate)
                m_privateProjects.insert(project->id);
        }
    }
    if (m_projectNames.isEmpty()) {
        for (int id = 1; id <= 5; ++id)
            m_projectNames.insert(id, QStringLiteral("Проект %1").arg(id));
    }
    // lastKey() needs a map that is not empty, which the five default projects guarantee.
    m_lastProjectId = m_projectNames.lastKey();
    if (auto* users = dynamic_cast<UserTable*>(data.table(QByteArrayLiteral("User")))) {
        for (int i = 0; i < users->size(); ++i)
            m_userNames.insert(users->row(i)->id, users->row(i)->name);
    }
    if (m_userNames.isEmpty()) {
        for (int id = StandinData::FirstPersonId; id < StandinData::FirstPersonId + 9; ++id)
            m_userNames.insert(id, defaultUserName(id - StandinData::FirstPersonId + 1));
    }
    // Holders of the right to see every issue, from their group's masks.
    if (auto* groups = dynamic_cast<GroupTable*>(data.table(QByteArrayLiteral("Group")))) {
        for (const StandinData::Account& account : data.accounts()) {
            const GroupTableRow* group = groups->rowById(account.groupId);
            // An account whose group is not in the table gets no view-all right; the null check
            // comes before the mask is read.
            if (group && (group->masks[5] & 2))
                m_viewAll.insert(account.userId);
        }
    }

    std::mt19937 random(seed);
    // Gives 0 to n-1. With n of 0 or less it gives 0 but still uses up one draw.
    const auto pick = [&random](int n) { return int(random() % quint32(qMax(1, n))); };
    const QList<int> projectIds = m_projectNames.keys();
    // People only: the system accounts below 10 create, execute and join
    // nothing.
    for (int id : m_userNames.keys()) {
        if (id >= StandinData::FirstPersonId)
            m_people.append(id);
    }
    // With system accounts alone, they stand in as people: first() and the modulo picks below need
    // a list that is not empty.
    if (m_people.isEmpty())
        m_people = m_userNames.keys();
    const QList<int> userIds = m_people;

    // Members: the first user everywhere, a handful of others per project.
    for (int projectId : projectIds) {
        QSet<int> members{userIds.first()};
        // Two to five draws, which may repeat or hit the first user. The set merges duplicates, so
        // a project ends up with one to six members.
        const int n = 2 + pick(4);
        for (int i = 0; i < n; ++i)
            members.insert(userIds.at(pick(userIds.size())));
        m_members.insert(projectId, members);
    }

    // Local times through the system's zone, whose rules are read once: a
    // time in Qt's local time asks the C library at every use.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const qint64 dayStart = QDateTime(today, QTime(0, 0), zone).toMSecsSinceEpoch();
    // Ten hours past midnight of the given day instead of the real clock, so the time of the run
    // does not alter the data.
    const qint64 now = dayStart + 10 * 3600 * 1000LL;
    const qint64 day = 24 * 3600 * 1000LL;
    // The positions matter: the first eight issues take these in turn, and the history below caps
    // its index at 5. A state added here also needs the literal 8s and that 5 looked at.
    const qint32 states[] = {101, 200, 300, 401, 500, 600, 800, 900};
    const qint32 priorities[] = {20, 30, 30, 30, 40, 50, 60};
    // An upper bound, not a promise: 600 issues allow 150 planned ones, 100 allow 25, and the
    // draws may yield fewer.
    const int plannedWanted = count >= 600 ? 150 : count / 4;
    int planned = 0;

    m_issues.reserve(count);
    for (int i = 0; i < count; ++i) {
        Issue issue;
        issue.id = m_ids.take(QStringLiteral("issue"));
        issue.keptWordA = pick(3);
        issue.keptWordB = pick(2);
        issue.projectId = projectIds.at(pick(projectIds.size()));
        issue.creatorId = userIds.at(pick(userIds.size()));
        issue.executorId = userIds.at(pick(userIds.size()));
        // Every state and priority occurs, whatever the count.
        issue.state = i < 8 ? states[i] : states[pick(8)];
        // The first five issues get 20, 30, 40, 50 and 60; later ones draw from the list, where 30
        // is three times as likely as the others.
        issue.priority = i < 5 ? 20 + 10 * i : priorities[pick(7)];
        issue.access = pick(10) == 0 ? 1 : 0;
        issue.notify = pick(5) == 0 ? 1 : 0xFF;
        issue.created = now - qint64(pick(400)) * day - qint64(pick(24 * 60)) * 60000;
        issue.updated = issue.created + qint64(pick(30)) * day;
        // Up to 29 days after creation can lie in the future; such a time is moved to within the
        // ten hours before now.
        if (issue.updated > now)
            issue.updated = now - qint64(pick(600)) * 60000;
        // About one issue in three has no start; 0 stands for no date, as it does for the
        // deadline.
        issue.start = pick(3) ? issue.created + qint64(pick(5)) * day : 0;
        switch (pick(4)) {
        case 0:
            issue.deadline = 0;
            break;
        case 1: // past, last year
            // Days stop at 28, so the date is valid in every month, February included.
            issue.deadline = QDateTime(QDate(today.year() - 1, 1 + pick(12), 1 + pick(28)), QTime(18, 0), zone)
                                 .toMSecsSinceEpoch();
            break;
        case 2: // this year
            issue.deadline = QDateTime(QDate(today.year(), 1 + pick(12), 1 + pick(28)), QTime(18, 0), zone)
                                 .toMSecsSinceEpoch();
            break;
        default: // next year
            issue.deadline = QDateTime(QDate(today.year() + 1, 1 + pick(12), 1 + pick(28)), QTime(18, 0), zone)
                                 .toMSecsSinceEpoch();
            break;
        }
        if (issue.state == 600 || issue.state == 800)
            issue.done = issue.updated;
        issue.estimate = (1 + pick(40)) * 1800;
        // One in three gets an explicit place, its number in the run counted from 1; -1 marks the
        // rest.
        issue.order = pick(3) == 0 ? double(i + 1) : -1;
        const int atm = 1001 + pick(320);
        issue.subject = QString::fromUtf8(subjectTemplates[pick(int(std::size(subjectTemplates)))]).arg(atm);
        // The subject is escaped because the description is HTML. It goes in first, so it must
        // hold no % markers of its own, or the second arg() could fill those; its %1 has already
        // been replaced by then.
        issue.description = QStringLiteral("<p>%1</p><p>Адрес и контакты — в карточке терминала %2.</p>")
                                .arg(issue.subject.toHtmlEscaped())
                                .arg(atm);
        issue.markReadBy(issue.creatorId);
        if (issue.state != 101 && pick(4))
            issue.markReadBy(issue.executorId);
        if (pick(3) == 0)
            issue.markReadBy(userIds.at(pick(userIds.size())));

        // History: state changes along the way and comments by several people.
        const int steps = 2 + pick(7);
        qint64 t = issue.created;
        for (int s = 0; s < steps; ++s) {
            Step step;
            t += qint64(1 + pick(48)) * 3600 * 1000;
            // t only grows, so capped times stay in order; several late steps may share the time
            // now.
            step.time = qMin(t, now);
            const int kind = pick(4);
            if (kind == 0 && s + 1 < steps) {
                // Indexes 6 and 7 fold into 5, so an interim change reaches 600 at most and not
                // 800 or 900. A draw of 5, 6 or 7 all gives 600. The last step is kept out of this
                // branch and becomes a comment instead.
                step.code = states[qMin(pick(8), 5)];
                step.authorId = issue.executorId;
                step.text = QStringLiteral("Статус изменён");
            } else if (kind == 1) {
                step.code = 3;
                step.authorId = issue.creatorId;
                step.text = QStringLiteral("Изменены сроки");
            } else {
                step.code = 2;
                step.authorId = pick(2) ? issue.executorId : userIds.at(pick(userIds.size()));
                step.text = QString::fromUtf8(commentTexts[pick(int(std::size(commentTexts)))]);
                if (pick(5) == 0)
                    step.flags = 2;
            }
            step.id = m_ids.take(QStringLiteral("step"));
            issue.steps.append(step);
        }
        // Makes the history end in the state the row shows. Only the code is replaced; author and
        // text stay as drawn.
        if (issue.state != 101 && !issue.steps.isEmpty())
            issue.steps.last().code = issue.state;

        // The plan: issues at work, in the weeks around today.
        if (planned < plannedWanted && issue.isOpen() && issue.state != 101 && pick(2) == 0) {
            issue.plan.planned = true;
            // From 21 days before today to 27 after, starting between 8 and 15 hours past
            // midnight: draws of 0 and 0 give 8:00 three weeks ago. The end follows 2 to 97 hours
            // later.
            issue.plan.start = dayStart + qint64(pick(49) - 21) * day + qint64(8 + pick(8)) * 3600000;
            issue.plan.end = issue.plan.start + qint64(2 + pick(96)) * 3600000;
            if (pick(4) == 0)
                issue.plan.endLimit = issue.plan.end + qint64(1 + pick(3)) * day;
            issue.plan.editable = pick(6) != 0;
            ++planned;
        }
        m_issues.append(issue);
    }
    // Lookups by id find nothing until this has run, as the loop appends without touching the
    // index.
    rebuildIndex();
    // The data's marks: a stand-in restarted on data it kept numbers
    // issues and steps above those it ever gave.
    m_ids.raiseTo(data.ids(), idKinds());
    m_generated = true;
}

// Needed after any removal, since later issues move down and their stored positions would point at
// the wrong ones.
void StandinIssueStore::rebuildIndex()
{
    m_indexById.clear();
    for (int i = 0; i < m_issues.size(); ++i)
        m_indexById.insert(m_issues.at(i).id, i);
}

const StandinIssueStore::Issue* StandinIssueStore::issue(int id) const
{
    const auto it = m_indexById.constFind(id);
    return it == m_indexById.constEnd() ? nullptr : &m_issues.at(*it);
}

// Null for an unknown id. The pointer is good until the list next changes: fetch it again after
// addIssue(), removeIssue(), removeProject() or generate().
StandinIssueStore::Issue* StandinIssueStore::issue(int id)
{
    const auto it = m_indexById.constFind(id);
    return it == m_indexById.constEnd() ? nullptr : &m_issues[*it];
}

QList<int> StandinIssueStore::issueIds() const
{
    QList<int> ids;
    ids.reserve(m_issues.size());
    for (const Issue& issue : m_issues)
        ids.append(issue.id);
    return ids;
}

// Applies no rights: callers showing the result to a user check rightsOf() themselves. An unknown
// project gives an empty list.
QList<StandinIssueStore::IssueSummary> StandinIssueStore::issuesOfProject(int projectId) const
{
    QList<IssueSummary> out;
    for (const Issue& issue : m_issues) {
        if (issue.projectId != projectId)
            continue;
        IssueSummary summary;
        summary.id = issue.id;
        summary.subject = issue.subject;
        summary.creatorId = issue.creatorId;
        summary.executorId = issue.executorId;
        summary.state = issue.state;
        out.append(summary);
    }
    return out;
}

quint64 StandinIssueStore::rightsOf(const Issue& issue, int userId) const
{
    // Has to come first: an issue without an executor holds 0 there, so user 0 would otherwise
    // match it and get the executor's rights.
    if (userId == 0)
        return 0;
    // The first match wins, so someone who both created and executes an issue gets the creator's
    // rights.
    if (issue.creatorId == userId)
        return CreatorRights;
    if (issue.executorId == userId || m_viewAll.contains(userId))
        return ExecutorRights;
    // A nonzero access shuts out plain members; creator, executor and view-all users have been
    // answered above.
    if (issue.access == 0 && isMember(issue.projectId, userId))
        return MemberRights;
    return 0;
}

void StandinIssueStore::setViewAll(int userId, bool on)
{
    if (on)
        m_viewAll.insert(userId);
    else
        m_viewAll.remove(userId);
}

QList<int> StandinIssueStore::members(int projectId) const
{
    QList<int> ids = m_members.value(projectId).values();
    // A set has no fixed order; sorting keeps replies the same from run to run.
    std::sort(ids.begin(), ids.end());
    return ids;
}

void StandinIssueStore::setMembers(int projectId, const QList<int>& userIds)
{
    // Replaces the whole list instead of adding to it, and duplicate ids merge.
    m_members.insert(projectId, QSet<int>(userIds.begin(), userIds.end()));
}

bool StandinIssueStore::isMember(int projectId, int userId) const
{
    return m_members.value(projectId).contains(userId);
}

QList<int> StandinIssueStore::projectsOf(int userId) const
{
    QList<int> ids;
    for (auto it = m_members.constBegin(); it != m_members.constEnd(); ++it) {
        if (it.value().contains(userId))
            ids.append(it.key());
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Also serves to rename a project or change its privacy, as an existing id is overwritten. Members
// are not touched, so a new project has none until setMembers().
void StandinIssueStore::addProject(int projectId, const QString& name, bool isPrivate)
{
    m_projectNames.insert(projectId, name);
    m_lastProjectId = qMax(m_lastProjectId, projectId);
    if (isPrivate)
        m_privateProjects.insert(projectId);
    else
        m_privateProjects.remove(projectId);
}

// Takes the project's issues along and returns how many went. m_lastProjectId stays as it is,
// which keeps the id from being given again.
int StandinIssueStore::removeProject(int projectId)
{
    m_projectNames.remove(projectId);
    m_privateProjects.remove(projectId);
    m_members.remove(projectId);
    const int before = m_issues.size();
    m_issues.erase(std::remove_if(m_issues.begin(), m_issues.end(),
                                  [projectId](const Issue& issue) { return issue.projectId == projectId; }),
                   m_issues.end());
    if (m_issues.size() != before)
        rebuildIndex();
    return before - m_issues.size();
}

// Executed issues are left with nobody, 0, while created ones pass to the heir. The user's name,
// the read marks and the authorship of steps stay, so old history keeps its author ids.
void StandinIssueStore::removeUser(int userId, int heirId)
{
    m_people.removeAll(userId);
    m_viewAll.remove(userId);
    for (QSet<int>& members : m_members)
        members.remove(userId);
    for (Issue& issue : m_issues) {
        if (issue.executorId == userId)
            issue.executorId = 0;
        if (issue.creatorId == userId)
            issue.creatorId = heirId;
    }
}

// Ids the caller set on the issue or its steps are overwritten. Appending leaves other positions
// alone, so one index entry is enough here.
qint32 StandinIssueStore::addIssue(Issue issue)
{
    issue.id = m_ids.take(QStringLiteral("issue"));
    for (Step& step : issue.steps)
        step.id = m_ids.take(QStringLiteral("step"));
    m_issues.append(issue);
    m_indexById.insert(issue.id, m_issues.size() - 1);
    return issue.id;
}

bool StandinIssueStore::removeIssue(int id)
{
    const auto it = m_indexById.constFind(id);
    if (it == m_indexById.constEnd())
        return false;
    m_issues.remove(*it);
    rebuildIndex();
    return true;
}

// The issue must be the stored one, not a copy, or the step is lost. Its updated time is left to
// the caller.
qint32 StandinIssueStore::addStep(Issue& issue, Step step)
{
    step.id = m_ids.take(QStringLiteral("step"));
    issue.steps.append(step);
    return step.id;
}

// Reserves nothing: two calls without an addProject() between them give the same id. With projects
// 1 to 5, deleting 5 still gives 6.
qint32 StandinIssueStore::nextProjectId() const
{
    // Past every id given, deleted ones included: a new project must not
    // take over what still refers to an old one.
    // At the top of the range the id allocator refuses the add.
    return m_lastProjectId < std::numeric_limits<qint32>::max() ? m_lastProjectId + 1 : m_lastProjectId;
}

// The same issue gives different bytes for different users, because the rights field is computed
// for userId. Order and widths must match ClientRow::readFrom().
void StandinIssueStore::writeIssue(MoxOStream& out, const Issue& issue, int userId) const
{
    out.writeInt32(issue.id);
    out.writeInt32(issue.keptWordA);
    out.writeInt32(qint32(0)); // comment id: only steps sent by clients carry one
    out.writeInt64(issue.order);
    out.writeInt64(issue.created);
    out.writeInt64(issue.updated);
    out.writeInt64(issue.start);
    out.writeInt64(issue.deadline);
    out.writeInt64(issue.done);
    out.writeInt32(issue.estimate);
    out.writeInt32(issue.projectId);
    out.writeInt8(issue.access);
    out.writeInt32(issue.keptWordB);
    out.writeInt32(issue.state);
    out.writeInt32(issue.priority);
    out.writeInt32(issue.creatorId);
    out.writeInt32(issue.executorId);
    out.writeInt8(issue.notify);
    out.writeString(issue.subject);
    out.writeString(issue.description);
    out.writeString(issue.readers);
    out.writeInt64(rightsOf(issue, userId));
    // A project the store does not know is written as an empty name, so the row keeps its shape.
    out.writeString(m_projectNames.value(issue.projectId));
}

// The row does not say which issue the step belongs to; the surrounding message has to make that
// clear.
void StandinIssueStore::writeStep(MoxOStream& out, const Step& step)
{
    out.writeInt32(step.id);
    out.writeInt64(step.time);
    out.writeInt64(step.flags);
    out.writeInt32(step.keptWord);
    out.writeInt32(step.code);
    out.writeInt32(step.authorId);
    out.writeString(step.text);
}
