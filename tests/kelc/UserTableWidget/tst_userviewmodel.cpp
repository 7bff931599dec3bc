#include <QtTest>

#include "../OrgWidget/DictionaryTestUtil.h"
#include "CommTcpSocket.h"
#include "JsonHandler.h"
#include "MoxSettings.h"
#include "Permission.h"
#include "RootModel.h"
#include "SocketToStandin.h"
#include "TestApplication.h"
#include "UserTableCvdh.h"
#include "UserViewModel.h"
#include "WireTestUtil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace DictionaryTest;
using namespace wire;

namespace {

// With the defaults a user has a rate, so the rate filter keeps it, has a permission that counts
// as writable, and has no city. Keys not set here, such as lat and login, are absent from the
// object and take the path for missing keys.
QJsonObject user(int id, const QString& name, int permission = 16, int city = 0, double rate = 1)
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), id);
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("permission"), permission);
    object.insert(QStringLiteral("city_id"), city);
    object.insert(QStringLiteral("ratePerHour"), rate);
    return object;
}

// writeData puts the array in an envelope with a status, the same shape that
// coordinatesThatAreNoNumbers() builds by hand.
QByteArray listBody(const QJsonArray& users)
{
    return written([&](MoxOStream& out) { JsonHandler::writeData(out, users); });
}

// Ids in row order, so a comparison checks the filters and the sorting at once.
QList<int> shownIds(const UserViewModel& model)
{
    QList<int> ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids.append(model.rowAt(row)->id);
    return ids;
}

} // namespace

// The device-8 senders byte for byte, and the user list model fed the
// server's answers straight into the receive buffer.
class TestUserViewModel : public QObject
{
    Q_OBJECT

private slots:
    // QSignalSpy can record the map that signal_loadUser carries only if its type is registered
    // with the meta-object system.
    void initTestCase()
    {
        m_app.reset(newTestApplication());
        qRegisterMetaType<QMap<int, QString>>();
    }

    // No connection is made here. Tests that count requests, or need the model to have one out,
    // connect by themselves; in the others the model has no server to ask.
    void init()
    {
        m_root.reset(new RootModel);
        rootModelPtr = m_root.data();
    }

    void cleanup()
    {
        m_link.close();
        m_root.reset();
        MoxUserSettings().settings()->clear();
    }

    // Neither this nor answer() is run as a test, though both are private slots: Qt Test passes
    // over slots that return a value or take arguments.
    CommClientModel* comm() { return m_root->commClientModel.typed(); }

    // Gives the list as the server would, whether or not a request is out. The model has dealt
    // with it when the call returns.
    void answer(const QJsonArray& users) { announceReply(comm(), 8, UserTableCvdh::ResList, listBody(users)); }

    // The expected bytes are whole frames. The four bytes after fe hold the size of the frame, its
    // 8 header bytes included: the bare list request is 08, and removing a user, with a four-byte
    // id, is 0c = 12. A string is its length in bytes and then UTF-16, so "A" is 02 00 00 00 41
    // 00.
    void requestBytes_data()
    {
        QTest::addColumn<int>("request");
        QTest::addColumn<QByteArray>("wire");

        QTest::newRow("list") << 0 << hex("fe 08 00 00 00 00 08 01");
        // The id given is never sent on add; the password follows the row.
        QTest::newRow("add with password p")
            << 1
            << hex("fe 5b 00 00 00 00 08 03"
                   "00 00 00 00  00 00 00 00 00 00 00 00  07 00 00 00  02 00 00 00 41 00  02 00 00 00 62 00  09"
                   "00 00 00 00  00 00 00 00  02 00 00 00  03 00 00 00  00 00 80 3f  00 00 00 00  04 00 00 00"
                   "01 00 00 00 05 00 00 00  00 00 00 00 00 00 00 00  00 00 00 3f"
                   "02 00 00 00 70 00");
        // The same row as on add, now with its id 0x19 = 25 and nothing after it. The frame is
        // 0x55 = 85 bytes against 0x5b = 91; the 6 more on add are the length and the one letter
        // of the password.
        QTest::newRow("edit user 25")
            << 2
            << hex("fe 55 00 00 00 00 08 05"
                   "19 00 00 00  00 00 00 00 00 00 00 00  07 00 00 00  02 00 00 00 41 00  02 00 00 00 62 00  09"
                   "00 00 00 00  00 00 00 00  02 00 00 00  03 00 00 00  00 00 80 3f  00 00 00 00  04 00 00 00"
                   "01 00 00 00 05 00 00 00  00 00 00 00 00 00 00 00  00 00 00 3f");
        QTest::newRow("remove user 25") << 3 << hex("fe 0c 00 00 00 00 08 07 19 00 00 00");
        QTest::newRow("password of user 25 to ab")
            << 4 << hex("fe 18 00 00 00 00 08 09 19 00 00 00 00 00 00 00 04 00 00 00 61 00 62 00");
        QTest::newRow("own password a to b")
            << 5 << hex("fe 18 00 00 00 00 08 0b 19 00 00 00 02 00 00 00 61 00 02 00 00 00 62 00");
    }

