// The users of a terminal: the model's reading of reply 6 and its join with
// the replicated tables, and the tab's menu, keys and openers, with the
// replies put straight into the receive buffer.

#include <QtTest>
#include <QMenu>

#include "../OrgWidget/DictionaryTestUtil.h"
#include "CheckPickerRecorder.h"
#include "MoxApplication.h"
#include "MoxSettings.h"
#include "OrgTable.h"
#include "SocketToStandin.h"
#include "TableView.h"
#include "TestApplication.h"
#include "UserOfTrmTableModel.h"
#include "UserOfTrmTableWidget.h"
#include "WindowOpeners.h"
#include "WireBytes.h"

using namespace DictionaryTest;
using wire::le32;

namespace {

// Not a row in a replicated table: the tests use it to match a reply's terminal word and as the id
// handed to the SMS rules opener.
constexpr int TrmId = 1005;

// A record takes 20 bytes: the user id in 4, then the SMS mask and the email mask in 8 each. The
// row "record cut short" depends on this layout, as its left(12) keeps the id and the SMS mask and
// drops the email mask.
QByteArray record(qint32 userId, quint64 sms, quint64 email)
{
    return le32(userId) + wire::le64(qint64(sms)) + wire::le64(qint64(email));
}

// The leading zero is the result code, which a refusal replaces with its error number. With no
// records the body is 8 bytes long and still a complete answer, meaning that nobody is bound to
// the terminal.
QByteArray usersReply(int trmId, const QByteArray& records = QByteArray())
{
    return le32(0) + le32(trmId) + records;
}

// Ids are read from column 0 in row order, so comparing this list checks the sort order as well as
// which users are shown.
QList<int> idsOf(const QAbstractItemModel* model)
{
    QList<int> ids;
    for (int row = 0; row < model->rowCount(); ++row)
        ids.append(model->index(row, 0).data().toInt());
    return ids;
}

// Gives -1 when the id has no row. Tests look rows up by id because the models sort by name at
// first, so a row number says nothing about the place of a record in the reply.
int rowOf(const QAbstractItemModel* model, int id)
{
    return idsOf(model).indexOf(id);
}

// What the recording openers were asked for.
struct Opened
{
    // The order of these fields matters: registerRecorders() fills the struct by position, and id
    // and mode are both int, so swapping them would still compile.
    WindowKind kind;
    int id;
    int mode;
    WindowContext context;
};

} // namespace

