#include <QtTest>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolTip>

#include "CheckPickerRecorder.h"
#include "CommTcpSocket.h"
#include "DictionaryPage.h"
#include "DictionaryTestUtil.h"
#include "DictionaryWindows.h"
#include "MoxApplication.h"
#include "MoxSettings.h"
#include "ReplyWaiter.h"
#include "SocketToStandin.h"
#include "StandinServer.h"
#include "TableView.h"
#include "TestApplication.h"
#include "TetmaskCheckWidget.h"
#include "TetmaskComboBoxWidget.h"
#include "TrmEventCvdh.h"
#include "TrmEventEditWidget.h"
#include "TrmEventViewModel.h"
#include "TrmEventWidget.h"
#include "TrmStateMaskWidget.h"
#include "WindowOpeners.h"
#include "WireTestUtil.h"

using namespace DictionaryTest;

namespace {

using Ids = QList<int>;

// Builds a row whose texts derive from the code, so a test can tell which event a window shows:
// code A gives the subject "Событие A". The state mask is fixed at 0x200. The two switches are
// signed bytes, so callers write qint8(0xFF) for the value that the dialog sends when SMS is off.
TrmEventTableRow eventRow(int id, const QString& code, quint64 type, qint8 autotask, qint8 sendsms)
{
    TrmEventTableRow row;
    row.id = id;
    row.code = code;
    row.stateMask = 0x200;
    row.subject = QStringLiteral("Событие ") + code;
    row.descrip = QStringLiteral("Описание ") + code;
    row.descripEn = QStringLiteral("Event ") + code;
    row.type = type;
    row.autotask = autotask;
    row.sendsms = sendsms;
    return row;
}

// The row a request carried; id -1 when it does not read as one row.
TrmEventTableRow sentRow(const QByteArray& body)
{
    TrmEventTableRow row;
    // Both conditions matter: a row that fails to decode and a row followed by extra bytes are
    // rejected alike. The marker is -1 rather than 0, because 0 is the id that a new event sends.
    MoxFixedBuf buf = wire::bufferOf(body);
    MoxIStream in(&buf, 0);
    if (!row.readDataFrom(in) || in.remaining() != 0)
        row.id = -1;
    return row;
}

// Finds a row by the id shown in column 0. An id that is not in the model gives an invalid index.
QModelIndex indexOfId(QAbstractItemModel* model, int id)
{
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data().toInt() == id)
            return model->index(row, 0);
    }
    return QModelIndex();
}

// Collects the ids in the order the model presents them, so comparing the result checks both
// content and order.
Ids idsOf(QAbstractItemModel* model)
{
    Ids ids;
    for (int row = 0; row < model->rowCount(); ++row)
        ids.append(model->index(row, 0).data().toInt());
    return ids;
}

// Returns the tabs in display order. Comparing this list with AllTabs or FirstTab checks the
// number, order and captions of the tabs in one step.
QStringList tabTexts(const QTabWidget* tabs)
{
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        texts.append(tabs->tabText(i));
    return texts;
}

// An unlocked event dialog shows these three tabs; a locked one is reduced to FirstTab.
const QStringList AllTabs = {QStringLiteral("Описание cобытия"), QStringLiteral("Параметры"),
                             QStringLiteral("Состояние оборудования (маска)")};
const QStringList FirstTab = {QStringLiteral("Описание cобытия")};

} // namespace

// Functions ending in _data fill the rows for the test of the same name. QtTest calls such a
// function before init() has run for the first row, so rows must not touch m_root.
class TestTrmEventWidgets : public QObject
{
    Q_OBJECT

private slots:
    // The application object is made once and kept for the whole run; the model and the rights are
    // renewed for each test.
    void initTestCase() { m_app.reset(newTestApplication()); }

    // Runs before every data row, not just once per function, so rows of the same test cannot see
    // each other's events. The default is the general right CfgEdit with no terminal rights; a
    // test that depends on rights sets its own pair.
    void init()
    {
        m_root.reset(new RootModel);
        // The global pointer must follow the new model before a widget is built, since the widgets
        // are not handed a model by the tests.
        rootModelPtr = m_root.data();
        setRights(CfgEdit, 0);
    }

    void cleanup()
    {
        // The tool tip belongs to the application, not to a dialog. Left visible, it could satisfy
        // or break the tip comparison of the next test.
        QToolTip::hideText();
        // Openers registered by registerDictionaryWindows() live outside the fixture and would
        // otherwise still be there in the next test.
        WindowOpeners::clear();
        m_link.close();
        m_root.reset();
        setRights(0, 0);
        // Dialogs and tables store tab index, geometry and header state when they are destroyed.
        // Without clearing, a size stored by one test would change the size another one expects.
        MoxUserSettings().settings()->clear();
    }

    CommClientModel* comm() { return m_root->commClientModel.typed(); }
    TrmEventTable* events() { return tables(m_root.data())->trmEventTableModel->table(); }

    // Appending does not reset a model that already exists. Add rows before building the widget,
    // or call announce() on the table model afterwards, as viewModel() does.
    void addEvent(const TrmEventTableRow& row) { events()->append(row); }

    // ---- the event type combo box ----------------------------------------

    void comboBox_data()
    {
        // The columns are the mask put in, the item it should select and the mask read back. Item
        // 0 is empty, so bit n is item n + 1: 0x88 has bits 3 and 7, the lower one selects item 4,
        // and reading back gives 0x8.
        QTest::addColumn<quint64>("mask");
        QTest::addColumn<int>("index");
        QTest::addColumn<quint64>("current");

        QTest::newRow("empty mask keeps the empty item") << quint64(0) << 0 << quint64(0);
        QTest::newRow("bit 0") << quint64(0x1) << 1 << quint64(0x1);
        QTest::newRow("bit 19, the last type") << (quint64(1) << 19) << 20 << (quint64(1) << 19);
        QTest::newRow("several bits: the lowest") << quint64(0x88) << 4 << quint64(0x8);
        QTest::newRow("bits above the types mean nothing") << (quint64(1) << 40) << 0 << quint64(0);
    }

