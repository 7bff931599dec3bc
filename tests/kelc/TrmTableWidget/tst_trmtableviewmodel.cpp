#include "TrmTableViewModel.h"

#include "RootModel.h"
#include "StaticTableModel.h"
#include "StandinTrmTableDevice.h"

#include "ReceiveTestUtil.h"
#include "SocketToStandin.h"
#include "TestApplication.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace wire;

namespace {

QJsonObject terminal(int id, const QString& srnum = QString(), int orgId = 1)
{
    return QJsonObject{{"id", id}, {"srnum", srnum}, {"orgId", orgId}, {"blocked", false}};
}

// A command 10 body: the JSON envelope with status 0.
QByteArray pageBody(int total, const QJsonArray& devices)
{
    const QJsonObject data{{"total", total}, {"devices", devices}};
    const QByteArray json = QJsonDocument(QJsonObject{{"status", 0}, {"data", data}}).toJson(QJsonDocument::Compact);
    // The prefix is the length of the JSON in UTF-8 bytes, not in characters: a Cyrillic letter in
    // an address or project name counts as two. It has to be taken after the conversion to bytes.
    return le32(json.size()) + json;
}

// Ids in row order, so one comparison checks which terminals are shown, how they are sorted and
// that none is doubled.
QList<int> shownIds(const TrmTableViewModel& model)
{
    QList<int> ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids << model.rowAt(row)->id;
    return ids;
}

} // namespace

