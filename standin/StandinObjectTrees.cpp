/*
 * Keeps a graph of objects keyed by type and id, with links held on both ends, together with the
 * rights that subjects hold on objects. build() fills it from the data tables and seeds; later
 * calls add, link, erase or re-own objects. Rights changes of an open session wait in a pending
 * table until commit() moves them into the committed one or discard() drops them. effectiveWord()
 * turns ownership, direct words and inherited words into one answer. Tasks, requests and terminals
 * are not stored here: leavesOf() makes them when asked, and rightsHolder() names the stored
 * object whose rights stand for them. Methods that alter the graph or the rights call changed(),
 * which tells the reach cache that its inputs moved.
 */
#include "StandinObjectTrees.h"
#include "StandinLookups.h"

#include "IssueProjectTable.h"
#include "OrgTable.h"
#include "StandinData.h"
#include "StandinIdAllocator.h"
#include "StandinReachCache.h"
#include "StaticTableModel.h"
#include "TrmTable.h"
#include "UserTable.h"

#include <QSet>

#include <algorithm>
#include <limits>

namespace {

using Key = StandinObjectTrees::Key;

Key key(const char* type, int id)
{
    return Key(QString::fromLatin1(type), id);
}

// Demo people who own objects or hold rights of their own.
constexpr int DemoAdmin = 10;      // demo
constexpr int DemoDispatcher = 11; // asmirnova
constexpr int DemoEngineer = 12;   // ikuznetsov

// The demo teams: id, name, parent (an organisation or a team).
struct TeamSeed
{
    int id;
    const char* name;
    const char* parentType;
    int parentId;
};

// A parent team must stand before its children: build() adds the rows in this order and puts a
// team whose parent is not there yet under "all objects". Teams 4 and 5 therefore follow team 3.
const TeamSeed Teams[] = {
    {1, "Администраторы системы", "org", 1},
    {2, "Диспетчерская служба", "org", 1},
    {3, "Сервисные инженеры", "org", 1},
    {4, "Инженеры Москва", "team", 3},
    {5, "Инженеры Санкт-Петербург", "team", 3},
    {6, "Специалисты банка", "org", 2},
    {7, "Контроль качества", "org", 1},
};

// Users' groups decide their teams (administrators 1, dispatchers 10,
// engineers 11, bank specialists 12); observers sit in two teams, quality
// control and the engineers', neither of which creates anything.
QList<int> teamsOfGroup(int groupId, int userIndex)
{
    // A user without an account arrives here as group 0 and falls to the default, team 7.
    // Engineers are split by parity: index 0 goes to team 4, index 1 to team 5.
    switch (groupId) {
    case 1: return {1};
    case 10: return {2};
    case 11: return {userIndex % 2 ? 5 : 4};
    case 12: return {6};
    case 13: return {3, 7};
    default: return {7};
    }
}

struct SubProjectSeed
{
    int id;
    const char* name;
    int parentId;
};

// The parents are rows of the issue project table; build() leaves out a subproject whose parent
// the table does not have.
const SubProjectSeed SubProjects[] = {
    {101, "Мониторинг: Москва и область", 1},
    {102, "Мониторинг: Санкт-Петербург", 1},
    {103, "Замена диспенсеров", 2},
    {104, "Этап 1: пилотные терминалы", 3},
    {105, "Этап 2: вся сеть", 3},
};

const char* const DemoIssueTitles[] = {
    "Согласовать график работ",
    "Подготовить отчёт по инцидентам",
    "Проверить настройки оповещений",
    "Обновить инструкцию для инженеров",
};

} // namespace

StandinObjectTrees::StandinObjectTrees() = default;

void StandinObjectTrees::changed()
{
    // build() sets m_quiet for the length of the first build, so the many addObject() and link()
    // calls in it do not report changes.
    if (!m_quiet)
        StandinReachCache::inputsChanged();
}

// Every change of the trees, their rights or what they ask outside may
// change which terminals users reach.
void StandinObjectTrees::setLeafProjectSource(const LeafProjectSource& source)
{
    changed();
    m_leafProjects = source;
}

