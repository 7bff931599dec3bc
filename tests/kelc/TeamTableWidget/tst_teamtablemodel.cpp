#include <algorithm>
#include <QtTest>

#include "CommClientModel.h"
#include "CompoBoxTreeModel.h"
#include "IssueProjectTreeModel.h"
#include "ReceiveTestUtil.h"
#include "ReplyCounter.h"
#include "StandinConnection.h"
#include "TeamTableModel.h"
#include "TreeSessionFixture.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QScopeGuard>

namespace {

using Key = QPair<QString, int>;

// A field missing from the request reads as an empty type or as 0, so the request for the root
// gives the key ("", 0).
Key keyOf(const QJsonObject& request)
{
    return Key(request.value("type").toString(), request.value("id").toInt());
}

// Requests a correct load makes: the root, then depth first every node that
// is at the top or turned out to have children.
void expectedRequests(const NodeInfoList& nodes, bool top, QList<Key>& out)
{
    for (const NodeInfo& n : nodes) {
        // For a top node A with a leaf B and a node C that holds a leaf D, the output is A, C: B
        // and D have no children and are not at the top. The request for the root is not added
        // here; the caller puts it in front.
        if (top || !n.children.isEmpty())
            out.append(Key(n.info.type, n.info.id));
        expectedRequests(n.children, false, out);
    }
}

// Reads the direct children in row order. typesUnder() walks the same rows, so a position found in
// one list is valid in the other.
QStringList titlesUnder(const QAbstractItemModel& model, const QModelIndex& parent)
{
    QStringList result;
    for (int r = 0; r < model.rowCount(parent); ++r)
        result.append(model.index(r, 0, parent).data().toString());
    return result;
}

// Every node of the tree with the titles above it, depth first.
QStringList wholeTree(const QAbstractItemModel& model, const QModelIndex& parent = {}, const QString& above = {})
{
    QStringList result;
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const QModelIndex index = model.index(r, 0, parent);
        // The path starts from the top, as in "/A/B", so a node attached under the wrong parent
        // changes the list even when its title is the same.
        const QString path = above + QLatin1Char('/') + index.data().toString();
        result.append(path);
        result.append(wholeTree(model, index, path));
    }
    return result;
}

QStringList typesUnder(const QAbstractItemModel& model, const QModelIndex& parent)
{
    QStringList result;
    for (int r = 0; r < model.rowCount(parent); ++r)
        result.append(model.index(r, 0, parent).data(TeamTableModel::TypeRole).toString());
    return result;
}

} // namespace

class TestTeamTableModel : public QObject
{
    Q_OBJECT

private:
    TreeSessionFixture f;

    // How the node asked next stands to a node whose answer comes late.
    enum Follower { AnyNode, SiblingOfTheSameType, SameIdOtherType };

    // The index, among the requests of the last load, of the first node
    // that the next node asked follows so; -1 when there is none.
    int lateNodeFollowedBy(const TeamTableModel& model, Follower follower)
    {
        QList<Key> asked;
        for (const QJsonObject& r : f.requests(31, 1))
            asked.append(keyOf(r));
        // Starts at 1 to pass over the request for the root, and stops one short of the end
        // because the last request has no follower.
        for (int i = 1; i + 1 < asked.size(); ++i) {
            const Key& late = asked.at(i);
            const Key& next = asked.at(i + 1);
            const bool sameType = late.first == next.first;
            const bool sameId = late.second == next.second;
            const bool siblings =
                model.findIndex(late.first, late.second).parent() == model.findIndex(next.first, next.second).parent();
            // The result doubles as the number of requests made before the late node: with the
            // keys root, A, B, C and the match on B and C it is 2, which is what a script's
            // "after" expects. Anything but SiblingOfTheSameType is taken as SameIdOtherType, so
            // AnyNode must not be passed.
            if (follower == SiblingOfTheSameType ? sameType && !sameId && siblings : sameId && !sameType)
                return i;
        }
        return -1;
    }

    // Builds the store now so that tests can change it before the first load.
    StandinObjectTrees* trees()
    {
        StandinObjectTrees* t = f.trees();
        // Building again would throw away changes a test has already made, so an existing store is
        // returned as it is.
        if (!t->isBuilt())
            t->build(f.server->data());
        return t;
    }

    bool load(TeamTableModel& model)
    {
        // The spy must exist before the reload starts, or a signal sent early would be missed. The
        // result is false when the signal does not come in time, so callers wrap the call in
        // QVERIFY.
        QSignalSpy done(&model, &TeamTableModel::signal_loadAll);
        model.reloadTree();
        return QTest::qWaitFor([&done] { return !done.isEmpty(); }, kelctest::testTimeout(10000));
    }

private slots:
    // One session for all tests (a login costs a password hash); each test
    // gets fresh trees and a clean log.
    void initTestCase()
    {
        f.initApp();
        TREE_LOGIN(f);
    }

    void init()
    {
        // noConnectionEndsTheLoad() destroys the handler, and with it the session; the next test
        // gets a new handler and a new login here.
        if (!f.handler) {
            f.handler.reset(new KelcClientHandler(nullptr, f.root->commClientModel, f.root->dataModel));
            f.comm()->isEnable->setValue(false, nullptr);
            f.login();
        }
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        f.trees()->build(f.server->data());
        f.treeDevice(30)->clearScripts();
        f.treeDevice(31)->clearScripts();
        f.comm()->rxTimeout->setValue(5000, nullptr);
        // Comes last, so that what a new login sent does not count among the requests of the test.
        f.server->clearReceived();
    }