// Each test builds its own model or widget on the RootModel that init() prepares, then hands it
// bytes through reply(). The checks follow at once, without waiting, so they depend on the reply
// being handled before reply() returns.
class TestUserOfTrmTable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_app.reset(newTestApplication()); }

    void init()
    {
        // A fresh root for each test keeps rows, rights and pending requests of one test out of
        // the next. The global pointer is set before the rights and tables are filled, and so
        // before a model is built on them.
        m_root.reset(new RootModel);
        rootModelPtr = m_root.data();
        setRights(CfgEdit, 0);
        // Id 5 plays the reserved account: the menu, click and key tests expect no card for it,
        // while it still takes up a row in the list.
        addUser(5, QStringLiteral("Системная запись 5"), 1);
        addUser(12, QStringLiteral("Кузнецов Игорь"), 1);
        addUser(15, QStringLiteral("Лебедев Павел"), 2);
        addUser(20, QStringLiteral("Григорьев Николай"), 1);
        // The lower-case first letter is deliberate: sorting() needs a name whose place differs
        // between code unit order and alphabetical order.
        addUser(21, QStringLiteral("аксенов Пётр"), 2);
        // Organisation 2 alone gets a row, so a name in the organisation column can be checked for
        // users 15 and 21; users of organisation 1 have none to look up.
        OrgTableRow bank;
        bank.id = 2;
        bank.name = QStringLiteral("Севторгбанк");
        tables(m_root.data())->orgTableModel->table()->append(bank);
        addCity(m_root.data(), 3, 1, QStringLiteral("Москва"));
        addJob(m_root.data(), 13, QStringLiteral("Специалист"));
        m_opened.clear();
    }

    // The openers are cleared because the recorders capture this test object and because the
    // "nothing registered" case needs an empty registry. The global pointer is nulled before the
    // root is destroyed, so it does not dangle in between. Clearing the settings keeps stored
    // widget state from reaching the next test.
    void cleanup()
    {
        m_link.close();
        WindowOpeners::clear();
        rootModelPtr = nullptr;
        m_root.reset();
        MoxUserSettings().settings()->clear();
    }

    void joinsTheReplyWithTheUserTable()
    {
        UserOfTrmTableModel model;
        model.setTerminal(TrmId);
        QVERIFY(model.isWaiting());
        QCOMPARE(model.rowCount(), 0);

        // The records are out of name order on purpose, and 77 has no user row. That lets the
        // checks below tell the sorted, joined rows (12, 15) from the raw bindings, which keep the
        // reply's order (15, 12, 77).
        reply(usersReply(TrmId, record(15, 1, 0) + record(12, 0, 0) + record(77, 1, 1)));
        QVERIFY(!model.isWaiting());
        // By name at first; user 77 is not in the user table.
        QCOMPARE(idsOf(&model), (QList<int>{12, 15}));
        QCOMPARE(model.boundIds(), (QList<int>{15, 12, 77}));
        const int lebedev = rowOf(&model, 15);
        QCOMPARE(model.index(lebedev, 1).data().toString(), QStringLiteral("Лебедев Павел"));
        QCOMPARE(model.index(lebedev, 2).data().toString(), QStringLiteral("Севторгбанк"));
        QCOMPARE(model.index(lebedev, 3).data().toString(), QStringLiteral("Специалист"));
        QCOMPARE(model.index(lebedev, 4).data().toString(), QStringLiteral("Москва"));
        QCOMPARE(model.index(lebedev, 7).data().toString(), Tetmask(1, 0).toString());
        QVERIFY(!model.index(lebedev, 7).data().toString().isEmpty());
        QCOMPARE(model.index(lebedev, 8).data().toString(), QString());
        // Two zero masks show nothing either.
        QCOMPARE(model.index(rowOf(&model, 12), 7).data().toString(), QString());
        // User 20 exists in the user table but was not in the reply, so the lookup falls back to
        // an empty mask.
        QCOMPARE(model.smsMaskOf(15), Tetmask(1, 0));
        QCOMPARE(model.smsMaskOf(20), Tetmask());
        QCOMPARE(model.columnCount(), 9);
        QCOMPARE(model.headerData(7, Qt::Horizontal).toString(), QStringLiteral("SMS Уведомление"));
        // Columns run from 0 to 8, so section 9 lies past the end and gets Qt's default header,
        // the section number plus one.
        QCOMPARE(model.headerData(9, Qt::Horizontal).toString(), QStringLiteral("10"));
        // 49 is 32 + 16 + 1: enabled, user checkable and selectable. The other column gives 33,
        // which lacks the 16, so the check box belongs to the id column.
        QCOMPARE(int(model.flags(model.index(0, 0))), 49);
        QCOMPARE(int(model.flags(model.index(0, 1))), 33);

        // No records: the table empties.
        model.reload();
        // An empty list is an answer in its own right and must clear the rows, unlike the bodies
        // in ignoredReplies(), which leave them standing.
        reply(usersReply(TrmId));
        QCOMPARE(model.rowCount(), 0);
    }

    void onlineUsersAreBold()
    {
        UserOfTrmTableModel model;
        model.setTerminal(TrmId);
        reply(usersReply(TrmId, record(12, 0, 0) + record(15, 0, 0)));
        // The online list is set after the reply, so the bold font has to follow from the list
        // itself without asking for the users again.
        m_root->dataModel->onlineUserListModelPtr->setValue({15, 20}, nullptr);
        const QFont bold = model.index(rowOf(&model, 15), 3).data(Qt::FontRole).value<QFont>();
        QVERIFY(bold.bold());
        // An offline user gives an invalid value instead of a plain font, which leaves the choice
        // of font to the view.
        QVERIFY(!model.index(rowOf(&model, 12), 3).data(Qt::FontRole).isValid());
    }

    // Replies the model must leave alone: the table keeps what it had. Only
    // a refusal that answers the list's request (naming this terminal, or
    // naming none and the only request out) ends the wait, and is said with
    // its code; a record cut short is a garbled answer, asked for again in
    // time.
    void ignoredReplies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("stillWaiting");
        QTest::addColumn<int>("refusal");
        QTest::newRow("another terminal") << usersReply(TrmId + 1, record(20, 0, 0)) << true << 0;
        // Four bytes hold the code and no terminal. It counts as the answer here because the
        // reload is the one request out.
        QTest::newRow("error without terminal") << le32(4) << false << 4;
        QTest::newRow("error for this terminal") << le32(4) + le32(TrmId) << false << 4;
        // The first record is whole and the second stops after 12 of its 20 bytes. User 20 must
        // not appear either, so a reply is taken as a whole or not at all.
        QTest::newRow("record cut short") << usersReply(TrmId, record(20, 0, 0) + record(21, 0, 0).left(12)) << true
                                          << 0;
        // The explicit length is needed because the bytes are zeros; without it the constructor
        // would stop at the first one and give an empty array.
        QTest::newRow("under a word") << QByteArray("\0\0", 2) << true << 0;
    }

    void ignoredReplies()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, stillWaiting);
        QFETCH(int, refusal);
        // The request leaves: the refusal answers it.
        QVERIFY(m_link.connect());
        UserOfTrmTableModel model;
        model.setTerminal(TrmId);
        // This good reply gives the table something to lose: one row with SMS mask 1. The reload
        // then puts the model back into waiting, so the body under test meets a request that is
        // out.
        reply(usersReply(TrmId, record(12, 1, 0)));
        model.reload();
        reply(body);
        QCOMPARE(model.isWaiting(), stillWaiting);
        // Both directions are checked: a refusal must reach the Refused state, and the other
        // bodies must not.
        QCOMPARE(model.load()->state() == ListLoad::Refused, refusal != 0);
        if (refusal != 0)
            QCOMPARE(model.load()->error(), refusal);
        QCOMPARE(idsOf(&model), QList<int>{12});
        QCOMPARE(model.boundIds(), QList<int>{12});
        QCOMPARE(model.smsMaskOf(12), Tetmask(1, 0));
    }

    void tableChangesRedrawFromTheBindings()
    {
        UserOfTrmTableModel model;
        model.setTerminal(TrmId);
        // User 30 is bound but has no user row yet, so it is held back from the rows. Once the row
        // is added and announced it appears with no second reply, which shows that the model keeps
        // the bindings it could not join.
        reply(usersReply(TrmId, record(12, 0, 0) + record(30, 0, 0)));
        QCOMPARE(idsOf(&model), QList<int>{12});
        addUser(30, QStringLiteral("Новый Пользователь"), 1);
        announce(tables(m_root.data())->userTableModel);
        QCOMPARE(idsOf(&model), (QList<int>{12, 30}));
        // Users 12 and 30 both belong to organisation 1, so filtering by organisation 2 leaves no
        // rows.
        model.setOrgFilter(2);
        QCOMPARE(model.rowCount(), 0);
    }

    void sorting()
    {
        UserOfTrmTableModel model;
        model.setTerminal(TrmId);
        reply(usersReply(TrmId, record(12, 0, 0) + record(5, 0, 0) + record(21, 0, 0) + record(15, 0, 0)));
        // Ids must compare as numbers: as text in descending order, 5 would come first, not last.
        model.sort(0, Qt::DescendingOrder);
        QCOMPARE(idsOf(&model), (QList<int>{21, 15, 12, 5}));
        // Names are only equal when equal upper-cased; otherwise their code
        // units decide, so a name written in lower case comes last.
        model.sort(1, Qt::AscendingOrder);
        QCOMPARE(idsOf(&model), (QList<int>{12, 15, 5, 21}));
    }

    void menuEntries_data()
    {
        QTest::addColumn<quint64>("general");
        QTest::addColumn<quint64>("trm");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<int>("userId"); // 0: below the last row
        QTest::addColumn<QStringList>("texts");
        const QString props = QStringLiteral("Свойства");
        const QString bind = QStringLiteral("Привязать пользователей");
        const QString sms = QStringLiteral("Изменить правила уведомления СМС");
        // Either right brings the bind and SMS entries, and the card entry needs neither. The
        // reserved account loses the card entry but keeps the other two. Without openers the menu
        // stays empty even with CfgEdit.
        QTest::newRow("cfgEdit on a user") << CfgEdit << quint64(0) << true << 12 << QStringList{props, bind, sms};
        QTest::newRow("trmEdit on a user") << quint64(0) << TrmEdit << true << 12 << QStringList{props, bind, sms};
        QTest::newRow("no rights") << quint64(0) << quint64(0) << true << 12 << QStringList{props};
        QTest::newRow("below the rows") << CfgEdit << quint64(0) << true << 0 << QStringList{bind, sms};
        QTest::newRow("reserved account") << CfgEdit << quint64(0) << true << 5 << QStringList{bind, sms};
        QTest::newRow("nothing registered") << CfgEdit << quint64(0) << false << 12 << QStringList();
    }

    void menuEntries()
    {
        QFETCH(quint64, general);
        QFETCH(quint64, trm);
        QFETCH(bool, registered);
        QFETCH(int, userId);
        QFETCH(QStringList, texts);
        // Rights and openers are in place before the widget is built, so the case holds whether
        // they are read at construction or when the menu is made.
        setRights(general, trm);
        if (registered)
            registerRecorders();
        UserOfTrmTableWidget widget(nullptr, Qt::WindowFlags(), QString(), TrmId);
        reply(usersReply(TrmId, record(5, 0, 0) + record(12, 0, 0)));
        widget.resize(800, 400);
        widget.show();
        // Two pixels above the bottom edge of the viewport; the 400 pixel height leaves free space
        // there below the two rows.
        QPoint pos(10, widget.view()->viewport()->height() - 2);
        if (userId > 0) {
            const int row = rowOf(widget.model(), userId);
            pos = widget.view()->visualRect(widget.model()->index(row, 1)).center();
        }
        std::unique_ptr<QMenu> menu = widget.createContextMenu(pos);
        QCOMPARE(visibleMenuTexts(menu.get()), texts);
        // The menu carries the id of the user under the pointer. The reserved account is still
        // reported as 5 although it has no card entry, and below the rows the value reads as 0.
        QCOMPARE(menu->property("userId").toInt(), userId);
    }

    // Double click and Return open a person's card for viewing, Alt+E for
    // editing; reserved accounts and the keypad's Enter open nothing.
    void keysAndClicksOpenTheCard()
    {
        registerRecorders();
        UserOfTrmTableWidget widget(nullptr, Qt::WindowFlags(), QString(), TrmId);
        reply(usersReply(TrmId, record(5, 0, 0) + record(12, 0, 0)));
        widget.show();
        const QModelIndex reserved = widget.model()->index(rowOf(widget.model(), 5), 1);
        const QModelIndex person = widget.model()->index(rowOf(widget.model(), 12), 1);

        // The slot is called directly with an index, so this part does not depend on mouse
        // positions. The count of openings must stay at 0 for the reserved row, then go up by one
        // for the person.
        widget.tableViewDoubleClicked(reserved);
        QCOMPARE(m_opened.size(), 0);
        QCOMPARE(widget.userIdAt(reserved), -1);
        widget.tableViewDoubleClicked(person);
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.last().kind, WindowKind::UserCard);
        QCOMPARE(m_opened.last().id, 12);
        QCOMPARE(m_opened.last().mode, 4);

        widget.view()->setCurrentIndex(reserved);
        QTest::keyClick(widget.view(), Qt::Key_Return);
        QCOMPARE(m_opened.size(), 1);
        widget.view()->setCurrentIndex(person);
        // The keypad key comes before the main Return on the same row, so the unchanged count can
        // be blamed on the key and not on the row.
        QTest::keyClick(widget.view(), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(m_opened.size(), 1);
        QTest::keyClick(widget.view(), Qt::Key_Return);
        QCOMPARE(m_opened.size(), 2);
        QCOMPARE(m_opened.last().mode, 4);
        QTest::keyClick(widget.view(), Qt::Key_E, Qt::AltModifier);
        QCOMPARE(m_opened.size(), 3);
        QCOMPARE(m_opened.last().mode, 3);

        // The rights change while the widget is open, so the key press must check them afresh.
        // TrmEdit is enough for the bind and SMS menu entries but not for editing a card.
        setRights(0, TrmEdit);
        QTest::keyClick(widget.view(), Qt::Key_E, Qt::AltModifier);
        QCOMPARE(m_opened.size(), 3);
    }

    void smsRulesOfTheSelection()
    {
        registerRecorders();
        UserOfTrmTableWidget widget(nullptr, Qt::WindowFlags(), QString(), TrmId);
        // The masks differ, so the origin of the one handed to the opener can be told: 0x5 is user
        // 12's own, while merging both would give 0x7.
        reply(usersReply(TrmId, record(12, 0x5, 0) + record(15, 0x2, 0)));
        widget.show();
        const int row12 = rowOf(widget.model(), 12);
        widget.view()->selectRow(row12);
        widget.runMenuAction(UserOfTrmTableWidget::SmsRulesAction, 12);
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.last().kind, WindowKind::TetmaskCheck);
        QCOMPARE(m_opened.last().id, TrmId);
        QCOMPARE(m_opened.last().mode, 2);
        QCOMPARE(m_opened.last().context.ids, QList<int>{12});
        QCOMPARE(m_opened.last().context.mask, quint64(0x5));

        // Two users start from an empty mask.
        widget.view()->selectAll();
        // The user id passed is still 12, yet two ids reach the opener: the selection decides who
        // is changed, not the row the menu was opened on.
        widget.runMenuAction(UserOfTrmTableWidget::SmsRulesAction, 12);
        QCOMPARE(m_opened.last().context.ids.size(), 2);
        QCOMPARE(m_opened.last().context.mask, quint64(0));

        // Accepted rules ask the server again.
        QVERIFY(!widget.model()->isWaiting());
        // The test stands in for the rules window and runs the callback it was given. The widget
        // must still be alive here, as the callback makes its model ask again.
        m_opened.last().context.onAccepted();
        QVERIFY(widget.model()->isWaiting());
    }