void StandinObjectTrees::setAdministratorCheck(const AdministratorCheck& check)
{
    changed();
    m_isAdministrator = check;
}

const StandinObjectTrees::Object* StandinObjectTrees::object(const Key& k) const
{
    // Each call counts as one look-up, found or not. The pointer leads into m_objects, so it must
    // not be kept across a change of the trees; it is null for an unknown key.
    StandinLookups::count();
    auto it = m_objects.constFind(k);
    return it == m_objects.constEnd() ? nullptr : &it.value();
}

// Adding a key that exists overwrites its title, description and owner but keeps the links it has.
// A parent with an empty type means no parent.
StandinObjectTrees::Object& StandinObjectTrees::addObject(const Key& k, const QString& title, const Key& parent,
                                                         int ownerId, const QString& desc)
{
    changed();
    Object& o = m_objects[k];
    o.key = k;
    o.title = title;
    o.desc = desc;
    o.ownerId = ownerId;
    // While build() adds the teams no user exists yet, so their owner names stay empty here and
    // are filled in once the users are in.
    if (m_objects.contains(Key(QStringLiteral("user"), ownerId)))
        o.ownerName = m_objects.value(Key(QStringLiteral("user"), ownerId)).title;
    if (!parent.first.isEmpty())
        link(k, parent);
    return o;
}

void StandinObjectTrees::link(const Key& child, const Key& parent)
{
    changed();
    // Both ends must exist, or nothing is linked. The check also keeps the operator[] calls below
    // from creating empty objects, and it is why parents have to be added before their children.
    if (!m_objects.contains(child) || !m_objects.contains(parent))
        return;
    Object& p = m_objects[parent];
    if (!p.children.contains(child))
        p.children.append(child);
    Object& c = m_objects[child];
    if (!c.parents.contains(parent))
        c.parents.append(parent);
}

// Takes the link off whichever ends exist. The child stays in the trees even when this was its
// last parent; only cascadeOf() weighs orphans.
void StandinObjectTrees::unlink(const Key& child, const Key& parent)
{
    changed();
    if (m_objects.contains(parent))
        m_objects[parent].children.removeAll(child);
    if (m_objects.contains(child))
        m_objects[child].parents.removeAll(parent);
}

// Works out what would go with the given keys and changes nothing. The result holds the known keys
// first, then their orphaned descendants level by level.
QList<StandinObjectTrees::Key> StandinObjectTrees::cascadeOf(const QList<Key>& keys) const
{
    QList<Key> taken;
    QSet<Key> goes;
    // Unknown and repeated keys are dropped here, which is what lets the loop below use object()
    // without a null check.
    for (const Key& k : keys) {
        if (contains(k) && !goes.contains(k)) {
            goes.insert(k);
            taken.append(k);
        }
    }
    // A child goes once its last parent has gone; each child is weighed
    // when one of its parents goes, against the parents it has.
    for (int i = 0; i < taken.size(); ++i) {
        // The list is its own work queue: orphans appended below are visited in turn, so the loop
        // runs by index and reads the size anew each round.
        for (const Key& c : object(taken.at(i))->children) {
            const Object* child = object(c);
            if (!child || goes.contains(c) || c.first == QLatin1String("user"))
                continue;
            // A project under A and B stays when A alone goes. When both were asked for, both are
            // in the set from the start, so it goes as soon as A is visited. Users stay even
            // without a team left.
            const bool orphaned = std::all_of(child->parents.cbegin(), child->parents.cend(),
                                              [&goes](const Key& p) { return goes.contains(p); });
            if (orphaned) {
                goes.insert(c);
                taken.append(c);
            }
        }
    }
    return taken;
}

QList<StandinObjectTrees::Key> StandinObjectTrees::remove(const Key& k)
{
    // An unknown key gives an empty cascade, so nothing is erased and the returned list is empty.
    return erase(cascadeOf({k}));
}