    void requestBytes()
    {
        QFETCH(int, request);
        QFETCH(QByteArray, wire);
        QVERIFY(m_link.connect());

        // Add and edit share this row. Fields have distinct values so that two swapped on the wire
        // would show. The password, the owner's name and permission 32 are set but appear nowhere
        // in the expected bytes.
        UserTableRow row;
        row.id = 25;
        row.extraInt = 7;
        row.name = QStringLiteral("A");
        row.login = QStringLiteral("b");
        row.password = QStringLiteral("never sent with the row");
        row.extraFlag = 9;
        row.job_id = 2;
        row.city_id = 3;
        row.lat = 1;
        row.orgId = 4;
        // The two halves differ to fix their order: the low word 1 goes first, then 5.
        row.emailMask = 0x0000000500000001ULL;
        row.ratePerHour = 0.5f;
        row.owner_name = QStringLiteral("not carried");
        row.permission = 32;
        // Stays false for a request number with no case below, so a new data row without its
        // sender fails at once.
        bool sent = false;
        switch (request) {
        case 0: sent = UserTableCvdh::sendReqList(); break;
        case 1: sent = UserTableCvdh::sendReqAdd(row, QStringLiteral("p")); break;
        case 2: sent = UserTableCvdh::sendReqEdit(row); break;
        case 3: sent = UserTableCvdh::sendReqRemove(25); break;
        case 4: sent = UserTableCvdh::sendReqSetPassword(25, QString(), QStringLiteral("ab")); break;
        case 5: sent = UserTableCvdh::sendReqChangeOwnPassword(25, QStringLiteral("a"), QStringLiteral("b")); break;
        }
        QVERIFY(sent);
        // Byte 7 of the frame is the command and the body starts at byte 8. The cast keeps a
        // command above 0x7f from turning negative where char is signed.
        const int cmd = quint8(wire.at(7));
        QTRY_COMPARE(m_link.server->receivedCount(8, cmd), 1);
        QCOMPARE(m_link.server->lastReceived(8, cmd).body.toHex(' '), wire.mid(8).toHex(' '));
    }

    void noSocketSendsNothing()
    {
        // With no socket set, a sender has to report false to its caller instead of failing.
        setCommSocket(nullptr);
        QVERIFY(!UserTableCvdh::sendReqList());
        QVERIFY(!UserTableCvdh::sendReqAdd(UserTableRow(), QStringLiteral("x")));
        QVERIFY(!UserTableCvdh::sendReqEdit(UserTableRow()));
        QVERIFY(!UserTableCvdh::sendReqRemove(1));
        QVERIFY(!UserTableCvdh::sendReqSetPassword(1, QString(), QStringLiteral("x")));
        QVERIFY(!UserTableCvdh::sendReqChangeOwnPassword(1, QStringLiteral("x"), QStringLiteral("y")));
        UserTableCvdh device;
        QCOMPARE(int(device.devId()), 8);
        QVERIFY(!device.recvMsg(nullptr));
    }

