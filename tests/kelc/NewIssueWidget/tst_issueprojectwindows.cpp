// The issue projects window, the project dialog and the members dialog
// against the stand-in over loopback, in a real session.

#include <QtTest>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolTip>

#include "../OrgWidget/DictionaryTestUtil.h"
#include "CheckPickerRecorder.h"
#include "EditIssueWidget.h"
#include "IssueProjectEditWidget.h"
#include "IssueProjectUserWidget.h"
#include "IssueProjectViewModel.h"
#include "IssueProjectWidget.h"
#include "LoopbackSession.h"
#include "NewIssueWidget.h"
#include "StandinConnection.h"
#include "StandinIssueDevices.h"
#include "StandinServer.h"
#include "StaticTableModel.h"
#include "TableView.h"
#include "WindowOpeners.h"
#include "WireBytes.h"

using wire::le32;

namespace {

// A project with an id the windows may change; the demo's are all the
// system's own (below 10).
constexpr int OwnProject = 12;
// Replies about this project must not reach a dialog opened for OwnProject.
constexpr int OtherProject = 13;

// The row as device 26 carries it: id, inactive, private, name, description.
QByteArray projectRow(int id, bool inactive, bool isPrivate, const QString& name, const QString& description)
{
    // The casts to char make each flag one byte. Project 12, active and private, starts with 0c 00
    // 00 00 00 01, followed by the two texts.
    return le32(id) + char(inactive ? 1 : 0) + char(isPrivate ? 1 : 0) + wire::text(name) + wire::text(description);
}

} // namespace

