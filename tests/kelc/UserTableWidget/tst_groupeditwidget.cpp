#include <QtTest>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolTip>

#include "../OrgWidget/DictionaryTestUtil.h"
#include "GroupEditWidget.h"
#include "GroupRights.h"
#include "MoxApplication.h"
#include "MoxSettings.h"
#include "ReplyWaiter.h"
#include "SocketToStandin.h"
#include "StandinServer.h"
#include "TestApplication.h"

using namespace DictionaryTest;

namespace {

// With no row in the dialog, these two bits cannot be ticked or cleared by the user, so an edit
// has to carry them over from the stored group. sentRights() checks that.
constexpr quint64 ZipView = 0x1;        // mask 4, no row in the dialog
constexpr quint64 TrmEventEdit = 0x4;   // mask 2, no row in the dialog

// The list may be shorter than the row's mask array but must not be longer, since the loop writes
// by the list's size. Masks left out keep the row's initial value.
void addGroup(RootModel* root, int id, const QString& name, const QVector<quint64>& masks)
{
    GroupTableRow row;
    row.id = id;
    row.name = name;
    for (int i = 0; i < masks.size(); ++i)
        row.masks[i] = masks.at(i);
    tables(root)->groupTableModel->table()->append(row);
}

// Gives null where the cell holds no check box. modes() uses that to tell a view dialog from an
// editable one; other callers must use add or edit mode.
QCheckBox* box(GroupEditWidget& dialog, int row)
{
    return qobject_cast<QCheckBox*>(dialog.rightsTable()->cellWidget(row, GroupEditWidget::ValueColumn));
}

// The masks of a group row as sent.
QVector<quint64> sentMasks(const QByteArray& body, int nameBytes)
{
    // The body holds a 4-byte id, a 4-byte name length, the name, then the masks. For the name "G"
    // nameBytes is 2, so the masks start at offset 10. The reads are unchecked, so the caller
    // compares the body size first.
    QVector<quint64> masks;
    for (int i = 0; i < GroupTableRow::MaskCount; ++i)
        masks << qFromLittleEndian<quint64>(body.constData() + 8 + nameBytes + 8 * i);
    return masks;
}

} // namespace