// Expects a complete list, as cascadeOf() makes it: children are not followed here, they just lose
// their link to what went.
QList<StandinObjectTrees::Key> StandinObjectTrees::erase(const QList<Key>& removed)
{
    changed();
    const QSet<Key> gone(removed.cbegin(), removed.cend());
    for (const Key& key : removed) {
        // The object is taken out by value, so its parent and child lists can be walked while the
        // neighbours' lists change.
        const Object o = m_objects.take(key);
        // What stays keeps no link to what went.
        for (const Key& p : o.parents) {
            if (!gone.contains(p) && m_objects.contains(p))
                m_objects[p].children.removeAll(key);
        }
        for (const Key& c : o.children) {
            if (!gone.contains(c) && m_objects.contains(c))
                m_objects[c].parents.removeAll(key);
        }
    }
    // Every right on or of them, committed or pending in an open session,
    // in one pass over each table.
    const auto forget = [&gone](RightsTable& table) {
        // The outer key is the object and the inner one the subject, so a removed key is looked
        // for on both levels. An object whose subjects have all gone may keep an empty row, which
        // reads as word 0.
        for (auto on = table.begin(); on != table.end();) {
            if (gone.contains(on.key())) {
                on = table.erase(on);
                continue;
            }
            for (auto subject = on->begin(); subject != on->end();) {
                if (gone.contains(subject.key()))
                    subject = on->erase(subject);
                else
                    ++subject;
            }
            ++on;
        }
    };
    forget(m_rights);
    for (RightsTable& pending : m_pending)
        forget(pending);
    return removed;
}

bool StandinObjectTrees::isAncestor(const Key& ancestor, const Key& k) const
{
    // The key itself is not among its ancestors, and an unknown key has none, so both answer
    // false.
    QList<Key> up;
    ancestors(k, up);
    return up.contains(ancestor);
}

void StandinObjectTrees::ancestors(const Key& k, QList<Key>& out) const
{
    const Object* o = object(k);
    if (!o)
        return;
    for (const Key& p : o->parents) {
        // The output list doubles as the visited set: an object reached by two paths is listed
        // once, and a loop in the links would end here. Entries the caller put in beforehand are
        // kept, which wordByTable() uses to start with the key itself.
        if (out.contains(p))
            continue;
        out.append(p);
        ancestors(p, out);
    }
}

