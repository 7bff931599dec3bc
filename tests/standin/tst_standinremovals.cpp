// What removing an object does on the stand-in, over loopback with the demo
// data, for every request that removes one: a removed user's account logs in
// no more and the user's open session ends (the logout push, then the
// connection closed), the user's objects go to the heir or the remover or
// with the user; the removed id is never given again; the bindings of
// terminals to users change only by the removed terminal or user; and every
// session whose terminal reach the removal changed is told, with the list a
// fresh question gives.
#include "StandinBranchDevice.h"
#include "StandinFileManagerDevice.h"
#include "StandinIssueDevices.h"
#include "StandinIssueStore.h"
#include "StandinServer.h"
#include "StandinTableDataDevice.h"
#include "StandinTaskDevice.h"
#include "StandinTreeDevices.h"
#include "StandinTrmLogDevice.h"
#include "StandinTrmStatusDevice.h"
#include "StandinTrmUserDevice.h"

#include "BranchorgTable.h"
#include "ContractTable.h"
#include "GroupTable.h"
#include "LiabilityTables.h"
#include "MoxStream.h"
#include "OrgTable.h"
#include "StaticTableModel.h"
#include "TrmTable.h"
#include "UserTable.h"

#include "StandinSessionFrames.h"
#include "StandinTerminalRecords.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace wire;

namespace {

using Key = StandinObjectTrees::Key;

// Demo people: the administrator, a dispatcher (allTrm, owner of demo
// projects), two engineers (the first deal of terminals counts them), a
// bank specialist (allOrgTrm of organisation 2), an observer (group 13,
// allTrm) and a specialist of another bank.
struct Person
{
    // Sent as the whole of a login by the tests, which pass nothing but this name to loginRequest
    // or to the session helper. It stays a plain C string, so each caller converts it with
    // fromLatin1 before use.
    const char* login;
    // The number the demo data gives this account. The tests put it into requests and compare it
    // with owners, bindings and executors, so it must agree with the login beside it: a wrong pair
    // would log one user in and check another.
    int id;
};
const Person Demo{"demo", 10};
const Person Dispatcher{"asmirnova", 11};
const Person Engineer{"ikuznetsov", 12};
const Person OtherEngineer{"dvolkov", 13};
const Person BankSpecialist{"plebedev", 15};
const Person Observer{"tnovikova", 16};
const Person OtherBankSpecialist{"mfedorova", 18};
// The remover is left out on purpose: these sessions are watched for what a removal pushes to
// them, while the remover's own session carries the request and its reply. A user that
// removalInventory removes must stand in this list, because the test takes that user's open
// session from the map built from it.
const Person Witnesses[] = {Dispatcher, Engineer, OtherEngineer, BankSpecialist, Observer, OtherBankSpecialist};

QByteArray treeRequest(const QJsonObject& node)
{
    return bytes(QJsonDocument(node).toJson(QJsonDocument::Compact));
}

// An empty type with id 0 makes the nameless root that the tree requests of this test use as an
// envelope: the nodes to act on are its children. With a real type and id the same helper names a
// node, or the parent a new node goes under.
QJsonObject treeNode(const QString& type, int id, const QJsonArray& children = {})
{
    return QJsonObject{{"type", type}, {"id", id}, {"children", children}};
}

// Device 25's row of a new issue in a project for an executor.
QByteArray issueRow(int projectId, int executorId)
{
    // The fields are joined in the order the server reads them, so none may be dropped or moved.
    // The project and the executor are the ones that vary; the leading zero stands for a row that
    // has no id yet.
    return le32(0) + le32(0) + le32(0) + le64(0) + le64(0) + le64(0) + le64(0) + le64(0) + le64(0) + le32(0)
        + le32(projectId) + hex("00") + le32(0) + le32(101) + le32(30) + le32(0) + le32(executorId) + hex("00")
        + text(QStringLiteral("Проверить кассеты")) + text(QString()) + text(QString()) + le64(0) + text(QString());
}

} // namespace