// The group dialog without a server session: its modes, the rights table,
// what it sends and how it takes the reply.
class TestGroupEditWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_app.reset(newTestApplication()); }

    void init()
    {
        m_root.reset(new RootModel);
        rootModelPtr = m_root.data();
        setRights(CfgEdit, 0);
        // Group 1 is the system group: it can be viewed but not found for editing. With all bits
        // set, a view of it must mark each of the 30 rows.
        addGroup(m_root.data(), 1, QStringLiteral("Администраторы"), {~0ULL, ~0ULL, ~0ULL, ~0ULL, ~0ULL, ~0ULL});
        // Engineers: cfgView, trmView, trmEventEdit, the request window and
        // "comment", zipView and an unnamed bit 40 of mask 3.
        addGroup(m_root.data(), 11, QStringLiteral("Инженеры"),
                 {0x4, 0x1, 0x1 | TrmEventEdit, 0x5 | (quint64(1) << 40), ZipView, 0x0});
    }

    void cleanup()
    {
        // The tooltip text is global to the application, so one left over from a failed request
        // could satisfy or spoil the tip check of the next test.
        QToolTip::hideText();
        m_link.close();
        m_root.reset();
        setRights(0, 0);
        // The dialog stores its geometry; without this, modes() could meet the size left by
        // another test instead of 600 by 600.
        MoxUserSettings().settings()->clear();
    }

    // Fetched anew on each call because init() replaces the root model, which would leave a stored
    // pointer dangling.
    CommClientModel* comm() { return m_root->commClientModel.typed(); }

    void modes_data()
    {
        QTest::addColumn<quint64>("general");
        QTest::addColumn<int>("groupId");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("name");

        // The modes are 1 for add, 2 for edit and 3 for view. "asked" is what the caller passes
        // and "mode" what the dialog settles on, which differ when the right to edit is lacking.
        QTest::newRow("add") << CfgEdit << 0 << 1 << 1 << QString();
        QTest::newRow("edit") << CfgEdit << 11 << 2 << 2 << QStringLiteral("Инженеры");
        // The mode stays at edit, but the group is not loaded, so the name is empty and no box is
        // ticked.
        QTest::newRow("edit of a system group finds nothing") << CfgEdit << 1 << 2 << 2 << QString();
        QTest::newRow("view of a system group") << CfgEdit << 1 << 3 << 3 << QStringLiteral("Администраторы");
        QTest::newRow("edit without cfgEdit views") << quint64(0x1) << 11 << 2 << 3 << QStringLiteral("Инженеры");
        QTest::newRow("add without cfgEdit views") << quint64(0) << 0 << 1 << 3 << QString();
    }

    void modes()
    {
        QFETCH(quint64, general);
        QFETCH(int, groupId);
        QFETCH(int, asked);
        QFETCH(int, mode);
        QFETCH(QString, name);
        // The rights come before the dialog is built because its mode is checked straight after
        // construction.
        setRights(general, 0);
        GroupEditWidget dialog(nullptr, groupId, asked);
        QCOMPARE(dialog.objectName(), QStringLiteral("GroupEditWidget"));
        QCOMPARE(dialog.windowTitle(), QString());
        QCOMPARE(dialog.mode(), mode);
        QCOMPARE(dialog.size(), QSize(600, 600));
        QCOMPARE(dialog.nameField()->maxLength(), 63);
        QCOMPARE(dialog.nameField()->text(), name);
        QCOMPARE(dialog.nameField()->isReadOnly(), mode == 3);
        QCOMPARE(dialog.okButton()->isHidden(), mode == 3);
        QVERIFY(dialog.okButton()->isDefault());

        QTableWidget* table = dialog.rightsTable();
        QCOMPARE(table->rowCount(), 30);
        QCOMPARE(table->columnCount(), 3);
        QVERIFY(table->verticalHeader()->isHidden());
        const QStringList headers{QStringLiteral("Объект"), QStringLiteral("Название"), QStringLiteral("Значение")};
        for (int column = 0; column < 3; ++column)
            QCOMPARE(table->horizontalHeaderItem(column)->text(), headers.at(column));
        const bool engineers = groupId == 11;
        // Group 1 shows its rights in view mode alone; the edit case finds no group and so expects
        // 30 empty boxes.
        const bool admins = groupId == 1 && mode == 3;
        for (int row = 0; row < 30; ++row) {
            // The expected texts come from the same table the dialog is built from, so this loop
            // checks order and placement. The two literal texts after it pin the content at both
            // ends.
            const GroupRights::Entry& entry = GroupRights::dialogRows().at(row);
            QCOMPARE(table->rowHeight(row), 18);
            QCOMPARE(table->item(row, 0)->text(), QString::fromUtf8(entry.category));
            QCOMPARE(table->item(row, 1)->text(), QString::fromUtf8(entry.caption));
            QVERIFY(!(table->item(row, 1)->flags() & Qt::ItemIsEditable));
            // Rows 2, 4, 9 and 11 are the engineers' rights.
            const bool set = admins || (engineers && (row == 2 || row == 4 || row == 9 || row == 11));
            // View mode has no check boxes and marks a granted right with an X in the cell's text;
            // the other modes put a box in each row.
            if (mode == 3) {
                QVERIFY(!box(dialog, row));
                QCOMPARE(table->item(row, 2)->text(), set ? QStringLiteral("X") : QString());
            } else {
                QVERIFY(box(dialog, row));
                QCOMPARE(box(dialog, row)->isChecked(), set);
            }
        }
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("Администатор"));
        QCOMPARE(table->item(29, 0)->text(), QStringLiteral("Задачи"));
    }

    void nameField()
    {
        connectLink();
        GroupEditWidget dialog(nullptr, 0, GroupEditWidget::AddMode);
        dialog.show();
        // The window has to be on screen first, because the steps below check keyboard focus and a
        // tooltip.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // 64 letters are typed and the last is refused by the limit of 63. Typing is used because
        // it goes through the same path as a user's input.
        QTest::keyClicks(dialog.nameField(), QString(64, QLatin1Char('g')));
        QCOMPARE(dialog.nameField()->text().size(), 63);

        // A name of nothing but spaces counts as empty: the dialog shows the tip, puts the focus
        // in the field and sends nothing.
        dialog.nameField()->setText(QStringLiteral("   "));
        dialog.request();
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Заполните обязательное поле"));
        QVERIFY(dialog.nameField()->hasFocus());
        QVERIFY(!dialog.waiter()->isWaiting());

        // Spaces around a real name are kept. The name has 10 characters, so in UTF-16 the length
        // word reads 20 bytes, and the text starts at offset 8 after the id and the length.
        dialog.nameField()->setText(QStringLiteral(" Дежурные "));
        dialog.request();
        // A count of exactly 1 also shows that the blank attempt before it did not reach the
        // server.
        QTRY_COMPARE(m_link.server->receivedCount(12, 1), 1);
        const QByteArray body = m_link.server->lastReceived(12, 1).body;
        QCOMPARE(body.mid(4, 4), wire::le32(20));
        QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t*>(body.constData() + 8), 10),
                 QStringLiteral(" Дежурные "));
        QCOMPARE(m_link.server->receivedCount(12, 1), 1);
    }

    // What the two change requests carry in their masks.
    void sentRights_data()
    {
        QTest::addColumn<int>("groupId");
        QTest::addColumn<QList<int>>("ticked");
        QTest::addColumn<QList<int>>("unticked");
        QTest::addColumn<QVector<quint64>>("masks");

        // Row 0 gives the first 1. The second, in mask 1, has no ticked row behind it: a new group
        // is sent with that bit set, and the next case shows it again.
        QTest::newRow("add with only the administrator right")
            << 0 << QList<int>{0} << QList<int>{} << QVector<quint64>{1, 1, 0, 0, 0, 0};
        // Four ticks give one bit each in masks 0, 2, 3 and 5. Bit 18 of mask 3 is built from a
        // quint64 so that the value has the full mask width.
        QTest::newRow("add with the last right of each category")
            << 0 << QList<int>{3, 8, 27, 29} << QList<int>{}
            << QVector<quint64>{0x8, 1, 0x20, quint64(1) << 18, 0, 0x2};
        // The rights without a row and the unnamed bits stay as they were.
        QTest::newRow("edit keeps zipView, trmEventEdit and unnamed bits")
            << 11 << QList<int>{28} << QList<int>{4, 11}
            << QVector<quint64>{0x4, 0x1, TrmEventEdit, 0x1 | (quint64(1) << 40), ZipView, 0x1};
    }

    void sentRights()
    {
        QFETCH(int, groupId);
        QFETCH(QList<int>, ticked);
        QFETCH(QList<int>, unticked);
        QFETCH(QVector<quint64>, masks);
        connectLink();
        // Group id 0 stands for a new group, here as well as in the body that is sent.
        GroupEditWidget dialog(nullptr, groupId, groupId ? GroupEditWidget::EditMode : GroupEditWidget::AddMode);
        dialog.nameField()->setText(QStringLiteral("G"));
        for (int row : ticked)
            box(dialog, row)->setChecked(true);
        for (int row : unticked)
            box(dialog, row)->setChecked(false);
        dialog.request();
        // An edit goes out as command 3 and an add as command 1, both in group 12.
        const int command = groupId ? 3 : 1;
        QTRY_COMPARE(m_link.server->receivedCount(12, command), 1);
        const QByteArray body = m_link.server->lastReceived(12, command).body;
        // 4 bytes of id, 6 for the name (a length word and the 2 bytes of "G") and 48 for six
        // masks of 8 bytes. Checked before sentMasks() reads at fixed offsets.
        QCOMPARE(body.size(), 4 + 6 + 48);
        QCOMPARE(body.left(4), wire::le32(groupId));
        QCOMPARE(sentMasks(body, 2), masks);
    }

    void collectKeepsOtherBits()
    {
        GroupEditWidget dialog(nullptr, 0, GroupEditWidget::AddMode);
        GroupTableRow group;
        // Starting from all ones makes a wrongly cleared bit visible; from zeros, the loss of a
        // bit without a row would go unnoticed.
        for (quint64& mask : group.masks)
            mask = ~0ULL;
        dialog.collectRights(group);   // nothing ticked: the 30 row bits clear
        quint64 rowBits[GroupTableRow::MaskCount] = {};
        // Gathers the bits that rows own in each mask. The expected result is the complement, so a
        // mask without rows has to come back as all ones.
        for (const GroupRights::Entry& entry : GroupRights::dialogRows())
            rowBits[entry.mask] |= entry.bitValue();
        for (int i = 0; i < GroupTableRow::MaskCount; ++i)
            QCOMPARE(group.masks[i], ~rowBits[i]);
    }

    void replies_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("tip");

        QTest::newRow("reply 4, code 0") << 4 << code(0) << true << QString();
        // An edit is sent as command 3 and its usual reply is 4, yet reply 2 with code 0 is
        // accepted as well.
        QTest::newRow("reply 2 to an edit closes too") << 2 << code(0) << true << QString();
        QTest::newRow("code 3") << 4 << code(3) << false << QStringLiteral("Ошибка 3");
        // Two bytes are too few to read a code from. The wait still ends, but the dialog is not
        // accepted and no tip is shown.
        QTest::newRow("a 2-byte body ends silently") << 4 << code(0).left(2) << false << QString();
    }

    void replies()
    {
        QFETCH(int, command);
        QFETCH(QByteArray, body);
        QFETCH(bool, accepted);
        QFETCH(QString, tip);
        connectLink();
        GroupEditWidget dialog(nullptr, 11, GroupEditWidget::EditMode);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.request();
        // The wait is checked before the reply is put in, since otherwise the check after it would
        // pass for a request that had not started.
        QVERIFY(dialog.waiter()->isWaiting());
        announceReply(comm(), 12, quint8(command), body);
        QVERIFY(!dialog.waiter()->isWaiting());
        QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
        verifyReplyTip(tip);
    }

    void noReplyShowsErrorCode()
    {
        connectLink();
        comm()->rxTimeout->setValue(50, nullptr);
        GroupEditWidget dialog(nullptr, 0, GroupEditWidget::AddMode);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.nameField()->setText(QStringLiteral("G"));
        dialog.request();
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Error code: 2"));
        QVERIFY(!dialog.waiter()->isWaiting());
        QVERIFY(dialog.isVisible());
    }

    // A group deleted while the dialog is open is not sent for.
    void groupGoneWhileOpen()
    {
        connectLink();
        GroupEditWidget dialog(nullptr, 11, GroupEditWidget::EditMode);
        // The dialog was built while group 11 existed, so request() has to look the group up again
        // and stop when it is missing.
        tables(m_root.data())->groupTableModel->table()->clear();
        dialog.request();
        // That nothing arrives cannot be polled for, so the event loop gets 20 ms in which a
        // wrongly sent message could reach the server.
        QTest::qWait(20);
        QCOMPARE(m_link.server->receivedCount(12, 3), 0);
        QVERIFY(!dialog.waiter()->isWaiting());
    }

    void geometry()
    {
        {
            // The inner scope destroys the first dialog, which has to store its geometry before
            // the second one is built and reads it. The size differs from the default 600 by 600,
            // so the default cannot pass for a restored one.
            GroupEditWidget dialog(nullptr, 0, GroupEditWidget::AddMode);
            dialog.setGeometry(60, 70, 620, 500);
        }
        GroupEditWidget again(nullptr, 0, GroupEditWidget::AddMode);
        QCOMPARE(again.geometry(), QRect(60, 70, 620, 500));
        QVERIFY(MoxUserSettings().contains(QStringLiteral("GroupEditWidget/WidgetGeometry")));
    }

private:
    void connectLink() { QVERIFY(m_link.connect()); }

    // Declared first and so destroyed last: the application outlives the root model and the link.
    QScopedPointer<MoxApplication> m_app;
    QScopedPointer<RootModel> m_root;
    SocketToStandin m_link;
};

QTEST_MAIN(TestGroupEditWidget)
#include "tst_groupeditwidget.moc"
