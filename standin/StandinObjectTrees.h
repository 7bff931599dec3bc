#ifndef STANDINOBJECTTREES_H
#define STANDINOBJECTTREES_H

#include "StandinIdAllocator.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class StandinData;

// One issue as the projects tree shows it ("task" nodes under a project).
struct StandinTreeIssue
{
    int id = 0;
    QString title;
    int ownerId = 0;
    QString ownerName;
};

// Gives the issues of one project. The issue store of the issue devices
// plugs in here; until then the trees carry a few demo issues of their own.
using StandinIssueSource = std::function<QList<StandinTreeIssue>(int projectId)>;
// Gives the service requests of one project ("request" nodes), in the same
// form. The request device plugs in here; without it a project shows none.
using StandinRequestSource = std::function<QList<StandinTreeIssue>(int projectId)>;

// Moves an issue to another project for a user: an empty text when done,
// else why not. The issue store plugs in here; without it "task" nodes
// cannot be moved.
using StandinIssueMover = std::function<QString(int issueId, int projectId, int userId)>;

// The server's objects and the rights on them: "all_objects" above the
// organisations and teams, nested teams with their users (a user may sit in
// several teams), projects with sub-projects under organisations and teams,
// and a rights table (subject, object, word). Rights are inherited down both
// trees: from the object's ancestors and from the teams and organisations
// that hold the subject. Pending rights changes belong to a session until it
// commits or discards them.
class StandinObjectTrees
{
public:
    using Key = QPair<QString, int>;

    struct Object
    {
        Key key;
        QString title;
        QString desc;
        int ownerId = 0;
        QString ownerName;
        QList<Key> children;
        QList<Key> parents;
    };

    // A rights word must stay a number JSON carries exactly.
    static constexpr quint64 WordMask = (quint64(1) << 53) - 1;

    // The rights of a word: lock, read, notify, create, write, owner.
    enum Right : quint64 { Lock = 1, Read = 2, Notify = 4, Create = 8, Write = 16, Owner = 32 };
    // Whether a word holds a right; the owner holds read, notify, create
    // and write as well.
    static bool grants(quint64 word, quint64 right)
    {
        return (word & right) != 0 || ((word & Owner) && (right & (Read | Notify | Create | Write)));
    }

    StandinObjectTrees();

    // Builds the demo trees from the data's organisations, users and issue
    // projects. Called on first use when nothing was built. The data stays
    // the trees' for as long as they are used: a project's terminals are
    // its rows as they are when asked for.
    void build(const StandinData& data);
    bool isBuilt() const { return m_built; }
    // The user who added a project through the projects device (0
    // forgets it). Kept across builds: such a project hangs under all
    // objects and belongs to its creator, whenever the trees are built.
    void setProjectCreator(int projectId, int userId);
    int projectCreator(int projectId) const { return m_projectCreators.value(projectId); }
    // Adds about n projects (100 programmes of n/100 - 1 sub-projects each)
    // under the first organisation, for load tests.
    void addLargeProjectTree(int n);

    void setIssueSource(const StandinIssueSource& source) { m_issues = source; }
    void setRequestSource(const StandinRequestSource& source) { m_requests = source; }
    // The project of a leaf ("request", "task", "device") that the tree
    // does not hold itself; 0 when it has none or is unknown.
    using LeafProjectSource = std::function<int(const QString& type, int id)>;
    void setLeafProjectSource(const LeafProjectSource& source);
    // Whether one user may read a leaf ("request", "task", "device") that
    // the tree does not hold itself: a leaf is listed only to its readers.
    // A filter is made for one user and one question, so that what it works
    // out on the way (what the user reaches) serves every leaf of it.
    // Without a reader every leaf is listed.
    using LeafFilter = std::function<bool(const Key& leaf)>;
    using LeafReader = std::function<LeafFilter(int userId)>;
    void setLeafReader(const LeafReader& reader) { m_leafReader = reader; }
    LeafFilter leafFilter(int userId) const;
    // Whose rights a key's rights are: the key itself when the tree holds
    // it; a leaf's project (or the whole tree for a leaf in no project);
    // otherwise the key, which the tree does not hold.
    Key rightsHolder(const Key& key) const;
    // Whether a user is in the administrators' group (account group 1).
    // The group holds read, notify, create and write on every object, and
    // no word on the user (a lock) takes them away. Without a check nobody
    // is.
    static constexpr int AdministratorsGroup = 1;
    using AdministratorCheck = std::function<bool(int userId)>;
    void setAdministratorCheck(const AdministratorCheck& check);
    void setIssueMover(const StandinIssueMover& mover) { m_issueMover = mover; }
    const StandinIssueMover& issueMover() const { return m_issueMover; }