    void jsonRow()
    {
        QJsonObject object = user(12, QStringLiteral("Петров"), 32, 3, 250.5);
        object.insert(QStringLiteral("lat"), 55.75);
        object.insert(QStringLiteral("lon"), 37.62);
        object.insert(QStringLiteral("job_id"), 4);
        object.insert(QStringLiteral("login"), QStringLiteral("petrov"));
        object.insert(QStringLiteral("owner_name"), QStringLiteral("Админ"));
        const UserTableRow row = UserViewModel::rowFromJson(object);
        QCOMPARE(row.id, 12);
        QCOMPARE(row.lat, 55.75f);
        QCOMPARE(row.lon, 37.62f);
        QCOMPARE(row.ratePerHour, 250.5f);
        QCOMPARE(row.permission, quint64(32));
        QCOMPARE(row.job_id, 4);
        QCOMPARE(row.city_id, 3);
        QCOMPARE(row.login, QStringLiteral("petrov"));
        QCOMPARE(row.owner_name, QStringLiteral("Админ"));
        // No replicated row has id 12 yet, so the organisation stays 0.
        QCOMPARE(row.orgId, 0);

        // Missing keys give a fresh row; a negative word is widened with its sign.
        const UserTableRow bare = UserViewModel::rowFromJson(QJsonObject());
        QCOMPARE(bare.id, 0);
        QCOMPARE(bare.permission, quint64(0));
        QVERIFY(bare.name.isEmpty());
        QVERIFY(!Permission(bare.permission).has(Permission::Read));
        QJsonObject negative;
        negative.insert(QStringLiteral("permission"), -2);
        // -2 widened to 64 bits is ff ff ff ff ff ff ff fe, the complement of 1. Widened as
        // unsigned 32 bits, the upper half would be zero.
        QCOMPARE(UserViewModel::rowFromJson(negative).permission, ~quint64(1));

        // The organisation, which the list lacks, comes from the replicated row.
        UserTableRow replicated;
        replicated.id = 12;
        replicated.orgId = 77;
        // Appended without announcing a change: rowFromJson looks the row up by id when it is
        // called.
        tables(m_root.data())->userTableModel->table()->append(replicated);
        QCOMPARE(UserViewModel::rowFromJson(object).orgId, 77);
    }

    void listAnswerAndLabels()
    {
        addCity(m_root.data(), 3, 1, QStringLiteral("Тверь"));
        UserViewModel model;
        QSignalSpy labels(&model, &UserViewModel::signal_loadUser);
        // City 3 was added above and city 99 has no row. By name "А" comes before "Б", so user 12
        // takes row 0 and user 11 row 1 in the checks below.
        QJsonArray users{user(11, QStringLiteral("Б"), 16, 3), user(12, QStringLiteral("А"), 2, 99),
                         QJsonValue(5), QJsonValue(QStringLiteral("x"))};
        answer(users);
        // Non-objects are skipped; sorted by name.
        QCOMPARE(shownIds(model), QList<int>({12, 11}));
        QCOMPARE(labels.count(), 1);
        const auto map = labels.last().at(0).value<QMap<int, QString>>();
        QCOMPARE(map.value(11), QStringLiteral("Б (Тверь)"));
        QCOMPARE(map.value(12), QStringLiteral("А"));   // no city row: the bare name
        QCOMPARE(model.data(model.index(1, UserViewModel::CityColumn)).toString(), QStringLiteral("Тверь"));
        QCOMPARE(model.data(model.index(0, UserViewModel::CityColumn)).toString(), QString());
        QCOMPARE(model.data(model.index(1, 0), UserViewModel::PermissionRole).value<quint64>(), quint64(16));
        QCOMPARE(model.data(model.index(1, 0), UserViewModel::IdRole).toInt(), 11);
        QCOMPARE(model.data(model.index(1, 0), UserViewModel::NameRole).toString(), QStringLiteral("Б"));
        // The model has no check lists, so it offers no check state and a view draws no boxes.
        QVERIFY(!model.data(model.index(0, 0), Qt::CheckStateRole).isValid());

        // A refusal names no request: a model that asked nothing passes it
        // over.
        QTest::ignoreMessage(QtDebugMsg, "incorrect response from server");
        announceReply(comm(), 8, UserTableCvdh::ResList,
                      written([](MoxOStream& out) { JsonHandler::writeStatus(out, 3001, QStringLiteral("no")); }));
        QCOMPARE(int(model.load()->state()), int(ListLoad::Loaded));
        // A refused answer to its own request changes nothing that is shown.
        QVERIFY(m_link.connect());
        model.reload(false);
        QTest::ignoreMessage(QtDebugMsg, "incorrect response from server");
        QByteArray refused = written([](MoxOStream& out) { JsonHandler::writeStatus(out, 3001, QStringLiteral("no")); });
        announceReply(comm(), 8, UserTableCvdh::ResList, refused);
        QCOMPARE(shownIds(model), QList<int>({12, 11}));
        // The count is still 1 from the first list, so the issue windows keep the names they have.
        QCOMPARE(labels.count(), 1);
        // It is said, with its code, over the rows.
        QCOMPARE(int(model.load()->state()), int(ListLoad::Refused));
        QCOMPARE(model.load()->error(), 3001);
        // A list with no array in it is refused as ill-formed.
        model.reload(false);
        QTest::ignoreMessage(QtDebugMsg, "incorrect response from server");
        announceReply(comm(), 8, UserTableCvdh::ResList,
                      written([](MoxOStream& out) { JsonHandler::writeData(out, QJsonObject()); }));
        // The envelope is good but its data is an object. The model reports its own error code
        // here, as the server sent none.
        QCOMPARE(model.load()->error(), int(JsonHandler::StatusBadFormat));
        QCOMPARE(shownIds(model), QList<int>({12, 11}));
        // Another window's list (nothing of the model's is out) leaves the
        // refusal said; the answer to the model's next request ends it.
        answer(users);
        QCOMPARE(int(model.load()->state()), int(ListLoad::Refused));
        model.reload(false);
        answer(users);
        QCOMPARE(int(model.load()->state()), int(ListLoad::Loaded));
    }