    void cleanupTestCase() { f.stop(); }

    void loadsTreeOneRequestAtATime()
    {
        TeamTableModel model(nullptr, 31);
        QSignalSpy done(&model, &TeamTableModel::signal_loadAll);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.reloadTree();
        // The second call falls into a running load. It must neither queue another load nor
        // restart this one: the single reset and the exact list of requests below would both show
        // it.
        model.reloadTree();
        QVERIFY(model.isLoading());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), 10000);
        QCOMPARE(reset.count(), 1);
        QVERIFY(!model.isLoading());
        QVERIFY(!QGuiApplication::overrideCursor());

        const QList<QJsonObject> sent = f.requests(31, 1);
        const QJsonObject root{{"id", 0}, {"owner_id", 0}, {"title", ""}, {"desc", ""}, {"type", ""},
                               {"owner_name", ""}, {"permission", 0}, {"children_count", 0},
                               {"children", QJsonArray()}};
        QCOMPARE(sent.first(), root);
        QList<Key> expected{Key("", 0)};
        expectedRequests(model.rootItems(), true, expected);
        QList<Key> actual;
        for (const QJsonObject& r : sent)
            actual.append(keyOf(r));
        QCOMPARE(actual, expected);
        for (const Key& k : actual)
            QVERIFY2(k.first != "user", qPrintable(k.first));

        // The tree: all objects, organisations then teams, users in two teams.
        QCOMPARE(model.rowCount(), 1);
        const QModelIndex all = model.index(0, 0);
        QCOMPARE(all.data(TeamTableModel::TypeRole).toString(), QString("all_objects"));
        QCOMPARE(all.data(TeamTableModel::IdRole).toUInt(), 1u);
        const QModelIndex org = model.findIndex("org", 1);
        QVERIFY(org.isValid());
        QCOMPARE(model.parent(org), all);
        QCOMPARE(org.data(TeamTableModel::ParentIdRole).toInt(), 1);
        QCOMPARE(org.data(TeamTableModel::ParentTypeRole).toString(), QString("all_objects"));
        QCOMPARE(org.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::darkGreen));
        const QModelIndex user = model.findIndex("user", 10); // demo
        QVERIFY(user.isValid());
        QCOMPARE(user.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::darkBlue));
        // The colour belongs to the first column; the second column of the same row gives an
        // invalid QVariant, which leaves the view its default.
        QCOMPARE(model.index(user.row(), 1, user.parent()).data(Qt::ForegroundRole), QVariant());
        // The administrator owns the people's accounts, its own among them.
        QCOMPARE(user.data(TeamTableModel::PermissionRole).value<quint64>(), quint64(32));
        QVERIFY(!model.hasChildren(user));
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QString("Группы"));
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QString("Описание"));
        // The count announced for the organisation has to agree with the rows really loaded under
        // it.
        QCOMPARE(model.rowCount(org), model.itemInfo(org).children_count);
        int observerTeams = 0;
        const NodeInfoList& tree = model.rootItems();
        // Observers sit in the engineers' team and in quality control.
        const NodeInfo* engineers = tree.at(0).find("team", 3);
        const NodeInfo* quality = tree.at(0).find("team", 7);
        QVERIFY(engineers && quality);
        // A user who is in both teams must appear under each of them, so a node is not unique by
        // type and id across the whole tree.
        for (const NodeInfo& u : quality->children) {
            if (engineers->find("user", u.info.id))
                ++observerTeams;
        }
        QVERIFY(observerTeams > 0);
    }

    void siblingsOrderOrganisationsBeforeTeams()
    {
        StandinObjectTrees* t = trees();
        // The objects are added as b, z, a, so neither the order of adding nor plain order by
        // title gives the expected z, then a, b.
        t->addObject(Key("team", 51), "b", t->allObjects());
        t->addObject(Key("org", 50), "z", t->allObjects());
        t->addObject(Key("team", 52), "a", t->allObjects());
        TeamTableModel model(nullptr, 31);
        QVERIFY(load(model));
        const QModelIndex all = model.index(0, 0);
        const QStringList titles = titlesUnder(model, all);
        const QStringList types = typesUnder(model, all);
        QCOMPARE(titles.first(), QString("z"));
        // Holds when no team stands before or among the organisations: with the last organisation
        // in row 1, the first team has to be in row 2.
        QCOMPARE(types.lastIndexOf("org") + 1, types.indexOf("team"));
        QCOMPARE(titles.mid(types.indexOf("team"), 2), (QStringList{"a", "b"}));
    }

    void previousTreeStaysUntilTheSingleReset()
    {
        TeamTableModel model(nullptr, 31);
        QVERIFY(load(model));
        const QModelIndex all = model.index(0, 0);
        const QStringList before = titlesUnder(model, all);
        // The store changes after the first load, so the old and the new tree differ and an early
        // switch would be visible.
        trees()->addObject(Key("org", 60), "Новая организация", trees()->allObjects());

        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy aboutToReset(&model, &QAbstractItemModel::modelAboutToBeReset);
        int checks = 0;
        bool unchanged = true;
        // Looks at the model each time the server gets a message of this device, that is, in the
        // middle of the load: no reset may have begun, and the old titles must still be there.
        auto check = connect(f.server.data(), &StandinServer::messageReceived, this, [&](int, quint8 dev, quint8) {
            if (dev != 31)
                return;
            ++checks;
            unchanged = unchanged && aboutToReset.isEmpty() && model.isLoading()
                        && titlesUnder(model, model.index(0, 0)) == before;
        });
        QVERIFY(load(model));
        // The lambda refers to local variables while the server lives on in the fixture, so the
        // connection has to end before this function does.
        disconnect(check);
        // Without this, a lambda that was never called would leave unchanged true and prove
        // nothing.
        QVERIFY(checks > 3);
        QVERIFY(unchanged);
        QCOMPARE(reset.count(), 1);
        // The index is fetched anew because a reset invalidates the indexes taken before it.
        QVERIFY(titlesUnder(model, model.index(0, 0)).contains("Новая организация"));
    }

    void expandedNodesAreAnnouncedAgain()
    {
        TeamTableModel model(nullptr, 31);
        QVERIFY(load(model));
        model.slot_expanded(model.index(0, 0));
        model.slot_expanded(model.findIndex("org", 1));
        model.slot_expanded(model.findIndex("team", 3));
        // A node expanded twice is still announced once, as the list of keys below shows.
        model.slot_expanded(model.findIndex("team", 3));
        model.slot_collapsed(model.findIndex("org", 1));
        QVERIFY(model.isExpanded("team", 3));
        QVERIFY(!model.isExpanded("org", 1));

        // Expansion is remembered by type and id, since indexes do not outlive the reset. The load
        // hands out the new indexes in one signal: all_objects 1 and team 3 are in it, while org 1
        // was collapsed and is not.
        QSignalSpy expanded(&model, &TeamTableModel::signal_listExpanded);
        QVERIFY(load(model));
        QCOMPARE(expanded.count(), 1);
        const auto indexes = expanded.at(0).at(0).value<QList<QModelIndex>>();
        QStringList keys;
        for (const QModelIndex& i : indexes)
            keys.append(i.data(TeamTableModel::TypeRole).toString() + i.data(TeamTableModel::IdRole).toString());
        QCOMPARE(keys, (QStringList{"all_objects1", "team3"}));
    }

    void emptyRootFinishesAtOnce()
    {
        StandinObjectTrees* t = trees();
        // A copy of the list, because remove() changes the tree that is being walked.
        const auto top = t->object(t->allObjects())->children;
        for (const Key& k : top) {
            if (k.first != "user")
                t->remove(k);
        }
        IssueProjectTreeModel model(nullptr);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy done(&model, &TeamTableModel::signal_loadAll);
        model.reloadTree();
        QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), 10000);
        QVERIFY(done.at(0).at(0).value<NodeInfoList>().isEmpty());
        QCOMPARE(reset.count(), 1);
        // With nothing under the root there is no further node to ask for: one request, one reset,
        // and the load still reports its end with an empty list.
        QCOMPARE(f.requests(30, 1).size(), 1);
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void projectsTreeAsksTopLevelAndModes()
    {
        IssueProjectTreeModel model(nullptr);
        QSignalSpy done(&model, &TeamTableModel::signal_loadAll);
        // setModes() starts a load by itself, even for an empty list; there is no call of
        // reloadTree() in this test. The spy therefore counts 1, 2 and 3 loads for the three
        // calls.
        model.setModes({});
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 10000);
        QList<Key> plain;
        for (const QJsonObject& r : f.requests(30, 1))
            plain.append(keyOf(r));
        // An organisation without projects is asked anyway; a sub-project
        // without children never.
        QVERIFY(plain.contains(Key("org", 6)));
        QVERIFY(!model.hasChildren(model.findIndex("org", 6)));
        QVERIFY(!plain.contains(Key("project", 101)));
        QVERIFY(plain.contains(Key("project", 1)));

        f.server->clearReceived();
        // The list is out of order for the request and holds 3 twice; the kinds still go out once
        // each, as "task,device,request", and in every request of the load, not just the first.
        model.setModes({3, 2, 1, 3});
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 2, 10000);
        QList<Key> asked;
        for (const QJsonObject& r : f.requests(30, 1)) {
            asked.append(keyOf(r));
            QCOMPARE(r.value("desc").toString(), QString("task,device,request"));
        }
        // A node whose only children are tasks, devices or requests is
        // asked now, and none of those kinds is asked for.
        QVERIFY(std::any_of(asked.cbegin(), asked.cend(), [&](const Key& k) { return !plain.contains(k); }));
        for (const Key& k : asked)
            QVERIFY(k.first != "task" && k.first != "device" && k.first != "request");
        const QModelIndex project = model.findIndex("project", 1);
        const QStringList kinds = typesUnder(model, project);
        QVERIFY(kinds.contains("task") && kinds.contains("device") && kinds.contains("request"));
        // kinds lists the rows under the project in order, so the position of "task" is also the
        // row of the first task.
        const QModelIndex task = model.index(kinds.indexOf("task"), 0, project);
        QCOMPARE(task.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::darkBlue));
        const QModelIndex device = model.index(kinds.indexOf("device"), 0, project);
        QCOMPARE(device.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::darkGreen));
        QCOMPARE(model.findIndex("org", 1).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QString("Проекты"));

        // The same modes again still reload.
        f.server->clearReceived();
        model.setModes({3, 2, 1, 3});
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 3, 10000);
        QCOMPARE(keyOf(f.requests(30, 1).first()), Key("", 0));
        QCOMPARE(done.count(), 3);
    }

    void childTypesInFixedOrder_data()
    {
        QTest::addColumn<QList<int>>("modes");
        QTest::addColumn<QStringList>("types");
        QTest::newRow("none") << QList<int>() << QStringList();
        // The order of the modes does not matter, and a repeated one counts once: 3 1 and 1 3 give
        // the same two kinds, and 2 2 gives a single "device".
        QTest::newRow("3 1") << QList<int>{3, 1} << QStringList{"task", "request"};
        QTest::newRow("1 3") << QList<int>{1, 3} << QStringList{"task", "request"};
        QTest::newRow("3 2 1") << QList<int>{3, 2, 1} << QStringList{"task", "device", "request"};
        QTest::newRow("2 2") << QList<int>{2, 2} << QStringList{"device"};
    }

    void childTypesInFixedOrder()
    {
        QFETCH(QList<int>, modes);
        QFETCH(QStringList, types);
        IssueProjectTreeModel model(nullptr);
        QSignalSpy done(&model, &TeamTableModel::signal_loadAll);
        model.setModes(modes);
        // The kinds are known as soon as setModes() returns; the request log is checked after the
        // load has ended.
        QCOMPARE(model.childTypes(), types);
        QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), 10000);
        QCOMPARE(f.requests(30, 1).first().value("desc").toString(), types.join(","));
    }

    void errorEndsTheLoad_data()
    {
        using Script = StandinTreeDevice::Script;
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("after");
        QTest::addColumn<QString>("error");
        // The status the load says it was refused with; 0: no answer.
        QTest::addColumn<int>("refusal");
        // "after" is the number of requests answered normally before the failure, so 0 hits the
        // root and 3 hits the fourth request. The text carries markup to show that it reaches the
        // signal unchanged.
        QTest::newRow("status root") << int(Script::Status) << 0 << "Сбой <b>сервера</b>" << 3005;
        QTest::newRow("status midway") << int(Script::Status) << 3 << "Сбой <b>сервера</b>" << 3005;
        QTest::newRow("status 1000") << int(Script::Status1000) << 2 << QString() << 1000;
        QTest::newRow("data no object") << int(Script::NotObject) << 1 << "incorrect format data" << 3000;
        QTest::newRow("broken json") << int(Script::BrokenJson) << 2 << "cannot parse JSON" << 3001;
        QTest::newRow("silence") << int(Script::Silence) << 2 << "Сервер не отвечает" << 0;
    }

    void errorEndsTheLoad()
    {
        QFETCH(int, kind);
        QFETCH(int, after);
        QFETCH(QString, error);
        QFETCH(int, refusal);
        TeamTableModel model(nullptr, 31);
        // A complete tree is loaded first, because the point is that a failed load leaves the rows
        // and even the indexes of the previous one in place.
        QVERIFY(load(model));
        QCOMPARE(model.loadState(), TeamTableModel::Loaded);
        const QStringList before = titlesUnder(model, model.index(0, 0));
        const QModelIndex kept = model.findIndex("org", 1);

        StandinTreeDevice::Script script;
        script.kind = StandinTreeDevice::Script::Kind(kind);
        script.status = 3005;
        script.text = "Сбой <b>сервера</b>";
        script.after = after;
        f.treeDevice(31)->setScript(1, script);
        // Only silence waits for the time-out; the other answers must not
        // race it on a slow machine.
        if (script.kind == StandinTreeDevice::Script::Silence)
            f.comm()->rxTimeout->setValue(300, nullptr);
        QSignalSpy errors(&model, &TeamTableModel::signal_error);
        QSignalSpy reset(&model, &QAbstractItemModel::modelAboutToBeReset);
        model.reloadTree();
        QCOMPARE(model.loadState(), TeamTableModel::Loading);
        QTRY_VERIFY_WITH_TIMEOUT(!model.isLoading(), 10000);
        QVERIFY(!errors.isEmpty());
        // The last signal counts, since the model may also send an empty text that stands for no
        // error.
        QCOMPARE(errors.last().at(0).toString(), error);
        // A refusal code means that the server did answer; 0 means that nothing came, and the two
        // end in different states.
        QCOMPARE(model.loadState(), refusal ? TeamTableModel::Refused : TeamTableModel::NoAnswer);
        QCOMPARE(model.loadRefusal(), refusal);
        QVERIFY(!QGuiApplication::overrideCursor());
        QCOMPARE(reset.count(), 0);
        QCOMPARE(titlesUnder(model, model.index(0, 0)), before);
        // An index compares equal only while it still points to the same item of the same model,
        // so this would notice a rebuild that left the titles alike.
        QCOMPARE(model.findIndex("org", 1), kept);

        // A late answer changes nothing; the next reload starts afresh.
        f.treeDevice(31)->clearScripts();
        f.comm()->rxTimeout->setValue(5000, nullptr);
        QVERIFY(load(model));
        QCOMPARE(titlesUnder(model, model.index(0, 0)), before);
        QCOMPARE(model.loadState(), TeamTableModel::Loaded);
    }

    // A node whose answer is overdue is asked again, a few times, before
    // the load gives up; an answer that comes after the node was read from
    // a repeated request grafts nothing onto the node asked next, even one
    // of the same type or of the same id. The late node is the one asked
    // after "after" others, or the first that the next node asked follows
    // as "next" says.
    void overdueAnswersAreAskedAgain_data()
    {
        using Script = StandinTreeDevice::Script;
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("times");
        QTest::addColumn<int>("extraRequests");
        QTest::addColumn<int>("next");
        QTest::newRow("root lost once") << int(Script::Silence) << 0 << 1 << 1 << int(AnyNode);
        QTest::newRow("node lost once") << int(Script::Silence) << 2 << 1 << 1 << int(AnyNode);
        QTest::newRow("node lost twice") << int(Script::Silence) << 3 << 2 << 2 << int(AnyNode);
        QTest::newRow("node answered late") << int(Script::Late) << 2 << 1 << 1 << int(AnyNode);
        QTest::newRow("root answered late") << int(Script::Late) << 0 << 1 << 1 << int(AnyNode);
        // The -1 is a placeholder: the position depends on the order of the requests and is worked
        // out in the test from a plain load.
        QTest::newRow("node answered late, a sibling of its type next")
            << int(Script::Late) << -1 << 1 << 1 << int(SiblingOfTheSameType);
        QTest::newRow("node answered late, its id next in another type")
            << int(Script::Late) << -1 << 1 << 1 << int(SameIdOtherType);
    }

    void overdueAnswersAreAskedAgain()
    {
        QFETCH(int, kind);
        QFETCH(int, after);
        QFETCH(int, times);
        QFETCH(int, extraRequests);
        QFETCH(int, next);
        TeamTableModel model(nullptr, 31);
        // lateNodeFollowedBy() and the plain count read the whole log, so it must hold this one
        // load and nothing else.
        f.server->clearReceived();
        QVERIFY(load(model));
        const QStringList whole = wholeTree(model);
        QVERIFY(whole.size() > 3);
        const int plainRequests = f.requests(31, 1).size();
        if (next != AnyNode) {
            // Has to run before the log is cleared for the second load. A result of 0 or less
            // would mean that the data offers no such pair of nodes, and the row would test
            // nothing.
            after = lateNodeFollowedBy(model, Follower(next));
            QVERIFY(after > 0);
        }

        StandinTreeDevice::Script script;
        script.kind = StandinTreeDevice::Script::Kind(kind);
        script.after = after;
        script.times = times;
        // A late answer arrives right after the answer to the request made
        // again, while the load waits for the next node.
        f.comm()->rxTimeout->setValue(kelctest::testTimeout(400), nullptr);
        f.treeDevice(31)->setScript(1, script);
        f.server->clearReceived();
        QSignalSpy done(&model, &TeamTableModel::signal_loadAll);
        QSignalSpy errors(&model, &TeamTableModel::signal_error);
        model.reloadTree();
        QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), 20000);
        // An empty text is let through; an error with words would mean that the load took a
        // repeated request for a failure.
        for (const QList<QVariant>& error : qAsConst(errors))
            QVERIFY2(error.at(0).toString().isEmpty(), qPrintable(error.at(0).toString()));
        // A lower bound, so that one more repeat under the short time-out does not fail the test.
        // What counts strictly is the tree and the single end of the load.
        QVERIFY(f.requests(31, 1).size() >= plainRequests + extraRequests);
        // Children grafted onto the wrong node, or added twice, would change the list of paths.
        QCOMPARE(wholeTree(model), whole);
        QCOMPARE(done.count(), 1);
    }

    // A node that is never answered is asked three times in all; then the
    // load gives up and says so, and asks nothing more.
    void silentNodeIsAskedThreeTimes()
    {
        TeamTableModel model(nullptr, 31);
        QVERIFY(load(model));
        StandinTreeDevice::Script script;
        script.kind = StandinTreeDevice::Script::Silence;
        script.after = 2;
        f.treeDevice(31)->setScript(1, script);
        const int timeout = kelctest::testTimeout(300);
        f.comm()->rxTimeout->setValue(timeout, nullptr);
        f.server->clearReceived();
        QSignalSpy errors(&model, &TeamTableModel::signal_error);
        model.reloadTree();
        // Three waits of one time-out each are needed; the limit is 20 of them and grows with the
        // time-out.
        QTRY_VERIFY_WITH_TIMEOUT(!model.isLoading(), 20 * timeout);
        QVERIFY(!errors.isEmpty());
        QCOMPARE(errors.last().at(0).toString(), QString("Сервер не отвечает"));
        // Long enough for a fourth request to go out, had the load not stopped.
        QTest::qWait(2 * timeout);
        QList<Key> asked;
        for (const QJsonObject& r : f.requests(31, 1))
            asked.append(keyOf(r));
        // Two requests are answered, the root and the first node; the third key is then asked
        // three times. That makes five entries, with positions 2, 3 and 4 the same.
        QCOMPARE(asked.size(), 2 + 3);
        QCOMPARE(asked.mid(2), QList<Key>() << asked.at(2) << asked.at(2) << asked.at(2));
    }

    void noConnectionEndsTheLoad()
    {
        TeamTableModel model(nullptr, 31);
        QVERIFY(load(model));
        const int rows = model.rowCount(model.index(0, 0));
        f.handler.reset();
        QSignalSpy errors(&model, &TeamTableModel::signal_error);
        model.reloadTree();
        // Without a handler the load is over when reloadTree() returns, but the error is waited
        // for, as it may come by way of the event loop.
        QVERIFY(!model.isLoading());
        QTRY_COMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), QString("Нет соединения с сервером"));
        QCOMPARE(model.loadState(), TeamTableModel::NoAnswer);
        QVERIFY(!QGuiApplication::overrideCursor());
        QCOMPARE(model.rowCount(model.index(0, 0)), rows);
    }

    void endlessNestingIsNotFollowed()
    {
        StandinObjectTrees* t = trees();
        Key parent = t->allObjects();
        // The chain is ten teams longer than the limit, so it is the model that stops and not the
        // data.
        for (int i = 0; i < TeamTableModel::MaxDepth + 10; ++i) {
            const Key team("team", 1000 + i);
            t->addObject(team, QString("Уровень %1").arg(i), parent);
            parent = team;
        }
        TeamTableModel model(nullptr, 31);
        QVERIFY(load(model));
        int deepest = 0;
        // Team 1000 + i stands on level i + 2. The small ids of the root and of all_objects give
        // negative numbers here, which qMax() drops.
        for (const QJsonObject& r : f.requests(31, 1))
            deepest = qMax(deepest, r.value("id").toInt() - 1000 + 2);
        // all_objects is level 1, team 1000 level 2, ...
        QCOMPARE(deepest, TeamTableModel::MaxDepth);
        // Nodes on the last level asked still bring their children. Were the limit 5, teams 1000
        // to 1003 would be asked, 1004 would be shown as a child of 1003, and 1005 would be
        // missing.
        QVERIFY(model.findIndex("team", 1000 + TeamTableModel::MaxDepth - 1).isValid());
        QVERIFY(!model.findIndex("team", 1000 + TeamTableModel::MaxDepth).isValid());
    }

    void reloadsAfterAReLogin()
    {
        TeamTableModel model(nullptr, 31);
        QVERIFY(load(model));
        // The server side closes the connection, so the client has to notice the loss by itself
        // before it is logged in again.
        f.server->connections().first()->close(QStringLiteral("test drop"));
        QTRY_VERIFY_WITH_TIMEOUT(appState() < int(APPSTATE_LOGIN_SUCCESS), 10000);
        f.comm()->isEnable->setValue(false, nullptr);
        // The login reloads the tree by itself: its requests count from the
        // login on, whether that load is still out when it is asked again
        // (which then waits for it) or over (a load of its own then).
        f.server->clearReceived();
        f.login();
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        QVERIFY(load(model));
        QVERIFY(f.requests(31, 1).size() > 3);
    }

    void moveBodies_data()
    {
        QTest::addColumn<MoveItemList>("moves");
        QTest::addColumn<QString>("expected");
        const MOVE_ITEM user{"user", 4};
        const MOVE_ITEM team2{"team", 2};
        const MOVE_ITEM team7{"team", 7};
        const MOVE_ITEM none{"", 0};
        // Each part reads type, id, permission: the target comes first with 0, then the moved item
        // with 2 and the parent it leaves with 16.
        QTest::newRow("one") << MoveItemList{{user, team2}} << "team7:0 user4:2 team2:16";
        // An item without an old parent still gets the third part, with an empty type and id 0,
        // which the test prints as ":0:16".
        QTest::newRow("added") << MoveItemList{{user, none}} << "team7:0 user4:2 :0:16";
        // A move whose old parent is the target itself is left out: user 4 is already in team 7,
        // so user 5 alone remains. When all moves are like that, only the target is left.
        QTest::newRow("two, one stays") << MoveItemList{{user, team7}, {MOVE_ITEM{"user", 5}, team2}}
                                        << "team7:0 user5:2 team2:16";
        QTest::newRow("all stay") << MoveItemList{{user, team7}} << "team7:0";
        QTest::newRow("none") << MoveItemList{} << "team7:0";
    }

    void moveBodies()
    {
        QFETCH(MoveItemList, moves);
        QFETCH(QString, expected);
        const TreeItem request = TeamTableModel::moveRequest(moves, MOVE_ITEM{"team", 7});
        QCOMPARE(request.info.id, 0);
        QStringList parts;
        for (const TreeItem& c : request.children) {
            parts.append(QString("%1%2:%3").arg(c.info.type, c.info.type.isEmpty() ? ":" + QString::number(c.info.id)
                                                                                   : QString::number(c.info.id))
                             .arg(c.info.permission));
            // The children carry type, id and permission and nothing else.
            QVERIFY(c.info.title.isEmpty() && c.info.owner_id == 0 && c.children.isEmpty());
        }
        QCOMPARE(parts.join(" "), expected);
    }

    void moveAndRemoveOverTheWire()
    {
        TeamTableModel model(nullptr, 31);
        QVERIFY(load(model));
        const int user = model.rootItems().at(0).find("team", 2)->children.at(0).info.id;
        QSignalSpy done(&model, &TeamTableModel::signal_loadAll);
        model.sendReqMoveNodes({{MOVE_ITEM{"user", user}, MOVE_ITEM{"team", 2}}}, MOVE_ITEM{"team", 4});
        // No reload is asked for here: the model loads the tree again by itself once the move has
        // succeeded.
        QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), 10000);
        QVERIFY(model.rootItems().at(0).find("team", 4)->find("user", user));
        QVERIFY(!model.rootItems().at(0).find("team", 2)->find("user", user));
        // The target of a move is marked as expanded, so that the moved nodes can be seen after
        // the reload.
        QVERIFY(model.isExpanded("team", 4));

        // Without rights the server refuses, and the tree is not reloaded:
        // the user no administrator, no word of the administrators' team,
        // and teams another user owns.
        trees()->setAdministratorCheck([](int) { return false; });
        trees()->setDirectWord(Key("team", 1), trees()->allObjects(), 0);
        for (int team : {2, 3}) {
            const StandinObjectTrees::Object* o = trees()->object(Key("team", team));
            trees()->addObject(Key("team", team), o->title, Key(), 11, o->desc);
        }
        QSignalSpy errors(&model, &TeamTableModel::signal_error);
        // The user is in team 4 since the first move, so that is the parent it now leaves.
        model.sendReqMoveNodes({{MOVE_ITEM{"user", user}, MOVE_ITEM{"team", 4}}}, MOVE_ITEM{"team", 2});
        QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty() && !errors.last().at(0).toString().isEmpty(), 10000);
        QVERIFY(errors.last().at(0).toString().startsWith("Нет прав"));
        model.removeNodes({model.findIndex("team", 3)});
        QTRY_COMPARE_WITH_TIMEOUT(f.server->receivedCount(31, 8), 1, 10000);
        // The refusal of the move also starts with "Нет прав", so the longer beginning is needed
        // to tell the answer to the removal from it.
        QTRY_VERIFY_WITH_TIMEOUT(errors.last().at(0).toString().startsWith("Нет прав на удаление"), 10000);
        // Still the one load after the successful move; neither refusal started another.
        QCOMPARE(done.count(), 1);
    }

    // Two trees of one device: a refusal of one tree's change is said by
    // that tree alone, and the other tree's messages neither say nor clear
    // it; the asker's next load clears it.
    void refusalIsSaidByTheAskerOnly()
    {
        TeamTableModel asker(nullptr, 31);
        TeamTableModel other(nullptr, 31);
        QVERIFY(load(asker));
        QVERIFY(load(other));
        const int user = asker.rootItems().at(0).find("team", 2)->children.at(0).info.id;
        trees()->setAdministratorCheck([](int) { return false; });
        trees()->setDirectWord(Key("team", 1), trees()->allObjects(), 0);
        // Team 4 is included here because it is the target of the move and must give the user no
        // rights either.
        for (int team : {2, 3, 4}) {
            const StandinObjectTrees::Object* o = trees()->object(Key("team", team));
            trees()->addObject(Key("team", team), o->title, Key(), 11, o->desc);
        }
        QSignalSpy askerSays(&asker, &TeamTableModel::signal_changeError);
        QSignalSpy otherSays(&other, &TeamTableModel::signal_changeError);
        QSignalSpy otherErrors(&other, &TeamTableModel::signal_error);
        asker.sendReqMoveNodes({{MOVE_ITEM{"user", user}, MOVE_ITEM{"team", 2}}}, MOVE_ITEM{"team", 4});
        QTRY_VERIFY_WITH_TIMEOUT(!askerSays.isEmpty(), 10000);
        QVERIFY(askerSays.last().at(0).toString().startsWith("Нет прав"));
        // The other tree loads meanwhile: its messages leave the asker's
        // refusal said.
        QVERIFY(load(other));
        // The load of the other tree has sent several messages by now; a second signal would mean
        // that the asker took one of them for its own.
        QCOMPARE(askerSays.count(), 1);
        QVERIFY(otherSays.isEmpty() || otherSays.last().at(0).toString().isEmpty());
        for (const QList<QVariant>& error : qAsConst(otherErrors))
            QVERIFY2(error.at(0).toString().isEmpty(), qPrintable(error.at(0).toString()));
        QVERIFY(load(asker));
        // The next load of the asker sends an empty text, which takes the refusal back.
        QVERIFY(askerSays.last().at(0).toString().isEmpty());
    }

    // Two trees of one device asking for different nodes at once, the
    // later request answered first: a node's children name the node, so
    // they answer the request for that node, and the refusal that follows
    // answers the other tree's request, which that tree says. The replies
    // are the stand-in's own, given to the client in the order the test
    // sets (the stand-in's answers of the device dropped meanwhile).
    void outOfOrderChildrenLeaveTheRefusalWithItsAsker()
    {
        // Collects the bodies of the replies in the order they arrive, so that they can be played
        // back later by position.
        ReplyCounter replies(f.comm()->rxBuf, 31, 2);
        {
            TeamTableModel reference(nullptr, 31);
            QVERIFY(load(reference));
            StandinTreeDevice::Script script;
            script.kind = StandinTreeDevice::Script::Status;
            script.status = 3005;
            script.text = "Сбой";
            // One refusal is enough: it is the answer to the root of the second load, and so the
            // last body collected.
            script.times = 1;
            f.treeDevice(31)->setScript(1, script);
            reference.reloadTree();
            QTRY_VERIFY_WITH_TIMEOUT(!reference.isLoading(), 10000);
            QCOMPARE(reference.loadState(), TeamTableModel::Refused);
            f.treeDevice(31)->clearScripts();
        }
        // The root's children, the first two nodes asked, the refusal.
        QVERIFY(replies.bodies.size() >= 4);
        const QByteArray root = replies.bodies.at(0);
        const QByteArray first = replies.bodies.at(1);
        const QByteArray second = replies.bodies.at(2);
        const QByteArray refusal = replies.bodies.last();
        // With equal bodies the test could not tell which node a reply belongs to.
        QVERIFY(first != second);

        StandinConnection* connection = f.openConnection();
        QVERIFY(connection);
        connection->setDropped(31, true);
        // The connection is shared by all tests, and a failing check returns early; the guard
        // lifts the drop on that path too.
        const auto undrop = qScopeGuard([connection] { connection->setDropped(31, false); });
        const auto answer = [this](const QByteArray& body) { wire::announceReply(f.comm(), 31, 2, body); };
        TeamTableModel a(nullptr, 31);
        TeamTableModel b(nullptr, 31);
        // The log already holds the requests of the reference model, so asked() counts from here.
        // Dropped requests are still logged, which is what makes the steps below observable.
        const int before = f.server->receivedCount(CommMsgHeader::DevId(31), CommMsgHeader::MsgId(1));
        const auto asked = [this, before] {
            return f.server->receivedCount(CommMsgHeader::DevId(31), CommMsgHeader::MsgId(1)) - before;
        };
        // Both ask for the root and read its children; the first node's
        // request of a is refused, and a asks anew, so that b goes on alone.
        a.reloadTree();
        b.reloadTree();
        QTRY_COMPARE(asked(), 2);
        // Both trees wait for the same node, so the same body is given twice, once for each
        // request; each tree then asks for the first node, which makes four.
        answer(root);
        answer(root);
        QTRY_COMPARE(asked(), 4);
        // A refusal names no node and goes to the oldest request still out, which is that of a,
        // because a was started first.
        answer(refusal);
        QCOMPARE(a.loadState(), TeamTableModel::Refused);
        QCOMPARE(b.loadState(), TeamTableModel::Loading);
        a.reloadTree();
        QTRY_COMPARE(asked(), 5);
        // b reads the first node and asks for the second; a reads the root
        // and asks for the first node: b's request is the older.
        answer(first);
        QTRY_COMPARE(asked(), 6);
        answer(root);
        QTRY_COMPARE(asked(), 7);
        // The later request answered first.
        answer(first);
        // The eighth request is a asking for the second node, which shows that the body went to a
        // although b's request was older.
        QTRY_COMPARE(asked(), 8);
        QCOMPARE(a.loadState(), TeamTableModel::Loading);
        QCOMPARE(b.loadState(), TeamTableModel::Loading);
        // b's request for the second node is the oldest still out: the
        // refusal is b's.
        answer(refusal);
        QCOMPARE(b.loadState(), TeamTableModel::Refused);
        QCOMPARE(a.loadState(), TeamTableModel::Loading);
    }

    void filterCopiesShowAFixedTree()
    {
        IssueProjectTreeModel projects(nullptr);
        QSignalSpy done(&projects, &TeamTableModel::signal_loadAll);
        projects.reloadTree();
        QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), 10000);
        NodeInfoList onlyProjects;
        for (const NodeInfo& top : projects.rootItems()) {
            // keepType() changes the node it is called on, so it works on a copy and the tree of
            // the projects model stays whole.
            NodeInfo copy = top;
            copy.keepType("project");
            onlyProjects.append(copy.children);
        }
        QVERIFY(!onlyProjects.isEmpty());

        CompoBoxTreeModel combo(nullptr, onlyProjects, true);
        QCOMPARE(combo.columnCount(), 1);
        // The flag adds one row in front for all projects, with id 0, so the first real project is
        // in row 1.
        QCOMPARE(combo.rowCount(), onlyProjects.size() + 1);
        QCOMPARE(combo.index(0, 0).data().toString(), QString("Все проекты"));
        QCOMPARE(combo.index(0, 0).data(TeamTableModel::IdRole).toInt(), 0);
        QCOMPARE(combo.itemInfo(combo.index(0, 0)).permission, quint64(2));
        QVERIFY(!combo.index(0, 1).isValid());
        // Goes down to the first child of the first project and back up, to show that nested rows
        // know their parent.
        QCOMPARE(combo.parent(combo.index(0, 0, combo.index(1, 0))), combo.index(1, 0));

        TeamCompoBoxTreeModel people(nullptr, NodeInfoList());
        QCOMPARE(people.rowCount(), 0);
        CompoBoxTreeModel empty(nullptr, NodeInfoList(), false);
        QCOMPARE(empty.rowCount(), 0);
        // The extra row does not depend on the list: it is there even when there are no projects.
        CompoBoxTreeModel onlyAll(nullptr, NodeInfoList(), true);
        QCOMPARE(onlyAll.rowCount(), 1);

        // Replies, a new user and a new connection state leave them alone.
        QSignalSpy comboReset(&combo, &QAbstractItemModel::modelAboutToBeReset);
        const int rows = combo.rowCount();
        // Makes real replies for device 30 pass by while the combo box models exist; they must not
        // take them as their own tree.
        projects.reloadTree();
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 2, 10000);
        f.root->dataModel->userId->setValue(77, nullptr);
        setAppState(APPSTATE_CONNECTED_TO_SRV, this);
        QCOMPARE(comboReset.count(), 0);
        QCOMPARE(combo.rowCount(), rows);
        QVERIFY(!combo.isLoading());
        combo.reloadTree();
        QVERIFY(f.requests(30, 1).size() > 0);
        combo.slot_loadAllNodes();
        // The spy has counted since before the changes above, so reloadTree() and
        // slot_loadAllNodes() together account for exactly one reset.
        QCOMPARE(comboReset.count(), 1);
    }
};

// The application object is made by this macro, and the override cursor checked above needs a GUI
// one. The moc file follows the class because Q_OBJECT is used in a source file.
QTEST_MAIN(TestTeamTableModel)
#include "tst_teamtablemodel.moc"