// Each data row of a test runs against its own server, filled with the demo data and asked over
// real connections. Requests follow one pattern throughout: the reply comes under the command
// number one above the request's, and code 0 means done. Where the wire shows too little, the
// tests look straight into the server's tables and devices, which live in the same process.
class tst_StandinRemovals : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every data row, so a removal made by one row can't be seen by the
    // next. The numbers written into the tests, such as group 13 or project 105, hold just because
    // the demo data is loaded afresh here.
    void init()
    {
        m_server.reset(new StandinServer);
        QString error;
        QVERIFY2(m_server->data().loadFile(StandinData::demoPath(), &error), qPrintable(error));
        QVERIFY(m_server->listen());
        // Checked before a test starts, since the tests go on to use the pointer from
        // standinObjectTrees without a check of their own.
        QVERIFY(standinBuiltObjectTrees(m_server.get()));
    }

    void cleanup()
    {
        // The clients go before the server they are connected to. The pointers that logIn handed
        // out belong to this store, so none of them may be used after this point.
        m_sessions.clear();
        m_server.reset();
    }

    // Every request that removes an object, with what it takes along. The
    // sessions of the witnesses are open during the removal; the bank
    // specialist holds his "Trm" rows.
    void removalInventory_data()
    {
        QTest::addColumn<QString>("how");
        // 0 when the request removes no user. The test relies on that zero: it skips the account
        // checks, leaves the list of owned objects empty and makes removeAll on the bindings a
        // step that takes nothing out.
        QTest::addColumn<int>("removedUser");  // its account and sessions end
        // With -1 no user is removed and the value is not looked at. After 8/7 the heir is the one
        // who sent the request, hence the administrator's id in those rows; after 8/15 it is the
        // user named in the request, or 0 for none.
        QTest::addColumn<int>("heir");         // who owns the user's objects then; 0: they are gone
        QTest::addColumn<QString>("kind");     // the id allocator's kind of the removed object
        // Loosens one check: where terminals' rows change, a witness whose reach stayed the same
        // may still be sent a notice. With false such a witness must get none, so a new row should
        // say true only if the removal really touches terminal rows.
        QTest::addColumn<bool>("trmRows");     // terminals' rows change (removed or detached)

        QTest::newRow("7/5 terminal") << "7/5" << 0 << -1 << "Trm" << true;
        QTest::newRow("8/7 dispatcher, objects to the remover") << "8/7 dispatcher" << Dispatcher.id << Demo.id
                                                               << "User" << false;
        QTest::newRow("8/7 engineer") << "8/7 engineer" << Engineer.id << Demo.id << "User" << false;
        QTest::newRow("8/15 dispatcher, heir") << "8/15 heir" << Dispatcher.id << BankSpecialist.id << "User" << false;
        QTest::newRow("8/15 dispatcher, no heir") << "8/15 dispatcher" << Dispatcher.id << 0 << "User" << true;
        QTest::newRow("8/15 engineer, no heir") << "8/15 engineer" << Engineer.id << 0 << "User" << false;
        QTest::newRow("9/5 organisation") << "9/5" << 0 << -1 << "org" << true;
        QTest::newRow("10/5 branch") << "10/5" << 0 << -1 << "branchorg" << false;
        QTest::newRow("12/5 group") << "12/5" << 0 << -1 << "Group" << false;
        QTest::newRow("13/5 job title") << "13/5" << 0 << -1 << "Job" << false;
        // Its terms go with it, and their terminals are under no term.
        QTest::newRow("15/5 contract") << "15/5" << 0 << -1 << "Contract" << true;
        QTest::newRow("17/5 term of service") << "17/5" << 0 << -1 << "Liability" << true;
        QTest::newRow("18/5 terminal event") << "18/5" << 0 << -1 << "TrmEvent" << false;
        QTest::newRow("24/5 city") << "24/5" << 0 << -1 << "City" << false;
        QTest::newRow("26/5 issue project") << "26/5" << 0 << -1 << "IssueProject" << true;
        QTest::newRow("30/8 project") << "30/8 project" << 0 << -1 << "IssueProject" << true;
        QTest::newRow("30/8 organisation") << "30/8 org" << 0 << -1 << "org" << true;
        QTest::newRow("31/8 team") << "31/8" << 0 << -1 << "team" << false;
        QTest::newRow("34/5 settlement line") << "34/5" << 0 << -1 << "settlements" << false;
    }

    void removalInventory()
    {
        QFETCH(QString, how);
        QFETCH(int, removedUser);
        QFETCH(int, heir);
        QFETCH(QString, kind);
        QFETCH(bool, trmRows);
        StandinObjectTrees* trees = standinObjectTrees(m_server.get());
        StandinTrmUserDevice* bindings = StandinTrmUserDevice::of(m_server.get());
        StandinBranchDevice* branches = StandinBranchDevice::of(m_server.get());

        RawClient* demo = logIn(Demo.login);
        QVERIFY(demo);
        QHash<int, RawClient*> witnesses;
        // Logged in before the removal, since a push can reach an open session only. Each login is
        // checked at once; later code uses these pointers without asking again.
        for (const Person& person : Witnesses) {
            witnesses.insert(person.id, logIn(person.login));
            QVERIFY(witnesses.value(person.id));
        }
        RawClient* bank = witnesses.value(BankSpecialist.id);
        // He holds his terminal rows.
        bank->send(frame(4, 1, bytes("Trm")));
        // He is the one witness who asks device 4 for a table. That is why the content of the 4/4
        // pushes is compared for him alone further down, while the others are judged by their 7/11
        // notices.
        bank->send(frame(4, 3, bytes("Trm")));
        QTRY_VERIFY(heard(*bank, 4, 6));

        // The request, and the removed object's id.
        QByteArray request;
        quint8 dev = 0;
        // Fits the plain removals, command 5 answered by 6. The tree and user helpers below set
        // their own: 8 is answered by 9, 7 by 8 and 15 by 16.
        quint8 replyCmd = 6;
        int removedId = 0;
        // Set for the 7/5 row alone. Other rows leave it at 0, which stands for no terminal, so
        // the comparison of the bindings needs no special case for them.
        int removedTerminal = 0;
        int removedBranch = 0;
        // An organisation's branches go with it.
        QSet<int> removedBranches;
        // These helpers build the request but don't send it. It goes out only after the snapshots
        // below are taken, and they must show the state before the removal, with any preparation a
        // row makes already in it.
        const auto plain = [&](quint8 device, int id) {
            dev = device;
            removedId = id;
            request = frame(device, 5, le32(id));
        };
        const auto tree = [&](quint8 device, const QString& type, int id) {
            dev = device;
            removedId = id;
            replyCmd = 9;
            request = frame(device, 8, treeRequest(treeNode(QString(), 0, {treeNode(type, id)})));
        };
        // Command 7 has no field for an heir, so newOwner is ignored there. Command 15 carries the
        // type of the object as text, then its id, then the heir's id, with 0 for no heir.
        const auto removeUser = [&](quint8 cmd, int id, int newOwner) {
            dev = 8;
            removedId = id;
            replyCmd = quint8(cmd + 1);
            request = cmd == 7 ? frame(8, 7, le32(id))
                               : frame(8, 15, text(QStringLiteral("user")) + le32(id) + le32(newOwner));
        };
        if (how == QLatin1String("7/5")) {
            // A terminal the bank specialist is bound to.
            for (const TrmTableRow* row : terminalRows()) {
                if (removedTerminal)
                    continue;
                // Once a match is found the conditional keeps it. With bindings to 15 and then 12,
                // the first sets the terminal's id and the second leaves it; the check above then
                // skips the remaining terminals.
                for (const StandinTrmUserDevice::Binding& b : bindings->bindings(row->id))
                    removedTerminal = b.userId == BankSpecialist.id ? int(row->id) : removedTerminal;
            }
            QVERIFY(removedTerminal);
            plain(7, removedTerminal);
        } else if (how == QLatin1String("8/7 dispatcher")) {
            removeUser(7, Dispatcher.id, 0);
        } else if (how == QLatin1String("8/7 engineer")) {
            removeUser(7, Engineer.id, 0);
        } else if (how == QLatin1String("8/15 heir")) {
            removeUser(15, Dispatcher.id, BankSpecialist.id);
        } else if (how == QLatin1String("8/15 dispatcher")) {
            // He reads one of her projects, which goes with her.
            trees->setDirectWord(Key("user", BankSpecialist.id), Key("project", 4), StandinObjectTrees::Read);
            // The grant is set before the reach is recorded, so what he sees through that project
            // counts as his before the removal. Its loss afterwards is a change he has to be told
            // of.
            removeUser(15, Dispatcher.id, 0);
        } else if (how == QLatin1String("8/15 engineer")) {
            removeUser(15, Engineer.id, 0);
        } else if (how == QLatin1String("9/5")) {
            plain(9, 2);
        } else if (how == QLatin1String("10/5")) {
            // A branch with terminals he reaches no other way, which he is
            // bound to.
            const QSet<int> reached = terminalIds(*bank);
            for (const BranchorgTableRow* branch : m_server->data().tableSet()->branchorgTableModel->table()->rows()) {
                const QVector<int> ids = branches->terminalsOf(branch->id);
                // Takes the first branch with at least one terminal outside his present reach; the
                // test on removedBranch keeps later ones from replacing it. A branch whose
                // terminals he reaches anyway would leave his reach unchanged when it goes, and
                // the row would prove nothing.
                if (!removedBranch && std::any_of(ids.cbegin(), ids.cend(), [&](int id) { return !reached.contains(id); }))
                    removedBranch = branch->id;
            }
            QVERIFY(removedBranch);
            // Binds him to the branch, with 0 in the place of the terminal. The reply is awaited
            // before the snapshots, so the binding and the reach it gives are in the state before
            // the removal.
            demo->send(frame(10, 13, le32(removedBranch) + le32(0) + le32(BankSpecialist.id)));
            QTRY_VERIFY(heard(*demo, 10, 14));
            QCOMPARE(int32At(take(*demo, 10, 14).body), 0);
            plain(10, removedBranch);
        } else if (how == QLatin1String("12/5")) {
            plain(12, 13);
        } else if (how == QLatin1String("13/5")) {
            plain(13, 17);
        } else if (how == QLatin1String("15/5")) {
            plain(15, 6);
        } else if (how == QLatin1String("17/5")) {
            int term = 0;
            // Keeps the first term that isn't 0: terminals with terms 0, 3 and 5 give 3. A term
            // that no terminal is under would not test that terminals are detached.
            for (const TrmTableRow* row : terminalRows())
                term = term ? term : int(row->liabilityId);
            QVERIFY(term);
            plain(17, term);
        } else if (how == QLatin1String("18/5")) {
            plain(18, 32);
        } else if (how == QLatin1String("24/5")) {
            plain(24, 30);
        } else if (how == QLatin1String("26/5")) {
            plain(26, 4);
        } else if (how == QLatin1String("30/8 project")) {
            tree(30, QStringLiteral("project"), 3);
        } else if (how == QLatin1String("30/8 org")) {
            tree(30, QStringLiteral("org"), 2);
        } else if (how == QLatin1String("31/8")) {
            tree(31, QStringLiteral("team"), 6);
        } else if (how == QLatin1String("34/5")) {
            plain(34, 40);
        }
        // A row whose "how" matches no case above ends here, rather than waiting for a reply to a
        // request that was never built.
        QVERIFY(!request.isEmpty());
        if (kind == QLatin1String("org")) {
            // The branches have to be looked up now, while their rows still name the organisation;
            // after the removal nothing would tell which ones were its own.
            for (const BranchorgTableRow* branch : m_server->data().tableSet()->branchorgTableModel->table()->rows()) {
                if (branch->orgId == removedId)
                    removedBranches.insert(branch->id);
            }
            QVERIFY(!removedBranches.isEmpty());
        }
        // Still 0 in the rows that remove no single branch. Zero stands for none here, so the
        // extra member does no harm in the contains check later.
        removedBranches.insert(removedBranch);

        // What the removal may change: the bindings, the users' objects,
        // what each witness reaches.
        const QHash<int, QVector<int>> boundBefore = boundUsers();
        // Branches deal their bindings at the first question. Asking here puts the deal before the
        // removal, so the later comparison shows what the removal did and not a deal made from
        // already changed tables.
        const QHash<int, QVector<int>> branchUsersBefore = branchBindings(false);
        const QHash<int, QVector<int>> branchTerminalsBefore = branchBindings(true);
        QList<Key> ownedBefore;
        for (const Key& key : allKeys()) {
            // Owners have to be noted before the removal, because afterwards the objects are
            // either under another owner or gone. With no removed user the first condition is 0
            // and the list stays empty.
            if (removedUser && trees->object(key)->ownerId == removedUser && key.first != QLatin1String("user"))
                ownedBefore.append(key);
        }
        QHash<int, QSet<int>> reachBefore;
        for (auto it = witnesses.cbegin(); it != witnesses.cend(); ++it)
            reachBefore.insert(it.key(), terminalIds(*it.value()));
        for (RawClient* c : witnesses) {
            // First wait for what is still under way to this client, then drop it. The preparation
            // and the reach questions above cause frames of their own, and one left over would
            // later be counted as a notice of the removal.
            QVERIFY(settle(*c));
            c->frames().clear();
        }
        demo->frames().clear();

        demo->send(request);
        QTRY_VERIFY(heard(*demo, dev, replyCmd));
        const Frame reply = take(*demo, dev, replyCmd);
        // Devices 30 and 31 answer with JSON after four leading bytes, the others used here with a
        // number at the start. The default of -1 turns a reply that can't be parsed, or has no
        // status, into a failure rather than a 0.
        QCOMPARE(dev == 30 || dev == 31 ? QJsonDocument::fromJson(reply.body.mid(4)).object().value("status").toInt(-1)
                           : int32At(reply.body),
                 0);

        // The account and the sessions.
        if (removedUser) {
            // Taken out of the map, not just read, because this session is about to close. Left
            // in, it would fail the check that the other sessions are still connected and the
            // comparison of reach after it.
            RawClient* removed = witnesses.take(removedUser);
            // The order matters to the client: the logout push 2/4 has to be heard, and the
            // closing of the connection is awaited after it.
            QTRY_VERIFY(heard(*removed, 2, 4));
            QVERIFY(removed->waitClosed(kelctest::testTimeout(10000)));
            RawClient again;
            QVERIFY(again.connectTo(m_server->serverPort()));
            // Knows the two users that the data rows remove. A row that removes somebody else has
            // to be added here too, or the test would try the engineer's login and find it still
            // works.
            const char* login = removedUser == Dispatcher.id ? Dispatcher.login : Engineer.login;
            again.send(loginRequest(QString::fromLatin1(login)));
            QTRY_VERIFY(heard(again, 2, 3));
            // 2/3 is the refusal and 2/2 the accepted login. Both are checked so that a server
            // which sends the two together doesn't pass.
            QVERIFY(!heard(again, 2, 2));
            // What the user owned: the heir's now, or gone.
            QVERIFY(!trees->contains(Key("user", removedUser)));
            for (const Key& key : qAsConst(ownedBefore)) {
                // An object that is gone gives -1, which equals no heir, so the comparison fails
                // with readable values instead of following a null pointer.
                if (heir)
                    QCOMPARE(trees->object(key) ? trees->object(key)->ownerId : -1, heir);
                else
                    QVERIFY2(!trees->contains(key), qPrintable(key.first + QString::number(key.second)));
            }
        }
        for (RawClient* c : qAsConst(witnesses))
            QVERIFY(c->isConnected());
        if (how == QLatin1String("12/5")) {
            // The group's accounts stay, without a group.
            const StandinData::Account* observer = m_server->data().account(QString::fromLatin1(Observer.login));
            QVERIFY(observer);
            QCOMPARE(observer->groupId, 0);
        }

        // The id is never given again.
        QVERIFY(m_server->data().ids().highest(kind) >= removedId || kind == QLatin1String("team"));
        // Teams get their numbers from the trees, the other kinds from the allocator in the data,
        // hence the two ways to ask. This uses an id up. For group 13 the next number has to be 14
        // or more, though no row holds 13 now.
        const int next = kind == QLatin1String("team") ? trees->takeId(kind) : m_server->data().ids().take(kind);
        QVERIFY2(next > removedId, qPrintable(QString::number(next)));

        // The bindings: those of the removed terminal or user go, no
        // others change.
        const QHash<int, QVector<int>> boundAfter = boundUsers();
        for (auto it = boundBefore.cbegin(); it != boundBefore.cend(); ++it) {
            QVector<int> expected = it.value();
            // Works out what should be left: a terminal bound to 12 and 15 must keep just 15 when
            // user 12 goes. QCOMPARE on the vectors also compares their order, so a deal made anew
            // in another order is caught as well.
            expected.removeAll(removedUser);
            if (it.key() == removedTerminal)
                expected.clear();
            // A removed terminal is no longer a key in the new map. value() then gives an empty
            // list, the same as the one cleared above, so the loop over the old keys covers it
            // without a branch of its own.
            QCOMPARE(boundAfter.value(it.key()), expected);
        }
        const QHash<int, QVector<int>> branchUsersAfter = branchBindings(false);
        const QHash<int, QVector<int>> branchTerminalsAfter = branchBindings(true);
        for (auto it = branchUsersBefore.cbegin(); it != branchUsersBefore.cend(); ++it) {
            QVector<int> users = it.value();
            QVector<int> terminals = branchTerminalsBefore.value(it.key());
            users.removeAll(removedUser);
            terminals.removeAll(removedTerminal);
            // A removed branch is expected to have lost both lists. It is missing from the new
            // maps, and their value() gives empty lists for it, as with the removed terminal.
            if (removedBranches.contains(it.key())) {
                users.clear();
                terminals.clear();
            }
            QCOMPARE(branchUsersAfter.value(it.key()), users);
            QCOMPARE(branchTerminalsAfter.value(it.key()), terminals);
        }

        // The reach: whoever's changed is told, with the list a fresh
        // question gives; nobody else is told, unless terminals' rows
        // changed.
        int changed = 0;
        for (auto it = witnesses.cbegin(); it != witnesses.cend(); ++it) {
            RawClient* c = it.value();
            QVERIFY(settle(*c));
            // Notices and pushed rows are collected before the fresh question below. Its own
            // frames would otherwise mix with those of the removal, which is also why the frames
            // are cleared in between.
            const int notices = framesOf(*c, 7, 11).size();
            const QList<Frame> rows = framesOf(*c, 4, 4);
            c->frames().clear();
            const QSet<int> now = terminalIds(*c);
            const QString who = QString::number(it.key());
            if (now != reachBefore.value(it.key())) {
                ++changed;
                // At least one notice, not exactly one: a removal that changes several things at
                // once may tell the session more than once, and what counts is that its last state
                // is right.
                QVERIFY2(notices >= 1, qPrintable(who));
                if (c == bank) {
                    QVERIFY2(!rows.isEmpty(), qPrintable(who));
                    TrmTable held;
                    QByteArray name;
                    // Reads the last push, since earlier ones may show a state in between. It must
                    // hold the very ids the fresh question gave, and its checksum must equal the
                    // one the server works out for his session; equal ids alone would miss rows
                    // with stale content.
                    QVERIFY(readRecord(recordOf(rows.last().body, &name), &held));
                    QCOMPARE(idsOf(held), now);
                    QCOMPARE(held.checksum(),
                             m_server->tableData()->checksum(serverSide(*m_server, *bank), QByteArrayLiteral("Trm")));
                }
            } else if (!trmRows) {
                QVERIFY2(notices == 0, qPrintable(who));
            }
        }
        // Rows whose removal narrows or widens someone's reach in the demo.
        static const QStringList reachRows{"7/5", "8/15 heir", "8/15 dispatcher", "9/5", "10/5",
                                           "30/8 project", "30/8 org", "31/8"};
        // Keeps the loop above from passing with nothing to show. If the demo data changed so that
        // one of these removals no longer touched anybody's reach, its checks on notices would not
        // run, and this line says so.
        if (reachRows.contains(how))
            QVERIFY(changed > 0);
    }

    // The other way round: for each kind of object, each device or table
    // that holds it or points at it, after the object's removal (or, for
    // a terminal added, after its addition). A removed object is unknown
    // everywhere and no row names it; an added terminal is known
    // everywhere; a dictionary entry still named is not removed.
    void holdersAfterRemoval_data()
    {
        QTest::addColumn<QString>("removal");
        // Picks the check by its exact text, so a holder spelled differently here and in the test
        // ends in the QFAIL of the last branch. One removal is repeated for each of its holders,
        // which lets every holder fail on its own.
        QTest::addColumn<QString>("holder");

        const QStringList terminal{"states (3/3)", "state pushes (3/5)", "log (6/1)", "log notices (6/3)",
                                   "commands (5/1)", "new requests (11/1)", "requests (11)"};
        for (const QString& holder : terminal)
            QTest::newRow(qPrintable("7/5 terminal: " + holder)) << "7/5" << holder;
        // Adding a terminal runs the same checks as removing one, with the expected result turned
        // round. This shows that an empty answer after a removal comes from the removal and not
        // from a question that gives nothing for any terminal.
        for (const char* holder : {"states (3/3)", "log (6/1)", "commands (5/1)", "new requests (11/1)"})
            QTest::newRow(qPrintable(QStringLiteral("7/1 terminal added: ") + holder)) << "7/1" << holder;
        for (const char* holder : {"issues (25)", "files (29)", "terminals' project"})
            QTest::newRow(qPrintable(QStringLiteral("30/8 project: ") + holder)) << "30/8" << holder;
        QTest::newRow("26/5 issue project: issues (25)") << "26/5" << "issues (25)";
        for (const char* holder : {"branches and their bindings (10)", "terminals' organisation",
                                   "users' organisation", "contracts and their terms", "organisation's creator",
                                   "issues (25)"})
            QTest::newRow(qPrintable(QStringLiteral("9/5 organisation: ") + holder)) << "9/5" << holder;
        QTest::newRow("15/5 contract: terms and their terminals") << "15/5" << "terms and their terminals";
        QTest::newRow("17/5 term of service: terminals' term") << "17/5" << "terminals' term";
        for (const char* holder : {"organisations she made", "project members (26/10)", "issue executor (25/1)",
                                   "requests (11)", "own files (29)"})
            QTest::newRow(qPrintable(QStringLiteral("8/15 user, heir: ") + holder)) << "8/15" << holder;
        QTest::newRow("8/15 user, a system account as heir: refused") << "8/15 system heir" << "refused";
        QTest::newRow("24/5 city of terminals: refused") << "24/5" << "refused";
        QTest::newRow("13/5 job title of users: refused") << "13/5" << "refused";
    }

    void holdersAfterRemoval()
    {
        QFETCH(QString, removal);
        QFETCH(QString, holder);
        StandinData& data = m_server->data();
        const StaticTableModel* set = data.tableSet();
        // The cast is unchecked: device 11 must be the task device, as device 29 must be the file
        // manager below. Registering another class under either number would break this test in
        // undefined ways.
        StandinTaskDevice* tasks = static_cast<StandinTaskDevice*>(m_server->device(11));
        StandinTrmStatusDevice* status = StandinTrmStatusDevice::of(m_server.get());
        StandinTrmLogDevice* log = StandinTrmLogDevice::of(m_server.get());
        StandinIssueStore* store = standinIssueStore(m_server.get());
        auto* files = static_cast<StandinFileManagerDevice*>(m_server->device(29));
        StandinBranchDevice* branches = StandinBranchDevice::of(m_server.get());
        tasks->ensureGenerated();
        // The result is dropped on purpose. Requests and issues are called up before anything is
        // removed, so that rows naming the object exist when it goes; rows first made afterwards
        // would not show that the removal reached them.
        store->issueIds();
        RawClient* demo = logIn(Demo.login);
        RawClient* dispatcher = logIn(Dispatcher.login);
        QVERIFY(demo && dispatcher);
        // QTRY_VERIFY leaves its function with a bare return, which a lambda that returns a
        // QByteArray can't do, so it sits in an inner lambda. On a timeout the failure is
        // recorded, but only the inner lambda ends and the outer one still goes on to take the
        // frame.
        const auto ask = [&](RawClient* c, quint8 dev, quint8 cmd, const QByteArray& body) {
            c->send(frame(dev, cmd, body));
            [&] { QTRY_VERIFY(heard(*c, dev, quint8(cmd + 1))); }();
            return take(*c, dev, quint8(cmd + 1)).body;
        };
        const auto trmRows = [&] { return terminalRows(); };
        // The live states are seeded: a terminal added now is one more.
        QVERIFY(!statusIds(ask(demo, 3, 3, QByteArray())).isEmpty());

        // The object, and the request that removes (or adds) it.
        int id = 0;
        // Stays -1 if no case below matches the removal. Neither the check for a refusal (3) nor
        // the one for success (0) accepts that, so a misspelled row can't pass.
        int code = -1;
        const int orgId = 6;
        const int contractId = 1;
        int heir = BankSpecialist.id;
        if (removal == QLatin1String("7/5")) {
            // A terminal with a watchdog unit and requests on it.
            for (const StandinTaskDevice::Request& r : tasks->requests())
                id = id ? id : (status->live(r.trmId) ? r.trmId : 0);
            QVERIFY(id);
            // The log must have entries now; otherwise an empty log after the removal would prove
            // nothing.
            QVERIFY(log->total(id) > 0);
            code = int32At(ask(demo, 7, 5, le32(id)));
        } else if (removal == QLatin1String("7/1")) {
            TrmTableRow row;
            row.wdha = 9001;
            row.orgId = 2;
            row.cityId = 7;
            row.cityAddr = QStringLiteral("Невский пр., д. 28");
            MoxOStream out;
            row.writeDataTo(out);
            code = int32At(ask(demo, 7, 1, QByteArray(out.buffer()->constData(), out.buffer()->len)));
            // The reply is read for its code alone, so the new id comes from the table. This
            // relies on an added row standing last in it.
            id = trmRows().last()->id;
        } else if (removal == QLatin1String("30/8") || removal == QLatin1String("26/5")) {
            id = 1;
            QVERIFY(!store->issuesOfProject(id).isEmpty());
            StandinFileManagerDevice::StoredFile file;
            file.content = "report";
            // Stored under the project's number and the administrator as owner, the same key that
            // the check of the files asks for after the removal.
            files->putFile(id, Demo.id, QStringLiteral("report.txt"), file);
            if (removal == QLatin1String("26/5")) {
                code = int32At(ask(demo, 26, 5, le32(id)));
            } else {
                const QByteArray reply = ask(demo, 30, 8, treeRequest(treeNode(QString(), 0, {treeNode("project", id)})));
                code = QJsonDocument::fromJson(reply.mid(4)).object().value("status").toInt(-1);
            }
        } else if (removal == QLatin1String("9/5")) {
            id = orgId;
            // The branches' bindings are dealt before, and an issue project
            // hangs below the organisation.
            QVERIFY(!branches->terminalsOf(12).isEmpty());
            // Sets a creator that isn't 0, so that finding 0 after the removal shows the entry was
            // cleared and had not been empty all along.
            data.setOrgCreator(id, Dispatcher.id);
            code = int32At(ask(demo, 9, 5, le32(id)));
        } else if (removal == QLatin1String("15/5")) {
            id = contractId;
            code = int32At(ask(demo, 15, 5, le32(id)));
        } else if (removal == QLatin1String("17/5")) {
            for (const TrmTableRow* row : trmRows())
                id = id ? id : int(row->liabilityId);
            QVERIFY(id);
            code = int32At(ask(demo, 17, 5, le32(id)));
        } else if (removal.startsWith(QLatin1String("8/15"))) {
            // An engineer who is a project member and executes requests
            // and issues.
            id = OtherEngineer.id;
            // In the refused row the heir is account 1, in the other it is the bank specialist.
            // Everything else is prepared alike, so the refusal can come from the heir alone.
            heir = removal == QLatin1String("8/15") ? BankSpecialist.id : 1;
            data.setOrgCreator(3, id);
            // This check and those below make sure the user is a project member and executes at
            // least one request and one issue. Without them the searches after the removal could
            // find nothing simply because there had been nothing.
            QVERIFY(!store->projectsOf(id).isEmpty());
            StandinFileManagerDevice::StoredFile file;
            file.content = "mine";
            // Project 0 holds files that belong to a user and to no project. The user's id is the
            // second part of the key, and that part has to change to the heir's when the user
            // goes.
            files->putFile(0, id, QStringLiteral("mine.txt"), file);
            QVERIFY(std::any_of(tasks->requests().cbegin(), tasks->requests().cend(),
                                [id](const StandinTaskDevice::Request& r) { return r.executorId == id; }));
            const QList<int> issues = store->issueIds();
            QVERIFY(std::any_of(issues.cbegin(), issues.cend(),
                                [&](int issueId) { return store->issue(issueId)->executorId == id; }));
            code = int32At(ask(demo, 8, 15, text(QStringLiteral("user")) + le32(id) + le32(heir)));
        } else if (removal == QLatin1String("24/5")) {
            // The city is taken from a terminal, so at least one row still names it when its
            // removal is asked for; that is what the server must refuse.
            id = trmRows().first()->cityId;
            code = int32At(ask(demo, 24, 5, le32(id)));
        } else if (removal == QLatin1String("13/5")) {
            // The condition groups as (id or job_id below 10), so a found id is kept and small job
            // titles are passed over. Users with titles 4, 12 and 17 give 0, then 12, and 12
            // stays.
            for (const UserTableRow* user : set->userTableModel->table()->rows())
                id = id || user->job_id < 10 ? id : int(user->job_id);
            QVERIFY(id);
            code = int32At(ask(demo, 13, 5, le32(id)));
        }
        if (holder == QLatin1String("refused")) {
            QCOMPARE(code, 3);
            const QByteArray table = removal == QLatin1String("24/5") ? "City" : removal == QLatin1String("13/5") ? "Job" : "User";
            // A refusal must leave the row in place as well as return 3. A server that removed the
            // row and then reported an error would fail here.
            QVERIFY(data.indexOfId(table, id) >= 0);
            return;
        }
        QCOMPARE(code, 0);
        const bool added = removal == QLatin1String("7/1");

        if (holder == QLatin1String("states (3/3)")) {
            const QList<int> ids = statusIds(ask(demo, 3, 3, QByteArray()));
            // Both sides are asked: the list that a client gets and the state held in the device.
            // Either could keep the terminal after the other has dropped it.
            QCOMPARE(ids.contains(id), added);
            QCOMPARE(bool(status->live(id)), added);
        } else if (holder == QLatin1String("state pushes (3/5)")) {
            QVERIFY(settle(*demo));
            demo->frames().clear();
            const int other = status->terminalIds().first();
            // A push is asked for the removed terminal together with one that is still known.
            // Exactly one frame naming just the other must arrive, which shows that the removed
            // one is left out and that pushes work at all.
            status->pushRecords({id, other});
            QVERIFY(settle(*demo));
            const QList<Frame> pushes = framesOf(*demo, 3, 5);
            QCOMPARE(pushes.size(), 1);
            QCOMPARE(statusIds(pushes.first().body), QList<int>{other});
        } else if (holder == QLatin1String("log (6/1)")) {
            const QByteArray reply =
                ask(demo, 6, 1, le32(26) + le32(0) + le32(id) + le32(0) + le32(10) + QByteArray(10, '\0'));
            // The number at offset 4 must be 0 in both cases, so asking for a removed terminal's
            // log is answered as an empty log and not as an error. What tells the cases apart is
            // the count at offset 12.
            QCOMPARE(int32At(reply, 4), 0);
            QCOMPARE(int32At(reply, 12) > 0, added);
        } else if (holder == QLatin1String("log notices (6/3)")) {
            QVERIFY(settle(*demo));
            demo->frames().clear();
            // Writes to the log of a terminal that is gone, straight through the device. The loop
            // below accepts notices about other terminals, and none at all, but not one that
            // begins with the removed id.
            log->appendCommand(id, 21001, Demo.id);
            QVERIFY(settle(*demo));
            for (const Frame& f : framesOf(*demo, 6, 3))
                QVERIFY(int32At(f.body) != id);
        } else if (holder == QLatin1String("commands (5/1)")) {
            const QByteArray reply = ask(demo, 5, 1, le32(8) + le32(id) + le32(21001));
            QCOMPARE(int32At(reply, 12), added ? 0 : 3);
        } else if (holder == QLatin1String("new requests (11/1)")) {
            const QByteArray request = le32(0) + le64(0) + le64(0) + le32(0) + le32(2) + le32(0) + le32(0) + le32(0)
                + le32(id) + text(QStringLiteral("Не выдаёт наличные")) + text(QString()) + text(QString());
            // Sent by the dispatcher, not by the administrator as elsewhere in this test. Code 2
            // is the answer for a terminal that isn't known, 0 for the one just added.
            QCOMPARE(int32At(ask(dispatcher, 11, 1, request)), added ? 0 : 2);
        } else if (holder == QLatin1String("requests (11)")) {
            for (const StandinTaskDevice::Request& r : tasks->requests()) {
                QVERIFY(r.trmId != id);
                // In the 7/5 row the id is a terminal's, and a user may have the same number.
                // Creator and executor are therefore compared only when a user was removed.
                QVERIFY(r.creatorId != id || removal != QLatin1String("8/15"));
                QVERIFY(r.executorId != id || removal != QLatin1String("8/15"));
            }
        } else if (holder == QLatin1String("issues (25)")) {
            // No issue is left in a project that is no more.
            for (int issueId : store->issueIds()) {
                // Goes by the projects that still exist rather than by the removed id. After 9/5
                // the id is the organisation's and the projects that went with it aren't known
                // here, so an issue left behind shows itself by a project with no row.
                const int project = store->issue(issueId)->projectId;
                QVERIFY2(data.indexOfId("IssueProject", project) >= 0, qPrintable(QString::number(project)));
            }
            if (removal != QLatin1String("9/5"))
                QVERIFY(store->issuesOfProject(id).isEmpty());
        } else if (holder == QLatin1String("files (29)")) {
            QVERIFY(!files->file(id, Demo.id, QStringLiteral("report.txt")));
        } else if (holder == QLatin1String("terminals' project")) {
            for (const TrmTableRow* row : trmRows())
                QVERIFY(row->project_id != id);
        } else if (holder == QLatin1String("branches and their bindings (10)")) {
            for (const BranchorgTableRow* branch : set->branchorgTableModel->table()->rows())
                QVERIFY(branch->orgId != id);
            for (int branch : {12, 13}) {
                // Branch 12 was seen to have terminals before the removal, so an empty list now is
                // a result of it. The bindings are asked for by number because the rows of these
                // branches are gone.
                QVERIFY(branches->terminalsOf(branch).isEmpty());
                QVERIFY(branches->usersOf(branch).isEmpty());
            }
        } else if (holder == QLatin1String("terminals' organisation")) {
            for (const TrmTableRow* row : trmRows())
                QVERIFY(row->orgId != id);
        } else if (holder == QLatin1String("users' organisation")) {
            for (const UserTableRow* user : set->userTableModel->table()->rows())
                QVERIFY(user->orgId != id);
        } else if (holder == QLatin1String("contracts and their terms")) {
            QSet<int> contracts;
            for (const ContractTableRow* contract : set->contractTableModel->table()->rows()) {
                QVERIFY(contract->orgId != id);
                // First collects the contracts that are left, then requires every term to point at
                // one of them. A term that outlived its contract is found without knowing
                // beforehand which terms belonged to it.
                contracts.insert(contract->id);
            }
            for (const LiabilityTableRow* term : set->liabilityTableModel->table()->rows())
                QVERIFY(contracts.contains(term->contractId));
        } else if (holder == QLatin1String("organisation's creator")) {
            QCOMPARE(data.orgCreator(id), 0);
        } else if (holder == QLatin1String("terms and their terminals")) {
            QSet<int> terms;
            for (const LiabilityTableRow* term : set->liabilityTableModel->table()->rows()) {
                QVERIFY(term->contractId != id);
                terms.insert(term->id);
            }
            // A terminal may be under no term (0) or under one that still exists. Checking against
            // the surviving terms finds a reference to any term that went with the contract,
            // though their ids were not noted before.
            for (const TrmTableRow* row : trmRows())
                QVERIFY(row->liabilityId == 0 || terms.contains(row->liabilityId));
        } else if (holder == QLatin1String("terminals' term")) {
            for (const TrmTableRow* row : trmRows())
                QVERIFY(int(row->liabilityId) != id);
        } else if (holder == QLatin1String("organisations she made")) {
            QCOMPARE(data.orgCreator(3), heir);
        } else if (holder == QLatin1String("project members (26/10)")) {
            QVERIFY(store->projectsOf(id).isEmpty());
            // Membership is looked up from both ends, by user and by project, as one list could be
            // updated and the other forgotten.
            for (int project : store->projectIds())
                QVERIFY(!store->members(project).contains(id));
        } else if (holder == QLatin1String("issue executor (25/1)")) {
            // A new issue for the removed executor must be refused with 3. Project 4 is a project
            // that the removal leaves in place, so the executor is the one wrong thing in the row.
            // The loop then checks that old issues name the user neither as executor nor as
            // creator.
            QCOMPARE(int32At(ask(demo, 25, 1, issueRow(4, id))), 3);
            for (int issueId : store->issueIds())
                QVERIFY(store->issue(issueId)->executorId != id && store->issue(issueId)->creatorId != id);
        } else if (holder == QLatin1String("own files (29)")) {
            QVERIFY(!files->file(0, id, QStringLiteral("mine.txt")));
            // The file has to be found under the heir as well as missing under the removed user;
            // losing it would satisfy the first check alone.
            QVERIFY(files->file(0, heir, QStringLiteral("mine.txt")));
        } else {
            QFAIL(qPrintable(holder));
        }
    }

    // A new object never takes the id of a removed one, whichever request
    // adds it, and a new project in the trees inherits no grant, nor a
    // terminal, of a removed one.
    void idsNeverGivenTwice_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("30/6 project after 30/8") << "30";
        QTest::newRow("12/1 group after 12/5") << "12";
        QTest::newRow("8/3 user after 8/7") << "8";
        QTest::newRow("9/1 organisation after 9/5") << "9";
        QTest::newRow("26/1 project after 26/5") << "26";
    }

    void idsNeverGivenTwice()
    {
        QFETCH(QString, how);
        StandinObjectTrees* trees = standinObjectTrees(m_server.get());
        RawClient* demo = logIn(Demo.login);
        QVERIFY(demo);
        // Waits for the reply and gives its code, with the inner lambda for the bare return of
        // QTRY_VERIFY. Device 30 is the one from 30 upwards that is used in this test. Device 34
        // answers with a plain number, so the condition would not fit it.
        const auto done = [&](quint8 dev, quint8 cmd) {
            [&] { QTRY_VERIFY(heard(*demo, dev, cmd)); }();
            const Frame f = take(*demo, dev, cmd);
            return dev >= 30 ? QJsonDocument::fromJson(f.body.mid(4)).object().value("status").toInt(-1)
                             : int32At(f.body);
        };
        if (how == QLatin1String("30")) {
            // A terminal of a bank put into the last sub-project, which goes.
            const int project = 105;
            int terminal = 0;
            for (const TrmTableRow* row : terminalRows())
                terminal = terminal ? terminal : (row->orgId == 6 ? int(row->id) : 0);
            QVERIFY(terminal);
            // A copy is changed and put back through the server, not the table's own row, so that
            // the move goes through the server's own way of changing rows.
            TrmTableRow moved = *m_server->data().tableSet()->trmTableModel->table()->rowById(terminal);
            moved.project_id = project;
            QVERIFY(m_server->putRow(QByteArrayLiteral("Trm"), moved));
            demo->send(frame(30, 8, treeRequest(treeNode(QString(), 0, {treeNode("project", project)}))));
            QCOMPARE(done(30, 9), 0);
            QCOMPARE(int(m_server->data().tableSet()->trmTableModel->table()->rowById(terminal)->project_id), 0);
            RawClient* engineer = logIn(Engineer.login);
            QVERIFY(engineer);
            // Recorded after the old project has gone and before the new one is made. If the new
            // project took number 105, or the terminal kept pointing at it, the engineer as owner
            // would gain the terminal, and the last comparison would fail.
            const QSet<int> before = terminalIds(*engineer);
            QVERIFY(!before.contains(terminal));
            QJsonObject created = treeNode("project", 0);
            created.insert("title", QStringLiteral("Новый"));
            engineer->send(frame(30, 6, treeRequest(treeNode("project", 101, {created}))));
            [&] { QTRY_VERIFY(heard(*engineer, 30, 7)); }();
            const QJsonObject node =
                QJsonDocument::fromJson(take(*engineer, 30, 7).body.mid(4)).object().value("data").toObject();
            // Higher than 105, the removed number, although no project holds that number any more.
            QVERIFY(node.value("id").toInt() > project);
            QCOMPARE(trees->object(Key("project", node.value("id").toInt()))->ownerId, Engineer.id);
            QCOMPARE(terminalIds(*engineer), before);
        } else if (how == QLatin1String("12")) {
            demo->send(frame(12, 5, le32(13)));
            QCOMPARE(done(12, 6), 0);
            QByteArray row = le32(0);
            {
                MoxOStream out;
                // An existing group serves as a pattern so that its rights are filled in. With id
                // 0 the server has to choose the number; a group without rights would make the
                // check of the old member's rights below meaningless.
                GroupTableRow group = *m_server->data().tableSet()->groupTableModel->table()->rowById(12);
                group.id = 0;
                group.name = QStringLiteral("Новая группа");
                group.writeDataTo(out);
                row = QByteArray(out.buffer()->constData(), out.buffer()->len);
            }
            demo->send(frame(12, 1, row));
            QCOMPARE(done(12, 2), 0);
            const GroupTable* groups = m_server->data().tableSet()->groupTableModel->table();
            QVERIFY(!groups->rowById(13));
            QVERIFY(groups->rows().last()->id > 13);
            // The removed group's member has no rights, not the new group's.
            RawClient observer;
            QVERIFY(observer.connectTo(m_server->serverPort()));
            observer.send(loginRequest(QString::fromLatin1(Observer.login)));
            QTRY_VERIFY(heard(observer, 2, 2));
            // The login is still accepted, since the account outlives its group, but the number at
            // offset 8, the rights, must be 0. Had the new group taken number 13, its rights would
            // show here.
            QCOMPARE(int32At(take(observer, 2, 2).body, 8), 0);
        } else if (how == QLatin1String("8")) {
            // The last row is taken as the highest id in use. Removing this one, and not one from
            // the middle, is the hard case: an allocator that adds one to the highest remaining id
            // would give the same number again.
            const int last = m_server->data().tableSet()->userTableModel->table()->rows().last()->id;
            demo->send(frame(8, 7, le32(last)));
            QCOMPARE(done(8, 8), 0);
            UserTableRow user = *m_server->data().tableSet()->userTableModel->table()->rowById(Engineer.id);
            user.id = 0;
            user.login = QStringLiteral("newcomer");
            MoxOStream out;
            user.writeDataTo(out);
            demo->send(frame(8, 3, QByteArray(out.buffer()->constData(), out.buffer()->len) + text(QStringLiteral("pw"))));
            QCOMPARE(done(8, 4), 0);
            const int added = m_server->data().account(QStringLiteral("newcomer"))->userId;
            QVERIFY2(added > last, qPrintable(QString::number(added)));
        } else if (how == QLatin1String("9")) {
            const int last = 6;
            demo->send(frame(9, 5, le32(last)));
            QCOMPARE(done(9, 6), 0);
            const OrgTableRow org = *m_server->data().tableSet()->orgTableModel->table()->rows().first();
            OrgTableRow added = org;
            added.id = 0;
            added.name = QStringLiteral("Новый банк");
            MoxOStream out;
            added.writeDataTo(out);
            demo->send(frame(9, 1, QByteArray(out.buffer()->constData(), out.buffer()->len)));
            QCOMPARE(done(9, 2), 0);
            QVERIFY(m_server->data().tableSet()->orgTableModel->table()->rows().last()->id > last);
        } else if (how == QLatin1String("26")) {
            demo->send(frame(26, 5, le32(5)));
            QCOMPARE(done(26, 6), 0);
            demo->send(frame(26, 1, le32(0) + hex("00 00") + text(QStringLiteral("Новый")) + text(QString())));
            QCOMPARE(done(26, 2), 0);
            const int added = m_server->data().tableSet()->issueProjectTableModel->table()->rows().last()->id;
            // The bound is 105 and not the removed 5, because sub-projects up to 105 share the
            // numbers of the issue projects. An id just above the removed one would clash with a
            // project that still exists.
            QVERIFY2(added > 105, qPrintable(QString::number(added)));
            QVERIFY(!trees->contains(Key("project", 5)));
        }
    }

    // The marks of the ids are part of the data: a stand-in loaded with
    // the marks it kept goes on above them, above ids no row has any more.
    void idsAcrossRestart()
    {
        // Raises the mark of the groups to 500 without adding a row, so the number can't be worked
        // out again from the table. After loading, 501 can come only from the kept mark.
        m_server->data().ids().take(QStringLiteral("Group"), 500);
        const QJsonObject marks = m_server->data().ids().toJson();
        QFile file(StandinData::demoPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QJsonObject top = QJsonDocument::fromJson(file.readAll()).object();
        top.insert(QStringLiteral("issuedIds"), marks);
        StandinServer restarted;
        QString error;
        QVERIFY2(restarted.data().loadJson(QJsonDocument(top).toJson(), &error), qPrintable(error));
        QCOMPARE(restarted.data().ids().take(QStringLiteral("Group")), 501);
        // A mark that is no number is an error of the file.
        top.insert(QStringLiteral("issuedIds"), QJsonObject{{QStringLiteral("Group"), QStringLiteral("many")}});
        QVERIFY(!restarted.data().loadJson(QJsonDocument(top).toJson(), &error));
        // The message must name the field, so whoever edits the data file by hand can find the bad
        // entry.
        QVERIFY(error.contains(QStringLiteral("issuedIds")));
    }

    // A node under two parents goes only with the last of them: team 2,
    // the dispatchers' under organisation 1, linked under organisation 4 as
    // well (31/11 from no place), stays when organisation 4 is removed
    // (30/8), with its members, under organisation 1.
    void nodeUnderTwoParentsStaysWithTheOther()
    {
        RawClient* demo = logIn(Demo.login);
        QVERIFY(demo);
        // Sends one tree request and gives its status, -1 if the reply has none. The optional
        // pointer receives the "data" object of the reply, for the calls that look at what is
        // listed.
        const auto status = [&](quint8 dev, quint8 cmd, const QJsonObject& request, QJsonObject* data = nullptr) {
            const QJsonObject reply =
                QJsonDocument::fromJson(wire::ask(*demo, dev, cmd, treeRequest(request), quint8(cmd + 1)).body.mid(4))
                    .object();
            if (data)
                *data = reply.value("data").toObject();
            return reply.value("status").toInt(-1);
        };
        // The order of the children is the meaning of the request: the new parent, the node to
        // link, then the place it comes from. An empty node in the third place says it comes from
        // nowhere, so the old parent is kept.
        const QJsonArray link{treeNode("org", 4), treeNode("team", 2), treeNode(QString(), 0)};
        QCOMPARE(status(31, 11, treeNode(QString(), 0, link)), 0);
        QVERIFY(standinObjectTrees(m_server.get())->object(Key("team", 2))->parents.contains(Key("org", 4)));

        QCOMPARE(status(30, 8, treeNode(QString(), 0, {treeNode("org", 4)})), 0);
        // Proves that the organisation is really gone before the team is looked at. Otherwise the
        // team could still be there simply because nothing had been removed.
        QCOMPARE(status(31, 1, treeNode("org", 4)), int(StandinTreeDevice::StatusNotFound));
        QJsonObject team;
        QCOMPARE(status(31, 1, treeNode("team", 2), &team), 0);
        QVERIFY(team.value("children").toArray().size() > 0);
        QJsonObject org;
        QCOMPARE(status(31, 1, treeNode("org", 1), &org), 0);
        bool listed = false;
        for (const QJsonValue& child : org.value("children").toArray())
            listed = listed || (child.toObject().value("type") == "team" && child.toObject().value("id") == 2);
        // Existing is not enough: the team must also be listed under its remaining parent, or no
        // client walking down from the organisation would find it.
        QVERIFY(listed);
    }

    // The bindings of terminals to users (device 20) and of branches
    // (device 10) are data: a user moved to another organisation or group,
    // or a new one, deals nobody's anew, also where the first deal comes
    // after the change.
    void bindingsAreData_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("8/5 another organisation") << "org";
        QTest::newRow("8/5 another group") << "group";
        QTest::newRow("8/3 a new engineer") << "new";
        QTest::newRow("7/3 a terminal to another organisation") << "terminal";
    }

    void bindingsAreData()
    {
        QFETCH(QString, how);
        RawClient* demo = logIn(Demo.login);
        QVERIFY(demo);
        // Asked before the change, so the bindings of terminals are on record from the untouched
        // demo data. Those of the branches are deliberately not asked for here.
        const QHash<int, QVector<int>> before = boundUsers();
        if (how == QLatin1String("terminal")) {
            TrmTableRow moved;
            for (const TrmTableRow* row : terminalRows()) {
                // Copies the first terminal of organisation 2. The copy's id stays 0 until one is
                // found, so it also serves as the mark that the search is over.
                if (!moved.id && row->orgId == 2)
                    moved = *row;
            }
            QVERIFY(moved.id);
            moved.orgId = 3;
            MoxOStream out;
            moved.writeDataTo(out);
            demo->send(frame(7, 3, QByteArray(out.buffer()->constData(), out.buffer()->len)));
            QTRY_VERIFY(heard(*demo, 7, 4));
            QCOMPARE(int32At(take(*demo, 7, 4).body), 0);
            // Makes sure the move took effect. If the server had ignored it, unchanged bindings
            // would say nothing.
            QCOMPARE(int(m_server->data().tableSet()->trmTableModel->table()->rowById(moved.id)->orgId), 3);
        }
        UserTableRow user = *m_server->data().tableSet()->userTableModel->table()->rowById(
            how == QLatin1String("group") ? Engineer.id : BankSpecialist.id);
        // Command 5 changes a user and 3 adds one. For a new user the row is followed by the
        // password, which the tail carries; for a change the tail stays empty.
        quint8 cmd = 5;
        QByteArray tail;
        if (how == QLatin1String("org")) {
            user.orgId = 3;
        } else if (how == QLatin1String("group")) {
            // The group travels in this field of the row, so setting it is what moves the engineer
            // to another group.
            user.extraInt = 10;
        } else {
            // The terminal row passes through here as well, but its user is not sent, since the
            // block below is skipped for it. For a new engineer the id is cleared so that the
            // server gives one, and the login must differ from that of the copied user.
            user.id = 0;
            user.login = QStringLiteral("newengineer");
            user.city_id = 1;
            cmd = 3;
            tail = text(QStringLiteral("pw"));
        }
        if (how != QLatin1String("terminal")) {
            MoxOStream out;
            user.writeDataTo(out);
            demo->send(frame(8, cmd, QByteArray(out.buffer()->constData(), out.buffer()->len) + tail));
            QTRY_VERIFY(heard(*demo, 8, quint8(cmd + 1)));
            QCOMPARE(int32At(take(*demo, 8, quint8(cmd + 1)).body), 0);
        }
        QCOMPARE(boundUsers(), before);
        // The branches deal at their first question, which comes only now.
        StandinServer untouched;
        QVERIFY(untouched.data().loadFile(StandinData::demoPath()));
        StandinBranchDevice* dealt = StandinBranchDevice::of(&untouched);
        StandinBranchDevice* branches = StandinBranchDevice::of(m_server.get());
        for (const BranchorgTableRow* branch : m_server->data().tableSet()->branchorgTableModel->table()->rows()) {
            QCOMPARE(branches->usersOf(branch->id), dealt->usersOf(branch->id));
            QCOMPARE(branches->terminalsOf(branch->id), dealt->terminalsOf(branch->id));
        }
    }