    const Object* object(const Key& key) const;
    bool contains(const Key& key) const { return m_objects.contains(key); }
    Key allObjects() const { return Key(QStringLiteral("all_objects"), 1); }
    int objectCount() const { return m_objects.size(); }

    Object& addObject(const Key& key, const QString& title, const Key& parent, int ownerId = 0,
                      const QString& desc = QString());
    void link(const Key& child, const Key& parent);
    void unlink(const Key& child, const Key& parent);
    // Removes the object with what hangs only below it (users stay) and
    // every right on or of them; returns the keys removed, the object first.
    // What it takes is cascadeOf({key}).
    QList<Key> remove(const Key& key);
    // What removing the keys together would take, without removing
    // anything: each key the trees hold and every node that then hangs
    // only below removed ones (users stay: they leave through the users
    // table). The keys given come first.
    QList<Key> cascadeOf(const QList<Key>& keys) const;
    bool isAncestor(const Key& ancestor, const Key& key) const;

    // Children as one device shows them: 30 projects tree (organisations
    // and teams at the top, projects below, issues/terminals/requests on
    // demand), 31 and 32 subjects tree (all_objects, organisations, teams,
    // users). extraTypes: the leaf kinds asked for ("task", "device",
    // "request"). A null parent key (empty type, id 0) is the root.
    QList<Object> childrenOf(int device, const Key& parent, const QStringList& extraTypes) const;
    // The leaves of one kind ("task", "device", "request") of one project.
    QList<Object> leavesOfProject(int projectId, const QString& type) const
    {
        return leavesOf(Key(QStringLiteral("project"), projectId), QStringList{type});
    }
    // Every key of a type the tree holds itself, by ascending id.
    QList<Key> keysOfType(const QString& type) const;
    // Where the ids of new objects come from: the data's, shared with the
    // tables that hold the same objects (projects, organisations, users).
    void setIdAllocator(StandinIdAllocator* ids) { m_ids = ids; }
    // A new object's id: one no object of the type ever had.
    int takeId(const QString& type);
    // The allocator's kind for a type of the trees.
    static QString idKind(const QString& type);
    // Gives every object that a user owns to another owner (0: removes
    // them, with what hangs only below them). Returns the keys removed.
    QList<Key> reassignOwner(int fromUserId, int toUserId);
    // The objects a user owns, users apart: what reassignOwner() removes
    // when nobody inherits them.
    QList<Key> ownedBy(int userId) const;

    // Rights. session tells whose pending changes to see (0 = committed).
    quint64 directWord(const Key& subject, const Key& object, quintptr session = 0) const;
    void setDirectWord(const Key& subject, const Key& object, quint64 word);
    // Effective word with the names of the sources of each inherited right.
    quint64 effectiveWord(const Key& subject, const Key& object, quintptr session,
                          QMap<quint64, QStringList>* sources = nullptr) const;
    void setPending(quintptr session, const Key& subject, const Key& object, quint64 word);
    bool hasPending(quintptr session) const { return m_pending.contains(session); }
    // What a session has set and not committed: object, subject, word.
    struct Change
    {
        Key object;
        Key subject;
        quint64 word = 0;
    };
    QList<Change> pending(quintptr session) const;
    void commit(quintptr session);
    void discard(quintptr session);

private:
    // Tells StandinReachCache that what users reach may have changed.
    void changed();

    using RightsTable = QHash<Key, QHash<Key, quint64>>; // object -> subject -> word

    void ancestors(const Key& key, QList<Key>& out) const;
    // Takes the nodes of a cascade away, with every link to them and every
    // right on or of them; returns them.
    QList<Key> erase(const QList<Key>& cascade);
    quint64 wordByTable(const Key& subject, const Key& object, quintptr session,
                        QMap<quint64, QStringList>* sources) const;
    QList<Object> leavesOf(const Key& project, const QStringList& extraTypes) const;
    // The "device" leaves of a project.
    QList<Object> terminalsOf(const Key& project) const;
    bool belongsTo(int device, const Object& object) const;
    // Every object's id counts as given.
    void seeIds();

    QHash<Key, Object> m_objects;
    RightsTable m_rights;
    QHash<quintptr, RightsTable> m_pending;
    StandinIssueSource m_issues;
    StandinRequestSource m_requests;
    StandinIssueMover m_issueMover;
    // The data built from, whose terminals' rows name the "device" leaves.
    const StandinData* m_data = nullptr;
    LeafProjectSource m_leafProjects;
    LeafReader m_leafReader;
    AdministratorCheck m_isAdministrator;
    QHash<int, int> m_projectCreators;
    StandinIdAllocator* m_ids = nullptr;
    // Without the data's allocator (trees of their own, in tests).
    StandinIdAllocator m_localIds;
    bool m_built = false;
    // While the first build runs: what it adds is no change.
    bool m_quiet = false;
};

#endif // STANDINOBJECTTREES_H