void StandinObjectTrees::build(const StandinData& data)
{
    // The first build, on first use, is no change: the trees were always
    // what the data makes them. Building again is.
    if (m_built)
        changed();
    // Must be set before m_built turns true below, since it is that flag's old value that tells
    // the first build from a later one.
    m_quiet = !m_built;
    m_objects.clear();
    m_rights.clear();
    m_pending.clear();
    // The data is kept by pointer, as terminalsOf() and rightsHolder() read it later; it has to
    // outlive the trees. m_projectCreators is not cleared, so created projects keep their owner
    // over a rebuild.
    m_data = &data;
    m_built = true;

    // The root comes first, then organisations, teams, users and projects. link() skips a missing
    // end, so moving a step ahead of its parents would lose links.
    addObject(allObjects(), QStringLiteral("Все объекты"), Key());
    if (auto* orgs = dynamic_cast<OrgTable*>(data.table(QByteArrayLiteral("org")))) {
        for (const OrgTableRow* row : orgs->rows())
            addObject(Key(QStringLiteral("org"), row->id), row->name, allObjects());
    }
    // The administrator keeps the teams, as the people's accounts: whoever
    // owned a team could hand out rights on its members.
    for (const TeamSeed& t : Teams) {
        Key parent = key(t.parentType, t.parentId);
        if (!contains(parent))
            parent = allObjects();
        addObject(key("team", t.id), QString::fromUtf8(t.name), parent, DemoAdmin);
    }
    QHash<int, int> groupOf;
    for (const StandinData::Account& a : data.accounts())
        groupOf.insert(a.userId, a.groupId);
    if (auto* users = dynamic_cast<UserTable*>(data.table(QByteArrayLiteral("User")))) {
        int index = 0;
        for (const UserTableRow* row : users->rows()) {
            // Users are added without a parent and linked to their teams afterwards, because an
            // observer has two. System accounts get owner 0, meaning nobody.
            const Key user(QStringLiteral("user"), row->id);
            // The administrator keeps the people's accounts: owning them is
            // what shows a user's available objects.
            addObject(user, row->name, Key(), row->id >= StandinData::FirstPersonId ? DemoAdmin : 0);
            // The system accounts below 10 belong to no team.
            if (row->id < StandinData::FirstPersonId)
                continue;
            for (int team : teamsOfGroup(groupOf.value(row->id), index))
                link(user, key("team", team));
            // Counts people only, so the split of engineers over two teams does not shift with the
            // number of system accounts.
            ++index;
        }
        // Owners' names once the users exist.
        for (Object& o : m_objects) {
            if (o.ownerId && o.ownerName.isEmpty())
                o.ownerName = m_objects.value(Key(QStringLiteral("user"), o.ownerId)).title;
        }
    }
    if (auto* projects = dynamic_cast<IssueProjectTable*>(data.table(QByteArrayLiteral("IssueProject")))) {
        int index = 0;
        for (const IssueProjectTableRow* row : projects->rows()) {
            const Key project(QStringLiteral("project"), row->id);
            // A project with a recorded creator goes directly under "all objects" and does not
            // advance the index, so the demo projects after it keep their places and owners.
            if (const int creator = m_projectCreators.value(row->id)) {
                addObject(project, row->name, allObjects(), creator, row->description);
                continue;
            }
            // Most demo projects belong to the service company; one to a
            // bank, one to the dispatchers' team.
            Key parent = key("org", 1);
            if (index == 2)
                parent = key("org", 2);
            else if (index == 3)
                parent = key("team", 2);
            if (!contains(parent))
                parent = allObjects();
            // Owners alternate by index: 0 and 2 go to DemoAdmin, 1 and 3 to DemoDispatcher.
            addObject(project, row->name, parent, index % 2 ? DemoDispatcher : DemoAdmin, row->description);
            ++index;
        }
    }
    for (const SubProjectSeed& s : SubProjects) {
        const Key parent = key("project", s.parentId);
        if (contains(parent))
            addObject(key("project", s.id), QString::fromUtf8(s.name), parent, DemoAdmin);
    }
    // The rights table.
    setDirectWord(key("team", 1), allObjects(), 32);        // administrators own everything
    // The arguments are the subject, the object and the word. A word given here also reaches what
    // lies below the object, for whoever lies below the subject.
    setDirectWord(key("team", 2), key("org", 1), 2 | 4 | 8); // dispatchers
    setDirectWord(key("team", 3), key("project", 1), 2 | 4);
    // Team 4 lies in team 3, so its engineers have 30 on project 101 from this row, while on
    // project 102 they get just the 6 that team 3 holds on project 1.
    setDirectWord(key("team", 4), key("project", 101), 2 | 4 | 8 | 16);
    setDirectWord(key("team", 5), key("project", 102), 2 | 4 | 8 | 16);
    setDirectWord(key("team", 6), key("org", 2), 2);
    setDirectWord(key("team", 7), allObjects(), 2);
    setDirectWord(key("user", DemoDispatcher), key("project", 4), 2 | 4 | 8 | 16);
    // A direct word beats whatever the user's teams would give, so the result on project 3 is 1.
    // Bit 1 is not inherited, so it does not carry down to subprojects 104 and 105.
    setDirectWord(key("user", DemoEngineer), key("project", 3), 1);
    seeIds();
    m_quiet = false;
}

void StandinObjectTrees::seeIds()
{
    // Uses the shared allocator when one is set, else the trees' own. Telling it the ids in use
    // has to follow any step that adds objects with fixed ids.
    StandinIdAllocator& ids = m_ids ? *m_ids : m_localIds;
    for (auto it = m_objects.constBegin(); it != m_objects.constEnd(); ++it)
        ids.see(idKind(it.key().first), it.key().second);
}

void StandinObjectTrees::setProjectCreator(int projectId, int userId)
{
    // Takes effect on an object at the next build(); one already in the trees keeps its owner.
    // User 0 forgets the creator.
    changed();
    if (userId)
        m_projectCreators.insert(projectId, userId);
    else
        m_projectCreators.remove(projectId);
}