    // Checks the same mask by both routes, the setter and the constructor, which must select the
    // same item.
    void comboBox()
    {
        QFETCH(quint64, mask);
        QFETCH(int, index);
        QFETCH(quint64, current);
        TetmaskComboBoxWidget combo;
        // One empty item plus the 20 event types, bits 0 to 19. The item data holds the bit
        // number, with -1 for the empty item.
        QCOMPARE(combo.count(), 21);
        QCOMPARE(combo.itemText(0), QString());
        QCOMPARE(combo.itemData(0).toInt(), -1);
        QCOMPARE(combo.itemText(20), QStringLiteral("Расх. предупреждение"));
        QCOMPARE(combo.itemData(20).toInt(), 19);
        QCOMPARE(combo.currentIndex(), 0);
        QCOMPARE(combo.currentMask().value(), quint64(0));

        combo.setCurrentMask(Tetmask(mask));
        QCOMPARE(combo.currentIndex(), index);
        QCOMPARE(combo.currentMask().value(), current);

        TetmaskComboBoxWidget built(nullptr, Tetmask(mask));
        QCOMPARE(built.currentIndex(), index);
        // The initial mask is kept as given, including bits the combo box cannot show: for 0x88 it
        // stays 0x88 although the current mask is 0x8.
        QCOMPARE(built.initialMask().value(), mask);
    }

    // A mask without a type bit does not move the choice back to the empty
    // item.
    void comboBoxKeepsChoice()
    {
        TetmaskComboBoxWidget combo;
        // Item 5 stands for bit 4, so the mask expected below is 1 << 4, or 0x10.
        combo.setCurrentIndex(5);
        combo.setCurrentMask(Tetmask());
        QCOMPARE(combo.currentIndex(), 5);
        QCOMPARE(combo.currentMask().value(), quint64(1) << 4);
        // With no item selected at all, the mask is 0, the same as for the empty item.
        combo.setCurrentIndex(-1);
        QCOMPARE(combo.currentMask().value(), quint64(0));
    }

    // ---- the SMS rules dialog --------------------------------------------

    void checkDialogLayout_data()
    {
        // The mode decides two things separately: whether the marks are check boxes, and whether
        // there is an OK button. Mode 3 has the boxes but offers no way to send them.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("boxes");
        QTest::addColumn<bool>("ok");
        QTest::newRow("mode 1 views with X marks") << 1 << false << false;
        QTest::newRow("mode 2 edits") << 2 << true << true;
        QTest::newRow("mode 3 boxes without OK") << 3 << true << false;
    }