// All tests share one logged-in session, so they also share the server's data, the user group, the
// reply timeout and the scripted replies. init and cleanup put the last three back; what a test
// changes in the projects or their members stays for those after it. Qt runs the slots in the
// order of declaration, so tests that need the initial data stand before those that change it.
class TestIssueProjectWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_session.initApp();
        LOOPBACK_START(m_session);
        m_session.login();
        // Login is answered asynchronously; the rows below are added only once it has succeeded.
        QTRY_COMPARE_WITH_TIMEOUT(m_session.data()->appStateModel->value(), APPSTATE_LOGIN_SUCCESS, 10000);
        for (int id : {OwnProject, OtherProject}) {
            const QString name = QStringLiteral("Проект %1").arg(id);
            QVERIFY(m_session.server->putRow(QByteArrayLiteral("IssueProject"),
                                             QJsonObject{{QStringLiteral("id"), id},
                                                         {QStringLiteral("inactive"), 0},
                                                         {QStringLiteral("private"), 1},
                                                         {QStringLiteral("name"), name},
                                                         {QStringLiteral("description"), QStringLiteral("<b>как есть</b>")}}));
            // The device keeps its own store beside the server's table, so each project is entered
            // in both.
            device()->store().addProject(id, name, true);
        }
        // The member tests start from this list; membersDialogSendsTheDifference checks it and
        // then changes it.
        device()->store().setMembers(OwnProject, {10, 12, 15});
        // The rows reach the client's table through the connection, so the tests wait until both
        // are there.
        QTRY_VERIFY_WITH_TIMEOUT(projects()->table()->rowById(OwnProject) && projects()->table()->rowById(OtherProject),
                                 20000);
        // Taken after login, when the group is known. setCfgEdit derives its groups from it and
        // cleanup restores it.
        m_demoGroup = currentUserGroup();
    }

    void init()
    {
        m_picker.install();
        // Some tests shorten this to 300 for a quick timeout; setting it before each test undoes
        // that even when one fails halfway.
        m_session.comm()->rxTimeout->setValue(LoopbackSession::ReplyTimeout, nullptr);
    }

    // Runs after failed tests too, so the tests need not restore the shared state themselves.
    void cleanup()
    {
        device()->clearScripts();
        WindowOpeners::clear();
        setCurrentUserGroup(m_demoGroup);
        // The tip is global to the application: one left visible could satisfy the next test's
        // comparison.
        QToolTip::hideText();
    }

    void cleanupTestCase() { m_session.stop(); }

    void issueDialogsOpenTheEmptyWindow()
    {
        NewIssueWidget newIssue(nullptr, NodeInfoList(), 0, ExecutorChoices(), 0);
        EditIssueWidget editIssue(nullptr, 0, QStringLiteral("Проект"), ExecutorChoices());
        // The first round opens the window from the new issue dialog, the second from the edit
        // dialog; both must give the same window.
        for (int round = 0; round < 2; ++round) {
            // Counts the windows inspected. Without it the test would pass if no window opened, as
            // the checks inside the watcher would never run.
            int seen = 0;
            {
                // Set up before the button's slot is called, because the window is modal and has
                // to be inspected while it is open.
                DictionaryTest::ModalWatcher<IssueProjectWidget> watcher([&seen](IssueProjectWidget* window) {
                    ++seen;
                    QCOMPARE(window->objectName(), QStringLiteral("IssueProjectWidget"));
                    QCOMPARE(window->windowTitle(), QStringLiteral("Проекты"));
                    QCOMPARE(window->size(), QSize(400, 400));
                    QVERIFY(window->findChildren<QWidget*>().isEmpty());
                });
                if (round == 0)
                    newIssue.issueProjectWidgetButtonClicked();
                else
                    editIssue.issueProjectWidgetButtonClicked();
            }
            QCOMPARE(seen, 1);
        }
    }

    void projectList()
    {
        IssueProjectViewModel model;
        QCOMPARE(model.columnCount(), 5);
        QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Название"));
        QList<int> ids;
        for (int row = 0; row < model.rowCount(); ++row)
            ids.append(model.index(row, 0).data().toInt());
        // Id 1 must be kept out of the list, while id 2, also below 10, is shown.
        QVERIFY(!ids.contains(1));
        QVERIFY(ids.contains(2));
        const int own = ids.indexOf(OwnProject);
        // Guards the two lines below: with row -1 the index would be invalid and they would
        // compare empty data.
        QVERIFY(own >= 0);
        // The row was entered with inactive 0 and private 1, which the model turns into these
        // words.
        QCOMPARE(model.index(own, 1).data().toString(), QStringLiteral("Активный"));
        QCOMPARE(model.index(own, 2).data().toString(), QStringLiteral("Приватная"));
        // By name at first.
        for (int row = 1; row < model.rowCount(); ++row)
            QVERIFY(compareVariants(model.index(row - 1, 3).data(), model.index(row, 3).data()) <= 0);
    }

    void windowMenu_data()
    {
        // Editing, deleting and members need both the cfgEdit right and a project the user may
        // change; adding needs the right alone. Id 0 means that no project is selected.
        QTest::addColumn<bool>("cfgEdit");
        QTest::addColumn<int>("projectId");
        QTest::addColumn<QStringList>("texts");
        const QString props = QStringLiteral("Свойства");
        const QString add = QStringLiteral("Добавить");
        // The part after the tab is the shortcut shown beside the label; it belongs to the
        // compared text.
        const QStringList all{props, add, QStringLiteral("Редактировать\tAlt+E"), QStringLiteral("Удалить"),
                              QStringLiteral("Учасники проекта")};
        QTest::newRow("own project") << true << OwnProject << all;
        QTest::newRow("system project") << true << 2 << QStringList{props, add};
        QTest::newRow("no project") << true << 0 << QStringList{add};
        QTest::newRow("without cfgEdit") << false << OwnProject << QStringList{props};
    }

    void windowMenu()
    {
        QFETCH(bool, cfgEdit);
        QFETCH(int, projectId);
        QFETCH(QStringList, texts);
        // Set before the window exists, so the right holds whether it is read at construction or
        // when the menu is built.
        setCfgEdit(cfgEdit);
        IssueProjectWidget window;
        QCOMPARE(visibleMenuTexts(window.createContextMenu(projectId).get()), texts);
    }

    // Without cfgEdit every mode shows; ids below 10 are the system's and
    // are looked up only to be shown.
    void editDialogModes_data()
    {
        QTest::addColumn<bool>("cfgEdit");
        QTest::addColumn<int>("projectId");
        QTest::addColumn<int>("mode");
        // Modes are 1 for adding, 2 for editing and 3 for viewing. The requested mode drops to 3
        // without the right, and the dialog reports the one it really uses.
        QTest::addColumn<int>("effectiveMode");
        QTest::addColumn<bool>("found");
        QTest::newRow("edit own") << true << OwnProject << 2 << 2 << true;
        QTest::newRow("edit without cfgEdit") << false << OwnProject << 2 << 3 << true;
        QTest::newRow("add without cfgEdit") << false << 0 << 1 << 3 << false;
        // The mode stays 2 here, but the project is not found; the same id in view mode is.
        QTest::newRow("edit system project") << true << 2 << 2 << 2 << false;
        QTest::newRow("view system project") << true << 2 << 3 << 3 << true;
    }

    void editDialogModes()
    {
        QFETCH(bool, cfgEdit);
        QFETCH(int, projectId);
        QFETCH(int, mode);
        QFETCH(int, effectiveMode);
        QFETCH(bool, found);
        setCfgEdit(cfgEdit);
        // In view mode the fields can be read but not changed and the OK button is hidden; the
        // checks below derive all of this from the effective mode.
        IssueProjectEditWidget dialog(nullptr, projectId, mode);
        dialog.show();
        QCOMPARE(dialog.mode(), effectiveMode);
        QCOMPARE(dialog.hasProject(), found);
        const bool viewOnly = effectiveMode == 3;
        QCOMPARE(dialog.okButton()->isHidden(), viewOnly);
        QCOMPARE(dialog.nameField()->isReadOnly(), viewOnly);
        QCOMPARE(dialog.privateBox()->isEnabled(), !viewOnly);
        QCOMPARE(dialog.nameField()->maxLength(), 63);
        // Only the own project has contents this test entered itself, so only its fields are
        // compared.
        if (found && projectId == OwnProject) {
            QVERIFY(dialog.privateBox()->isChecked());
            QVERIFY(!dialog.inactiveBox()->isChecked());
            // The description is text, not markup.
            QCOMPARE(dialog.descriptionField()->toPlainText(), QStringLiteral("<b>как есть</b>"));
        }
        if (effectiveMode == 2 && !found) {
            // Nothing to change: nothing sent, and the dialog says so. (The
            // window's activation would hide a tip shown before it.)
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            const int sent = m_session.server->receivedCount(26, 3);
            // A proper name, so that the missing project stops the request and not the check for
            // an empty field.
            dialog.nameField()->setText(QStringLiteral("Новое имя"));
            dialog.request();
            QTRY_COMPARE(QToolTip::text(), QStringLiteral("Error code: 2"));
            // Compared after the tip has appeared, when the request has already ended.
            QCOMPARE(m_session.server->receivedCount(26, 3), sent);
            // Rejected is 0, also the result of a dialog that was never closed, so this says only
            // that the request was not accepted.
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
        }
    }

    void editDialogSendsTheRow()
    {
        IssueProjectEditWidget dialog(nullptr, OwnProject, 2);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        const int sent = m_session.server->receivedCount(26, 3);
        // Blanks alone count as an empty name: the tip appears and nothing is sent.
        dialog.nameField()->setText(QStringLiteral("   "));
        dialog.request();
        // No waiting here: the check is local, so the tip must be up when request() returns.
        QCOMPARE(QToolTip::text(), QStringLiteral("Заполните обязательное поле"));
        QCOMPARE(m_session.server->receivedCount(26, 3), sent);

        // 11 characters and 70 more make 81, which the field cuts to its limit of 63. The leading
        // blank stays, and the row below expects it to be sent.
        dialog.nameField()->setText(QStringLiteral(" Проект 12 ") + QString(70, QLatin1Char('x')));
        QCOMPARE(dialog.nameField()->text().size(), 63);
        const QString name = dialog.nameField()->text();
        // Both flags are turned round from the entered row, so the bytes sent must be 01 00 and
        // not the old 00 01.
        dialog.inactiveBox()->setChecked(true);
        dialog.privateBox()->setChecked(false);
        // A backslash and a tag must arrive as typed, with no escaping.
        dialog.descriptionField()->setPlainText(QStringLiteral("a\\b <i>"));
        dialog.request();
        QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(m_session.server->lastReceived(26, 3).body.toHex(' '),
                 projectRow(OwnProject, true, false, name, QStringLiteral("a\\b <i>")).toHex(' '));
    }

    void addDialogAndItsFailures_data()
    {
        // The code has to equal the one given to failingReply in the test, as the expected tip is
        // made from it.
        addReplyFailureRows(5);
    }

    void addDialogAndItsFailures()
    {
        QFETCH(bool, silent);
        QFETCH(QString, tip);
        // One of the two kinds of failure is silence, which ends only with this timeout; init
        // restores the longer one.
        m_session.comm()->rxTimeout->setValue(300, nullptr);
        device()->setScript(1, failingReply<StandinReplyScript>(silent, 5));
        IssueProjectEditWidget dialog(nullptr, 0, 1);
        dialog.show();
        // The window's activation would hide a tip shown before it.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dialog.nameField()->setText(QStringLiteral("Новый проект"));
        dialog.request();
        QTRY_COMPARE(QToolTip::text(), tip);
        // After a failure the dialog stays open, so the input is not lost.
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // A new project is sent with id 0, both flags off and an empty description.
        QCOMPARE(m_session.server->lastReceived(26, 1).body.toHex(' '),
                 projectRow(0, false, false, QStringLiteral("Новый проект"), QString()).toHex(' '));
    }

    void membersDialogSendsTheDifference()
    {
        // The recorder makes these changes to the picker in place of a user: 12 loses its tick and
        // 20 gets one.
        m_picker.uncheck = {12};
        m_picker.check = {20};
        IssueProjectUserWidget dialog(nullptr, OwnProject);
        dialog.show();
        QTRY_COMPARE(m_picker.built, 1);
        QCOMPARE(m_picker.mode, 1);
        QCOMPARE(m_picker.initiallyChecked, (QList<int>{10, 12, 15}));
        QCOMPARE(m_session.server->lastReceived(26, 10).body, le32(OwnProject));
        dialog.request();
        // Checked right after the call, before the event loop can deliver a reply: the dialog is
        // locked while it waits.
        QVERIFY(!dialog.isEnabled());
        QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
        // Only the changes travel: the project, the removed 12, a zero, the added 20, a zero.
        // Members 10 and 15 are unchanged and do not appear.
        QCOMPARE(m_session.server->lastReceived(26, 12).body.toHex(' '),
                 (le32(OwnProject) + le32(12) + le32(0) + le32(20) + le32(0)).toHex(' '));
        // 10, 12, 15 without 12 and with 20. The list stays like this for the tests that follow.
        QCOMPARE(device()->store().members(OwnProject), (QList<int>{10, 15, 20}));
    }

    void membersDialogTakesOnlyItsProject()
    {
        // The device stays silent, so the picker can be filled only by the messages sent by hand
        // below.
        device()->setScript(10, failingReply<StandinReplyScript>(true, 0));
        const int before = m_session.server->receivedCount(26, 10);
        IssueProjectUserWidget dialog(nullptr, OwnProject);
        dialog.show();
        // Sending starts only once the dialog's own request has arrived, so the dialog is already
        // waiting for its members.
        QTRY_COMPARE(m_session.server->receivedCount(26, 10), before + 1);
        StandinConnection* connection = m_session.openConnection();
        QVERIFY(connection);
        // The first word is the result code, the second the project. This reply is good but
        // belongs to another project; taking it would tick 12.
        connection->send(26, 11, le32(0) + le32(OtherProject) + le32(12));
        // The right project, but with code 3, so its 12 must not be ticked either.
        connection->send(26, 11, le32(3) + le32(OwnProject) + le32(12));
        // The good reply goes last: sent first, it would build the picker before the other two had
        // been tried.
        connection->send(26, 11, le32(0) + le32(OwnProject) + le32(11) + le32(14));
        QTRY_COMPARE(m_picker.built, 1);
        QCOMPARE(m_picker.initiallyChecked, (QList<int>{11, 14}));
        QCOMPARE(dialog.checks()->ids, (QList<int>{11, 14}));
    }

    // Nothing changed, or nothing loaded yet: accepted, nothing sent.
    void emptyListsAreAcceptedUnsent_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::newRow("untouched") << true;
        QTest::newRow("before the members") << false;
    }

    void emptyListsAreAcceptedUnsent()
    {
        QFETCH(bool, loaded);
        if (!loaded) {
            // With no reply to the member request the dialog stays in its loading state.
            device()->setScript(10, failingReply<StandinReplyScript>(true, 0));
        }
        const int sent = m_session.server->receivedCount(26, 12);
        IssueProjectUserWidget dialog(nullptr, OwnProject);
        dialog.show();
        if (loaded)
            QTRY_COMPARE(m_picker.built, 1);
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        // Not waited for: with nothing to send the dialog closes within the click.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(m_session.server->receivedCount(26, 12), sent);
    }

    // The members are a list like any other: a refusal is said over the
    // picker's place, and nothing is ticked to confirm.
    void membersRefusedIsSaid()
    {
        device()->setScript(10, failingReply<StandinReplyScript>(false, 3));
        IssueProjectUserWidget dialog(nullptr, OwnProject);
        // The loading text is there from construction, even before the dialog is shown.
        QCOMPARE(dialog.loadTipText(), QStringLiteral("Загрузка ..."));
        dialog.show();
        QTRY_COMPARE(dialog.loadTipText(), QStringLiteral("Ошибка 3"));
        QCOMPARE(m_picker.built, 0);
        QVERIFY(dialog.checks().isNull());
    }

    void membersDialogFailures()
    {
        m_session.comm()->rxTimeout->setValue(300, nullptr);
        device()->setScript(12, failingReply<StandinReplyScript>(false, 1));
        // A change is needed, since an unchanged list is accepted without asking the server and
        // could not fail.
        m_picker.check = {21};
        IssueProjectUserWidget dialog(nullptr, OwnProject);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QTRY_COMPARE(m_picker.built, 1);
        dialog.request();
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Ошибка 1"));
        // The refusal unlocks the dialog, so the same changes can be sent again.
        QTRY_VERIFY(dialog.isEnabled());

        device()->setScript(12, failingReply<StandinReplyScript>(true, 0));
        // Clears the first failure's tip, so the next one can come only from the second request.
        QToolTip::hideText();
        dialog.request();
        QVERIFY(!dialog.isEnabled());
        // This time no reply comes at all: the dialog stays locked until the timeout, reports this
        // code and opens up again.
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Error code: 2"));
        QTRY_VERIFY(dialog.isEnabled());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

private:
    StandinScriptedDevice* device()
    {
        // The cast is unchecked: device 26 must be a scripted one, and the server must be running,
        // so this is for use between the session's start and stop.
        return static_cast<StandinScriptedDevice*>(m_session.server->device(26));
    }
    IssueProjectTableModel* projects()
    {
        return m_session.data()->staticTableModel.typed()->issueProjectTableModel.typed();
    }

    void setCfgEdit(bool on)
    {
        GroupTableRow group = m_demoGroup;
        // Replaces the whole first mask word, so with the right on, 0x2 is the only bit left in
        // it; the group's other fields stay as in the demo group.
        group.masks[0] = on ? 0x2 : 0;
        setCurrentUserGroup(group);
    }

    LoopbackSession m_session;
    GroupTableRow m_demoGroup;
    CheckPickerRecorder m_picker;
};

QTEST_MAIN(TestIssueProjectWindows)
#include "tst_issueprojectwindows.moc"