private:
    // Job 13 and city 3 match the rows added in init(), so the join finds both. The row is
    // appended without an announcement; a test that adds a user while a model exists has to call
    // announce() itself.
    void addUser(int id, const QString& name, int orgId)
    {
        UserTableRow row;
        row.id = id;
        row.name = name;
        row.orgId = orgId;
        row.job_id = 13;
        row.city_id = 3;
        row.phone = QStringLiteral("+7 495 000-00-%1").arg(id);
        tables(m_root.data())->userTableModel->table()->append(row);
    }

    // Goes through the comm model of the current root, so it works between init() and cleanup().
    // No connection is needed, which is why most tests here leave m_link closed.
    void reply(const QByteArray& body)
    {
        announceReply(m_root->commClientModel.typed(), 20, 6, body);
    }

    void registerRecorders()
    {
        // One recorder serves the three kinds. The kind is captured by value because the loop
        // variable is gone by the time an opener runs, and returning true reports the window as
        // opened.
        for (WindowKind kind : {WindowKind::UserCard, WindowKind::UserPage, WindowKind::TetmaskCheck}) {
            WindowOpeners::setOpener(kind, [this, kind](QWidget*, int id, int mode, Qt::WindowModality,
                                                        const WindowContext& context) {
                m_opened.append({kind, id, mode, context});
                return true;
            });
        }
    }

    // Members are destroyed in reverse order, so the application declared first outlives the root
    // model and the link.
    QScopedPointer<MoxApplication> m_app;
    QScopedPointer<RootModel> m_root;
    SocketToStandin m_link;
    QList<Opened> m_opened;
};

QTEST_MAIN(TestUserOfTrmTable)
#include "tst_useroftrmtable.moc"