    void coordinatesAndBold()
    {
        // User 12 has no lat or lon in its JSON, which reads as 0 and 0 and shows as an empty
        // cell.
        UserViewModel model;
        QJsonObject placed = user(11, QStringLiteral("A"));
        placed.insert(QStringLiteral("lat"), 55.75);
        placed.insert(QStringLiteral("lon"), 37.6173);
        answer({placed, user(12, QStringLiteral("B"))});
        QCOMPARE(model.cellData(0, UserViewModel::CoordinatesColumn).toString(), QStringLiteral("55.7500, 37.6173"));
        QCOMPARE(model.cellData(1, UserViewModel::CoordinatesColumn).toString(), QString());
        // No font at all, rather than a plain one, leaves the view's own font in use.
        QVERIFY(!model.data(model.index(1, 2), Qt::FontRole).isValid());
        m_root->dataModel->onlineUserListModelPtr->setValue({12}, nullptr);
        // The online change asks again; the answer carries the same users.
        answer({placed, user(12, QStringLiteral("B"))});
        for (int column = 0; column < model.columnCount(); ++column)
            QVERIFY(model.data(model.index(1, column), Qt::FontRole).value<QFont>().bold());
        // User 11 is not in the online list {12}, so its row has no font of its own even after the
        // rebuild.
        QVERIFY(!model.data(model.index(0, 1), Qt::FontRole).isValid());
    }

    // Coordinates that are no numbers show as absent: JSON has no word for
    // them, but a number beyond a float's range reads as infinite.
    void coordinatesThatAreNoNumbers_data()
    {
        QTest::addColumn<QByteArray>("lat");
        QTest::addColumn<QByteArray>("lon");
        QTest::addColumn<QString>("shown");
        // 1e300 fits a double, but a float ends near 3.4e38, so the value becomes infinite when it
        // is narrowed.
        QTest::newRow("both infinite") << QByteArray("1e300") << QByteArray("1e300") << QString();
        QTest::newRow("opposite infinities") << QByteArray("-1e300") << QByteArray("1e300") << QString();
        // One bad half empties the whole cell; 37.5 is not shown alone.
        QTest::newRow("latitude only") << QByteArray("1e300") << QByteArray("37.5") << QString();
        QTest::newRow("placed") << QByteArray("55.75") << QByteArray("37.5") << QStringLiteral("55.7500, 37.5000");
    }

