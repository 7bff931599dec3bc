#include <QtTest>

#include "ReceiveTestUtil.h"
#include "RootModel.h"
#include "SettlementsTableCvdh.h"
#include "SettlementsTestUtil.h"
#include "SettlementsViewModel.h"
#include "SocketToStandin.h"
#include "TestApplication.h"
#include "WireBytes.h"

using namespace SettlementsTest;

namespace {

// Text that is malformed or holds no object gives an empty object, which keys() rejects, so a
// typing error in a data row cannot pass as a line of defaults.
QJsonObject parse(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

// The settlement lines as the list answers give them: how each key is
// read, what the cells show, and when the model asks for the list.
class TestSettlementsViewModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_app.reset(newTestApplication()); }

    // The model is left to the tests: a local one dies at the end of its test, before cleanup()
    // takes the root model away.
    void init()
    {
        m_root.reset(new RootModel);
        rootModelPtr = m_root.data();
        QVERIFY(m_link.connect());
    }

    void cleanup()
    {
        m_link.close();
        m_root.reset();
        rootModelPtr = nullptr;
    }

    // Although it stands among the slots it is not run as a test, since Qt Test takes only slots
    // that return void.
    CommClientModel* comm() { return m_root->commClientModel.typed(); }

    void keys_data()
    {
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<QStringList>("cells");

        // Missing keys give the defaults: 0 for whole numbers and the rate, "0.00" for the amount,
        // empty texts and "Нет" for the flag.
        QTest::newRow("the id alone") << QByteArray(R"({"id": 5})")
                                      << QStringList{"5", "0", "", "0", "0", "0", "0.00", "", "Нет"};
        // The date comes with dots and is shown with dashes; the amount gets two decimals, 1234.5
        // as "1234.50", while the rate 250 gets none.
        QTest::newRow("a whole line")
            << QByteArray(R"({"id": 7, "userId": 12, "userName": "Кузнецов", "taskId": 1078, "hours": 3,
                              "ratePerHour": 250, "paidAmount": 1234.5, "createDate": "2014.05.06 07:08:09",
                              "paidUp": true})")
            << QStringList{"7", "12", "Кузнецов", "1078", "3", "250", "1234.50", "2014-05-06 07:08:09", "Да"};
        // 2.5 is not cut to 2: a number that is not whole counts as absent.
        QTest::newRow("fractional hours read as none") << QByteArray(R"({"id": 1, "hours": 2.5})")
                                                       << QStringList{"1", "0", "", "0", "0", "0", "0.00", "", "Нет"};
        QTest::newRow("paidUp 1 is no boolean") << QByteArray(R"({"id": 1, "paidUp": 1})")
                                                << QStringList{"1", "0", "", "0", "0", "0", "0.00", "", "Нет"};
        // Only the dotted form is read, so the very text a cell would show is refused as input and
        // the cell stays empty.
        QTest::newRow("a dashed date does not parse")
            << QByteArray(R"({"id": 1, "createDate": "2014-05-06 07:08:09"})")
            << QStringList{"1", "0", "", "0", "0", "0", "0.00", "", "Нет"};
        // 3000000000 is above the int limit of 2147483647 and 1e300 is beyond a float, so both
        // become 0. The task -1 fits an int and is kept, negative or not. Numbers given as text
        // are not converted.
        QTest::newRow("texts and out-of-range numbers give the defaults")
            << QByteArray(R"({"id": "5", "userId": 3000000000, "userName": 12, "taskId": -1,
                              "ratePerHour": 1e300, "paidAmount": "10"})")
            << QStringList{"0", "0", "", "-1", "0", "0", "0.00", "", "Нет"};
    }

    void keys()
    {
        QFETCH(QByteArray, element);
        QFETCH(QStringList, cells);
        SettlementsViewModel model;
        const QJsonObject object = parse(element.constData());
        QVERIFY(!object.isEmpty());
        wire::announceReply(comm(), 34, 8, listBody(QJsonArray{object}));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.columnCount(), 9);
        for (int column = 0; column < cells.size(); ++column)
            QCOMPARE(model.index(0, column).data().toString(), cells.at(column));
    }

    // Numbers stay numbers, so that views sort and align them as such.
    void displayTypes()
    {
        SettlementsViewModel model;
        wire::announceReply(comm(), 34, 8, listBody(QJsonArray{line(3, 12, 500, false)}));
        QCOMPARE(model.index(0, 0).data().userType(), int(QMetaType::Int));
        QCOMPARE(model.index(0, 5).data().userType(), int(QMetaType::Float));
        QCOMPARE(model.index(0, 5).data().toFloat(), 250.0f);
        // The amount is the exception: it is given as text, which keeps its two decimals.
        QCOMPARE(model.index(0, 6).data().userType(), int(QMetaType::QString));
    }

    void rolesAndFlags()
    {
        SettlementsViewModel model;
        wire::announceReply(comm(), 34, 8, listBody(QJsonArray{line(3, 12, 500, false), line(4, 17, 1, true)}));
        QCOMPARE(model.rowCount(), 2);
        for (int column = 0; column < 9; ++column) {
            // The user's id and the line's id come from any cell of the row, so a view may ask
            // whichever column was pressed.
            QCOMPARE(model.index(1, column).data(Qt::UserRole), QVariant(17));
            QCOMPARE(model.index(1, column).data(Qt::UserRole + 1), QVariant(4));
            // 33 is selectable (1) plus enabled (32), so no cell can be edited.
            QCOMPARE(int(model.flags(model.index(1, column))), 33);
        }
        QVERIFY(!model.index(0, 1).data(Qt::EditRole).isValid());
        QVERIFY(!model.index(0, 1).data(Qt::ToolTipRole).isValid());
        QVERIFY(!model.data(model.index(0, 9), Qt::DisplayRole).isValid());
        QVERIFY(!model.data(QModelIndex(), Qt::UserRole).isValid());
        // Rows outside the list give a null pointer, here -1 and 2 with two rows, so callers must
        // check before use.
        QVERIFY(model.rowAt(-1) == nullptr);
        QVERIFY(model.rowAt(2) == nullptr);
        QCOMPARE(model.rowAt(1)->id, 4);
        QVERIFY(model.rowAt(QModelIndex()) == nullptr);
        QCOMPARE(model.rowAt(model.index(0, 8))->id, 3);

        // The list's order stays, whatever the view asks.
        model.sort(0, Qt::DescendingOrder);
        // The ids are 3 and 4, so a descending sort that worked would have put 4 first.
        QCOMPARE(model.rowAt(0)->id, 3);
    }

    void headers()
    {
        SettlementsViewModel model;
        // The stray spaces belong to the captions and are compared exactly.
        const QStringList expected{"#", "ID Пользователя ", "  Имя ", "№ задачи ", "Часы", "Ставка ",
                                   "Сумма к оплате", "Дата создания", "Оплачено"};
        for (int section = 0; section < expected.size(); ++section)
            QCOMPARE(model.headerData(section, Qt::Horizontal).toString(), expected.at(section));
        // Past the last caption Qt's own default answers: the section plus one, 9 giving "10".
        QCOMPARE(model.headerData(9, Qt::Horizontal).toString(), QStringLiteral("10"));
        QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
        QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    }

    // Lines come only from a whole list of device 34: anything else, a bad
    // list too, leaves them.
    void listAnswers_data()
    {
        QTest::addColumn<int>("dev");
        QTest::addColumn<int>("cmd");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("complains");

        // The bare 7 is no object; it is skipped without spoiling the list, which leaves three
        // rows.
        const QJsonArray three{line(1, 12, 1, true), 7, line(2, 12, 2, false), line(3, 13, 3, false)};
        QTest::newRow("a list, a number skipped") << 34 << 8 << listBody(three) << 3 << false;
        // An empty list is a good answer and clears the table, unlike a bad one.
        QTest::newRow("an empty list") << 34 << 8 << listBody(QJsonArray()) << 0 << false;
        // The one row left in this and the following cases is the line listAnswers() puts in
        // first.
        QTest::newRow("status 3001") << 34 << 8 << listBody(three, 3001) << 1 << true;
        QTest::newRow("data is no array")
            << 34 << 8 << listBody(QJsonObject{{"status", 0}, {"data", QJsonObject{}}}) << 1 << true;
        QTest::newRow("a body torn short") << 34 << 8 << listBody(three).left(20) << 1 << true;
        // The body is a valid empty list, so only the device number keeps it from clearing the
        // row.
        QTest::newRow("another device") << 8 << 8 << listBody(QJsonArray()) << 1 << false;
        QTest::newRow("another command") << 34 << 4 << wire::le32(0) << 1 << false;
    }

    void listAnswers()
    {
        QFETCH(int, dev);
        QFETCH(int, cmd);
        QFETCH(QByteArray, body);
        QFETCH(int, rows);
        QFETCH(bool, complains);
        SettlementsViewModel model;
        wire::announceReply(comm(), 34, 8, listBody(QJsonArray{line(9, 12, 9, false)}));
        QCOMPARE(model.rowCount(), 1);
        // Created after the first list, the spy counts only the resets of the answer under test.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        // Qt Test also fails the test if an announced message never comes, so this demands the
        // complaint as well as hiding it.
        if (complains)
            QTest::ignoreMessage(QtDebugMsg, "incorrect response from server");
        wire::announceReply(comm(), quint8(dev), quint8(cmd), body);
        QCOMPARE(model.rowCount(), rows);
        // A good list resets the model exactly once, even an empty one; a bad or foreign answer
        // must not reset it at all.
        QCOMPARE(resets.count(), dev == 34 && cmd == 8 && !complains ? 1 : 0);
    }

    // Built, it asks once; every push of the replicated table asks again,
    // and the lines stay until the answer.
    void asksWhenBuiltAndOnEveryPush()
    {
        SettlementsViewModel model;
        // The request travels over the link, so the test has to wait for it with the event loop
        // running.
        QTRY_COMPARE(m_link.server->receivedCount(34, 7), 1);
        QCOMPARE(m_link.server->lastReceived(34, 7).body, QByteArray());
        wire::announceReply(comm(), 34, 8, listBody(QJsonArray{line(1, 12, 1, false)}));
        m_root->dataModel->staticTableModel->settlementsTableModel.get()->emitChanged(nullptr);
        QTRY_COMPARE(m_link.server->receivedCount(34, 7), 2);
        // The second request has arrived but is unanswered, so the old line must still be there.
        QCOMPARE(model.rowCount(), 1);
        wire::announceReply(comm(), 34, 8, listBody(QJsonArray{line(1, 12, 1, true), line(2, 12, 1, false)}));
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.index(0, 8).data().toString(), QStringLiteral("Да"));
    }

    // Exact bytes of the four requests.
    void requestBytes()
    {
        SettlementsTableRow row;
        row.id = 7;
        row.userId = 12;
        row.userName = QStringLiteral("Ян");
        row.taskId = 1078;
        row.hours = 4;
        row.ratePerHour = 520;
        row.paidAmount = 2080;
        row.createDate = QDateTime::fromMSecsSinceEpoch(1700000000000);
        row.paidUp = 1;
        // The fields in order, little-endian: id 7, user 12, the name as its length in bytes (4)
        // and two UTF-16 letters, task 1078 (0x0436), hours 4, the rate and the amount as 32-bit
        // floats, the date as 64-bit milliseconds, and one byte for the flag.
        const QByteArray body = wire::hex("07000000 0c000000 04000000 2f043d04 36040000 04000000 00000244 00000245"
                                          "0068e5cf8b010000 01");
        QVERIFY(SettlementsTableCvdh::sendReqEdit(row));
        QVERIFY(SettlementsTableCvdh::sendReqDelete(7));
        QVERIFY(SettlementsTableCvdh::sendReqAdd(row));
        // The add request is sent last and one connection keeps the order, so once it has arrived
        // the edit and the delete can be read without waiting. Its body differs from the edit's
        // only in the first four bytes, where the id is 0 although the row holds 7.
        QTRY_COMPARE(m_link.server->receivedCount(34, 1), 1);
        QCOMPARE(m_link.server->lastReceived(34, 3).body, body);
        QCOMPARE(m_link.server->lastReceived(34, 5).body, wire::hex("07000000"));
        // The server gives the id.
        QCOMPARE(m_link.server->lastReceived(34, 1).body, wire::hex("00000000") + body.mid(4));

        m_link.close();
        // With the link closed the senders report failure through their result, which callers need
        // to look at.
        QVERIFY(!SettlementsTableCvdh::sendReqList());
        QVERIFY(!SettlementsTableCvdh::sendReqEdit(row));
    }

    // A row cut before its flag is not a row.
    void binaryRowNeedsItsFlag()
    {
        SettlementsTableRow row;
        row.id = 3;
        row.paidUp = 1;
        MoxOStream out;
        row.writeDataTo(out);
        const QByteArray whole = wire::bytesOf(out);
        // The flag is the last byte written, so dropping one byte removes just that and leaves the
        // other fields whole.
        MoxFixedBuf cut = wire::bufferOf(whole.left(whole.size() - 1));
        MoxIStream in(&cut, 0);
        SettlementsTableRow read;
        QVERIFY(!read.readDataFrom(in));
        MoxFixedBuf all = wire::bufferOf(whole);
        MoxIStream again(&all, 0);
        // The same row object is read into again, so a failed read must not prevent a later good
        // one.
        QVERIFY(read.readDataFrom(again));
        QCOMPARE(int(read.paidUp), 1);
    }

private:
    QScopedPointer<MoxApplication> m_app;
    QScopedPointer<RootModel> m_root;
    SocketToStandin m_link;
};

QTEST_MAIN(TestSettlementsViewModel)
#include "tst_settlementsviewmodel.moc"
