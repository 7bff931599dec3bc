#include <QtTest>
#include <QLineEdit>
#include <QPushButton>
#include <QMenu>
#include <QMimeData>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QTextEdit>
#include <QToolTip>

#include "CheckPickerRecorder.h"
#include "DictionaryPage.h"
#include "DictionaryTestUtil.h"
#include "DictionaryWindows.h"
#include "DropTableView.h"
#include "MoxApplication.h"
#include "MoxHelpers.h"
#include "MoxSettings.h"
#include "OrgEditWidget.h"
#include "OrgTableCvdh.h"
#include "OrgViewModel.h"
#include "OrgWidget.h"
#include "ReplyWaiter.h"
#include "SocketToStandin.h"
#include "StandinServer.h"
#include "StreamTestUtil.h"
#include "TestApplication.h"
#include "WidgetTips.h"
#include "WindowOpeners.h"
#include "WireTestUtil.h"

#include <QJsonDocument>

using namespace DictionaryTest;

namespace {

// An answer 8 body: the JSON text as the envelope's byte array.
QByteArray listBody(const QByteArray& json)
{
    // The JSON is written with writeByteArray() and not passed on raw, so the reader finds it
    // framed the way the stream class frames a byte array.
    MoxOStream out;
    out.writeByteArray(json);
    return wire::bytesOf(out);
}

// Column 0 holds the id, so one comparison checks both which rows are shown and their order.
// toInt() gives 0 for a cell without a number, so a 0 here can be an empty cell as well as an id
// of 0.
QList<int> idsOf(const QAbstractItemModel* model)
{
    QList<int> ids;
    for (int row = 0; row < model->rowCount(); ++row)
        ids.append(model->index(row, 0).data().toInt());
    return ids;
}

// The row reads itself back with readDataFrom(), so the checks compare fields and do not depend on
// the byte layout of the message. The reader owns the stream and has to live until the row is
// read.
OrgTableRow decodeOrg(const QByteArray& body)
{
    wire::Reader reader(body);
    OrgTableRow row;
    row.readDataFrom(reader.in);
    return row;
}

} // namespace

