#include <QtTest>
#include <QCheckBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolTip>

#include "../OrgWidget/DictionaryTestUtil.h"
#include "CurrentUser.h"
#include "DictionaryRows.h"
#include "GroupEditWidget.h"
#include "GroupTableCvdh.h"
#include "GroupViewModel.h"
#include "GroupWidget.h"
#include "LoopbackSession.h"
#include "ReplyWaiter.h"
#include "StandinConnection.h"
#include "StandinDictionaryDevices.h"
#include "StandinServer.h"
#include "TableView.h"

// The groups against the stand-in over loopback: the real client handler,
// the "Group" table push and the server's rules for device 12.
class TestGroupSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_session.initApp(); }

    void init() { LOOPBACK_START(m_session); }

    void cleanup()
    {
        // The tooltip's text belongs to the whole application, and dialogRefusedWithoutTheRight()
        // reads it, so no text may pass from one test to the next. The client is then stopped
        // while its server still exists.
        QToolTip::hideText();
        m_session.stopClient();
        m_session.server.reset();
        m_session.clearSettings();
    }

    // This helper, login(), ask() and tick() stand among the slots but do not run as tests: Qt
    // Test calls just the private slots that return void and take no arguments.
    GroupTable* groups() { return m_session.root->dataModel->staticTableModel.typed()->groupTableModel->table(); }

    // Expects the server's initial five groups, so it must be called before a test adds one. A
    // failed wait returns from this helper alone; the test is marked as failed, but its caller
    // goes on.
    void login(const QString& user)
    {
        m_session.login(user);
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(groups()->size(), 5, 10000);
    }

    // Sends and waits for the result code; -1 when none comes.
    int ask(bool sent, const QList<CommMsgHeader::MsgId>& replies = DictionaryCvdh::changeReplies())
    {
        ReplyWaiter waiter;
        // The spy is attached before wait(), so a result signalled from within wait() is recorded
        // too. The request itself has already gone out by then, because it is sent while the
        // caller's argument is evaluated.
        QSignalSpy replied(&waiter, &ReplyWaiter::replied);
        waiter.wait(sent, KelcDev::GroupTable, replies);
        return QTest::qWaitFor([&replied] { return !replied.isEmpty(); }, kelctest::testTimeout(10000)) ? replied.first().at(0).toInt() : -1;
    }

    // Every bit of all six masks survives the server's round trip: the
    // stand-in keeps masks as 64-bit values, never as JSON numbers.
    void addEditDeleteKeepsEveryBit()
    {
        login(QStringLiteral("demo"));
        GroupTableRow group;
        // The blanks around the name are deliberate: the server must return them unchanged. A name
        // made of blanks alone is refused, see refusals_data().
        group.name = QStringLiteral("  Выездные инженеры ");
        // The first value uses both bit 63 and bit 0. A double holds 53 significant bits, so a
        // trip through one would lose the low bit.
        const quint64 masks[] = {0x8000000000000001ULL, 0xfedcba9876543210ULL, 0x20000000000003ULL,
                                 0xffffffffffffffffULL, 0x1ULL, 0x7fffffffffffffffULL};
        for (int i = 0; i < GroupTableRow::MaskCount; ++i)
            group.masks[i] = masks[i];
        QCOMPARE(ask(GroupTableCvdh::sendReqAdd(group)), int(StandinDictionaryDevice::Done));
        QTRY_COMPARE_WITH_TIMEOUT(groups()->size(), 6, 10000);
        const GroupTableRow* added = groups()->rowById(14);
        QVERIFY(added);
        QCOMPARE(added->name, group.name);
        for (int i = 0; i < GroupTableRow::MaskCount; ++i)
            QCOMPARE(added->masks[i], masks[i]);

        // The edit sends the complete row. Mask 3 falls from all ones to 0x2, which shows that the
        // server replaces a mask and does not merge it, while mask 0 is sent again as it was and
        // must stay.
        group.id = 14;
        group.name = QStringLiteral("Инженеры выезда");
        group.masks[3] = 0x2;
        QCOMPARE(ask(GroupTableCvdh::sendReqEdit(group)), int(StandinDictionaryDevice::Done));
        QTRY_COMPARE_WITH_TIMEOUT(groups()->rowById(14)->name, QStringLiteral("Инженеры выезда"), 10000);
        QCOMPARE(groups()->rowById(14)->masks[3], quint64(0x2));
        QCOMPARE(groups()->rowById(14)->masks[0], masks[0]);

        // A delete is answered by its own message, so the default list, which serves add and edit,
        // would not match here.
        QCOMPARE(ask(GroupTableCvdh::sendReqDelete(14), {DictionaryCmd::ResDelete}), int(StandinDictionaryDevice::Done));
        QTRY_VERIFY_WITH_TIMEOUT(!groups()->rowById(14), 10000);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("request");   // 0 add, 1 edit, 2 delete
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("code");

        // Refused covers a missing right and the protected group 1, which even "demo" may not
        // change. Invalid covers a request that makes no sense in itself: an unknown id or a blank
        // name.
        const int refused = StandinDictionaryDevice::Refused;
        const int invalid = StandinDictionaryDevice::Invalid;
        QTest::newRow("edit of the administrators") << "demo" << 1 << 1 << "Все" << refused;
        QTest::newRow("delete of the administrators") << "demo" << 2 << 1 << "" << refused;
        QTest::newRow("edit of an unknown group") << "demo" << 1 << 99 << "Нет" << invalid;
        QTest::newRow("a blank name") << "demo" << 0 << 0 << "   " << invalid;
        QTest::newRow("add without cfgEdit") << "ikuznetsov" << 0 << 0 << "Свои" << refused;
        QTest::newRow("edit without cfgEdit") << "ikuznetsov" << 1 << 11 << "Свои" << refused;
        QTest::newRow("delete without cfgEdit") << "ikuznetsov" << 2 << 11 << "" << refused;
    }

    void refusals()
    {
        QFETCH(QString, user);
        QFETCH(int, request);
        QFETCH(int, id);
        QFETCH(QString, name);
        QFETCH(int, code);
        login(user);
        GroupTableRow group;
        group.id = id;
        group.name = name;
        // Asks for every bit of mask 0, so an edit of group 11 that slipped through would be seen
        // below, where its mask must still be 0x8.
        group.masks[0] = ~0ULL;
        const bool sent = request == 0   ? GroupTableCvdh::sendReqAdd(group)
                          : request == 1 ? GroupTableCvdh::sendReqEdit(group)
                                         : GroupTableCvdh::sendReqDelete(id);
        const QList<CommMsgHeader::MsgId> replies =
            request == 2 ? QList<CommMsgHeader::MsgId>{DictionaryCmd::ResDelete} : DictionaryCvdh::changeReplies();
        QCOMPARE(ask(sent, replies), code);
        QCOMPARE(groups()->size(), 5);
        QCOMPARE(groups()->rowById(1)->name, QStringLiteral("Администраторы"));
        QCOMPARE(groups()->rowById(11)->masks[0], quint64(0x8));
    }

    // A row cut short, or followed by stray bytes, is no row.
    void malformedBodies()
    {
        login(QStringLiteral("demo"));
        // A complete add body: id 0, name length 2, "A" in UTF-16 and 48 zero bytes for the six
        // masks, 58 bytes in all. The loop sends it with 57 and with 59 bytes.
        const QByteArray whole = QByteArray::fromHex("00000000020000004100") + QByteArray(48, '\0');
        for (const QByteArray& body : {whole.left(whole.size() - 1), whole + QByteArray(1, '\x01')}) {
            // The body is written by hand between beginCommRequest() and sendCommRequest(),
            // because sendReqAdd() writes whole rows. Command 1 is the add.
            TxCommMsg* msg = beginCommRequest(KelcDev::GroupTable, 1);
            QVERIFY(msg);
            msg->buf()->append(body.constData(), body.size());
            QCOMPARE(ask(sendCommRequest()), int(StandinDictionaryDevice::Invalid));
        }
        QCOMPARE(groups()->size(), 5);
    }

    // The row is a dialog row number, and the value column holds the check box itself as its cell
    // widget. If the box is missing, the check fails here but the caller continues.
    static void tick(GroupEditWidget& dialog, int row, bool on)
    {
        auto* box = qobject_cast<QCheckBox*>(dialog.rightsTable()->cellWidget(row, GroupEditWidget::ValueColumn));
        QVERIFY(box);
        box->setChecked(on);
    }

    // A group added and edited through the dialog, also after the session
    // was lost and restored; the edit keeps the rights the dialog does not
    // show.
    void dialogAddsAndEdits()
    {
        login(QStringLiteral("demo"));
        StandinConnection* connection = m_session.server->connections().first();
        connection->close(QStringLiteral("test"));
        // The old session must be seen to end before the next login. Otherwise login() could be
        // satisfied by the login state and the five groups still left from it.
        QTRY_VERIFY_WITH_TIMEOUT(appState() != int(APPSTATE_LOGIN_SUCCESS), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_session.comm()->isEnable->value(), 10000);
        login(QStringLiteral("demo"));

        GroupEditWidget add(nullptr, 0, GroupEditWidget::AddMode);
        add.nameField()->setText(QStringLiteral("Кассовые инженеры"));
        tick(add, 4, true);    // trmView
        tick(add, 28, true);   // issueView
        add.request();
        QTRY_COMPARE_WITH_TIMEOUT(add.result(), int(QDialog::Accepted), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(groups()->size(), 6, 10000);
        const GroupTableRow* added = groups()->rowById(14);
        QVERIFY(added);
        // Dialog row 4 sets bit 0 of mask 2 and row 28 bit 0 of mask 5. Mask 1 is 1 although
        // nothing was ticked for it: the dialog supplies that value for a new group.
        QCOMPARE(added->masks[2], quint64(0x1));
        QCOMPARE(added->masks[5], quint64(0x1));
        QCOMPARE(added->masks[1], quint64(0x1));

        // The engineers (11) have zipView, which has no row in the dialog.
        QCOMPARE(groups()->rowById(11)->masks[4], quint64(0x1));
        // Copied by value before the edit, to be compared with the row that the server sends back.
        const quint64 before3 = groups()->rowById(11)->masks[3];
        GroupEditWidget edit(nullptr, 11, GroupEditWidget::EditMode);
        QCOMPARE(edit.nameField()->text(), QStringLiteral("Инженеры"));
        edit.nameField()->setText(QStringLiteral("Сервисные инженеры"));
        tick(edit, 0, true);   // admin
        edit.request();
        QTRY_COMPARE_WITH_TIMEOUT(edit.result(), int(QDialog::Accepted), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(groups()->rowById(11)->name, QStringLiteral("Сервисные инженеры"), 10000);
        const GroupTableRow* edited = groups()->rowById(11);
        // The group had 0x8 and the admin tick adds 0x1, which gives 0x9. Masks 3 and 4 must come
        // back unchanged, including the zipView bit that the user could not see.
        QCOMPARE(edited->masks[0], quint64(0x9));
        QCOMPARE(edited->masks[3], before3);
        QCOMPARE(edited->masks[4], quint64(0x1));
    }

    // Without cfgEdit the server refuses, whatever the client believes.
    void dialogRefusedWithoutTheRight()
    {
        login(QStringLiteral("ikuznetsov"));
        GroupTableRow forged = currentUserGroup();
        // 0x2 is the cfgEdit bit. Setting it in the client's copy alone lets the dialog open in
        // add mode, so the refusal has to come from the server.
        forged.masks[0] |= 0x2;
        setCurrentUserGroup(forged);
        GroupEditWidget add(nullptr, 0, GroupEditWidget::AddMode);
        QCOMPARE(add.mode(), int(GroupEditWidget::AddMode));
        add.show();
        QVERIFY(QTest::qWaitForWindowExposed(&add));
        add.nameField()->setText(QStringLiteral("Свои"));
        add.request();
        QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), QStringLiteral("Ошибка 3"), 10000);
        QVERIFY(!add.waiter()->isWaiting());
        // Rejected is also a QDialog's initial result, so this says that the dialog was not
        // accepted, not that it was closed.
        QCOMPARE(add.result(), int(QDialog::Rejected));
        QCOMPARE(groups()->size(), 5);
    }

    // The group page edits a group's rights through its dialog; the page
    // shows the new rights text once the table's push arrives.
    void pageEditsRights()
    {
        login(QStringLiteral("demo"));
        GroupWidget page;
        page.resize(900, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Finds the row by the id shown in column 0. It is called anew for every check, because a
        // push may rebuild the model's rows.
        auto rowOf = [&page](int id) {
            for (int row = 0; row < page.viewModel()->rowCount(); ++row) {
                if (page.viewModel()->index(row, 0).data().toInt() == id)
                    return row;
            }
            return -1;
        };
        QVERIFY(rowOf(11) >= 0);
        QVERIFY(page.viewModel()->index(rowOf(11), 2).data().toString().contains(QStringLiteral("[admin=0]")));
        const QModelIndex index = page.viewModel()->index(rowOf(11), 1);
        bool accepted = false;
        {
            // The watcher has to exist before the double click, which runs the dialog modally. It
            // waits for the server's answer inside the callback, while the dialog is still there,
            // and a missing check box leaves `accepted` false.
            DictionaryTest::ModalWatcher<GroupEditWidget> watcher([&accepted](GroupEditWidget* dialog) {
                auto* admin = qobject_cast<QCheckBox*>(
                    dialog->rightsTable()->cellWidget(0, GroupEditWidget::ValueColumn));
                if (!admin)
                    return;
                admin->setChecked(true);
                dialog->request();
                accepted = QTest::qWaitFor([dialog] { return dialog->result() == QDialog::Accepted; }, kelctest::testTimeout(10000));
            });
            page.tableViewDoubleClicked(index);
        }
        QVERIFY(accepted);
        // The table gets the new mask first and the page derives its text from the table, so the
        // two are awaited in that order.
        QTRY_VERIFY_WITH_TIMEOUT(groups()->rowById(11)->masks[0] & 0x1, 10000);
        QTRY_VERIFY(page.viewModel()->index(rowOf(11), 2).data().toString().contains(QStringLiteral("[admin=1]")));
    }

private:
    LoopbackSession m_session;
};

QTEST_MAIN(TestGroupSession)
#include "tst_groupsession.moc"