// Each test function, and each data row of one, runs between its own init and cleanup, so the
// request counts checked below start again from zero.
class tst_TrmTableViewModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_app.reset(newTestApplication());
    }

    void init()
    {
        // The global pointer has to be set before the link connects and before a test builds its
        // model, since both work on the root model made here.
        m_root.reset(new RootModel);
        rootModelPtr = m_root.get();
        QVERIFY(m_link.connect());
        // The test answers the pages itself.
        static_cast<StandinTrmTableDevice*>(m_link.server->device(7))->script().silent = true;
    }

    void cleanup()
    {
        // Tear down in the reverse order of init: the link closes while the root model still
        // exists, and the global pointer is cleared before the object it points to is destroyed.
        m_link.close();
        rootModelPtr = nullptr;
        m_root.reset();
    }

    // The page request as it goes on the wire: project, organisation, status
    // byte and offset, thirteen bytes with no block prefix.
    void pageRequestBytes_data()
    {
        QTest::addColumn<QList<int>>("projects");
        QTest::addColumn<QList<int>>("orgs");
        QTest::addColumn<int>("blocked");
        QTest::addColumn<QByteArray>("body");
        // 255 goes out as the status byte ff, the same byte a default filter sends. An empty
        // project or organisation list is sent as id 0.
        QTest::newRow("empty filter") << QList<int>() << QList<int>() << 255
                                      << QByteArray::fromHex("00000000" "00000000" "ff" "00000000");
        // The request has room for one project and one organisation, so 7 and 3 are sent while 8
        // and 4 stay on the client.
        QTest::newRow("first ids only") << QList<int>{7, 8} << QList<int>{3, 4} << 0
                                        << QByteArray::fromHex("07000000" "03000000" "00" "00000000");
        // 0x0102 has two different bytes and so shows the byte order: little-endian puts it on the
        // wire as 02 01 00 00.
        QTest::newRow("out of service") << QList<int>() << QList<int>{0x0102} << 1
                                        << QByteArray::fromHex("00000000" "02010000" "01" "00000000");
    }

    void pageRequestBytes()
    {
        QFETCH(QList<int>, projects);
        QFETCH(QList<int>, orgs);
        QFETCH(int, blocked);
        QFETCH(QByteArray, body);
        TrmTableViewModel model;
        TrmTableFilter filter;
        filter.projects = projects;
        filter.orgs = orgs;
        // The data column is an int, so the value is narrowed here to the single byte the filter
        // holds.
        filter.blockedFilter = quint8(blocked);
        model.setFilter(filter);
        QTRY_COMPARE(m_link.server->receivedCount(7, 9), 1);
        QCOMPARE(m_link.server->lastReceived(7, 9).body, body);
        QVERIFY(model.isLoading());
    }

    // How a load ends: it pages while 0 < loaded < total, drops repeated
    // ids, and stops on a page that adds nobody.
    void paging_data()
    {
        QTest::addColumn<QList<QByteArray>>("pages");
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<int>("requests");
        QTest::newRow("total 0") << QList<QByteArray>{pageBody(0, {})} << QList<int>() << 1;
        // Zero loaded of 5 ends the load at once. If only loaded < total were checked, an empty
        // page would be asked for again without end.
        QTest::newRow("nothing of 5") << QList<QByteArray>{pageBody(5, {})} << QList<int>() << 1;
        // The first page leaves 2 of 3 loaded, so a second is asked for. It repeats 12 and adds
        // 13, which makes 3 of 3 and ends the load after two requests.
        QTest::newRow("one id on two pages")
            << QList<QByteArray>{pageBody(3, {terminal(11), terminal(12)}), pageBody(3, {terminal(12), terminal(13)})}
            << QList<int>{11, 12, 13} << 2;
        // After the first page 2 of 9 are loaded. The second brings only the known id 2, so the
        // count stays at 2 and the load stops although the total was not reached.
        QTest::newRow("over-reported total")
            << QList<QByteArray>{pageBody(9, {terminal(1), terminal(2)}), pageBody(9, {terminal(2)})}
            << QList<int>{1, 2} << 2;
        // The bare number 5 in the array is passed over and does not count as loaded; terminal 4
        // alone makes 1 of 1.
        QTest::newRow("skips non-objects")
            << QList<QByteArray>{pageBody(1, {QJsonValue(5), terminal(4)})} << QList<int>{4} << 1;
    }

    void paging()
    {
        QFETCH(QList<QByteArray>, pages);
        QFETCH(QList<int>, ids);
        QFETCH(int, requests);
        TrmTableViewModel model;
        model.setFilter(TrmTableFilter());
        for (int i = 0; i < pages.size(); ++i) {
            // A page may be handed over only after its request has arrived: page i answers request
            // i + 1. Waiting for the count also proves that the model asked for the next page by
            // itself.
            QTRY_COMPARE(m_link.server->receivedCount(7, 9), i + 1);
            announceReply(comm(), 7, 10, pages.at(i));
        }
        // This is checked without waiting, because the reply is already worked through when
        // announceReply returns.
        QVERIFY(!model.isLoading());
        QCOMPARE(shownIds(model), ids);
        // A surplus request would arrive a little later, so give it time before comparing the
        // final count.
        QTest::qWait(50);
        QCOMPARE(m_link.server->receivedCount(7, 9), requests);
        // The offset follows project (4 bytes), organisation (4) and status (1), hence position 9.
        // Both two-request rows load two terminals from their first page, so the second request
        // starts at 2.
        if (requests == 2)
            QCOMPARE(m_link.server->lastReceived(7, 9).body.mid(9), le32(2));
    }

    // The serial matches any part of srnum without regard to case; several
    // organisations all pass locally although the server saw only the first.
    void localFilters()
    {
        TrmTableViewModel model;
        TrmTableFilter filter;
        filter.serial = QStringLiteral("12");
        filter.orgs = {1, 2};
        model.setFilter(filter);
        QTRY_COMPARE(m_link.server->receivedCount(7, 9), 1);
        // Terminals 1 and 2 pass both filters. 3 fails because "1-2" does not contain "12", 4
        // matches the serial but belongs to organisation 3, and 5 has an empty serial.
        announceReply(comm(), 7, 10,
                      pageBody(5, {terminal(1, "A12B", 1), terminal(2, "a12b", 2), terminal(3, "1-2", 1),
                                   terminal(4, "X12", 3), terminal(5, "", 2)}));
        QCOMPARE(shownIds(model), (QList<int>{1, 2}));
        // Organisation 3 is listed although its only terminal is filtered out: the list is built
        // from what was loaded, not from what is shown.
        QCOMPARE(model.presentOrgs(), (QList<int>{1, 2, 3}));
    }

    // A filter set while a load runs is loaded once that load ends, and the
    // replies of the first load do not fill the second.
    void filterDuringLoadIsKept()
    {
        TrmTableViewModel model;
        model.setFilter(TrmTableFilter());
        QTRY_COMPARE(m_link.server->receivedCount(7, 9), 1);
        TrmTableFilter org;
        org.orgs = {6};
        model.setFilter(org);
        // The new filter must not send a request of its own while the first is unanswered, so the
        // count has to stay at 1 after this pause.
        QTest::qWait(50);
        QCOMPARE(m_link.server->receivedCount(7, 9), 1);
        // Two of 4 would normally lead to a request at offset 2. The waiting filter cuts that load
        // short instead: the next request names organisation 6 and starts at offset 0.
        announceReply(comm(), 7, 10, pageBody(4, {terminal(1, "", 5), terminal(2, "", 6)}));
        QTRY_COMPARE(m_link.server->receivedCount(7, 9), 2);
        QCOMPARE(m_link.server->lastReceived(7, 9).body, QByteArray::fromHex("00000000" "06000000" "ff" "00000000"));
        QVERIFY(model.isLoading());
        announceReply(comm(), 7, 10, pageBody(1, {terminal(3, "", 6)}));
        QVERIFY(!model.isLoading());
        // Terminal 2 also belongs to organisation 6 and would pass the new filter. Its absence
        // shows that the rows of the first load were dropped.
        QCOMPARE(shownIds(model), QList<int>{3});
    }

    // Two models waiting: each reply goes to the one that asked first.
    void repliesGoToTheOldestWaiter()
    {
        TrmTableViewModel first;
        TrmTableViewModel second;
        first.setFilter(TrmTableFilter());
        // Waiting here before the second model asks fixes the order of the two requests, on which
        // the rest of the test depends.
        QTRY_COMPARE(m_link.server->receivedCount(7, 9), 1);
        second.setFilter(TrmTableFilter());
        QTRY_COMPARE(m_link.server->receivedCount(7, 9), 2);
        announceReply(comm(), 7, 10, pageBody(1, {terminal(21)}));
        QCOMPARE(shownIds(first), QList<int>{21});
        // Replies carry nothing that names the model they are meant for, so the second must
        // neither end its load nor take rows from the first reply.
        QVERIFY(second.isLoading());
        QCOMPARE(second.rowCount(), 0);
        announceReply(comm(), 7, 10, pageBody(1, {terminal(22)}));
        QCOMPARE(shownIds(second), QList<int>{22});
        QCOMPARE(shownIds(first), QList<int>{21});
    }

    // A model gone before its reply does not pass that reply to the next.
    void replyOfAGoneModelIsSwallowed()
    {
        auto gone = std::make_unique<TrmTableViewModel>();
        TrmTableViewModel waiting;
        gone->setFilter(TrmTableFilter());
        QTRY_COMPARE(m_link.server->receivedCount(7, 9), 1);
        waiting.setFilter(TrmTableFilter());
        QTRY_COMPARE(m_link.server->receivedCount(7, 9), 2);
        // The model is destroyed with its request still open. Its place in the queue has to
        // remain, otherwise reply 31 would end up in the other model.
        gone.reset();
        announceReply(comm(), 7, 10, pageBody(1, {terminal(31)}));
        QVERIFY(waiting.isLoading());
        announceReply(comm(), 7, 10, pageBody(1, {terminal(32)}));
        QCOMPARE(shownIds(waiting), QList<int>{32});
    }

    // Check mode: the box only in column 0 and only after setCheckLists;
    // marking all and then none leaves added empty and removed holding the
    // initially checked ids that are shown.
    void checkMode()
    {
        TrmTableViewModel model;
        model.setFilter(TrmTableFilter());
        QTRY_COMPARE(m_link.server->receivedCount(7, 9), 1);
        announceReply(comm(), 7, 10, pageBody(3, {terminal(1), terminal(2), terminal(3)}));
        QVERIFY(!model.data(model.index(0, 0), Qt::CheckStateRole).isValid());
        CheckIdLists lists;
        // Id 2 is on the loaded page, 9 is not. That is why 9 does not turn up among the removed
        // ids further down.
        lists.ids = {2, 9};
        model.setCheckLists(lists);
        QVERIFY(model.isCheckMode());
        QCOMPARE(model.data(model.index(1, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(model.data(model.index(0, 0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QVERIFY(!model.data(model.index(1, 1), Qt::CheckStateRole).isValid());
        model.markAll(true);
        // Terminal 2 was checked from the start, so marking all reports 1 and 3 alone as added.
        QCOMPARE(model.checkLists().added, (QList<int>{1, 3}));
        model.markAll(false);
        QVERIFY(model.checkLists().added.isEmpty());
        QCOMPARE(model.checkLists().removed, QList<int>{2});
        QVERIFY(model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(model.checkLists().added, QList<int>{1});
        // Three rows are loaded, so index(7, 0) is invalid and setData has to refuse it.
        QVERIFY(!model.setData(model.index(7, 0), Qt::Checked, Qt::CheckStateRole));
    }

    // The same sort twice sorts once; a column without a sort resets nothing.
    void sortResets()
    {
        TrmTableViewModel model;
        // The model is empty here; the first sort is still expected to reset it, so the count does
        // not depend on rows being loaded.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.sort(0, Qt::DescendingOrder);
        model.sort(0, Qt::DescendingOrder);
        QCOMPARE(resets.count(), 1);
        model.sort(3, Qt::AscendingOrder);
        QCOMPARE(resets.count(), 1);
    }

    // A header click sorts by the column's key (organisations by name,
    // unknown ones after the others; texts without regard to case; times
    // to the millisecond, none as the epoch); terminals with equal keys keep
    // the order they were loaded in, in both directions.
    void sortKeepsLoadOrderOfEqualKeys_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<QList<int>>("ids");
        // Organisation 2 is "Альфа" and 1 is "Восход", so 3 comes before 1 and 2; 4 and 5 belong
        // to organisation 9, which has no name, and go last. Descending swaps the groups but keeps
        // 1 before 2 and 4 before 5.
        QTest::newRow("organisation") << int(TrmTableViewModel::OrgColumn) << 0 << QList<int>{3, 1, 2, 4, 5};
        QTest::newRow("organisation descending") << int(TrmTableViewModel::OrgColumn) << 1 << QList<int>{4, 5, 1, 2, 3};
        QTest::newRow("serial") << int(TrmTableViewModel::SrnumColumn) << 0 << QList<int>{3, 1, 2, 4, 5};
        QTest::newRow("serial descending") << int(TrmTableViewModel::SrnumColumn) << 1 << QList<int>{4, 5, 1, 2, 3};
        QTest::newRow("address") << int(TrmTableViewModel::AddressColumn) << 0 << QList<int>{4, 1, 2, 3, 5};
        QTest::newRow("address descending") << int(TrmTableViewModel::AddressColumn) << 1 << QList<int>{3, 5, 1, 2, 4};
        // Terminal 5 has no time and counts as the epoch. 4 and 2 are one millisecond apart, so
        // comparing whole seconds would leave 2 before 4, as they were loaded.
        QTest::newRow("added") << int(TrmTableViewModel::CtsColumn) << 0 << QList<int>{5, 4, 2, 3, 1};
        QTest::newRow("added descending") << int(TrmTableViewModel::CtsColumn) << 1 << QList<int>{1, 3, 2, 4, 5};
        QTest::newRow("number descending") << int(TrmTableViewModel::IdColumn) << 1 << QList<int>{5, 4, 3, 2, 1};
        // None of the five terminals carries a project, so even a descending sort must leave the
        // load order and not reverse it.
        QTest::newRow("project keeps the order") << int(TrmTableViewModel::ProjectColumn) << 1
                                                 << QList<int>{1, 2, 3, 4, 5};
    }

    void sortKeepsLoadOrderOfEqualKeys()
    {
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(QList<int>, ids);
        // The names have to be in the organisation table before sorting; 9 is left out on purpose
        // to have an unknown organisation.
        OrgTable* orgs = m_root->dataModel->staticTableModel->orgTableModel->table();
        for (const auto& named : {qMakePair(1, QStringLiteral("Восход")), qMakePair(2, QStringLiteral("Альфа"))}) {
            OrgTableRow org;
            org.id = named.first;
            org.name = named.second;
            orgs->append(org);
        }
        const auto make = [](int id, int org, const QString& srnum, const QString& address, double cts) {
            QJsonObject object = terminal(id, srnum, org);
            object.insert("cityAddr", address);
            // A time of 0 leaves the key out of the object altogether, which is how terminal 5
            // comes to have no time.
            if (cts > 0)
                object.insert("cts", cts);
            return object;
        };
        const double day = 86400000.0;
        const QJsonArray devices{make(1, 1, "b", QStringLiteral("Ленина"), 1.6e12 + 3 * day),
                                 make(2, 1, "B", QStringLiteral("ленина"), 1.6e12 + 1),
                                 make(3, 2, "a", QStringLiteral("Мира"), 1.6e12 + 2 * day),
                                 make(4, 9, "C", QStringLiteral("арбат"), 1.6e12),
                                 make(5, 9, "c", QStringLiteral("Мира"), 0)};
        TrmTableViewModel model;
        model.setFilter(TrmTableFilter());
        QTRY_COMPARE(m_link.server->receivedCount(7, 9), 1);
        announceReply(comm(), 7, 10, pageBody(5, devices));
        // Confirms the load order first, since the expected order of equal keys is measured
        // against it.
        QCOMPARE(shownIds(model), (QList<int>{1, 2, 3, 4, 5}));

        model.sort(column, Qt::SortOrder(order));
        QCOMPARE(shownIds(model), ids);
    }

    // Terminals the list holds take the values of the terminal table that
    // follows a pushed change. The table names no project: a changed one is
    // named from the project dictionary, else as the pages named it for
    // another terminal; a table that changes nothing the list shows resets
    // nothing, and a terminal the table lacks stays as loaded.
    void rowsFollowTheTable_data()
    {
        QTest::addColumn<int>("projectId");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("resets");
        // The id stays 7 and only the name is blank in the table's row, so nothing shown changes:
        // the name from the page is kept and no reset follows.
        QTest::newRow("unchanged") << 7 << QStringLiteral("Седьмой") << 0;
        QTest::newRow("named by the dictionary") << 1 << QStringLiteral("Первый") << 1;
        // Project 9 is not in the dictionary; its name comes from terminal 2, which the page
        // delivered with it.
        QTest::newRow("named by the pages") << 9 << QStringLiteral("Девятый") << 1;
        QTest::newRow("unknown project") << 42 << QString() << 1;
        QTest::newRow("no project") << 0 << QString() << 1;
    }

    void rowsFollowTheTable()
    {
        QFETCH(int, projectId);
        QFETCH(QString, name);
        QFETCH(int, resets);
        IssueProjectTableRow project;
        project.id = 1;
        project.name = QStringLiteral("Первый");
        m_root->dataModel->staticTableModel->issueProjectTableModel->table()->append(project);

        TrmTableViewModel model;
        model.setFilter(TrmTableFilter());
        QTRY_COMPARE(m_link.server->receivedCount(7, 9), 1);
        QJsonObject first = terminal(1, "A1");
        first.insert("project_id", 7);
        first.insert("project_name", QStringLiteral("Седьмой"));
        QJsonObject second = terminal(2, "B2");
        second.insert("project_id", 9);
        second.insert("project_name", QStringLiteral("Девятый"));
        announceReply(comm(), 7, 10, pageBody(2, {first, second}));
        QCOMPARE(shownIds(model), (QList<int>{1, 2}));

        TrmTable table;
        // A copy of the loaded row keeps its other values equal, so the project is the one thing
        // that can cause a reset. The name is blanked because the table brings none.
        TrmTableRow changed = *model.rowAt(0);
        changed.project_id = projectId;
        changed.project_name = MoxText();
        table.append(changed);
        // The spy is created after the load so that only resets caused by followTable are counted.
        QSignalSpy spy(&model, &QAbstractItemModel::modelReset);
        model.followTable(table);
        QCOMPARE(spy.count(), resets);
        QCOMPARE(model.rowAt(0)->project_id, projectId);
        QCOMPARE(model.index(0, TrmTableViewModel::ProjectColumn).data().toString(), name);
        // Terminal 2 is not in the table passed in, so its project must read as the page gave it
        // in every data row.
        QCOMPARE(model.index(1, TrmTableViewModel::ProjectColumn).data().toString(), QStringLiteral("Девятый"));
    }

private:
    // The pointer belongs to the current root model, so fetch it anew in each test and do not keep
    // it past cleanup.
    CommClientModel* comm() { return m_root->commClientModel.typed(); }

    // Members are destroyed in reverse order: the link goes first, then the root model, and the
    // application last.
    std::unique_ptr<MoxApplication> m_app;
    std::unique_ptr<RootModel> m_root;
    SocketToStandin m_link;
};

QTEST_MAIN(tst_TrmTableViewModel)
#include "tst_trmtableviewmodel.moc"