private:
    // The session store keeps the client; callers get a plain pointer that is good until cleanup
    // clears the store. They check it before use, as a failed login has to stop the test there.
    RawClient* logIn(const char* login)
    {
        return m_sessions.logIn(m_server->serverPort(), QString::fromLatin1(login));
    }

    // The list holds pointers to the server's own rows, not copies. Tests that want to change a
    // row copy it first, and those that need an id after a removal take it before.
    QList<TrmTableRow*> terminalRows() const
    {
        return m_server->data().tableSet()->trmTableModel->table()->rows();
    }

    // The users bound to each terminal (device 20).
    QHash<int, QVector<int>> boundUsers() const
    {
        QHash<int, QVector<int>> bound;
        StandinTrmUserDevice* users = StandinTrmUserDevice::of(m_server.get());
        for (const TrmTableRow* row : terminalRows()) {
            // The reference makes an entry even for a terminal with no users. A terminal that
            // gains its first user after a change therefore shows as a difference, instead of
            // being left out of the comparison.
            QVector<int>& ids = bound[row->id];
            for (const StandinTrmUserDevice::Binding& b : users->bindings(row->id))
                ids.append(b.userId);
        }
        return bound;
    }

    // The terminals or users bound to each branch (device 10).
    QHash<int, QVector<int>> branchBindings(bool terminals) const
    {
        // Branches without bindings get an entry with an empty list, so gains are seen as well as
        // losses. Being asked for the first time also makes the branches deal, so the moment of
        // the first call matters to the tests.
        QHash<int, QVector<int>> bound;
        StandinBranchDevice* branches = StandinBranchDevice::of(m_server.get());
        for (const BranchorgTableRow* branch : m_server->data().tableSet()->branchorgTableModel->table()->rows())
            bound.insert(branch->id, terminals ? branches->terminalsOf(branch->id) : branches->usersOf(branch->id));
        return bound;
    }

    QList<Key> allKeys() const
    {
        QList<Key> keys;
        StandinObjectTrees* trees = standinObjectTrees(m_server.get());
        for (const char* type : {"org", "team", "project"})
            keys += trees->keysOfType(QString::fromLatin1(type));
        return keys;
    }

    std::unique_ptr<StandinServer> m_server;
    // Declared after the server, so it is destroyed first should cleanup not have run: members go
    // in reverse order, and the clients are then dropped while their server still exists, as in
    // cleanup.
    StandinSessions m_sessions;
};

// Runs the tests with a QCoreApplication: the sockets need its event loop, but no window system is
// needed. The class is declared in a .cpp file, so the .moc file has to be included after it.
QTEST_GUILESS_MAIN(tst_StandinRemovals)
#include "tst_standinremovals.moc"
