// Lists that come in pages, end to end: the real session against the
// stand-in serving them in small pages, apart in time. A page is a sign of
// life: the load waits for the next one as long as for a first answer, and
// a table that comes whole ends it, an empty one too.
#include "AppState.h"
#include "ListLoad.h"
#include "LoopbackSession.h"
#include "RootModel.h"
#include "StandinData.h"
#include "StandinServer.h"
#include "StandinTableDataDevice.h"
#include "StandinTerminalReach.h"
#include "StandinTrmTableDevice.h"
#include "StaticTableModel.h"
#include "TableDataCvdh.h"
#include "TrmTable.h"
#include "TrmTableCvdh.h"
#include "UserTable.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// The deadline of the loads under test, and the time between two pages of
// a slow table: well within the deadline, while the whole table takes
// longer than it.
const int Deadline = kelctest::testTimeout(500);
const int PageGap = Deadline / 3;
// The demo's terminals in this many pages at least.
const int Pages = 14;

// The states a load goes through.
QList<int> statesOf(const QSignalSpy& spy)
{
    QList<int> states;
    for (const QList<QVariant>& args : spy)
        states.append(args.at(0).toInt());
    return states;
}

} // namespace

class TestPagedLoads : public QObject
{
    Q_OBJECT

private:
    LoopbackSession s;

    StandinTrmTableDevice* trmDevice() { return static_cast<StandinTrmTableDevice*>(s.server->device(7)); }

    // How many terminals the stand-in holds for the user.
    int terminalsOf(const QString& login)
    {
        const StaticTableModel* tables = s.server->data().tableSet();
        for (const UserTableRow* user : tables->userTableModel->table()->rows()) {
            if (QString(user->login) != login)
                continue;
            StandinTerminalReach reach(s.server.data(), user->id);
            int n = 0;
            for (const TrmTableRow* row : tables->trmTableModel->table()->rows())
                n += reach.reachesAll() || reach.reaches(row->id) ? 1 : 0;
            return n;
        }
        return -1;
    }

    int clientTerminals() { return s.data()->staticTableModel->trmTableModel->table()->size(); }

private slots:
    void initTestCase() { s.initApp(); }

    void init() { LOOPBACK_START(s); }

    void cleanup() { s.stop(); }

    // The terminal table asked at login (7/7, pages of 7/8).
    void terminalTable_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("slowPages");
        QTest::addColumn<bool>("silentFirst");
        QTest::addColumn<bool>("emptyBody");
        // The stand-in's data generate no terminal.
        QTest::addColumn<bool>("noTerminals");
        // How often the table is asked, from the first request answered.
        QTest::addColumn<int>("requests");
        QTest::addColumn<QList<int>>("states");

        const QList<int> loaded{ListLoad::Loading, ListLoad::Loaded};
        QTest::newRow("one page at once") << "demo" << false << false << false << false << 1 << loaded;
        // Each page restarts the deadline: the table is asked once and never
        // said unanswered.
        QTest::newRow("pages apart, each within the deadline") << "demo" << true << false << false << false << 1 << loaded;
        // After "Не отвечает" the probe's answer comes in pages as slowly: the
        // load waits for them without asking again or saying "Загрузка ...",
        // and ends loaded.
        QTest::newRow("pages apart after no answer")
            << "demo" << true << true << false << false << 1
            << QList<int>{ListLoad::Loading, ListLoad::NoAnswer, ListLoad::Loaded};
        // A table with no row is a table.
        QTest::newRow("a reply without rows") << "demo" << false << false << true << false << 1 << loaded;
        // The stand-in's data with no terminal: the user reaches none, and
        // the table comes as one page of no row.
        QTest::newRow("a user who reaches no terminal") << "plebedev" << false << false << false << true << 1 << loaded;
    }

    void terminalTable()
    {
        QFETCH(QString, login);
        QFETCH(bool, slowPages);
        QFETCH(bool, silentFirst);
        QFETCH(bool, emptyBody);
        QFETCH(bool, noTerminals);
        QFETCH(int, requests);
        QFETCH(QList<int>, states);

        if (noTerminals) {
            s.server->data().setGeneratedTerminalCount(0);
            QVERIFY(s.server->data().loadFile(StandinData::demoPath()));
        }
        const int expected = emptyBody ? 0 : terminalsOf(login);
        QCOMPARE(expected == 0, emptyBody || noTerminals);
        QVERIFY(expected >= 0);
        if (slowPages) {
            QVERIFY(expected >= Pages);
            trmDevice()->setTablePageRows(expected / Pages);
            trmDevice()->script().tablePageGapMs = PageGap;
        }
        trmDevice()->script().emptyTable = emptyBody;
        trmDevice()->script().silent = silentFirst;

        ListLoad* load = TrmTableCvdh::sessionTableLoad();
        QVERIFY(load);
        QSignalSpy spy(load, &ListLoad::stateChanged);
        // The load takes the session's reply time-out when it starts; the
        // test's is shorter.
        connect(load, &ListLoad::stateChanged, this, [load](int state) {
            if (state == ListLoad::Loading)
                load->setReplyTimeout(Deadline);
        });
        s.login(login);
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        if (silentFirst) {
            QTRY_COMPARE(int(load->state()), int(ListLoad::NoAnswer));
            s.server->clearReceived();
            trmDevice()->script().silent = false;
        }
        QTRY_COMPARE_WITH_TIMEOUT(int(load->state()), int(ListLoad::Loaded), kelctest::testTimeout(30000));
        QCOMPARE(clientTerminals(), expected);
        QCOMPARE(statesOf(spy), states);
        QTRY_COMPARE(s.server->receivedCount(7, 7), requests);
        // Nothing more is asked once the table is whole.
        QTest::qWait(2 * Deadline);
        QTRY_COMPARE(s.server->receivedCount(7, 7), requests);
        QCOMPARE(int(load->state()), int(ListLoad::Loaded));
    }

    // The replicated tables' round at login (4/1, pages of 4/6).
    void tablesRound_data()
    {
        QTest::addColumn<int>("pageRows");
        QTest::addColumn<bool>("whole");
        QTest::newRow("pages shorter than asked") << 5 << true;
        // Pages that carry no row: each table restarts its download a few
        // times and then keeps what it has; the round ends all the same.
        QTest::newRow("pages that never move") << 0 << false;
    }

    void tablesRound()
    {
        QFETCH(int, pageRows);
        QFETCH(bool, whole);
        s.server->tableData()->setPageRowLimit(pageRows);
        ListLoad* round = TableDataCvdh::sessionRound();
        QVERIFY(round);
        QSignalSpy spy(round, &ListLoad::stateChanged);
        s.login();
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(int(round->state()), int(ListLoad::Loaded), kelctest::testTimeout(30000));
        QCOMPARE(statesOf(spy), (QList<int>{ListLoad::Loading, ListLoad::Loaded}));
        const AbstractTable* users = s.data()->staticTableModel.typed()->findTable("User");
        QVERIFY(users);
        QCOMPARE(users->checksum() == s.server->data().table("User")->checksum(), whole);
        // Nothing is asked again once the round ended.
        const int asked = s.server->receivedCount(4, 5);
        QTest::qWait(kelctest::testTimeout(1000));
        QTRY_COMPARE(s.server->receivedCount(4, 5), asked);
        QCOMPARE(int(round->state()), int(ListLoad::Loaded));
    }
};

QTEST_GUILESS_MAIN(TestPagedLoads)
#include "tst_pagedloads.moc"
