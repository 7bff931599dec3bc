#ifndef STANDINISSUESTORE_H
#define STANDINISSUESTORE_H

#include "StandinIdAllocator.h"
#include "StandinLookups.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVector>

class MoxIStream;
class MoxOStream;
class StandinData;

// The server's project issues: issues with their steps, the executors'
// plan and the members of the issue projects, all in memory. Generated from
// a seed, with every time relative to the day the store is generated on, so
// that the demo always looks current. The byte forms of issues, steps and
// plan rows are written here from the server's own field lists.
class StandinIssueStore
{
public:
    static constexpr int DefaultIssueCount = 600;
    static constexpr quint32 DefaultSeed = 2511;

    // Rights words of a user on an issue.
    enum Rights : quint64 { CreatorRights = 32, ExecutorRights = 30, MemberRights = 10 };

    struct Step
    {
        qint32 id = 0;
        qint64 time = 0; // ms since the epoch; 0 none
        quint64 flags = 0;
        qint32 keptWord = 0;
        qint32 code = 0;
        qint32 authorId = 0;
        QString text;
    };

    struct Plan
    {
        bool planned = false;
        qint64 start = 0;
        qint64 end = 0;
        qint64 endLimit = 0;
        bool editable = true;
    };

    struct Issue
    {
        qint32 id = 0;
        qint32 keptWordA = 0;
        double order = -1;
        qint64 created = 0;
        qint64 updated = 0;
        qint64 start = 0;
        qint64 deadline = 0;
        qint64 done = 0;
        qint32 estimate = 0;
        qint32 projectId = 0;
        quint8 access = 0;
        qint32 keptWordB = 0;
        qint32 state = 101;
        qint32 priority = 30;
        qint32 creatorId = 0;
        qint32 executorId = 0;
        quint8 notify = 0;
        QString subject;
        QString description;
        QString readers;
        QVector<Step> steps;
        Plan plan;

        bool isOpen() const;
        bool isReadBy(int userId) const;
        void markReadBy(int userId);
    };

    // What the object tree shows of an issue.
    struct IssueSummary
    {
        qint32 id = 0;
        QString subject;
        qint32 creatorId = 0;
        qint32 executorId = 0;
        qint32 state = 0;
    };

    // The issue fields a client sends (commands 1, 5, 7, 18, 22).
    struct ClientRow
    {
        qint32 id = 0;
        qint32 keptWordA = 0;
        qint32 commentId = 0;
        double order = 0;
        qint64 created = 0, updated = 0, start = 0, deadline = 0, done = 0;
        qint32 estimate = 0;
        qint32 projectId = 0;
        quint8 access = 0;
        qint32 keptWordB = 0;
        qint32 state = 0;
        qint32 priority = 0;
        qint32 creatorId = 0;
        qint32 executorId = 0;
        quint8 notify = 0;
        QString subject;
        QString description;
        QString readers;
        quint64 rights = 0;
        QString projectName;

        bool readFrom(MoxIStream& in);
    };

    StandinIssueStore();

    // Replaces everything: count issues over the projects and users of the
    // data (five projects and nine users when the data has none).
    void generate(const StandinData& data, int count = DefaultIssueCount, quint32 seed = DefaultSeed,
                  const QDate& today = QDate::currentDate());
    bool isGenerated() const { return m_generated; }
    // What a store generated on first use holds.
    int wantedCount = DefaultIssueCount;
    quint32 wantedSeed = DefaultSeed;

    // Read API.
    int size() const { return m_issues.size(); }
    const Issue* issue(int id) const;
    Issue* issue(int id);
    QList<int> issueIds() const;
    // The issues of a project, in id order.
    QList<IssueSummary> issuesOfProject(int projectId) const;
    QString projectName(int projectId) const { return m_projectNames.value(projectId); }
    QList<int> projectIds() const { return m_projectNames.keys(); }
    // The people among the users (no system account), in id order.
    QList<int> userIds() const { return m_people; }
    QString userName(int userId) const
    {
        StandinLookups::count();
        return m_userNames.value(userId);
    }
    // Renames one of the users the store knows (a test's long name); an
    // unknown id changes nothing.
    void setUserName(int userId, const QString& name)
    {
        if (m_userNames.contains(userId))
            m_userNames[userId] = name;
    }
    // Whether the id is one of the people: only they create, execute and
    // join; the system accounts and unknown ids never.
    bool isPerson(int userId) const { return m_people.contains(userId); }

    // Rights word of a user on an issue; 0: the user does not get it.
    quint64 rightsOf(const Issue& issue, int userId) const;
    void setViewAll(int userId, bool on);
    bool viewsAll(int userId) const { return m_viewAll.contains(userId); }

    // Project members.
    QList<int> members(int projectId) const;
    void setMembers(int projectId, const QList<int>& userIds);
    bool isMember(int projectId, int userId) const;
    QList<int> projectsOf(int userId) const;
    // Adds or renames a project.
    void addProject(int projectId, const QString& name, bool isPrivate = false);
    bool hasProject(int projectId) const { return m_projectNames.contains(projectId); }
    // Only members (and holders of the view-all right) add issues to it.
    bool isPrivateProject(int projectId) const { return m_privateProjects.contains(projectId); }
    // The project with its issues and members; returns how many issues
    // went.
    int removeProject(int projectId);
    // A removed user is no person any more (no member, executor or
    // creator): the issues she executed wait for nobody, those she made
    // are the heir's (0: nobody's).
    void removeUser(int userId, int heirId);

    // Changes: each returns the new id or true on success. A new issue with
    // its steps takes ids the store has left (hasIdsLeft(), asked before
    // anything changes).
    bool hasIdsLeft() const { return m_ids.hasLeft(QStringLiteral("issue")) && m_ids.hasLeft(QStringLiteral("step")); }
    qint32 addIssue(Issue issue);
    bool removeIssue(int id);
    qint32 addStep(Issue& issue, Step step);
    qint32 nextProjectId() const;

    // Byte forms, in wire order, for the given user.
    void writeIssue(MoxOStream& out, const Issue& issue, int userId) const;
    static void writeStep(MoxOStream& out, const Step& step);

private:
    void rebuildIndex();

    QVector<Issue> m_issues;
    QHash<int, int> m_indexById;
    QMap<int, QString> m_projectNames;
    QMap<int, QString> m_userNames;
    QList<int> m_people;
    QSet<int> m_privateProjects;
    QHash<int, QSet<int>> m_members;
    QSet<int> m_viewAll;
    qint32 m_lastProjectId = 0;
    // Issues ("issue") and their steps and comments ("step"); a store
    // generated anew starts its numbers anew.
    StandinIdAllocator m_ids;
    // The kinds the store numbers itself; their marks in the data count.
    static QStringList idKinds() { return {QStringLiteral("issue"), QStringLiteral("step")}; }
    bool m_generated = false;
};

#endif // STANDINISSUESTORE_H
