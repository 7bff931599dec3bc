// The stand-in's branch device (10) over loopback: the dictionary commands,
// the seeded bindings of terminals and users, their changes, refusals and
// scripted replies.
#include "StandinBranchDevice.h"
#include "StandinServer.h"

#include "BranchorgTable.h"
#include "StaticTableModel.h"
#include "TrmTable.h"
#include "UserTable.h"

#include "StreamTestUtil.h"
#include "WireTestUtil.h"

#include <QtTest>

#include <memory>

using namespace wire;

namespace {

// The second text is the same for the logins used here, so a test picks its account by login
// alone.
QByteArray loginRequest(const QString& login)
{
    return frame(2, 1, hex("12 00") + text(login) + text(QStringLiteral("demo")));
}

// Reads a little-endian value without checking the size: the body must hold four bytes from offset
// on.
qint32 int32At(const QByteArray& body, int offset = 0)
{
    return qFromLittleEndian<qint32>(body.constData() + offset);
}

// Stops when fewer than four bytes remain, so a torn tail is left out. With 18 bytes and offset 8
// it reads at 8 and 12 and ignores the last two.
QVector<int> idsFrom(const QByteArray& body, int offset)
{
    QVector<int> ids;
    for (int at = offset; at + 4 <= body.size(); at += 4)
        ids.append(int32At(body, at));
    return ids;
}

// Ids in a row with no count and no closing 0; a request that needs the 0 has to add it itself.
// ids({16, 31}) is 8 bytes.
QByteArray ids(std::initializer_list<int> list)
{
    QByteArray out;
    for (int id : list)
        out += le32(id);
    return out;
}

} // namespace