void StandinObjectTrees::addLargeProjectTree(int n)
{
    changed();
    Key org = key("org", 1);
    if (!contains(org))
        org = allObjects();
    const int programmes = 100;
    // The programmes count towards n: 1000 gives 9 subprojects in each of 100 programmes, 1000
    // objects together. Below 200 there are the 100 programmes alone, and a remainder is dropped,
    // so 250 makes 200.
    const int perProgramme = qMax(0, n / programmes - 1);
    // Ids start at a fixed number, so a second call updates the same objects instead of adding
    // more. From this number on, leavesOf() makes no demo issues.
    int nextId = 100000;
    for (int p = 0; p < programmes; ++p) {
        const Key programme = key("project", nextId++);
        addObject(programme, QStringLiteral("Программа развития %1").arg(p + 1, 3, 10, QLatin1Char('0')), org,
                  DemoAdmin);
        for (int s = 0; s < perProgramme; ++s)
            addObject(key("project", nextId++), QStringLiteral("Подпроект %1.%2").arg(p + 1).arg(s + 1),
                      programme, DemoAdmin);
    }
    seeIds();
}

bool StandinObjectTrees::belongsTo(int device, const Object& o) const
{
    const QString& type = o.key.first;
    // Projects show on device 30 alone, users and the root on the others alone; organisations and
    // teams show on both.
    if (device == 30)
        return type == QLatin1String("org") || type == QLatin1String("team") || type == QLatin1String("project");
    return type == QLatin1String("all_objects") || type == QLatin1String("org") || type == QLatin1String("team")
           || type == QLatin1String("user");
}

QList<StandinObjectTrees::Object> StandinObjectTrees::childrenOf(int device, const Key& parent,
                                                              const QStringList& extraTypes) const
{
    QList<Object> result;
    // An empty key asks for the top level. Device 30 does not show the root and so gets the root's
    // children; the other devices get the root itself as the single entry.
    if (parent.first.isEmpty() && parent.second == 0) {
        if (device == 30) {
            // Organisations and the teams directly under "all objects".
            for (const Key& k : m_objects.value(allObjects()).children) {
                // Projects placed directly under the root, such as those with a recorded creator,
                // pass this test too.
                const Object* o = object(k);
                if (o && belongsTo(device, *o))
                    result.append(*o);
            }
        } else if (const Object* all = object(allObjects())) {
            result.append(*all);
        }
        return result;
    }
    // A task, request or terminal is not stored, so asking for its children ends here with an
    // empty list.
    const Object* p = object(parent);
    if (!p)
        return result;
    for (const Key& k : p->children) {
        const Object* o = object(k);
        if (o && belongsTo(device, *o))
            result.append(*o);
    }
    if (device == 30 && parent.first == QLatin1String("project"))
        result.append(leavesOf(parent, extraTypes));
    return result;
}

// Names the object whose rights decide for a key: a stored object answers for itself, a leaf is
// answered for by its project.
StandinObjectTrees::Key StandinObjectTrees::rightsHolder(const Key& key) const
{
    if (contains(key))
        return key;
    const bool leaf = key.first == QLatin1String("request") || key.first == QLatin1String("task")
                      || key.first == QLatin1String("device");
    // Other unknown keys and leaves without a positive id come back unchanged; they are not moved
    // up to the root.
    if (!leaf || key.second <= 0)
        return key;
    // The rows as they are now decide: a terminal moved out of a project
    // since the trees were built is no longer in it. Trees without a source
    // (trees of their own) know the terminals' rows still.
    int project = m_leafProjects ? m_leafProjects(key.first, key.second) : 0;
    if (!m_leafProjects && m_data && key.first == QLatin1String("device"))
        project = m_data->projectTerminals().projectOf(key.second);
    const Key holder(QStringLiteral("project"), project);
    // A leaf without a project, or in one the trees do not hold, falls to the rights on "all
    // objects".
    return project != 0 && contains(holder) ? holder : allObjects();
}