    void coordinatesThatAreNoNumbers()
    {
        QFETCH(QByteArray, lat);
        QFETCH(QByteArray, lon);
        QFETCH(QString, shown);
        UserViewModel model;
        QJsonObject placed = user(11, QStringLiteral("A"));
        placed.insert(QStringLiteral("lat"), 11111.5);
        placed.insert(QStringLiteral("lon"), 22222.5);
        QJsonObject envelope;
        envelope.insert(QStringLiteral("status"), 0);
        envelope.insert(QStringLiteral("data"), QJsonArray{placed});
        QByteArray text = QJsonDocument(envelope).toJson(QJsonDocument::Compact);
        text.replace("11111.5", lat);
        text.replace("22222.5", lon);
        // The text is written as it is; writeData would wrap it in a second envelope.
        announceReply(comm(), 8, UserTableCvdh::ResList, written([&](MoxOStream& out) { out.writeByteArray(text); }));
        // The user stays in the list; bad coordinates cost it only the one cell.
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.cellData(0, UserViewModel::CoordinatesColumn).toString(), shown);
    }

    void filters()
    {
        // The organisation is not in the JSON list, so user 13 can match organisation 5 only
        // through this replicated row.
        UserTableRow replicated;
        replicated.id = 13;
        replicated.orgId = 5;
        tables(m_root.data())->userTableModel->table()->append(replicated);
        UserViewModel model;
        QSignalSpy labels(&model, &UserViewModel::signal_loadUser);
        // User 11 has rate 0 and the others the default 1, which is what the rate filter tells
        // apart.
        const QJsonArray users{user(11, QStringLiteral("A"), 16, 0, 0), user(12, QStringLiteral("B")),
                               user(13, QStringLiteral("C"))};
        answer(users);
        QCOMPARE(shownIds(model), QList<int>({11, 12, 13}));

        // An empty id filter lets nobody through. It is not the same as having no filter.
        model.setIdFilter({});
        answer(users);
        QCOMPARE(shownIds(model), QList<int>());
        // The order of the ids given does not matter: the rows still come out by name.
        model.setIdFilter({13, 11});
        answer(users);
        QCOMPARE(shownIds(model), QList<int>({11, 13}));
        model.setOrgFilter(5);
        answer(users);
        QCOMPARE(shownIds(model), QList<int>({13}));
        // User 12 is back, though it is neither in {13, 11} nor in organisation 5: the id and
        // organisation filters no longer apply. User 11 is dropped for its rate 0.
        model.setRateFilter(true);
        answer(users);
        QCOMPARE(shownIds(model), QList<int>({12, 13}));
        // The unshown user is still named.
        QVERIFY((labels.last().at(0).value<QMap<int, QString>>().contains(11)));
        // clearFilter() has to undo the id filter just set. If it stayed, the rate filter would
        // leave nothing, as user 11 has no rate.
        model.setIdFilter({11});
        model.clearFilter();
        answer(users);
        QCOMPARE(shownIds(model), QList<int>({12, 13}));   // the rate filter stays
        model.setRateFilter(false);
        answer(users);
        QCOMPARE(shownIds(model), QList<int>({11, 12, 13}));
    }

    void filterAsksAgain()
    {
        QVERIFY(m_link.connect());
        UserViewModel model;
        // Nothing is answered in this test, yet each filter change sends its own request: a filter
        // does not wait for the answer to the one before.
        model.setOrgFilter(4);
        QTRY_COMPARE(m_link.server->receivedCount(8, UserTableCvdh::ReqList), 1);
        model.clearFilter();
        QTRY_COMPARE(m_link.server->receivedCount(8, UserTableCvdh::ReqList), 2);
        // A change of the replicated users asks again too.
        announce(tables(m_root.data())->userTableModel);
        QTRY_COMPARE(m_link.server->receivedCount(8, UserTableCvdh::ReqList), 3);
    }

    // A list that comes ends the request a change of the replicated tables
    // made, whoever asked: the next change asks at once, not after the
    // reply time-out.
    void answerLetsTheNextChangeAsk()
    {
        QVERIFY(m_link.connect());
        // Longer than any wait here: only an answer lets the next change go.
        comm()->rxTimeout->setValue(600000, nullptr);
        UserViewModel model;
        // Counted from here, so the checks do not depend on whether building the model sends a
        // request.
        const int before = m_link.server->receivedCount(8, UserTableCvdh::ReqList);
        announce(tables(m_root.data())->userTableModel);
        QTRY_COMPARE(m_link.server->receivedCount(8, UserTableCvdh::ReqList), before + 1);
        // Ends the wait of the first change. Without it the second announce would be held back, as
        // the time-out set above is far longer than QTRY_COMPARE waits.
        answer({user(11, QStringLiteral("A"))});
        announce(tables(m_root.data())->userTableModel);
        QTRY_COMPARE(m_link.server->receivedCount(8, UserTableCvdh::ReqList), before + 2);
        answer({user(11, QStringLiteral("A")), user(12, QStringLiteral("B"))});
        // A change of the groups asks for the users again just as a change of the users does.
        announce(tables(m_root.data())->groupTableModel);
        QTRY_COMPARE(m_link.server->receivedCount(8, UserTableCvdh::ReqList), before + 3);
        QCOMPARE(shownIds(model), QList<int>({11, 12}));
    }

    void terminalFilter()
    {
        UserViewModel model;
        const QJsonArray users{user(11, QStringLiteral("A")), user(12, QStringLiteral("B")),
                               user(13, QStringLiteral("C"))};
        // Until this terminal's users are known the filter lets nobody through, which is why the
        // list below comes out empty.
        model.setTrmFilter(7);
        // A record is 20 bytes and starts with the user's id, 0x0c = 12 here and 0x0d = 13 below.
        // The two differ further on as well, yet both users are shown in the end.
        const QByteArray record12 = hex("0c 00 00 00 01 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00");
        const QByteArray record13 = hex("0d 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
        // Another terminal's answer, then a torn record: nothing changes.
        announceReply(comm(), 20, 6, hex("00 00 00 00 08 00 00 00") + record12);
        // 20 + 19 = 39 bytes of records is no multiple of 20. The answer is dropped whole, so even
        // user 12, whose record is complete, is not let through.
        announceReply(comm(), 20, 6, hex("00 00 00 00 07 00 00 00") + record12 + record13.left(19));
        answer(users);
        QCOMPARE(shownIds(model), QList<int>());
        announceReply(comm(), 20, 6, hex("00 00 00 00 07 00 00 00") + record12 + record13);
        // The ids from the terminal are applied to the list that comes after them.
        answer(users);
        QCOMPARE(shownIds(model), QList<int>({12, 13}));
    }

    void checkLists()
    {
        UserViewModel model;
        answer({user(11, QStringLiteral("A")), user(12, QStringLiteral("B")), user(13, QStringLiteral("C"))});
        QVERIFY(!model.data(model.index(0, 0), Qt::CheckStateRole).isValid());
        CheckIdLists lists;
        // The ids bound at the start. Changes are kept apart from them in added and removed, so
        // ticking something back leaves no trace.
        lists.ids = {11, 12};
        model.setCheckLists(lists);
        QCOMPARE(model.data(model.index(1, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(model.data(model.index(2, 0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        // The box belongs to column 0 alone.
        QVERIFY(!model.data(model.index(1, 1), Qt::CheckStateRole).isValid());

        // User 12 was bound, so clearing its box puts it in removed, and ticking it again takes it
        // out.
        QVERIFY(model.setData(model.index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
        QCOMPARE(model.checkLists().removed, QList<int>({12}));
        QCOMPARE(model.data(model.index(1, 0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QVERIFY(model.setData(model.index(1, 0), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(model.checkLists().removed.isEmpty());
        // User 13 was not bound, so here the change is kept in added; clearing the box cancels it.
        QVERIFY(model.setData(model.index(2, 0), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(model.checkLists().added, QList<int>({13}));
        QVERIFY(model.setData(model.index(2, 0), Qt::Unchecked, Qt::CheckStateRole));
        QVERIFY(!model.checkLists().hasChanges());
        // Other roles and columns change nothing.
        QVERIFY(model.setData(model.index(2, 1), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(model.setData(model.index(2, 0), Qt::Checked, Qt::EditRole));
        QVERIFY(!model.checkLists().hasChanges());
        // Row 0 is user 11, who was bound and is now removed. Row 2 is user 13, not bound, so
        // there is nothing to undo. Row 9 is past the last of the three rows and is skipped.
        model.setRowsChecked({0, 2, 9}, false);
        QCOMPARE(model.checkLists().removed, QList<int>({11}));
    }

    // "Система" and the other accounts below id 10 are listed, but a picker
    // never offers them: the server refuses to bind them. Rows shown before
    // the picker's checks came are rebuilt without them; their names still
    // go out to the issue windows.
    void pickerLeavesOutSystemAccounts()
    {
        UserViewModel model;
        QSignalSpy labels(&model, &UserViewModel::signal_loadUser);
        const QJsonArray users{user(1, QStringLiteral("Система")), user(2, QStringLiteral("Системная запись 2")),
                               user(9, QStringLiteral("Системная запись 9")), user(10, QStringLiteral("Демидов")),
                               user(11, QStringLiteral("Смирнова"))};
        answer(users);
        // All are listed while there are no check lists, in order of name: "Демидов", "Система",
        // the two longer system names, "Смирнова". User 10 is the first id that a picker offers.
        QCOMPARE(shownIds(model), QList<int>({10, 1, 2, 9, 11}));

        CheckIdLists lists;
        // Account 1 is bound already. It is hidden all the same, and must not end up in removed
        // merely because it has no row.
        lists.ids = {1, 11};
        model.setCheckLists(lists);
        // Setting the check lists rebuilds the rows at once, with no new answer.
        QCOMPARE(shownIds(model), QList<int>({10, 11}));
        answer(users);
        QCOMPARE(shownIds(model), QList<int>({10, 11}));
        QVERIFY((labels.last().at(0).value<QMap<int, QString>>().contains(1)));
        // Ticking all that is shown touches no system account.
        model.setRowsChecked({0, 1}, true);
        QCOMPARE(model.checkLists().added, QList<int>({10}));
        QVERIFY(model.checkLists().removed.isEmpty());
    }

    void writableNamesakesAndSort()
    {
        UserViewModel model;
        // Two users share a name and differ in permission, 16 and 32, and both count as writable.
        // User 13 has permission 2 and does not.
        answer({user(11, QStringLiteral("Иванов"), 16, 0, 3), user(12, QStringLiteral("Иванов"), 32, 0, 1),
                user(13, QStringLiteral("Петров"), 2, 0, 2)});
        const QMap<QString, int> byName = model.writableUsersByName();
        // A name can lead to one id only, so of the two namesakes just 12 is found this way. The
        // map by id below keeps both, which makes it the one to use where neither may be lost.
        QCOMPARE(byName.size(), 1);
        QCOMPARE(byName.value(QStringLiteral("Иванов")), 12);
        QCOMPARE(model.writableUsers(), (QMap<int, QString>{{11, QStringLiteral("Иванов")},
                                                            {12, QStringLiteral("Иванов")}}));
        model.sort(UserViewModel::IdColumn, Qt::DescendingOrder);
        QCOMPARE(shownIds(model), QList<int>({13, 12, 11}));
        // Floats are not compared: the order stays.
        model.sort(UserViewModel::RateColumn, Qt::AscendingOrder);
        // By rate the order would be 12, 13, 11 (1, 2, 3). The rows stay as the sort by id left
        // them.
        QCOMPARE(shownIds(model), QList<int>({13, 12, 11}));
        QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Создатель"));
        // A column with no title of its own shows its number counted from 1, as Qt does by
        // default.
        QCOMPARE(model.headerData(10, Qt::Horizontal).toString(), QStringLiteral("11"));
        QVERIFY(!(model.flags(model.index(0, 1)) & Qt::ItemIsEditable));
        // Column 0 can be ticked even with no check lists set; what keeps the box away then is
        // that data() gives no check state.
        QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable);
    }

private:
    // Declared first and so destroyed last, after the link and the models.
    QScopedPointer<MoxApplication> m_app;
    QScopedPointer<RootModel> m_root;
    SocketToStandin m_link;
};

// The test class is declared in this source file, so the moc output has to be included below;
// otherwise its meta-object would be missing when linking.
QTEST_MAIN(TestUserViewModel)
#include "tst_userviewmodel.moc"
