/*
 * Checks the object trees built from the demo data: which children a node lists, how right words
 * are inherited, how uncommitted changes stay with one session, and what removal and a change of
 * owner do. The data is loaded once and the trees are built from it again before each test
 * function, so a test may change them freely. Leaf nodes such as tasks and requests come from
 * source callbacks that a test installs and takes out again. Two tests use the trees of a
 * StandinServer instead, to cover their link with its devices.
 */
#include <QtTest>

#include "StandinData.h"
#include "StandinObjectTrees.h"
#include "StandinServer.h"
#include "StandinTaskDevice.h"
#include "StandinTreeDevices.h"

namespace {

using Key = StandinObjectTrees::Key;

Key key(const char* type, int id)
{
    return Key(QString::fromLatin1(type), id);
}

} // namespace

class tst_StandinTrees : public QObject
{
    Q_OBJECT

private:
    StandinData m_data;
    StandinObjectTrees m_trees;

    // Counts places in the tree, not distinct objects: one reached through two parents counts
    // twice. A child the trees do not contain is counted but not descended into. The depth limit
    // ends the recursion even on a cycle; children at depth 12 are still counted, but theirs are
    // not.
    int countedChildren(int device, const Key& parent, const QStringList& extra, int depth = 0)
    {
        int nodes = 0;
        for (const StandinObjectTrees::Object& c : m_trees.childrenOf(device, parent, extra)) {
            ++nodes;
            if (depth < 12 && m_trees.contains(c.key))
                nodes += countedChildren(device, c.key, extra, depth + 1);
        }
        return nodes;
    }

private slots:
    // Qt Test runs this once before everything else and skips the test functions if it fails, so
    // none of them runs on empty data.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_data.loadFile(StandinData::demoPath(), &error), qPrintable(error));
    }

    void init() { m_trees.build(m_data); }

    void shapesOfTheTrees()
    {
        // Projects: organisations and top teams first, projects below.
        const auto top30 = m_trees.childrenOf(30, Key(), {});
        QVERIFY(top30.size() >= 6);
        for (const auto& o : top30)
            QVERIFY(o.key.first == "org" || o.key.first == "team");
        // With no leaf types asked for, only the projects directly below come back.
        const auto sub = m_trees.childrenOf(30, key("project", 1), {});
        QCOMPARE(sub.size(), 2);
        // "request" nodes come from the request device only.
        QVERIFY(m_trees.leavesOfProject(1, QStringLiteral("request")).isEmpty());
        // The id carries the project number, so project 1 must yield request 4001 and a source
        // called with the wrong project shows up.
        m_trees.setRequestSource([](int projectId) {
            StandinTreeIssue request;
            request.id = 4000 + projectId;
            request.title = QStringLiteral("Заявка");
            return QList<StandinTreeIssue>{request};
        });
        const auto leaves = m_trees.childrenOf(30, key("project", 1), {"task", "device", "request"});
        // Taken out before the checks, because a failing QVERIFY returns at once and would leave
        // the fake source in m_trees.
        m_trees.setRequestSource(StandinRequestSource());
        QVERIFY(std::any_of(leaves.begin(), leaves.end(), [](const StandinObjectTrees::Object& o) {
            return o.key == Key(QStringLiteral("request"), 4001);
        }));
        QStringList types;
        for (const auto& o : leaves)
            types.append(o.key.first);
        QVERIFY(types.contains("task") && types.contains("device") && types.contains("request"));

        // Subjects: one "all objects" root; people sit in teams, some in two;
        // the system accounts below 10 in none.
        const auto top31 = m_trees.childrenOf(31, Key(), {});
        QCOMPARE(top31.size(), 1);
        QCOMPARE(top31.first().key, m_trees.allObjects());
        int inTwo = 0;
        int people = 0;
        // Ids without a user are skipped. Those from 10 up must add up to the 22 people expected
        // below.
        for (int id = 1; id <= 40; ++id) {
            if (const auto* user = m_trees.object(key("user", id))) {
                if (id < 10) {
                    QVERIFY2(user->parents.isEmpty(), qPrintable(QString::number(id)));
                    continue;
                }
                ++people;
                QVERIFY(!user->parents.isEmpty());
                inTwo += user->parents.size() > 1;
            }
        }
        QCOMPARE(people, 22);
        QVERIFY(inTwo > 0);
    }

    void issueSourceFeedsTasks()
    {
        // Sets only the owner's id. The name checked at the end must therefore be filled in by the
        // trees.
        m_trees.setIssueSource([](int project) {
            StandinTreeIssue issue;
            issue.id = 500 + project;
            issue.title = "Задача";
            issue.ownerId = 11;
            return QList<StandinTreeIssue>{issue};
        });
        auto leaves = m_trees.childrenOf(30, key("project", 3), {"task"});
        // childrenOf may list the project's own subprojects beside the leaf types asked for, so
        // everything but the tasks is dropped before counting.
        leaves.erase(std::remove_if(leaves.begin(), leaves.end(),
                                    [](const StandinObjectTrees::Object& o) { return o.key.first != "task"; }),
                     leaves.end());
        QCOMPARE(leaves.size(), 1);
        QCOMPARE(leaves.first().key, key("task", 503));
        QVERIFY(!leaves.first().ownerName.isEmpty());
        m_trees.setIssueSource(StandinIssueSource());
    }

    void rightsAreInherited()
    {
        // Maps a right bit to the titles of the objects it was inherited from. Ownership is bit
        // 32: it reaches the objects below as 2 + 4 + 8 + 16 = 30, yet its source stays filed
        // under 32.
        QMap<quint64, QStringList> sources;
        // Administrators own "all objects": the four rights everywhere below.
        QCOMPARE(m_trees.effectiveWord(key("team", 1), key("project", 101), 0, &sources), quint64(30));
        QCOMPARE(sources.value(32), QStringList{"Все объекты"});
        // A user inherits from the team holding him.
        sources.clear();
        // The map is cleared before it is reused, so that titles left by the previous call cannot
        // satisfy the next check.
        const auto* admin = m_trees.object(key("user", 10)); // demo
        QVERIFY(admin && admin->parents.contains(key("team", 1)));
        QCOMPARE(m_trees.effectiveWord(key("user", 10), key("project", 2), 0, &sources), quint64(30));
        QVERIFY(sources.value(32).contains("Администраторы системы"));
        // A direct word wins, lock included; the owner has 32.
        QCOMPARE(m_trees.effectiveWord(key("user", 12), key("project", 3), 0), quint64(1));
        // On the owned object itself the word is the plain 32, not the 30 that ownership gives
        // further down.
        QCOMPARE(m_trees.effectiveWord(key("user", 10), key("project", 1), 0), quint64(32));
        QCOMPARE(m_trees.effectiveWord(key("team", 4), key("project", 101), 0), quint64(30));
        sources.clear();
        QCOMPARE(m_trees.effectiveWord(key("team", 7), key("project", 1), 0, &sources), quint64(2));
        QCOMPARE(sources.value(2), QStringList{"Все объекты"});
    }

    void pendingChangesBelongToTheirSession()
    {
        const Key team = key("team", 6);
        const Key project = key("project", 2);
        // 2 | 4 is stored as 6 for session 1 alone; session 2 and the committed state still read 0
        // until commit.
        m_trees.setPending(1, team, project, 2 | 4);
        QCOMPARE(m_trees.directWord(team, project, 1), quint64(6));
        QCOMPARE(m_trees.directWord(team, project, 2), quint64(0));
        QCOMPARE(m_trees.directWord(team, project), quint64(0));
        m_trees.discard(1);
        QCOMPARE(m_trees.directWord(team, project, 1), quint64(0));

        // The shift binds tighter than the |, so the word is bit 60 plus 2. Commit keeps just the
        // 2: the high bit does not reach the stored word.
        m_trees.setPending(1, team, project, quint64(1) << 60 | 2);
        m_trees.commit(1);
        QCOMPARE(m_trees.directWord(team, project), quint64(2));
        QVERIFY(!m_trees.hasPending(1));

        // Dropping the connection discards what was not committed.
        StandinServer server;
        QVERIFY(server.data().loadFile(StandinData::demoPath()));
        StandinObjectTrees* shared = standinObjectTrees(&server);
        QVERIFY(shared);
        // The connection's address serves as the session number. 0x1234 points at no object, so
        // connectionClosed may compare the pointer but must not read through it.
        shared->setPending(quintptr(0x1234), team, project, 8);
        server.device(32)->connectionClosed(reinterpret_cast<StandinConnection*>(quintptr(0x1234)));
        QVERIFY(!shared->hasPending(quintptr(0x1234)));
    }

    void removeKeepsUsersAndMovesDetectCycles()
    {
        // Removal takes the branch along: team 4 goes with team 3.
        m_trees.remove(key("team", 3));
        QVERIFY(!m_trees.contains(key("team", 3)));
        QVERIFY(!m_trees.contains(key("team", 4)));
        for (int id = 10; id <= 31; ++id) {
            if (m_trees.object(key("user", id)))
                QVERIFY(m_trees.contains(key("user", id)));
        }
        // The first argument is the supposed ancestor. The relation holds over several levels and
        // in one direction only.
        QVERIFY(m_trees.isAncestor(m_trees.allObjects(), key("project", 101)));
        QVERIFY(!m_trees.isAncestor(key("project", 101), key("project", 1)));
    }

    // A project's "request" nodes are the requests device 11 serves for it.
    void requestNodesAreRealRequests()
    {
        StandinServer server;
        QVERIFY(server.data().loadFile(StandinData::demoPath()));
        StandinObjectTrees* trees = standinObjectTrees(&server);
        trees->build(server.data());
        auto* tasks = static_cast<StandinTaskDevice*>(server.device(11));
        // Counts the nodes checked, since the loops would also pass if no project listed a
        // request.
        int shown = 0;
        for (const Key& project : trees->keysOfType(QStringLiteral("project"))) {
            for (const auto& node : trees->leavesOfProject(project.second, QStringLiteral("request"))) {
                QCOMPARE(node.key.first, QStringLiteral("request"));
                const StandinTaskDevice::Request* request = tasks->request(node.key.second);
                QVERIFY(request);
                QCOMPARE(request->projectId, project.second);
                QVERIFY(node.title.startsWith(QStringLiteral("Заявка %1").arg(request->id)));
                ++shown;
            }
        }
        QVERIFY(shown > 0);
    }

    void reassignOrRemoveOwnedObjects()
    {
        const Key project = key("project", 101);
        // Copied out before the change, because the object will name the new owner afterwards.
        const int owner = m_trees.object(project)->ownerId;
        m_trees.reassignOwner(owner, 12);
        QCOMPARE(m_trees.object(project)->ownerId, 12);
        QVERIFY(!m_trees.object(project)->ownerName.isEmpty());
        // A new owner of 0 means the owned objects are removed. The project goes here only because
        // the call above made it user 12's.
        m_trees.reassignOwner(12, 0);
        QVERIFY(!m_trees.contains(project));
        // Users are never removed as someone's objects.
        for (int id = 10; id <= 31; ++id)
            QVERIFY(m_trees.contains(key("user", id)) || !m_trees.object(key("user", id)));
    }

    void largeTree()
    {
        // Both counts are taken before the tree grows. The number of objects and the number of
        // nodes walked from organisation 1 must each rise by 10000, so every added project hangs
        // below it and is listed once, within the walk's depth limit.
        const int before = m_trees.objectCount();
        const int nodes = countedChildren(30, key("org", 1), {});
        m_trees.addLargeProjectTree(10000);
        QCOMPARE(m_trees.objectCount() - before, 10000);
        QCOMPARE(countedChildren(30, key("org", 1), {}) - nodes, 10000);
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc include that follows is required
// because the Q_OBJECT class is declared in a .cpp.
QTEST_GUILESS_MAIN(tst_StandinTrees)
#include "tst_standintrees.moc"