// The leaves name the project as parent, but the project does not list them as children, so
// cascades and ancestor walks do not meet them.
QList<StandinObjectTrees::Object> StandinObjectTrees::leavesOf(const Key& project, const QStringList& extraTypes) const
{
    QList<Object> result;
    const int id = project.second;
    if (extraTypes.contains(QLatin1String("task"))) {
        QList<StandinTreeIssue> issues;
        // Once a source is set its answer stands, even an empty one; demo issues are not mixed in.
        if (m_issues) {
            issues = m_issues(id);
        } else if (id < 100000) {
            // Demo issues until the issue store answers for them.
            const int n = int(sizeof(DemoIssueTitles) / sizeof(DemoIssueTitles[0]));
            // Project 101 gets 1 + 101 % 3 = 3 issues with ids 10101 to 10103, and their titles
            // start at index 101 % 4 = 1.
            for (int i = 0; i < 1 + id % 3; ++i) {
                StandinTreeIssue issue;
                issue.id = id * 100 + i + 1;
                issue.title = QString::fromUtf8(DemoIssueTitles[(id + i) % n]);
                issue.ownerId = i % 2 ? DemoDispatcher : DemoAdmin;
                issues.append(issue);
            }
        }
        for (const StandinTreeIssue& issue : issues) {
            Object o;
            o.key = Key(QStringLiteral("task"), issue.id);
            o.title = issue.title;
            o.ownerId = issue.ownerId;
            o.ownerName = issue.ownerName.isEmpty()
                ? m_objects.value(Key(QStringLiteral("user"), issue.ownerId)).title : issue.ownerName;
            o.parents.append(project);
            result.append(o);
        }
    }
    if (extraTypes.contains(QLatin1String("device")))
        result.append(terminalsOf(project));
    // Requests have no demo form: without a source none are listed.
    if (extraTypes.contains(QLatin1String("request")) && m_requests) {
        for (const StandinTreeIssue& request : m_requests(id)) {
            Object o;
            o.key = Key(QStringLiteral("request"), request.id);
            o.title = request.title;
            o.ownerId = request.ownerId;
            o.ownerName = request.ownerName.isEmpty()
                ? m_objects.value(Key(QStringLiteral("user"), request.ownerId)).title : request.ownerName;
            o.parents.append(project);
            result.append(o);
        }
    }
    return result;
}

QList<StandinObjectTrees::Object> StandinObjectTrees::terminalsOf(const Key& project) const
{
    QList<Object> result;
    const StaticTableModel* set = m_data ? m_data->tableSet() : nullptr;
    if (!set || !set->trmTableModel)
        return result;
    // The project's own terminals by their rows as they are now: each
    // under the project its row names, titled by its number and address.
    const TrmTable* rows = set->trmTableModel->table();
    const QVector<int> ids = m_data->projectTerminals().terminalsOf(project.second);
    result.reserve(ids.size());
    for (int trmId : ids) {
        // An id whose row is no longer in the table is passed over.
        const TrmTableRow* row = rows->rowById(trmId);
        if (!row)
            continue;
        Object o;
        o.key = Key(QStringLiteral("device"), trmId);
        o.title = row->intnum + QStringLiteral(" ") + row->cityAddr;
        o.parents.append(project);
        result.append(o);
    }
    return result;
}

// Session 0 reads the committed table alone. With a session, its pending word hides the committed
// one for that session and nobody else.
quint64 StandinObjectTrees::directWord(const Key& subject, const Key& object, quintptr session) const
{
    if (session) {
        auto pending = m_pending.constFind(session);
        if (pending != m_pending.constEnd()) {
            auto subjects = pending->constFind(object);
            // Tests for presence, not for a non-zero word: a pending 0 is a right taken away and
            // must hide the committed word before the commit.
            if (subjects != pending->constEnd() && subjects->contains(subject))
                return subjects->value(subject);
        }
    }
    return m_rights.value(object).value(subject);
}

void StandinObjectTrees::setDirectWord(const Key& subject, const Key& object, quint64 word)
{
    changed();
    // Masked before the zero test, so a word with no known bits counts as a removal. Zero words
    // are not stored, and an object's row goes with its last subject.
    word &= WordMask;
    if (word == 0) {
        auto it = m_rights.find(object);
        if (it != m_rights.end()) {
            it->remove(subject);
            if (it->isEmpty())
                m_rights.erase(it);
        }
        return;
    }
    m_rights[object][subject] = word;
}