class tst_StandinBranches : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and each data row, so a changed or deleted branch cannot leak
    // into the next. The data is loaded before listening, so that a client cannot reach a server
    // without it.
    void init()
    {
        m_server.reset(new StandinServer);
        QString error;
        QVERIFY2(m_server->data().loadFile(StandinData::demoPath(), &error), qPrintable(error));
        QVERIFY(m_server->listen());
        m_device = StandinBranchDevice::of(m_server.data());
        QVERIFY(m_device);
    }

    void cleanup()
    {
        // Clients go before the server they are connected to. m_device is left as it was and must
        // not be used until init() sets it again.
        m_clients.clear();
        m_server.reset();
    }

    // Every organisation has branches, and each of its terminals and people
    // starts bound to exactly one of them.
    void seededBindings()
    {
        const StaticTableModel* set = m_server->data().tableSet();
        QHash<int, QVector<int>> branchesOfOrg;
        for (const BranchorgTableRow* b : set->branchorgTableModel->table()->rows())
            branchesOfOrg[b->orgId].append(b->id);
        for (const OrgTableRow* org : set->orgTableModel->table()->rows())
            QVERIFY2(!branchesOfOrg.value(org->id).isEmpty(), qPrintable(org->name));

        // Inverse maps, from terminal or user to branch. Checking for the id before inserting it
        // is what proves that no two branches share one.
        QHash<int, int> branchOfTrm;
        QHash<int, int> branchOfUser;
        for (const BranchorgTableRow* b : set->branchorgTableModel->table()->rows()) {
            for (int id : m_device->terminalsOf(b->id)) {
                QVERIFY(!branchOfTrm.contains(id));
                branchOfTrm.insert(id, b->id);
            }
            for (int id : m_device->usersOf(b->id)) {
                QVERIFY(!branchOfUser.contains(id));
                branchOfUser.insert(id, b->id);
            }
        }
        for (const TrmTableRow* trm : set->trmTableModel->table()->rows()) {
            // A terminal whose organisation has no branches is passed over. For an unbound one
            // value() gives 0, which is then looked for among the organisation's branch ids.
            if (branchesOfOrg.contains(trm->orgId))
                QVERIFY(branchesOfOrg.value(trm->orgId).contains(branchOfTrm.value(trm->id)));
        }
        for (const UserTableRow* user : set->userTableModel->table()->rows()) {
            // Users below 10 must stay unbound; binding one of them, id 1, is refused in the
            // refusals table.
            if (user->id < 10)
                QVERIFY(!branchOfUser.contains(user->id));
            else
                QVERIFY(branchesOfOrg.value(user->orgId).contains(branchOfUser.value(user->id)));
        }
        // Spread, not heaped: an organisation with enough terminals has some
        // in every branch.
        QHash<int, int> trmsOfOrg;
        for (const TrmTableRow* trm : set->trmTableModel->table()->rows())
            ++trmsOfOrg[trm->orgId];
        int spread = 0;
        for (auto it = branchesOfOrg.cbegin(); it != branchesOfOrg.cend(); ++it) {
            if (trmsOfOrg.value(it.key()) < it.value().size())
                continue;
            ++spread;
            for (int branch : it.value())
                QVERIFY(!m_device->terminalsOf(branch).isEmpty());
        }
        // Keeps the loop from passing on nothing: at least five organisations must have had enough
        // terminals to be tested.
        QVERIFY(spread >= 5);
    }

    // 7 and 11 list the bound ids after code 0 and the branch id.
    void listsOverTheWire()
    {
        RawClient& client = loggedIn(QStringLiteral("tnovikova"));
        client.send(frame(10, 7, le32(3)));
        client.send(frame(10, 11, le32(3)));
        client.send(frame(10, 7, le32(999)));
        // Four frames are the login reply and three answers, so the answers start at index 1. An
        // answer's command is the request's plus one: 7 gives 8, 11 gives 12.
        QVERIFY(client.waitFrames(4));
        const Frame& trms = client.frames().at(1);
        QCOMPARE(int(trms.cmd), 8);
        QCOMPARE(int32At(trms.body), 0);
        QCOMPARE(int32At(trms.body, 4), 3);
        QCOMPARE(idsFrom(trms.body, 8), m_device->terminalsOf(3));
        const Frame& users = client.frames().at(2);
        QCOMPARE(int(users.cmd), 12);
        QCOMPARE(idsFrom(users.body, 8), m_device->usersOf(3));
        QVERIFY(m_device->usersOf(3).contains(15));   // plebedev of the Северный торговый банк
        // An unknown branch: the code alone.
        QCOMPARE(client.frames().at(3).body.toHex(' '), QByteArray("05 00 00 00"));
    }

    // The removed ids end with 0, the added ones with the message; any
    // terminal or person may join any branch.
    void changes()
    {
        RawClient& client = loggedIn(QStringLiteral("demo"));
        const QVector<int> before = m_device->terminalsOf(4);
        QVERIFY(before.size() >= 2);
        const int foreignTrm = m_device->terminalsOf(12).value(0);
        QVERIFY(foreignTrm > 0);
        // The body is branch 4, one removed id, the closing 0 and one added id. The next request
        // removes nothing, so its 0 comes right after the branch id.
        client.send(frame(10, 9, le32(4) + le32(before.at(0)) + le32(0) + le32(foreignTrm)));
        client.send(frame(10, 13, le32(4) + le32(0) + ids({16, 31})));
        QVERIFY(client.waitFrames(3));
        QCOMPARE(int(client.frames().at(1).cmd), 10);
        QCOMPARE(int32At(client.frames().at(1).body), 0);
        QCOMPARE(int(client.frames().at(2).cmd), 14);
        QCOMPARE(int32At(client.frames().at(2).body), 0);
        QVERIFY(!m_device->terminalsOf(4).contains(before.at(0)));
        QVERIFY(m_device->terminalsOf(4).contains(foreignTrm));
        // One out and one in leaves the size equal, which also shows that the added terminal was
        // not bound here before.
        QCOMPARE(m_device->terminalsOf(4).size(), before.size());
        QVERIFY(m_device->usersOf(4).contains(16));
        QVERIFY(m_device->usersOf(4).contains(31));

        // Added twice stays bound once.
        client.send(frame(10, 13, le32(4) + le32(0) + ids({16})));
        QVERIFY(client.waitFrames(4));
        QCOMPARE(m_device->usersOf(4).count(16), 1);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<int>("cmd");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("code");

        // A change that is valid in itself, so the observer's row fails on the account and the
        // torn row on its two extra bytes.
        const QByteArray someChange = le32(4) + le32(0) + ids({15});
        QTest::newRow("observer binds a user") << "tnovikova" << 13 << someChange << 3;
        QTest::newRow("dispatcher binds a terminal") << "asmirnova" << 9 << (le32(4) + le32(0)) << 3;
        QTest::newRow("unknown branch") << "demo" << 13 << (le32(77) + le32(0) + ids({15})) << 5;
        QTest::newRow("system account") << "demo" << 13 << (le32(4) + le32(0) + ids({1})) << 5;
        QTest::newRow("unknown user") << "demo" << 13 << (le32(4) + le32(0) + ids({5000})) << 5;
        QTest::newRow("unknown terminal") << "demo" << 9 << (le32(4) + le32(0) + ids({-3})) << 5;
        // With no 0 after 7 and 8, nothing marks where removed ids end and added ones begin.
        QTest::newRow("removed list without its 0") << "demo" << 9 << (le32(4) + ids({7, 8})) << 5;
        QTest::newRow("torn added id") << "demo" << 13 << (someChange + hex("01 00")) << 5;
        QTest::newRow("no branch id") << "demo" << 9 << hex("04 00") << 5;
        QTest::newRow("observer adds a branch")
            << "tnovikova" << 1 << (le32(0) + text(QStringLiteral("Филиал")) + le32(2)) << 3;
        QTest::newRow("branch of no organisation")
            << "demo" << 1 << (le32(0) + text(QStringLiteral("Филиал")) + le32(404)) << 5;
        QTest::newRow("blank name") << "demo" << 3 << (le32(4) + text(QStringLiteral("  ")) + le32(2)) << 5;
        QTest::newRow("observer deletes a branch") << "tnovikova" << 5 << le32(4) << 3;
    }

    void refusals()
    {
        QFETCH(QString, login);
        QFETCH(int, cmd);
        QFETCH(QByteArray, body);
        QFETCH(int, code);
        // Taken before the request, so the checks at the end show that a refusal leaves no part of
        // the change behind, even if a valid id came before the torn one.
        const QVector<int> users = m_device->usersOf(4);
        const QVector<int> trms = m_device->terminalsOf(4);
        const int branches = m_server->data().table("branchorg")->size();
        RawClient& client = loggedIn(login);
        client.send(frame(10, quint8(cmd), body));
        QVERIFY(client.waitFrames(2));
        QCOMPARE(int(client.frames().at(1).cmd), cmd + 1);
        QCOMPARE(client.frames().at(1).body.toHex(' '), le32(code).toHex(' '));
        QCOMPARE(m_device->usersOf(4), users);
        QCOMPARE(m_device->terminalsOf(4), trms);
        QCOMPARE(m_server->data().table("branchorg")->size(), branches);
    }

    // A deleted branch takes its bindings; a new one starts with none.
    void deleteAndAdd()
    {
        RawClient& client = loggedIn(QStringLiteral("demo"));
        // Without a binding to begin with, the empty lists after the delete would prove nothing.
        QVERIFY(!m_device->usersOf(13).isEmpty() || !m_device->terminalsOf(13).isEmpty());
        client.send(frame(10, 5, le32(13)));
        QVERIFY(client.waitFrames(2));
        QCOMPARE(int32At(client.frames().at(1).body), 0);
        QVERIFY(m_device->usersOf(13).isEmpty());
        QVERIFY(m_device->terminalsOf(13).isEmpty());

        client.send(frame(10, 1, le32(0) + text(QStringLiteral("Омский филиал")) + le32(6)));
        QVERIFY(client.waitFrames(3));
        QCOMPARE(int32At(client.frames().at(2).body), 0);
        const BranchorgTable* table =
            m_server->data().tableSet()->branchorgTableModel->table();
        const BranchorgTableRow* added = table->rows().last();
        QCOMPARE(added->name, QStringLiteral("Омский филиал"));
        QCOMPARE(added->orgId, 6);
        // The id may be 13 again or a higher one. In both cases its list must be empty, so
        // bindings of the deleted branch must not return with its number.
        QVERIFY(added->id > 12);
        QVERIFY(m_device->terminalsOf(added->id).isEmpty());
    }

    void scripts()
    {
        RawClient& client = loggedIn(QStringLiteral("demo"));
        const QVector<int> bound = m_device->terminalsOf(4);

        // The script changes the branch id in the answer to 5 and adds two bytes, while the
        // terminal count is still that of branch 4: 8 bytes of code and branch id, 4 per terminal,
        // then 2.
        StandinBranchDevice::ListScript other;
        other.branchId = 5;
        other.strayBytes = 2;
        m_device->setListScript(other);
        client.send(frame(10, 7, le32(4)));
        QVERIFY(client.waitFrames(2));
        const QByteArray body = client.frames().at(1).body;
        QCOMPARE(int32At(body, 4), 5);
        QCOMPARE(body.size(), 8 + 4 * bound.size() + 2);

        StandinReplyScript fixed;
        fixed.overrideCode = true;
        fixed.code = 7;
        m_device->clearBindingScripts();
        m_device->setBindingScript(7, fixed);
        m_device->setBindingScript(9, fixed);
        client.send(frame(10, 7, le32(4)));
        client.send(frame(10, 9, le32(4) + le32(0) + ids({15})));
        QVERIFY(client.waitFrames(4));
        QCOMPARE(client.frames().at(2).body.toHex(' '), le32(7).toHex(' '));
        QCOMPARE(client.frames().at(3).body.toHex(' '), le32(7).toHex(' '));
        // A scripted code must not come with a change of bindings, although command 9 asked to add
        // id 15.
        QCOMPARE(m_device->terminalsOf(4), bound);

        StandinReplyScript silent;
        silent.silent = true;
        m_device->setBindingScript(11, silent);
        client.send(frame(10, 11, le32(4)));
        // Marks the end of the silence: since command 11 gets no answer, the fifth frame has to be
        // the 8 that answers this request, and no timeout has to be waited out.
        client.send(frame(10, 7, le32(3)));
        QVERIFY(client.waitFrames(5));
        QCOMPARE(int(client.frames().at(4).cmd), 8);
    }

private:
    // Keeps the client in m_clients and returns a reference to it. The vector holds pointers, so
    // the reference stays valid when more clients are added, until cleanup() clears them. The
    // login reply stays at index 0 of frames().
    RawClient& loggedIn(const QString& login)
    {
        m_clients.emplace_back(new RawClient);
        RawClient& client = *m_clients.back();
        // QVERIFY does not fit a function that returns a value, so a failed connection or login
        // ends the whole program.
        if (!client.connectTo(m_server->serverPort()))
            qFatal("no connection");
        client.send(loginRequest(login));
        if (!client.waitFrames(1) || client.frames().at(0).cmd != 2)
            qFatal("no login");
        return client;
    }

    QScopedPointer<StandinServer> m_server;
    StandinBranchDevice* m_device = nullptr;
    std::vector<std::unique_ptr<RawClient>> m_clients;
};

QTEST_MAIN(tst_StandinBranches)
#include "tst_standinbranches.moc"