    void checkDialogLayout()
    {
        QFETCH(int, mode);
        QFETCH(bool, boxes);
        QFETCH(bool, ok);
        const Tetmask mask(0x80001);   // bits 0 and 19
        // The arguments after the parent are the mode, the terminal id, the user ids and the mask
        // shown at the start.
        TetmaskCheckWidget dialog(nullptr, mode, 1001, {12}, mask);
        QCOMPARE(dialog.objectName(), QStringLiteral("TetmaskCheckWidget"));
        QCOMPARE(dialog.windowTitle(), QString());
        QTableWidget* table = dialog.table();
        // At least 256 wide, and wide enough for both columns: the longest
        // event name is wider than the type column's 128 on most fonts.
        dialog.show();
        // The sizes are compared after the window is exposed, because the layout is not settled
        // before that.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.height(), 400);
        QVERIFY(dialog.width() >= 256);
        QVERIFY(dialog.width() >= dialog.minimumSizeHint().width());
        QVERIFY(table->width() >= table->columnWidth(0) + table->columnWidth(1));
        for (int row = 0; row < 20; ++row)
            QVERIFY(table->columnWidth(0) >= table->fontMetrics().horizontalAdvance(Tetmask::bitName(unsigned(row))));
        QCOMPARE(table->rowCount(), 20);
        QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("Тип события"));
        QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("Значение"));
        QVERIFY(table->verticalHeader()->isHidden());
        QVERIFY(table->columnWidth(0) >= 128);
        QCOMPARE(table->columnWidth(1), 64);
        for (int row = 0; row < 20; ++row) {
            QCOMPARE(table->rowHeight(row), 18);
            QCOMPARE(table->item(row, 0)->text(), Tetmask::bitName(unsigned(row)));
            QVERIFY(!(table->item(row, 0)->flags() & Qt::ItemIsEditable));
            // These are the two rows that mask 0x80001 sets; the 18 rows between them must be
            // empty.
            const bool set = row == 0 || row == 19;
            // In modes 2 and 3 the mark is a widget in the cell, in mode 1 it is the text of an
            // ordinary item. The cast therefore gives null in mode 1, which is what the else
            // branch requires.
            auto* box = qobject_cast<QCheckBox*>(table->cellWidget(row, 1));
            if (boxes) {
                QVERIFY(box);
                QCOMPARE(box->isChecked(), set);
            } else {
                QVERIFY(!box);
                QCOMPARE(table->item(row, 1)->text(), set ? QStringLiteral("X") : QString());
            }
        }
        QCOMPARE(dialog.okButton() != nullptr, ok);
        QCOMPARE(dialog.closeButton()->text(), QStringLiteral("&Закрыть"));
        // The checked mask is gathered from the boxes. In mode 1 there are none, so it is 0 even
        // though the table displays bits 0 and 19.
        QCOMPARE(dialog.checkedMask().value(), boxes ? mask.value() : quint64(0));
    }

    void checkDialogSends_data()
    {
        QTest::addColumn<Ids>("users");
        QTest::addColumn<Ids>("ticks");
        QTest::addColumn<QByteArray>("body");
        // The body is the terminal id, the user ids, a 0 that ends the user list and an 8-byte
        // mask, all little-endian. 1001 is 0x3E9, hence e9030000; bit 0 gives 01 followed by seven
        // zero bytes.
        QTest::newRow("terminal 1001, users 12 and 15, bit 0")
            << Ids{12, 15} << Ids{0}
            << QByteArray::fromHex("e9030000" "0c000000" "0f000000" "00000000" "01000000" "00000000");
        QTest::newRow("nothing ticked sends the mask 0")
            << Ids{12} << Ids{} << QByteArray::fromHex("e9030000" "0c000000" "00000000" "0000000000000000");
        // Bits 4 and 19 make 0x80010, written low byte first as 10 00 08 00 and then four zero
        // bytes for the upper half.
        QTest::newRow("bit 19 and bit 4")
            << Ids{20} << Ids{4, 19} << QByteArray::fromHex("e9030000" "14000000" "00000000" "10000800" "00000000");
    }

    void checkDialogSends()
    {
        QFETCH(Ids, users);
        QFETCH(Ids, ticks);
        QFETCH(QByteArray, body);
        connectSocket();
        // Must come before the dialog is built, because this dialog takes its time-out at
        // construction. The long value keeps the wait from ending while the test looks at it.
        comm()->rxTimeout->setValue(100000, nullptr);
        TetmaskCheckWidget dialog(nullptr, 2, 1001, users, Tetmask());
        for (int row : ticks)
            qobject_cast<QCheckBox*>(dialog.table()->cellWidget(row, 1))->setChecked(true);
        dialog.okButton()->click();
        // The dialog disables itself as soon as the request goes out, so the rules cannot be
        // changed or sent twice during the wait.
        QVERIFY(!dialog.isEnabled());
        QVERIFY(dialog.waiter()->isWaiting());
        // The request reaches the server through the event loop, so the count is polled instead of
        // being read once.
        QTRY_COMPARE(m_link.server->receivedCount(20, 9), 1);
        QCOMPARE(m_link.server->lastReceived(20, 9).body, body);
    }

    void checkDialogReplies_data()
    {
        // The columns are the reply's command and body, followed by the state expected afterwards:
        // accepted or not, the tool tip, and whether the dialog still waits.
        QTest::addColumn<int>("command");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<bool>("waiting");

        QTest::newRow("10 with code 0 accepts") << 10 << code(0) << true << QString() << false;
        QTest::newRow("10 with code 3") << 10 << code(3) << false << QStringLiteral("Ошибка 3") << false;
        // Two bytes are too short to hold a code. The wait ends and the dialog is usable again,
        // but it is neither accepted nor shows an error tip.
        QTest::newRow("10 without a code ends the wait") << 10 << code(0).left(2) << false << QString() << false;
        // Commands other than 10 belong to other requests. They must leave the wait running, so
        // the dialog stays disabled even though the code in the body is 0.
        QTest::newRow("6 is ignored") << 6 << code(0) << false << QString() << true;
        QTest::newRow("8 is ignored") << 8 << code(0) << false << QString() << true;
    }

    void checkDialogReplies()
    {
        QFETCH(int, command);
        QFETCH(QByteArray, body);
        QFETCH(bool, accepted);
        QFETCH(QString, tip);
        QFETCH(bool, waiting);
        connectSocket();
        comm()->rxTimeout->setValue(100000, nullptr);
        TetmaskCheckWidget dialog(nullptr, 2, 1001, {12}, Tetmask());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.pressOk();
        QVERIFY(!dialog.isEnabled());
        // The reply is announced on the client model, so its command and body are fully under the
        // test's control and do not depend on what the server answers.
        announceReply(comm(), 20, quint8(command), body);
        QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
        QCOMPARE(dialog.waiter()->isWaiting(), waiting);
        // A dialog is enabled exactly when it is not waiting; this ties the two states together
        // for every row.
        QCOMPARE(dialog.isEnabled(), !waiting);
        verifyReplyTip(tip);
    }

    // The time-out is the one in force when the dialog was built; after it
    // the dialog is enabled again and a late reply is not read.
    void checkDialogTimeOut()
    {
        connectSocket();
        // 50 ms is in force while the dialog is built and is replaced by 100 seconds before the
        // send. If the time-out were read at the send, the tip below would not appear while the
        // test polls for it.
        comm()->rxTimeout->setValue(50, nullptr);
        TetmaskCheckWidget dialog(nullptr, 2, 1001, {12}, Tetmask());
        comm()->rxTimeout->setValue(100000, nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.pressOk();
        QVERIFY(!dialog.isEnabled());
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Сервер не отвечает"));
        QVERIFY(dialog.isEnabled());
        // The code is 0, which would accept the dialog if it were still waiting. Rejected is the
        // result a dialog has before it is finished.
        announceReply(comm(), 20, 10, code(0));
        QCOMPARE(dialog.result(), int(QDialog::Rejected));

        // It can send again (under a longer time-out than the one it was
        // built with, so that the reply below is still awaited).
        dialog.waiter()->setTimeout(100000);
        dialog.pressOk();
        // The count is 2 because the first request also reached the server; the time-out ended the
        // wait without recalling it.
        QTRY_COMPARE(m_link.server->receivedCount(20, 9), 2);
        announceReply(comm(), 20, 10, code(0));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // ---- the event dialog -------------------------------------------------

    void eventDialogSwitches_data()
    {
        // The columns take the raw bytes as ints and give the expected state of the boxes. The two
        // bytes are read differently: 0xFF leaves the SMS box clear but ticks the autotask box,
        // where anything but 0 counts as set.
        QTest::addColumn<int>("autotask");
        QTest::addColumn<int>("sendsms");
        QTest::addColumn<bool>("task");
        QTest::addColumn<bool>("sms");
        QTest::newRow("1 and 1") << 1 << 1 << true << true;
        QTest::newRow("sendsms 0xFF is clear") << 0 << 0xFF << false << false;
        QTest::newRow("sendsms 0 is clear") << 0 << 0 << false << false;
        QTest::newRow("autotask 0xFF is not 0") << 0xFF << 1 << true << true;
    }

    void eventDialogSwitches()
    {
        QFETCH(int, autotask);
        QFETCH(int, sendsms);
        QFETCH(bool, task);
        QFETCH(bool, sms);
        const TrmEventTableRow row = eventRow(4, QStringLiteral("ATM_OFFLINE"), 0x800, qint8(autotask), qint8(sendsms));
        TrmEventEditWidget dialog(nullptr, &row, true);
        QCOMPARE(dialog.autotaskBox()->isChecked(), task);
        QCOMPARE(dialog.sendsmsBox()->isChecked(), sms);
        QCOMPARE(dialog.nameField()->text(), row.subject);
        QCOMPARE(dialog.descriptionField()->toPlainText(), row.descrip);
        QCOMPARE(dialog.descripEnField()->toPlainText(), row.descripEn);
        QCOMPARE(dialog.codeField()->text(), row.code);
        // Type 0x800 is bit 11, and the empty item comes first, so the index is 12.
        QCOMPARE(dialog.typeField()->currentIndex(), 12);
        QCOMPARE(dialog.maskField()->mask(), quint64(0x200));
    }

    void eventDialogModes_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<quint64>("trm");
        QTest::addColumn<int>("presses");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("edit");

        // Here "edit" means that the "Править" button is available. It needs TrmEdit and a dialog
        // that was opened locked; a dialog opened for editing has no use for it and hides it.
        QTest::newRow("existing without trmEdit: locked") << true << false << quint64(0) << 0 << FirstTab << false
                                                          << false;
        QTest::newRow("existing, trmEdit: locked with Править") << true << false << TrmEdit << 0 << FirstTab << false
                                                                << true;
        QTest::newRow("Править once unlocks") << true << false << TrmEdit << 1 << AllTabs << true << true;
        QTest::newRow("Править twice locks again") << true << false << TrmEdit << 2 << FirstTab << false << true;
        QTest::newRow("Править three times unlocks") << true << false << TrmEdit << 3 << AllTabs << true << true;
        QTest::newRow("existing opened editing") << true << true << TrmEdit << 0 << AllTabs << true << false;
        QTest::newRow("a new event") << false << true << TrmEdit << 0 << AllTabs << true << false;
    }

    void eventDialogModes()
    {
        QFETCH(bool, existing);
        QFETCH(bool, editing);
        QFETCH(quint64, trm);
        QFETCH(int, presses);
        QFETCH(QStringList, tabs);
        QFETCH(bool, ok);
        QFETCH(bool, edit);
        // Drops the CfgEdit given by init(), so the result of a row depends on the terminal rights
        // alone.
        setRights(0, trm);
        const TrmEventTableRow row = eventRow(4, QStringLiteral("ATM_OFFLINE"), 0x800, 1, 1);
        TrmEventEditWidget dialog(nullptr, existing ? &row : nullptr, editing);
        QCOMPARE(dialog.objectName(), QStringLiteral("TrmEventEditWidget"));
        // 480 × 480, or what its layout needs where the font needs more.
        QCOMPARE(dialog.size(), QSize(480, 480).expandedTo(dialog.minimumSizeHint()));
        QCOMPARE(dialog.editButton()->text(), QStringLiteral("&Править"));
        // Each press switches between locked and unlocked, so an odd number of presses ends
        // unlocked.
        for (int i = 0; i < presses; ++i)
            dialog.editButton()->click();
        QCOMPARE(tabTexts(dialog.tabs()), tabs);
        // The expected lock is taken from the tab list: one tab means locked. The read-only checks
        // below then need no column of their own.
        const bool locked = tabs.size() == 1;
        QCOMPARE(dialog.isLocked(), locked);
        // isHidden() is used because the dialog is never shown here. isVisible() would be false
        // for both buttons whatever the mode.
        QCOMPARE(!dialog.okButton()->isHidden(), ok);
        QCOMPARE(!dialog.editButton()->isHidden(), edit);
        QCOMPARE(dialog.nameField()->isReadOnly(), locked);
        QCOMPARE(dialog.descriptionField()->isReadOnly(), locked);
        QCOMPARE(dialog.descripEnField()->isReadOnly(), locked);
        // The code of an existing event stays fixed in every mode.
        QCOMPARE(dialog.codeField()->isReadOnly(), existing);
    }

    void eventDialogSends_data()
    {
        // The first four columns are what the user enters, the rest what must arrive. A new event
        // goes out as command 1 with id 0, an edited one as command 3 with its own id.
        QTest::addColumn<bool>("existing");
        QTest::addColumn<bool>("sms");
        QTest::addColumn<bool>("task");
        QTest::addColumn<int>("typeIndex");
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("sendsms");
        QTest::addColumn<int>("autotask");
        QTest::addColumn<quint64>("type");

        // The two switches have different clear values: autotask is sent as 0, sendsms as 0xFF.
        // When ticked, both are sent as 1.
        QTest::newRow("new, SMS clear: 0xFF") << false << false << false << 0 << 1 << 0 << 0xFF << 0 << quint64(0);
        QTest::newRow("new, SMS and request set") << false << true << true << 20 << 1 << 0 << 1 << 1
                                                  << (quint64(1) << 19);
        QTest::newRow("edit sends the shown id") << true << false << true << 1 << 3 << 9 << 0xFF << 1 << quint64(1);
        QTest::newRow("the empty type sends 0") << true << true << false << 0 << 3 << 9 << 1 << 0 << quint64(0);
    }

    void eventDialogSends()
    {
        QFETCH(bool, existing);
        QFETCH(bool, sms);
        QFETCH(bool, task);
        QFETCH(int, typeIndex);
        QFETCH(int, command);
        QFETCH(int, id);
        QFETCH(int, sendsms);
        QFETCH(int, autotask);
        QFETCH(quint64, type);
        connectSocket();
        comm()->rxTimeout->setValue(100000, nullptr);
        const TrmEventTableRow row = eventRow(9, QStringLiteral("SAFE_DOOR_OPEN"), 0x100, 1, 1);
        TrmEventEditWidget dialog(nullptr, existing ? &row : nullptr, true);
        if (!existing)
            dialog.codeField()->setText(QStringLiteral("NEW_EVENT"));
        // The markup must arrive as typed, so the tags are compared literally below; the line
        // break in the description is treated the same way.
        dialog.nameField()->setText(QStringLiteral("Новое <b>событие</b>"));
        dialog.descriptionField()->setPlainText(QStringLiteral("Строка 1\nСтрока 2"));
        dialog.sendsmsBox()->setChecked(sms);
        dialog.autotaskBox()->setChecked(task);
        dialog.typeField()->setCurrentIndex(typeIndex);
        // The mask differs from the row's 0x200, so the comparison below shows that the value came
        // from the field and not from the stored row.
        dialog.maskField()->setMask(0x30000);
        dialog.request();
        QVERIFY(dialog.waiter()->isWaiting());
        QTRY_COMPARE(m_link.server->receivedCount(18, quint8(command)), 1);
        const TrmEventTableRow sent = sentRow(m_link.server->lastReceived(18, quint8(command)).body);
        QCOMPARE(sent.id, id);
        QCOMPARE(sent.code, existing ? QString(row.code) : QStringLiteral("NEW_EVENT"));
        QCOMPARE(sent.subject, QStringLiteral("Новое <b>событие</b>"));
        QCOMPARE(sent.descrip, QStringLiteral("Строка 1\nСтрока 2"));
        // The English description is the one text this test leaves alone. It must come back
        // unchanged for an existing event and empty for a new one.
        QCOMPARE(sent.descripEn, existing ? QString(row.descripEn) : QString());
        QCOMPARE(sent.stateMask, quint64(0x30000));
        // The switches are signed in the row, so 0xFF reads as -1. The cast to quint8 makes it 255
        // again, as the column expects.
        QCOMPARE(int(quint8(sent.sendsms)), sendsms);
        QCOMPARE(int(quint8(sent.autotask)), autotask);
        QCOMPARE(sent.type, type);
    }

    // The two switch bytes end the row; nothing follows them.
    void eventRowBytes()
    {
        connectSocket();
        comm()->rxTimeout->setValue(100000, nullptr);
        TrmEventEditWidget dialog(nullptr, nullptr, true);
        dialog.codeField()->setText(QStringLiteral("X"));
        dialog.request();
        QTRY_COMPARE(m_link.server->receivedCount(18, 1), 1);
        // id 0, the code and three empty strings around 8-byte masks, the
        // bytes 0 and 0xFF.
        const QByteArray body = m_link.server->lastReceived(18, 1).body;
        QVERIFY(body.startsWith(QByteArray::fromHex("00000000")));
        // The last 8-byte mask is 0, then comes autotask as 00 and sendsms as ff. Checking the end
        // of the body pins the order of the two switches, which a decoded row alone would not show
        // if reader and writer swapped them together.
        QVERIFY(body.endsWith(QByteArray::fromHex("0000000000000000" "00" "ff")));
        QCOMPARE(sentRow(body).id, 0);
    }

    void eventDialogReplies_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("tip");
        QTest::newRow("4 with code 0 accepts") << 4 << 0 << true << QString();
        // The dialog was opened on an existing event and sends command 3, yet reply 2 is accepted
        // just like reply 4.
        QTest::newRow("2 is taken as well") << 2 << 0 << true << QString();
        QTest::newRow("code 5") << 4 << 5 << false << QStringLiteral("Ошибка 5");
    }

    void eventDialogReplies()
    {
        QFETCH(int, command);
        QFETCH(int, code);
        QFETCH(bool, accepted);
        QFETCH(QString, tip);
        connectSocket();
        comm()->rxTimeout->setValue(100000, nullptr);
        const TrmEventTableRow row = eventRow(9, QStringLiteral("SAFE_DOOR_OPEN"), 0x100, 1, 1);
        TrmEventEditWidget dialog(nullptr, &row, true);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.request();
        // The local variable named code hides the helper of the same name, so the helper has to be
        // qualified here.
        announceReply(comm(), 18, quint8(command), DictionaryTest::code(code));
        QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
        QVERIFY(!dialog.waiter()->isWaiting());
        verifyReplyTip(tip);
    }

    // rxTimeout is read at every send, and every send starts the deadline
    // again.
    void eventDialogTimeOut()
    {
        connectSocket();
        comm()->rxTimeout->setValue(100000, nullptr);
        TrmEventEditWidget dialog(nullptr, nullptr, true);
        dialog.codeField()->setText(QStringLiteral("X"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.request();
        // Far below the 100 seconds set above, so time lost in between does not matter, but far
        // above the 60 ms used next.
        QVERIFY(dialog.waiter()->remainingTime() > 50000);
        // A coarse timer may report a few milliseconds over its interval.
        comm()->rxTimeout->setValue(60, nullptr);
        // The second send happens while the first is still pending. It has to replace the old
        // deadline; otherwise nearly 100 seconds would remain.
        dialog.request();
        QVERIFY(dialog.waiter()->remainingTime() < 1000);
        // The event dialog reports a time-out with this text, while the SMS rules dialog shows
        // "Сервер не отвечает".
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Error code: 2"));
        QVERIFY(!dialog.waiter()->isWaiting());
        // This reply would accept a waiting dialog. After the time-out it has to be ignored,
        // leaving the dialog open so the entered text is not lost.
        announceReply(comm(), 18, 2, code(0));
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(dialog.isVisible());
    }

    // A locked dialog sends nothing, even when asked to.
    void lockedDialogSendsNothing()
    {
        connectSocket();
        const TrmEventTableRow row = eventRow(9, QStringLiteral("SAFE_DOOR_OPEN"), 0x100, 1, 1);
        TrmEventEditWidget dialog(nullptr, &row, false);
        dialog.request();
        QVERIFY(!dialog.waiter()->isWaiting());
        // Gives a wrongly sent request time to arrive. Without the wait, a count of 0 would prove
        // nothing.
        QTest::qWait(20);
        QCOMPARE(m_link.server->receivedCount(18, 3), 0);
    }

    void eventDialogTabIndex_data()
    {
        // The stored index applies only if the dialog has that tab. A locked dialog has one tab
        // and the unlocked one three, so 2 falls back to 0 when locked, and 7 falls back in either
        // case.
        QTest::addColumn<bool>("editing");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("shown");
        QTest::newRow("tab 2 on a locked dialog shows the first") << false << 2 << 0;
        QTest::newRow("tab 2 unlocked") << true << 2 << 2;
        QTest::newRow("an index no tab has") << true << 7 << 0;
    }

    void eventDialogTabIndex()
    {
        QFETCH(bool, editing);
        QFETCH(int, stored);
        QFETCH(int, shown);
        MoxUserSettings().setValue(QStringLiteral("TrmEventEditWidget/tabWidgetIndex"), stored);
        const TrmEventTableRow row = eventRow(9, QStringLiteral("SAFE_DOOR_OPEN"), 0x100, 1, 1);
        {
            TrmEventEditWidget dialog(nullptr, &row, editing);
            QCOMPARE(dialog.tabs()->currentIndex(), shown);
            dialog.setGeometry(70, 80, 500, 510);
        }
        // The inner scope has destroyed the dialog, which is when it writes its settings. The
        // index written is the one shown, so a stored 2 becomes 0 after a locked dialog.
        QCOMPARE(MoxUserSettings().value(QStringLiteral("TrmEventEditWidget/tabWidgetIndex")).toInt(), shown);
        TrmEventEditWidget again(nullptr, &row, true);
        // The position is restored exactly, while the size may grow to the layout's minimum on a
        // machine with larger fonts.
        QCOMPARE(again.geometry(), QRect(QPoint(70, 80), QSize(500, 510).expandedTo(again.minimumSizeHint())));
    }

    // The dialog keeps its own copy: the row may leave the table while it
    // runs, and "&ОК" still sends the event it was opened for.
    void eventGoneWhileOpen()
    {
        addEvent(eventRow(9, QStringLiteral("SAFE_DOOR_OPEN"), 0x100, 1, 1));
        connectSocket();
        comm()->rxTimeout->setValue(100000, nullptr);
        TrmEventEditWidget dialog(nullptr, events()->rowById(9), true);
        // Clearing the table destroys the row the dialog was given a pointer to, so a dialog still
        // reading through that pointer could not pass what follows.
        events()->clear();
        announce(tables(m_root.data())->trmEventTableModel);
        QCOMPARE(dialog.nameField()->text(), QStringLiteral("Событие SAFE_DOOR_OPEN"));
        dialog.request();
        QTRY_COMPARE(m_link.server->receivedCount(18, 3), 1);
        QCOMPARE(sentRow(m_link.server->lastReceived(18, 3).body).code, QStringLiteral("SAFE_DOOR_OPEN"));
    }

    // ---- the view model ---------------------------------------------------

    void viewModel()
    {
        // The ids are added out of order on purpose: 5, 2, 9 matches neither an ascending nor a
        // descending sort, so any sorting by the model would show.
        addEvent(eventRow(5, QStringLiteral("B"), quint64(1) << 19, qint8(0xFF), qint8(0xFF)));
        addEvent(eventRow(2, QStringLiteral("A"), 0, 1, 1));
        addEvent(eventRow(9, QStringLiteral("C"), 0x3, 0, 0));
        TrmEventViewModel model;
        QCOMPARE(model.columnCount(), 9);
        QStringList headers;
        // Goes one past the last column. Section 9 has no title of its own, so Qt's default
        // applies, the section number plus one, which is the "10" at the end of the list.
        for (int c = 0; c < 10; ++c)
            headers.append(model.headerData(c, Qt::Horizontal).toString());
        QCOMPARE(headers, (QStringList{"#", "KeluEvent", "TrmStateMask", "Тип", "AUTOTASK", "SENDSMS", "Subject",
                                       "Descrip", "DescripEn", "10"}));
        // The server's order, whatever the header asks.
        QCOMPARE(idsOf(&model), (Ids{5, 2, 9}));
        model.sort(0, Qt::DescendingOrder);
        QCOMPARE(idsOf(&model), (Ids{5, 2, 9}));

        QCOMPARE(model.index(0, 3).data().toString(), QStringLiteral("Расх. предупреждение"));
        QCOMPARE(model.index(1, 3).data().toString(), QString());
        // Type 0x3 has bits 0 and 1 set, and the cell joins both names with a comma.
        QCOMPARE(model.index(2, 3).data().toString(), QStringLiteral("WD Статус, WD ОК"));
        // Row 0 carries 0xFF in both switches, and both columns show false. For autotask this
        // differs from the event dialog, which ticks its box for the same byte.
        QCOMPARE(model.index(0, 4).data(), QVariant(false));
        QCOMPARE(model.index(0, 5).data(), QVariant(false));
        QCOMPARE(model.index(1, 5).data(Qt::EditRole), QVariant(true));
        QCOMPARE(model.index(2, 5).data(), QVariant(false));
        QCOMPARE(model.index(1, 2).data().toULongLong(), quint64(0x200));
        QCOMPARE(model.index(1, 6).data().toString(), QStringLiteral("Событие A"));
        QCOMPARE(model.index(1, 8).data().toString(), QStringLiteral("Event A"));
        // Without check lists there is no check state, although the flags of column 0 already
        // include the checkable bit.
        QVERIFY(!model.index(1, 0).data(Qt::CheckStateRole).isValid());
        QVERIFY(!model.index(1, 1).data(Qt::ToolTipRole).isValid());
        QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable);
        QVERIFY(!(model.flags(model.index(0, 1)) & Qt::ItemIsUserCheckable));

        // The table is read live: a push shows at once.
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        addEvent(eventRow(1, QStringLiteral("D"), 0, 0, 0));
        announce(tables(m_root.data())->trmEventTableModel);
        // Exactly one reset: the append alone causes none, the announcement causes one.
        QCOMPARE(reset.count(), 1);
        QCOMPARE(idsOf(&model), (Ids{5, 2, 9, 1}));
    }

    void viewModelCheckMode()
    {
        addEvent(eventRow(5, QStringLiteral("B"), 0, 0, 0));
        addEvent(eventRow(2, QStringLiteral("A"), 0, 0, 0));
        addEvent(eventRow(9, QStringLiteral("C"), 0, 0, 0));
        TrmEventViewModel model;
        CheckIdLists lists;
        // These ids are ticked at the start. The model does not edit this list but records the
        // differences from it in added and removed.
        lists.ids = {5, 9};
        model.setCheckLists(lists);
        QVERIFY(!model.isReadOnly());
        auto state = [&model](int row) { return model.index(row, 0).data(Qt::CheckStateRole).toInt(); };
        QCOMPARE(state(0), int(Qt::Checked));
        QCOMPARE(state(1), int(Qt::Unchecked));
        QVERIFY(model.setData(model.index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
        QVERIFY(model.setData(model.index(1, 0), Qt::Checked, Qt::CheckStateRole));
        // Ticking a row that is already ticked succeeds, but must not enter id 2 into the added
        // list a second time.
        QVERIFY(model.setData(model.index(1, 0), Qt::Checked, Qt::CheckStateRole));
        // The table has three rows, so this index is invalid and the change is refused.
        QVERIFY(!model.setData(model.index(7, 0), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(state(0), int(Qt::Unchecked));
        QCOMPARE(state(1), int(Qt::Checked));
        QCOMPARE(model.checkLists().removed, (Ids{5}));
        QCOMPARE(model.checkLists().added, (Ids{2}));
        // The result counts the indexes passed in, not the changes made: row 0 is already clear
        // and row 8 does not exist, yet 3 is returned. The second index lies in column 3, which
        // shows that the row decides and not the column.
        QCOMPARE(model.setChecked({model.index(0, 0), model.index(2, 3), model.index(8, 0)}, false), 3);
        QCOMPARE(model.checkLists().removed, (Ids{5, 9}));
        // Ticking 5 again restores its starting state, so it leaves the removed list and does not
        // enter the added one.
        QCOMPARE(model.setChecked({model.index(0, 0)}, true), 1);
        QCOMPARE(model.checkLists().removed, (Ids{9}));
    }

    // ---- the page ---------------------------------------------------------

    void pageMenu_data()
    {
        // Either right, the general CfgEdit or the terminal TrmEdit, is enough for the full menu.
        // Editing and deleting also need an event under the cursor, so over empty space just the
        // entry for adding is left.
        QTest::addColumn<quint64>("general");
        QTest::addColumn<quint64>("trm");
        QTest::addColumn<bool>("overEvent");
        QTest::addColumn<QStringList>("entries");

        const QStringList all = {QStringLiteral("Добавить"), QStringLiteral("Редактировать"),
                                 QStringLiteral("Удалить")};
        QTest::newRow("cfgEdit, over an event") << CfgEdit << quint64(0) << true << all;
        QTest::newRow("trmEdit, over an event") << quint64(0) << TrmEdit << true << all;
        QTest::newRow("cfgEdit, empty space") << CfgEdit << quint64(0) << false
                                              << QStringList{QStringLiteral("Добавить")};
        QTest::newRow("cfgView only, over an event") << quint64(0x4) << quint64(0x1) << true << QStringList();
        QTest::newRow("no right, empty space") << quint64(0) << quint64(0) << false << QStringList();
    }

    void pageMenu()
    {
        QFETCH(quint64, general);
        QFETCH(quint64, trm);
        QFETCH(bool, overEvent);
        QFETCH(QStringList, entries);
        addEvent(eventRow(9, QStringLiteral("SAFE_DOOR_OPEN"), 0x100, 1, 1));
        setRights(general, trm);
        TrmEventWidget page;
        page.resize(600, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The table holds a single row, so a point near the bottom of the viewport lies below it,
        // over no event.
        const QPoint pos = overEvent ? page.view()->visualRect(page.viewModel()->index(0, 1)).center()
                                     : QPoint(10, page.view()->viewport()->height() - 5);
        std::unique_ptr<QMenu> menu = page.createContextMenu(pos);
        // A menu object is returned even when the user has no rights; what may be done shows in
        // its visible entries.
        QVERIFY(menu);
        QCOMPARE(visibleMenuTexts(menu.get()), entries);
        for (QAction* a : menu->actions()) {
            // The edit entry is bold, weight 75 in Qt 5, which marks it as the action a double
            // click performs.
            if (a->data().toInt() == DictionaryPage::EditAction)
                QCOMPARE(a->font().weight(), 75);
        }
    }

    void pageOpensDialog_data()
    {
        QTest::addColumn<quint64>("general");
        QTest::addColumn<quint64>("trm");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("opened");   // 0 nothing, 1 locked, 2 unlocked

        QTest::newRow("cfgEdit, double click") << CfgEdit << quint64(0) << "double" << 2;
        QTest::newRow("trmEdit, Return") << quint64(0) << TrmEdit << "return" << 2;
        QTest::newRow("no right, double click: locked") << quint64(0x4) << quint64(0) << "double" << 1;
        QTest::newRow("no right, Return: locked") << quint64(0) << quint64(0) << "return" << 1;
        // Qt tells the main Return key from Enter on the keypad, and the page answers to the first
        // alone.
        QTest::newRow("Enter does nothing") << CfgEdit << quint64(0) << "enter" << 0;
        QTest::newRow("Alt+E does nothing") << CfgEdit << quint64(0) << "alt+e" << 0;
    }

    void pageOpensDialog()
    {
        QFETCH(quint64, general);
        QFETCH(quint64, trm);
        QFETCH(QString, input);
        QFETCH(int, opened);
        addEvent(eventRow(9, QStringLiteral("SAFE_DOOR_OPEN"), 0x100, 1, 1));
        setRights(general, trm);
        TrmEventWidget page;
        const QModelIndex index = indexOfId(page.viewModel(), 9);
        page.view()->setCurrentIndex(index);
        // Stays 0 if no dialog appears, which is the expected result for the keys that do nothing.
        int seen = 0;
        QString subject;
        // The dialog runs modally and blocks the call that opens it, so the watcher has to be in
        // place beforehand and read the dialog from inside its callback.
        ModalWatcher<TrmEventEditWidget> watcher([&](TrmEventEditWidget* d) {
            seen = d->isLocked() ? 1 : 2;
            subject = d->nameField()->text();
        });
        if (input == QLatin1String("double")) {
            page.tableViewDoubleClicked(index);
        } else {
            const bool alt = input == QLatin1String("alt+e");
            const int key = input == QLatin1String("return") ? int(Qt::Key_Return)
                            : alt                            ? int(Qt::Key_E)
                                                             : int(Qt::Key_Enter);
            // The event goes straight to the page's handler, so the test does not depend on which
            // widget has the keyboard focus.
            QKeyEvent event(QEvent::KeyPress, key, alt ? Qt::AltModifier : Qt::NoModifier, alt ? 26 : 36, 0, 0);
            page.tableViewKeyPress(&event);
        }
        QTest::qWait(20);
        QCOMPARE(seen, opened);
        if (opened)
            QCOMPARE(subject, QStringLiteral("Событие SAFE_DOOR_OPEN"));
    }

    void pageAddOpensNewEvent()
    {
        setRights(0, TrmEdit);
        TrmEventWidget page;
        page.resize(600, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QStringList tabs;
        bool codeEditable = false;
        ModalWatcher<TrmEventEditWidget> watcher([&](TrmEventEditWidget* d) {
            tabs = tabTexts(d->tabs());
            codeEditable = !d->codeField()->isReadOnly();
        });
        // The menu blocks too, so the chooser is set up before the request that opens it, just
        // like the watcher for the dialog.
        MenuChooser chooser(DictionaryPage::AddAction);
        page.tableViewCustomContextMenuRequested(QPoint(10, 10));
        // The list starts out empty, so this also fails if no dialog was opened.
        QTRY_COMPARE(tabs, AllTabs);
        QVERIFY(codeEditable);
    }

    void pageDeleteAsks()
    {
        addEvent(eventRow(9, QStringLiteral("SAFE_DOOR_OPEN"), 0x100, 1, 1));
        connectSocket();
        TrmEventWidget page;
        page.resize(600, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QPoint pos = page.view()->visualRect(page.viewModel()->index(0, 1)).center();
        // Cancel comes first. The server's count is not reset between the passes, so 0 and then 1
        // shows that the single request came from the confirmed one.
        for (bool ok : {false, true}) {
            QString title;
            QString text;
            bool okDefault = false;
            ModalWatcher<QMessageBox> watcher([&, ok](QMessageBox* box) {
                title = box->windowTitle();
                text = box->text();
                okDefault = box->defaultButton() == box->button(QMessageBox::Ok);
                box->button(ok ? QMessageBox::Ok : QMessageBox::Cancel)->click();
            });
            MenuChooser chooser(DictionaryPage::DeleteAction);
            page.tableViewCustomContextMenuRequested(pos);
            QCOMPARE(title, QStringLiteral("Предупреждение"));
            QCOMPARE(text, QStringLiteral("Вы хотите удалить\n"));
            QVERIFY(okDefault);
            // An expected count of 0 matches at once, so the polling below would not notice a
            // request still under way after Cancel. This wait gives it time to arrive.
            QTest::qWait(20);
            QTRY_COMPARE_WITH_TIMEOUT(m_link.server->receivedCount(18, 5), ok ? 1 : 0, 20000);
        }
        // A deletion carries nothing but the event's id, as four little-endian bytes.
        QCOMPARE(m_link.server->lastReceived(18, 5).body, wire::le32(9));
    }

    void pageLayoutAndHeaderState()
    {
        addEvent(eventRow(5, QStringLiteral("B"), 0, 0, 0));
        addEvent(eventRow(2, QStringLiteral("A"), 0, 0, 0));
        QWidget host;
        {
            TrmEventWidget page(&host);
            // Only a page that was on the screen keeps its widths.
            host.show();
            QCOMPARE(page.objectName(), QStringLiteral("TrmEventWidget"));
            QCOMPARE(page.windowTitle(), QStringLiteral("АТМ События"));
            QCOMPARE(page.view()->objectName(), QStringLiteral("TrmEventTableView"));
            QVERIFY(!page.view()->isSortingEnabled());
            QCOMPARE(page.view()->columnWidth(0), 60);
            for (int c = 1; c <= 7; ++c)
                QCOMPARE(page.view()->columnWidth(c), 160);
            QCOMPARE(page.view()->verticalHeader()->defaultSectionSize(), 20);
            QCOMPARE(page.view()->selectionBehavior(), QAbstractItemView::SelectRows);
            QCOMPARE(page.view()->contextMenuPolicy(), Qt::CustomContextMenu);
            // A width that differs from the default 160, so its return further down can only come
            // from the stored header state.
            page.view()->setColumnWidth(6, 230);
            // A header click leaves the server's order.
            QTest::mouseClick(page.view()->horizontalHeader()->viewport(), Qt::LeftButton, {},
                              QPoint(page.view()->horizontalHeader()->sectionViewportPosition(0) + 5, 5));
            QCOMPARE(idsOf(page.viewModel()), (Ids{5, 2}));
        }
        // Read after the inner scope, because the page saves its header state when it is
        // destroyed.
        const QByteArray stored =
            MoxUserSettings().value(QStringLiteral("TrmEventTableView/headerState")).toByteArray();
        QVERIFY(stored.startsWith(QByteArray::fromHex("0000001a")));
        TrmEventWidget again(&host);
        QCOMPARE(again.view()->columnWidth(6), 230);
    }

    // ---- what other windows open -----------------------------------------

    void eventOpener()
    {
        addEvent(eventRow(9, QStringLiteral("SAFE_DOOR_OPEN"), 0x100, 1, 1));
        registerDictionaryWindows();
        setRights(CfgEdit, TrmEdit);
        QWidget parent;
        // No event has the id 77, so the opener reports failure instead of showing an empty
        // dialog.
        QVERIFY(!WindowOpeners::open(WindowKind::TrmEventEditor, &parent, 77, 0, Qt::WindowModal));
        QVERIFY(WindowOpeners::open(WindowKind::TrmEventEditor, &parent, 9, 0, Qt::WindowModal));
        auto* dialog = parent.findChild<TrmEventEditWidget*>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        // Opened for viewing, whatever the user may do.
        QVERIFY(dialog->isLocked());
        QVERIFY(!dialog->editButton()->isHidden());
        // The dialog deletes itself after it is closed, and that happens through the event loop.
        // The guarded pointer turns null then, which the last line polls for.
        QPointer<TrmEventEditWidget> guard(dialog);
        dialog->close();
        QTRY_VERIFY(!guard);
    }

    void smsRulesOpener()
    {
        registerDictionaryWindows();
        connectSocket();
        comm()->rxTimeout->setValue(100000, nullptr);
        QWidget parent;
        int accepted = 0;
        WindowContext context;
        context.ids = {12, 15};
        context.mask = 0x10;
        context.onAccepted = [&accepted] { ++accepted; };
        // Here the id is the terminal, and 0 is refused even though the context names users.
        QVERIFY(!WindowOpeners::open(WindowKind::TetmaskCheck, &parent, 0, 2, Qt::ApplicationModal, context));
        // Rules for nobody: nothing opens.
        QVERIFY(!WindowOpeners::open(WindowKind::TetmaskCheck, &parent, 1001, 2, Qt::ApplicationModal));
        QVERIFY(!parent.findChild<TetmaskCheckWidget*>());
        // The fourth argument is the mode, 2 for editing; the users, the mask and the callback
        // come from the context.
        QVERIFY(WindowOpeners::open(WindowKind::TetmaskCheck, &parent, 1001, 2, Qt::ApplicationModal, context));
        QPointer<TetmaskCheckWidget> dialog = parent.findChild<TetmaskCheckWidget*>();
        QVERIFY(dialog);
        QCOMPARE(dialog->mode(), 2);
        QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
        QCOMPARE(dialog->checkedMask().value(), quint64(0x10));
        dialog->pressOk();
        QTRY_COMPARE(m_link.server->receivedCount(20, 9), 1);
        // Terminal 1001, users 12 and 15, the closing 0 and the mask 0x10 that the context
        // supplied. No box was touched, so the starting mask is sent back as it was.
        QCOMPARE(m_link.server->lastReceived(20, 9).body,
                 QByteArray::fromHex("e9030000" "0c000000" "0f000000" "00000000" "10000000" "00000000"));
        // The callback belongs to the reply, not to the request: it has not run after the send and
        // runs once when code 0 arrives.
        QCOMPARE(accepted, 0);
        announceReply(comm(), 20, 10, code(0));
        QCOMPARE(accepted, 1);
        QTRY_VERIFY(!dialog);
    }

private:
    // QVERIFY needs a void function, so the result is not returned; a failed connection is
    // recorded against the test that is running.
    void connectSocket() { QVERIFY(m_link.connect()); }

    // Members are destroyed in reverse order, so the application object, declared first, outlives
    // the model and the link.
    QScopedPointer<MoxApplication> m_app;
    QScopedPointer<RootModel> m_root;
    SocketToStandin m_link;
};

// The class with Q_OBJECT is defined in a source file, so the generated moc code has to be
// included at the end, after the class is complete.
QTEST_MAIN(TestTrmEventWidgets)
#include "tst_trmeventwidgets.moc"