void StandinObjectTrees::setPending(quintptr session, const Key& subject, const Key& object, quint64 word)
{
    changed();
    // Unlike setDirectWord(), a 0 is kept here, because commit() needs it to remove the committed
    // word.
    m_pending[session][object][subject] = word & WordMask;
}

QList<StandinObjectTrees::Change> StandinObjectTrees::pending(quintptr session) const
{
    QList<Change> changes;
    const RightsTable table = m_pending.value(session);
    for (auto o = table.constBegin(); o != table.constEnd(); ++o) {
        for (auto s = o->constBegin(); s != o->constEnd(); ++s)
            changes.append(Change{o.key(), s.key(), s.value()});
    }
    return changes;
}

void StandinObjectTrees::commit(quintptr session)
{
    changed();
    // The session's table is taken out first, so the session is closed by the commit. A pair
    // occurs once in it, so the order of applying does not matter.
    const RightsTable pending = m_pending.take(session);
    for (auto o = pending.constBegin(); o != pending.constEnd(); ++o) {
        for (auto s = o->constBegin(); s != o->constEnd(); ++s)
            setDirectWord(s.key(), o.key(), s.value());
    }
}

void StandinObjectTrees::discard(quintptr session)
{
    changed();
    m_pending.remove(session);
}

quint64 StandinObjectTrees::effectiveWord(const Key& subject, const Key& object, quintptr session,
                                          QMap<quint64, QStringList>* sources) const
{
    // The sources, when asked for, are filled by the table part alone; rights added below for an
    // administrator name no source.
    const quint64 word = wordByTable(subject, object, session, sources);
    // The administrators' group is never refused: whatever word a user of
    // it was given, a lock included, it keeps the four rights.
    const quint64 four = Read | Notify | Create | Write;
    // The check is asked last, and only for a user whose word lacks one of the four rights and
    // ownership. An administrator with word 1 comes out with 30.
    if (!(word & Owner) && (word & four) != four && subject.first == QLatin1String("user") && m_isAdministrator
        && m_isAdministrator(subject.second))
        return (word & ~quint64(Lock)) | four;
    return word;
}

quint64 StandinObjectTrees::wordByTable(const Key& subject, const Key& object, quintptr session,
                                        QMap<quint64, QStringList>* sources) const
{
    const Object* o = this->object(object);
    const Object* s = this->object(subject);
    // Ownership is read from the object, not from the rights table, so no direct word can lessen
    // it. The type test matters because a team may have the same number as the owner.
    if (subject.first == QLatin1String("user") && o && o->ownerId == subject.second)
        return 32;
    // A direct word replaces the inherited ones even when it grants less: 2 here beats 30 from a
    // team. A 0 says nothing and falls through to inheritance. In this case and for owners,
    // sources is left untouched.
    const quint64 direct = directWord(subject, object, session);
    if (direct != 0)
        return direct;

    // Inherited: every pair of (the subject or a team/organisation holding
    // it) and (the object or one of its ancestors), but the pair itself.
    QList<Key> subjects{subject};
    if (s)
        ancestors(subject, subjects);
    QList<Key> objects{object};
    if (o)
        ancestors(object, objects);
    quint64 word = 0;
    for (const Key& sub : subjects) {
        for (const Key& obj : objects) {
            if (sub == subject && obj == object)
                continue;
            // The lock bit counts just where it was set; it is stripped from what is inherited,
            // and a word of 1 alone adds nothing.
            quint64 w = directWord(sub, obj, session) & ~quint64(1);
            if (!w)
                continue;
            // Whichever of the two is named is an ancestor here, as the pair itself was skipped
            // above. Ancestors come from links between stored objects, so object() finds them even
            // when the subject or object asked about is unknown.
            const QString name = sub != subject ? this->object(sub)->title : this->object(obj)->title;
            // Owner higher up grants the four rights, not ownership here.
            if (w & 32)
                w = (w & ~quint64(32)) | 30;
            // Inherited words add up. An observer in teams 3 and 7 gets 6 on project 1 through the
            // first and 2 on the root through the second, together 6; bit 2 then has both teams as
            // sources, bit 4 just team 3.
            word |= w;
            if (sources) {
                // Read again because w was changed above: a holder of 32 is listed as the source
                // of bit 32, although the resulting word carries 30 in its place.
                const quint64 raw = directWord(sub, obj, session);
                for (quint64 bit : {quint64(2), quint64(4), quint64(8), quint64(16), quint64(32)}) {
                    if ((raw & bit) && !(*sources)[bit].contains(name))
                        (*sources)[bit].append(name);
                }
            }
        }
    }
    return word;
}