// The organisation list model, the organisations page and the organisation
// dialog, with the list answers put into the receive buffer by hand.
class TestOrgWidgets : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test, so one application object serves the whole
    // class, while init() renews the model for each test.
    void initTestCase() { m_app.reset(newTestApplication()); }

    // Runs before every test and, in a data-driven test, before every data row, so no row sees the
    // tables of another. rootModelPtr has to be set again after each reset, because the reset puts
    // a new object in place of the old one. Tests that set no rights of their own run with CfgEdit
    // alone.
    void init()
    {
        m_root.reset(new RootModel);
        rootModelPtr = m_root.data();
        setRights(CfgEdit, 0);
    }

    // Runs after a failed test too. The link is closed before the root model is deleted, so the
    // client model still exists while the connection goes down. The tip, the window registry and
    // the settings outlive a test and would otherwise leak into the next: builtForTheTeamsTab()
    // starts by checking that the page is not registered yet.
    void cleanup()
    {
        QToolTip::hideText();
        WindowOpeners::clear();
        m_link.close();
        m_root.reset();
        setRights(0, 0);
        MoxUserSettings().settings()->clear();
    }

    CommClientModel* comm() { return m_root->commClientModel.typed(); }

    // Fills the replicated table only and announces nothing. The rows a page lists come from
    // answerList(), so a test of the menu or the double click needs the same id on both paths.
    void addOrg(int id, const QString& name, const QString& newTaskEmail = QString())
    {
        OrgTableRow row;
        row.id = id;
        row.name = name;
        row.newTaskEmail = newTaskEmail;
        tables(m_root.data())->orgTableModel->table()->append(row);
    }

    // The list is asked for with command 7 of group 9 and answered with command 8. The reply is
    // put into the buffer without a socket and is handled before the call returns, so callers
    // check the model on the next line.
    void answerList(const QByteArray& json) { wire::announceReply(comm(), 9, 8, listBody(json)); }

    // ---- the list --------------------------------------------------------

    void listAnswers_data()
    {
        // The column ids is what the model shows after the answer. listAnswers() loads the ids 1
        // and 2 first, so an expected {1, 2} means that the answer changed nothing.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<bool>("incorrect");

        // An empty array is a valid answer: it clears the list and does not count as incorrect.
        QTest::newRow("data []") << QByteArray(R"({"status": 0, "data": []})") << QList<int>{} << false;
        // A refused or ill-formed answer leaves the rows shown.
        QTest::newRow("status 3001") << QByteArray(R"({"status": 3001, "data": [{"id": 4}]})") << QList<int>{1, 2}
                                     << true;
        QTest::newRow("data not an array") << QByteArray(R"({"status": 0, "data": {"id": 4}})") << QList<int>{1, 2}
                                           << true;
        QTest::newRow("not JSON") << QByteArray("{]") << QList<int>{1, 2} << true;
        // An array entry that is not an object is skipped without spoiling the rest: 17 gives no
        // row, the object after it gives row 4.
        QTest::newRow("a number, then an organisation")
            << QByteArray(R"({"status": 0, "data": [17, {"id": 4, "name": "Банк"}]})") << QList<int>{4} << false;
        // Such rows stay in the list with the id 0: 4.5 has a fraction, 3000000000 is above the
        // int32 limit of 2147483647, and "7" is a string.
        QTest::newRow("an id that is no whole int32")
            << QByteArray(R"({"status": 0, "data": [{"id": 4.5}, {"id": 3000000000}, {"id": "7"}]})")
            << QList<int>{0, 0, 0} << false;
        QTest::newRow("order kept") << QByteArray(R"({"status": 0, "data": [{"id": 9}, {"id": 2}, {"id": 5}]})")
                                    << QList<int>{9, 2, 5} << false;
    }

    // Each answer replaces the list; a bad one leaves it as it was.
    void listAnswers()
    {
        QFETCH(QByteArray, json);
        QFETCH(QList<int>, ids);
        QFETCH(bool, incorrect);
        OrgViewModel model;
        answerList(R"({"status": 0, "data": [{"id": 1}, {"id": 2}]})");
        QCOMPARE(model.rowCount(), 2);
        // The spy is created after the first answer, so it counts only what the tested one does:
        // one reset if it is taken, none if it is refused.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        // Has to be set before the answer arrives. Qt Test also fails the test if the expected
        // message never comes, so the refusal is checked by its log line as well as by the rows.
        if (incorrect)
            QTest::ignoreMessage(QtDebugMsg, "incorrect response from server");
        answerList(json);
        QCOMPARE(resets.count(), incorrect ? 0 : 1);
        QCOMPARE(idsOf(&model), ids);
    }

    void listRowsAndRoles()
    {
        OrgViewModel model;
        // The second organisation has no owner, phone, email or site, which covers missing keys.
        // Its permission of -1 is there for the sign check below.
        answerList(R"({"status": 0, "data": [{"id": 4, "name": "Банк", "phone": "+7", "email": "a@b.ru",)"
                   R"( "site": "www.b.ru", "permission": 48, "owner_name": "Демидов", "owner_id": 10},)"
                   R"( {"id": 5, "name": "Без создателя", "permission": -1}]})");
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.columnCount(), 6);
        const QStringList row0{"4", "Банк", "Демидов", "+7", "a@b.ru", "www.b.ru"};
        for (int column = 0; column < 6; ++column)
            QCOMPARE(model.index(0, column).data().toString(), row0.at(column));
        // The id stays a number in the variant; toString() in the loop above would hide a cell
        // that holds text.
        QCOMPARE(model.index(0, 0).data().type(), QVariant::Int);
        QVERIFY(!model.index(0, 6).data().isValid());
        QCOMPARE(model.index(1, 2).data().toString(), QString());

        // Qt::UserRole gives the rights word of the row and Qt::UserRole + 1 its id, whatever the
        // column. That is why the columns asked here differ from call to call.
        const QVariant word = model.index(0, 3).data(Qt::UserRole);
        QCOMPARE(word.userType(), int(QMetaType::ULongLong));
        QCOMPARE(word.toULongLong(), 48ULL);
        // A negative int32 word widens with its sign.
        QCOMPARE(model.index(1, 0).data(Qt::UserRole).toULongLong(), ~0ULL);
        QCOMPARE(model.index(1, 4).data(Qt::UserRole + 1).toInt(), 5);
        QCOMPARE(model.list().rows().at(0)->ownerId, 10);

        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Название организации"));
        // Section 6 is one past the last column and falls back to Qt's own header text, the
        // section number plus one. A vertical header gets no such fallback and stays empty.
        QCOMPARE(model.headerData(6, Qt::Horizontal).toString(), QStringLiteral("7"));
        QVERIFY(!model.headerData(1, Qt::Vertical).isValid());
    }

    // Asked for when built, when the replicated table changes, and on
    // "Обновить"; other messages of the buffer are left alone.
    void listRequests()
    {
        // The link must be up before the model is built, because the constructor already sends the
        // first request.
        QVERIFY(m_link.connect());
        OrgViewModel model;
        QTRY_COMPARE(m_link.server->receivedCount(9, 7), 1);
        // Nothing in the table has changed here: the announcement alone makes the model ask again,
        // so the count goes from 1 to 2.
        announce(tables(m_root.data())->orgTableModel);
        QTRY_COMPARE(m_link.server->receivedCount(9, 7), 2);

        // The reply 9/4 answers an edit, and 8/8 is an empty list under another group. If the
        // model took the latter for its own, the list would be empty and not {3}.
        answerList(R"({"status": 0, "data": [{"id": 3}]})");
        wire::announceReply(comm(), 9, 4, code(0));
        wire::announceReply(comm(), 8, 8, listBody(R"({"status": 0, "data": []})"));
        QCOMPARE(idsOf(&model), QList<int>{3});
    }

    // ---- the page ---------------------------------------------------------

    void menuByRights_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("overRow");
        QTest::addColumn<QStringList>("entries");

        // These two entries need no row under the cursor, so they form the whole menu below the
        // rows and for an empty list.
        const QStringList base{"Обновить", "Добавить"};
        QTest::newRow("read (2)") << QByteArray(R"({"status": 0, "data": [{"id": 4, "permission": 2}]})") << true
                                  << (base + QStringList{"Права доступа"});
        QTest::newRow("owner (32)") << QByteArray(R"({"status": 0, "data": [{"id": 4, "permission": 32}]})") << true
                                    << (base + QStringList{"Редактировать", "Удалить", "Права доступа"});
        QTest::newRow("write (16)") << QByteArray(R"({"status": 0, "data": [{"id": 4, "permission": 16}]})") << true
                                    << (base + QStringList{"Редактировать", "Удалить", "Права доступа"});
        // A missing permission still leaves "Права доступа" in the menu; only editing and deleting
        // depend on the write (16) or owner (32) bit.
        QTest::newRow("no rights word") << QByteArray(R"({"status": 0, "data": [{"id": 4}]})") << true
                                        << (base + QStringList{"Права доступа"});
        // Organisation 8 is listed, but addOrg() put only 4 into the replicated table. Even with
        // the owner bit such a row gets no entries of its own.
        QTest::newRow("not in the replicated table")
            << QByteArray(R"({"status": 0, "data": [{"id": 8, "permission": 32}]})") << true << base;
        QTest::newRow("below the rows") << QByteArray(R"({"status": 0, "data": [{"id": 4, "permission": 32}]})")
                                        << false << base;
        QTest::newRow("an empty list") << QByteArray(R"({"status": 0, "data": []})") << false << base;
    }

    // The page is shown and exposed first, so that the view is laid out and visualRect() and the
    // viewport height are real. The answer comes after that, because it only reaches a page that
    // exists.
    void menuByRights()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, overRow);
        QFETCH(QStringList, entries);
        addOrg(4, QStringLiteral("Банк"));
        OrgWidget page;
        page.resize(800, 300);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        answerList(json);
        // Five pixels above the lower edge of the viewport lies below the single row of a page 300
        // high, so the point hits no index.
        const QPoint pos = overRow ? page.view()->visualRect(page.viewModel()->index(0, 1)).center()
                                   : QPoint(10, page.view()->viewport()->height() - 5);
        std::unique_ptr<QMenu> menu = page.createContextMenu(pos);
        QCOMPARE(visibleMenuTexts(menu.get()), entries);
        for (const QAction* action : menu->actions()) {
            // The entry is found by its action data, not by its text. 75 is QFont::Bold in Qt 5;
            // where the menu has no edit entry, this loop checks nothing.
            if (action->data().toInt() == DictionaryPage::EditAction)
                QCOMPARE(action->font().weight(), 75);
        }
    }

    void pageSetUp()
    {
        OrgWidget page;
        QCOMPARE(page.objectName(), QStringLiteral("OrgWidget"));
        QCOMPARE(page.windowTitle(), QStringLiteral("Организации"));
        QCOMPARE(page.view()->objectName(), QStringLiteral("orgView"));
        QCOMPARE(page.view()->selectionMode(), QAbstractItemView::SingleSelection);
        QVERIFY(!page.view()->isSortingEnabled());
        const QList<int> widths{60, 260, 60, 200, 200, 200};
        for (int column = 0; column < widths.size(); ++column)
            QCOMPARE(page.view()->columnWidth(column), widths.at(column));
    }

    // A double click edits only an organisation the user may write.
    void doubleClickNeedsWrite_data()
    {
        QTest::addColumn<int>("permission");
        QTest::addColumn<bool>("opens");
        QTest::newRow("read") << 2 << false;
        QTest::newRow("owner") << 32 << true;
    }

    void doubleClickNeedsWrite()
    {
        QFETCH(int, permission);
        QFETCH(bool, opens);
        addOrg(4, QStringLiteral("Банк"));
        OrgWidget page;
        answerList(QStringLiteral(R"({"status": 0, "data": [{"id": 4, "permission": %1}]})").arg(permission).toUtf8());
        int opened = 0;
        QString name;
        // The watcher must exist before the double click: a modal dialog runs inside that call, so
        // its field can only be read from the callback. The name is copied out because the dialog
        // need not outlive it.
        ModalWatcher<OrgEditWidget> watcher([&](OrgEditWidget* dialog) {
            ++opened;
            name = dialog->nameField()->text();
        });
        page.tableViewDoubleClicked(page.viewModel()->index(0, 1));
        QCOMPARE(opened, opens ? 1 : 0);
        if (opens)
            QCOMPARE(name, QStringLiteral("Банк"));
    }

    void dragOfOrganisation12()
    {
        // orgMimeData() hands over ownership, here to the unique_ptr; in a real drag QDrag would
        // take it.
        std::unique_ptr<QMimeData> mime(OrgWidget::orgMimeData(12));
        QCOMPARE(mime->formats().size(), 4);
        QCOMPARE(mime->data(QStringLiteral("child_id")), QByteArray("12"));
        QCOMPARE(mime->data(QStringLiteral("child_type")), QByteArray("org"));
        QCOMPARE(mime->data(QStringLiteral("parent_id")), QByteArray("0"));
        // data() returns an empty array for a format that is absent too, so hasFormat() is needed
        // to tell an empty parent type from a missing one.
        QVERIFY(mime->hasFormat(QStringLiteral("parent_type")));
        QCOMPARE(mime->data(QStringLiteral("parent_type")), QByteArray());
    }

    // The teams tab builds the page through the registry, into its place.
    void builtForTheTeamsTab()
    {
        QVERIFY(!WindowOpeners::isRegistered(WindowKind::OrgPage));
        registerDictionaryWindows();
        QWidget place;
        new QVBoxLayout(&place);
        QVERIFY(WindowOpeners::open(WindowKind::OrgPage, &place));
        auto* page = place.findChild<OrgWidget*>();
        QVERIFY(page);
        // A page built directly is called "OrgWidget" (see pageSetUp()), while the registered
        // opener gives it this name.
        QCOMPARE(page->objectName(), QStringLiteral("orgTable"));
        QCOMPARE(place.layout()->indexOf(page), 0);
        // The kind is registered by now, so false here comes from the missing place alone.
        QVERIFY(!WindowOpeners::open(WindowKind::OrgPage, nullptr));
    }

    // ---- the dialog -------------------------------------------------------

    void dialogShowsTheRow()
    {
        OrgTableRow row;
        row.id = 4;
        row.name = QStringLiteral("<b>Банк</b>");
        row.site = QStringLiteral("www.b.ru");
        // The first line break parts subject and text: "Заявка" goes to the subject field, the
        // rest to the text field. The row below has no line break, so its subject stays empty and
        // all of it is text.
        row.newTaskEmail = QStringLiteral("Заявка\r\n<i>текст</i>");
        row.taskStateEmail = QStringLiteral("без перевода строки");
        row.newTaskSms = QStringLiteral("<b>SMS</b>");
        tables(m_root.data())->orgTableModel->table()->append(row);
        OrgEditWidget dialog(nullptr, 4, OrgEditWidget::EditMode);
        QCOMPARE(dialog.mode(), int(OrgEditWidget::EditMode));
        QCOMPARE(dialog.size(), QSize(400, 400));
        QCOMPARE(dialog.tabs()->count(), 5);
        const QStringList titles{"Общее", "Новая Заявка eMail", "Статус Заявки eMail", "Новая Заявка SMS",
                                 "Статус Заявки SMS"};
        for (int i = 0; i < titles.size(); ++i)
            QCOMPARE(dialog.tabs()->tabText(i), titles.at(i));
        QCOMPARE(dialog.tabs()->currentIndex(), 0);
        QCOMPARE(dialog.nameField()->maxLength(), 63);
        QCOMPARE(dialog.siteField()->text(), QStringLiteral("www.b.ru"));
        QCOMPARE(dialog.newTaskSubjectField()->text(), QStringLiteral("Заявка"));
        // Markup from the server shows as typed.
        QCOMPARE(dialog.newTaskTextField()->toPlainText(), QStringLiteral("<i>текст</i>"));
        QCOMPARE(dialog.taskStateSubjectField()->text(), QString());
        QCOMPARE(dialog.taskStateTextField()->toPlainText(), QStringLiteral("без перевода строки"));
        // The SMS templates have no subject and are shown whole, without a split.
        QCOMPARE(dialog.newTaskSmsField()->toPlainText(), QStringLiteral("<b>SMS</b>"));

        // A row gone from the table is said to be missing: the edit never
        // turns into an add.
        OrgEditWidget gone(nullptr, 77, OrgEditWidget::EditMode);
        QCOMPARE(gone.mode(), int(OrgEditWidget::EditMode));
        QCOMPARE(gone.nameField()->text(), QString());
        QVERIFY(gone.isRecordMissing());
        QCOMPARE(gone.shownTip(), OrgEditWidget::recordMissingText());
        QVERIFY(!gone.okButton()->isEnabled());
    }

    // A blank name is refused where it can be seen: "Общее" comes forward.
    void blankNameRefused()
    {
        // The link is up so that a message sent by mistake would reach the server and be counted.
        QVERIFY(m_link.connect());
        OrgEditWidget dialog(nullptr, 0, OrgEditWidget::AddMode);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.nameField()->setText(QStringLiteral("   "));
        // Leaving the first tab beforehand makes the return to index 0 a result of the refusal;
        // the dialog opens on tab 0 anyway.
        dialog.tabs()->setCurrentIndex(3);
        dialog.request();
        QCOMPARE(dialog.tabs()->currentIndex(), 0);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), requiredFieldText());
        QVERIFY(!dialog.waiter()->isWaiting());
        // A count of 0 read at once would also pass with a message still on its way, so it gets 50
        // ms to arrive.
        QTest::qWait(50);
        QCOMPARE(m_link.server->receivedCount(9, 1), 0);
    }

    // What "&ОК" sends: the texts as typed, the templates joined.
    void sentRow_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::newRow("add") << false;
        QTest::newRow("edit") << true;
    }

    void sentRow()
    {
        QFETCH(bool, editing);
        QVERIFY(m_link.connect());
        addOrg(4, QStringLiteral("Банк"), QStringLiteral("Тема\r\nТекст"));
        // Both cases open in EditMode, so it is the id that decides: 0 goes out as command 1, an
        // add, and 4 as command 3, an edit. The reply is the command plus one, 2 or 4.
        OrgEditWidget dialog(nullptr, editing ? 4 : 0, OrgEditWidget::EditMode);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The blanks around the name are expected to be sent as typed; only a name of nothing but
        // blanks is refused.
        dialog.nameField()->setText(QStringLiteral("  Банк  "));
        dialog.request();
        QVERIFY(dialog.waiter()->isWaiting());
        const int command = editing ? 3 : 1;
        QTRY_COMPARE(m_link.server->receivedCount(9, command), 1);
        const OrgTableRow sent = decodeOrg(m_link.server->lastReceived(9, command).body);
        QCOMPARE(sent.id, editing ? 4 : 0);
        QCOMPARE(sent.name, QStringLiteral("  Банк  "));
        // Unchanged, the stored template loses its carriage return.
        QCOMPARE(sent.newTaskEmail, editing ? QStringLiteral("Тема\nТекст") : QStringLiteral("\n"));
        // Subject and text are joined by one line feed even if both are empty, hence "\n". The SMS
        // template has no subject and stays an empty string.
        QCOMPARE(sent.taskStateEmail, QStringLiteral("\n"));
        QCOMPARE(sent.newTaskSms, QString());

        // Code 3 keeps the dialog open with its tip; code 0 accepts it.
        wire::announceReply(comm(), 9, quint8(command + 1), code(3));
        verifyReplyTip(QStringLiteral("Ошибка 3"));
        QVERIFY(!dialog.waiter()->isWaiting());
        // The reply with code 3 ended the first wait, and the same dialog can send again without
        // being reopened.
        dialog.request();
        wire::announceReply(comm(), 9, quint8(command + 1), code(0));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // Each send reads the time-out again and starts it anew.
    void waitRestartsOnEverySend()
    {
        QVERIFY(m_link.connect());
        // Three values tell when the time-out is read. With 60000 at construction and 30000 at the
        // send, a remainder between 20000 and 40000 shows that the value at the send counts.
        comm()->rxTimeout->setValue(60000, nullptr);
        OrgEditWidget dialog(nullptr, 0, OrgEditWidget::AddMode);
        dialog.nameField()->setText(QStringLiteral("Банк"));
        comm()->rxTimeout->setValue(30000, nullptr);
        dialog.request();
        // A coarse timer may run up to 5 % long; 60000 would be far above.
        QVERIFY(dialog.waiter()->remainingTime() > 20000);
        QVERIFY(dialog.waiter()->remainingTime() < 40000);
        comm()->rxTimeout->setValue(90000, nullptr);
        // Sent while the first wait is still running. A remainder above 60000 can only come from
        // the new 90000, so the running timer was started anew.
        dialog.request();
        QVERIFY(dialog.waiter()->remainingTime() > 60000);
    }

    // Without a socket nothing is sent and the dialog says "Error code: 2".
    void noSocketTimesOut()
    {
        // m_link is deliberately not connected in this test. The tip has to appear within the five
        // seconds QTRY_VERIFY waits by default, and the dialog stays open so that the input is not
        // lost.
        OrgEditWidget dialog(nullptr, 0, OrgEditWidget::AddMode);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.nameField()->setText(QStringLiteral("Банк"));
        dialog.request();
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral("Error code: 2"));
        QVERIFY(dialog.isVisible());
    }

    // Organisations are added and renamed at run time: the name order
    // follows.
    void orderByNameFollowsChanges()
    {
        OrgTable table;
        OrgTableRow row;
        row.id = 1;
        row.name = QStringLiteral("Б");
        table.append(row);
        row.id = 2;
        row.name = QStringLiteral("в");
        table.append(row);
        // The pointer is kept on purpose: the last check compares it with the one returned after
        // the third append. The vector holds ids, not row numbers, which would start at 0.
        const QVector<int>* order = table.orderByName();
        QCOMPARE(*order, (QVector<int>{1, 2}));
        row.id = 3;
        // By code point the capital "Б" comes before both small letters, which would give 1, 3, 2.
        // The expected 3, 1, 2 is the alphabetical order а, Б, в without regard to case.
        row.name = QStringLiteral("а");
        table.append(row);
        QCOMPARE(*table.orderByName(), (QVector<int>{3, 1, 2}));
        // The vector handed out first is refilled, not replaced.
        QCOMPARE(table.orderByName(), order);
    }

private:
    // Members are destroyed in reverse order of declaration: the link first, then the root model,
    // and the application last.
    QScopedPointer<MoxApplication> m_app;
    QScopedPointer<RootModel> m_root;
    SocketToStandin m_link;
};

// The class with Q_OBJECT is defined in this source file, so its generated meta-object code has to
// be included below; without it the program does not link.
QTEST_MAIN(TestOrgWidgets)
#include "tst_orgwidgets.moc"