QList<StandinObjectTrees::Key> StandinObjectTrees::keysOfType(const QString& type) const
{
    QList<Key> keys;
    for (auto it = m_objects.constBegin(); it != m_objects.constEnd(); ++it) {
        if (it.key().first == type)
            keys.append(it.key());
    }
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.second < b.second; });
    return keys;
}

StandinObjectTrees::LeafFilter StandinObjectTrees::leafFilter(int userId) const
{
    // Without a reader set, the filter lets all leaves pass.
    if (!m_leafReader)
        return [](const Key&) { return true; };
    return m_leafReader(userId);
}

QString StandinObjectTrees::idKind(const QString& type)
{
    // Projects are the issue projects' rows, organisations and users those
    // of their tables: one number space each with the table.
    if (type == QLatin1String("project"))
        return QStringLiteral("IssueProject");
    if (type == QLatin1String("org"))
        return QStringLiteral("org");
    if (type == QLatin1String("user"))
        return QStringLiteral("User");
    return type;
}

int StandinObjectTrees::takeId(const QString& type)
{
    // Above every object of the type the trees hold, and with an allocator
    // above every one they ever held.
    int floor = 1;
    for (auto it = m_objects.constBegin(); it != m_objects.constEnd(); ++it) {
        if (it.key().first != type)
            continue;
        // An object at the top of the range leaves no id above it.
        if (it.key().second == std::numeric_limits<int>::max())
            return 0;
        // With 7 as the highest id of the type the floor becomes 8; with no object of the type it
        // stays 1.
        floor = qMax(floor, it.key().second + 1);
    }
    if (!m_ids) {
        m_localIds.see(type, floor - 1);
        return m_localIds.take(type, floor);
    }
    return m_ids->take(idKind(type), floor);
}

QList<StandinObjectTrees::Key> StandinObjectTrees::ownedBy(int userId) const
{
    QList<Key> owned;
    for (const Object& o : m_objects) {
        // User accounts are left out although they have an owner, so reassignOwner() neither moves
        // nor erases people along with their keeper's objects.
        if (o.ownerId == userId && o.key.first != QLatin1String("user"))
            owned.append(o.key);
    }
    return owned;
}

// With a new owner the objects stay and the returned list is empty. With 0 they are erased, along
// with whatever loses its last parent, and the list names what went.
QList<StandinObjectTrees::Key> StandinObjectTrees::reassignOwner(int fromUserId, int toUserId)
{
    changed();
    const QList<Key> owned = ownedBy(fromUserId);
    if (toUserId != 0) {
        const QString newName = m_objects.value(Key(QStringLiteral("user"), toUserId)).title;
        for (const Key& k : owned) {
            Object& o = m_objects[k];
            o.ownerId = toUserId;
            o.ownerName = newName;
        }
    }
    // The projects a user created go the same way when the trees are
    // built anew.
    for (auto it = m_projectCreators.begin(); it != m_projectCreators.end();) {
        // Without this step a rebuild would read the old creator from the map and give the project
        // back to that user.
        if (it.value() != fromUserId) {
            ++it;
        } else if (toUserId == 0) {
            it = m_projectCreators.erase(it);
        } else {
            it.value() = toUserId;
            ++it;
        }
    }
    return toUserId == 0 ? erase(cascadeOf(owned)) : QList<Key>();
}
