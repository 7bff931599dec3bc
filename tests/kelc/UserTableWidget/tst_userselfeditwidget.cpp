#include <QtTest>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolTip>

#include "../OrgWidget/DictionaryTestUtil.h"
#include "ComboBox.h"
#include "MoxSettings.h"
#include "ReplyWaiter.h"
#include "ShellRegistry.h"
#include "SocketToStandin.h"
#include "StandinServer.h"
#include "TestApplication.h"
#include "UserSelfEditWidget.h"
#include "UserWindows.h"
#include "WindowOpeners.h"
#include "WireBytes.h"

using namespace DictionaryTest;

namespace {

// In a request this id appears as the little-endian bytes 19000000, as in changeBytes_data().
constexpr int UserId = 25;

// Job 11 and city 2 must match rows added in init(). The row sets no region: the expected one
// follows from the city, as city 2 is added under region 1.
UserTableRow petrov()
{
    UserTableRow row;
    row.id = UserId;
    row.name = QStringLiteral("Петров Иван");
    row.login = QStringLiteral("ipetrov");
    row.phone = QStringLiteral("+7 495");
    row.email = QStringLiteral("ip@bank.ru");
    row.job_id = 11;
    row.city_id = 2;
    return row;
}

// A widget that is neither a line edit nor a ComboBox counts as editable, so a field of a new type
// needs its own branch here.
bool isReadOnly(QWidget* field)
{
    if (auto* line = qobject_cast<QLineEdit*>(field))
        return line->isReadOnly();
    if (auto* combo = qobject_cast<ComboBox*>(field))
        return combo->isReadOnly();
    return false;
}

// The keys are the words used in the data rows of modes() and passwordChecks(), so a renamed key
// has to be changed there too.
QMap<QString, QWidget*> fieldsOf(const UserSelfEditWidget& dialog)
{
    return {{QStringLiteral("name"), dialog.nameField()},
            {QStringLiteral("login"), dialog.loginField()},
            {QStringLiteral("password"), dialog.passwordField()},
            {QStringLiteral("new"), dialog.newPasswordField()},
            {QStringLiteral("confirmation"), dialog.confirmationField()},
            {QStringLiteral("job"), dialog.jobField()},
            {QStringLiteral("region"), dialog.regionField()},
            {QStringLiteral("city"), dialog.cityField()},
            {QStringLiteral("phone"), dialog.phoneField()},
            {QStringLiteral("email"), dialog.emailField()}};
}

} // namespace

// The own profile dialog without a session: its three modes, the password
// checks, the bytes of the change and how it takes the replies.
class TestUserSelfEditWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_app.reset(newTestApplication()); }

    void init()
    {
        m_root.reset(new RootModel);
        // The dialog's constructor gets no model, so the global has to point to this root before a
        // test builds one.
        rootModelPtr = m_root.data();
        addRegion(m_root.data(), 1, QStringLiteral("Москва"));
        addRegion(m_root.data(), 2, QStringLiteral("Московская область"));
        addCity(m_root.data(), 1, 1, QStringLiteral("Москва"));
        addCity(m_root.data(), 2, 1, QStringLiteral("Зеленоград"));
        addCity(m_root.data(), 3, 2, QStringLiteral("Химки"));
        addJob(m_root.data(), 10, QStringLiteral("Инженер"));
        addJob(m_root.data(), 11, QStringLiteral("Старший инженер"));
        // This user is really in the table. A dialog for id 5 that shows nobody therefore proves
        // that the id itself is refused, and not that the row is absent.
        UserTableRow system;
        system.id = 5;
        system.name = QStringLiteral("Системная запись 5");
        system.login = QStringLiteral("system5");
        tables(m_root.data())->userTableModel->table()->append(system);
        tables(m_root.data())->userTableModel->table()->append(petrov());
    }

    void cleanup()
    {
        QToolTip::hideText();
        m_link.close();
        ShellRegistry::clear();
        WindowOpeners::clear();
        // The global is a raw pointer and would dangle once the root is deleted, so it is cleared
        // right after. The link has been closed by then.
        m_root.reset();
        rootModelPtr = nullptr;
        // Stored settings would otherwise carry over into the next test.
        MoxUserSettings().settings()->clear();
    }

    CommClientModel* comm() { return m_root->commClientModel.typed(); }

    void modes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("id");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<QStringList>("readOnly");
        QTest::addColumn<bool>("showsUser");

        // Fields in neither list must be shown and editable. In "edit", for example, the three
        // passwords are hidden, login and job are read-only, and name, region, city, phone and
        // email remain to be edited. In "password" just the three password fields can be typed in.
        const QStringList passwords{"password", "new", "confirmation"};
        QTest::newRow("view") << 1 << UserId << QStringList{"login"} + passwords
                              << QStringList{"name", "job", "region", "city", "phone", "email"} << true;
        QTest::newRow("edit") << 2 << UserId << passwords << QStringList{"login", "job"} << true;
        QTest::newRow("password") << 3 << UserId << QStringList{"job", "region", "city", "phone", "email"}
                                  << QStringList{"name", "login"} << true;
        // A system id is never looked up: the password rows show, and the
        // lists have nothing chosen.
        QTest::newRow("view of a system id")
            << 1 << 5 << QStringList{"login"} << QStringList{"name", "job", "phone", "email"} << false;
        // Id 40 has no row at all, unlike id 5, yet the dialog must look the same as for a known
        // user, with empty texts.
        QTest::newRow("password of an unknown user")
            << 3 << 40 << QStringList{"job", "region", "city", "phone", "email"} << QStringList{"name", "login"}
            << false;
    }

    void modes()
    {
        QFETCH(int, mode);
        QFETCH(int, id);
        QFETCH(QStringList, hidden);
        QFETCH(QStringList, readOnly);
        QFETCH(bool, showsUser);
        UserSelfEditWidget dialog(nullptr, id, mode);
        QCOMPARE(dialog.objectName(), QStringLiteral("UserSelfEditWidget"));
        // 300 px, wider where the user's name needs it.
        QVERIFY(dialog.width() >= 300);
        QCOMPARE(dialog.windowTitle(), QString());
        QCOMPARE(dialog.hasUser(), showsUser);

        const QMap<QString, QWidget*> fields = fieldsOf(dialog);
        // The dialog is never shown here, so isVisible() would be false for every field.
        // isHidden() tells whether the field itself was hidden, which is what the mode decides.
        // The label has to follow its field, or a lone caption would remain.
        for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
            const QByteArray what = it.key().toUtf8();
            QVERIFY2(it.value()->isHidden() == hidden.contains(it.key()), what.constData());
            QVERIFY2(dialog.labelOf(it.value())->isHidden() == hidden.contains(it.key()), what.constData());
            // The read-only state is compared for shown fields alone, so the data rows need not
            // list the hidden ones.
            if (!it.value()->isHidden())
                QVERIFY2(isReadOnly(it.value()) == readOnly.contains(it.key()), what.constData());
        }
        QCOMPARE(dialog.okButton()->isHidden(), mode == 1);
        QCOMPARE(dialog.passwordField()->echoMode(), QLineEdit::Password);
        QCOMPARE(dialog.nameField()->text(), showsUser ? QStringLiteral("Петров Иван") : QString());
        QCOMPARE(dialog.loginField()->text(), showsUser ? QStringLiteral("ipetrov") : QString());
        // Password mode hides these fields, so their contents are left unchecked there.
        if (mode != 3) {
            // Names, as read-only text in view or chosen from the lists.
            QCOMPARE(dialog.jobField()->currentText(), showsUser ? QStringLiteral("Старший инженер") : QString());
            QCOMPARE(dialog.regionField()->currentText(), showsUser ? QStringLiteral("Москва") : QString());
            QCOMPARE(dialog.cityField()->currentText(), showsUser ? QStringLiteral("Зеленоград") : QString());
            QCOMPARE(dialog.phoneField()->text(), showsUser ? QStringLiteral("+7 495") : QString());
        }
    }

    void fieldLimits()
    {
        // Phone and email are hidden in this mode but still exist, so their limits can be read
        // from the same dialog.
        UserSelfEditWidget dialog(nullptr, UserId, UserSelfEditWidget::PasswordMode);
        QCOMPARE(dialog.nameField()->maxLength(), 63);
        QCOMPARE(dialog.loginField()->maxLength(), 15);
        QCOMPARE(dialog.phoneField()->maxLength(), 63);
        QCOMPARE(dialog.emailField()->maxLength(), 63);
        for (QLineEdit* field : {dialog.passwordField(), dialog.newPasswordField(), dialog.confirmationField()}) {
            // Seventeen characters are typed and the first fifteen must stay: the final "f" and
            // "g" are dropped.
            QTest::keyClicks(field, QStringLiteral("0123456789abcdefg"));
            QCOMPARE(field->text(), QStringLiteral("0123456789abcde"));
        }
    }

    // In edit a new region leaves the city to be chosen again from its own.
    void regionChangeEmptiesTheCity()
    {
        UserSelfEditWidget dialog(nullptr, UserId, UserSelfEditWidget::EditMode);
        // The user starts in region 1 with city 2. Region 2 has the single city Химки, which must
        // be offered but not chosen, hence a count of 1 with index -1. findData() is needed
        // because the list is addressed by position and not by region id.
        dialog.regionField()->setCurrentIndex(dialog.regionField()->findData(2));
        QCOMPARE(dialog.cityField()->currentIndex(), -1);
        QCOMPARE(dialog.cityField()->count(), 1);
        QCOMPARE(dialog.cityField()->itemText(0), QStringLiteral("Химки"));
    }

    // The profile modes check the fields, show the tip at the one refused,
    // and send nothing.
    void profileModesSendNothing()
    {
        // The link is up on purpose: without a connection, a count of zero at the server would
        // prove nothing.
        connectLink();
        UserSelfEditWidget dialog(nullptr, UserId, UserSelfEditWidget::EditMode);
        showAndWait(dialog);
        // Blanks alone count as an empty name.
        dialog.nameField()->setText(QStringLiteral("  "));
        dialog.request();
        QVERIFY(dialog.nameField()->hasFocus());
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral("Заполните обязательное поле"));
        QToolTip::hideText();
        // Qt may hide a tip with a delay. Without this wait, the check after the second request
        // could still see the first tip.
        QTRY_VERIFY(!QToolTip::isVisible());
        dialog.nameField()->setText(QStringLiteral("Петров"));
        dialog.request();
        // The absence of an event cannot be awaited, so the event loop runs for a short fixed time
        // in which a tip or a message could still turn up.
        QTest::qWait(20);
        QVERIFY(!QToolTip::isVisible());
        QVERIFY(!dialog.waiter()->isWaiting());
        QCOMPARE(m_link.server->received().size(), 0);
    }

    void passwordChecks_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("fresh");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QString>("field");

        const QString required = QStringLiteral("Заполните обязательное поле");
        const QString differ = QStringLiteral("Пароль не совпадает с подтверждением");
        // Each row breaks one rule and keeps the others, so the tip can be traced to a single
        // check. Here the new password and its confirmation agree, and just the current one is
        // blank.
        QTest::newRow("blanks for the current one") << "   " << "b" << "b" << required << "password";
        QTest::newRow("no new one") << "a" << "" << "" << required << "new";
        // Both texts are the same two blanks, so the refusal must come from the emptiness check
        // and not from the comparison.
        QTest::newRow("blanks for the new one") << "a" << "  " << "  " << required << "new";
        // "b" against "b " shows that the two are compared as typed, without trimming.
        QTest::newRow("a trailing blank differs") << "a" << "b" << "b " << differ << "confirmation";
    }

    void passwordChecks()
    {
        QFETCH(QString, current);
        QFETCH(QString, fresh);
        QFETCH(QString, confirmation);
        QFETCH(QString, tip);
        QFETCH(QString, field);
        connectLink();
        UserSelfEditWidget dialog(nullptr, UserId, UserSelfEditWidget::PasswordMode);
        // Keyboard focus and tips need a window on the screen, so the dialog is shown before the
        // request.
        showAndWait(dialog);
        dialog.passwordField()->setText(current);
        dialog.newPasswordField()->setText(fresh);
        dialog.confirmationField()->setText(confirmation);
        dialog.request();
        QTRY_COMPARE(QToolTip::text(), tip);
        // The focus must land on the field the tip is about, so that the user can correct it at
        // once.
        QVERIFY(fieldsOf(dialog).value(field)->hasFocus());
        QVERIFY(!dialog.waiter()->isWaiting());
        QTest::qWait(20);
        QCOMPARE(m_link.server->receivedCount(8, 11), 0);
    }

    void changeBytes_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("fresh");
        QTest::addColumn<QByteArray>("body");
        // The body is the user id, then each password as a byte length and UTF-16 text. For "a"
        // that is 02000000 and 6100: one character, two bytes. With a leading blank the length
        // becomes 4 and the text 20006100.
        QTest::newRow("a to b") << "a" << "b" << wire::hex("19000000 02000000 6100 02000000 6200");
        // Blanks are part of a password and go as typed.
        QTest::newRow("a leading blank") << " a" << " b" << wire::hex("19000000 04000000 20006100 04000000 20006200");
    }

    void changeBytes()
    {
        QFETCH(QString, current);
        QFETCH(QString, fresh);
        QFETCH(QByteArray, body);
        connectLink();
        UserSelfEditWidget dialog(nullptr, UserId, UserSelfEditWidget::PasswordMode);
        dialog.passwordField()->setText(current);
        dialog.newPasswordField()->setText(fresh);
        dialog.confirmationField()->setText(fresh);
        dialog.request();
        // The bytes travel over a socket, so the server has them only after the event loop has
        // run. The count is awaited before the body is read.
        QTRY_COMPARE(m_link.server->receivedCount(8, 11), 1);
        QCOMPARE(m_link.server->lastReceived(8, 11).body, body);
        QVERIFY(dialog.waiter()->isWaiting());
    }

    // Without a user row nothing is sent.
    void noUserNoChange()
    {
        connectLink();
        // All three fields are filled in correctly below, so the missing user is the one thing
        // left that can stop the request.
        UserSelfEditWidget dialog(nullptr, 5, UserSelfEditWidget::PasswordMode);
        dialog.passwordField()->setText(QStringLiteral("a"));
        dialog.newPasswordField()->setText(QStringLiteral("b"));
        dialog.confirmationField()->setText(QStringLiteral("b"));
        dialog.request();
        QTest::qWait(20);
        QVERIFY(!dialog.waiter()->isWaiting());
        QCOMPARE(m_link.server->received().size(), 0);
    }

    // Each row gives one reply and the state it must leave. "waiting" is true where the message is
    // no answer to this dialog and the wait goes on, and an empty tip means that none is expected.
    void replies_data()
    {
        QTest::addColumn<int>("command");   // 0: none comes
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("waiting");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<bool>("focusOnPassword");

        QTest::newRow("12: done") << 12 << code(0) << true << false << QString() << false;
        QTest::newRow("12: wrong password") << 12 << code(261) << false << false << QStringLiteral("Неверный пароль")
                                            << true;
        QTest::newRow("12: code 5") << 12 << code(5) << false << false << QStringLiteral("Ошибка 5") << false;
        // A body cut to two bytes is too short for a result code. It must neither count as success
        // nor keep the dialog waiting, and no tip is expected.
        QTest::newRow("12: two bytes end the wait") << 12 << code(0).left(2) << false << false << QString() << false;
        QTest::newRow("6: done") << 6 << code(0) << true << false << QString() << false;
        // 261 means a wrong password only in answer to the change.
        QTest::newRow("4: code 261") << 4 << code(261) << false << false << QStringLiteral("Ошибка 261") << false;
        QTest::newRow("the list is not an answer") << 2 << code(0) << false << true << QString() << false;
        // The same command and body as in "12: done", but from another device, so the device
        // number must be compared as well.
        QTest::newRow("another device") << 0x0d << code(0) << false << true << QString() << false;
        QTest::newRow("no reply in time") << 0 << QByteArray() << false << false << QStringLiteral("Error code: 2")
                                          << false;
    }

    void replies()
    {
        QFETCH(int, command);
        QFETCH(QByteArray, body);
        QFETCH(bool, accepted);
        QFETCH(bool, waiting);
        QFETCH(QString, tip);
        QFETCH(bool, focusOnPassword);
        connectLink();
        // This has to be set before the request, which starts the wait. The row without a reply
        // gets a short limit, and the others get one long enough not to run out during the test.
        comm()->rxTimeout->setValue(command ? 100000 : 30, nullptr);
        UserSelfEditWidget dialog(nullptr, UserId, UserSelfEditWidget::PasswordMode);
        showAndWait(dialog);
        // The spy is attached before the request, so that the signal cannot be missed.
        QSignalSpy timedOut(dialog.waiter(), &ReplyWaiter::timedOut);
        dialog.passwordField()->setText(QStringLiteral("old"));
        dialog.newPasswordField()->setText(QStringLiteral("new"));
        dialog.confirmationField()->setText(QStringLiteral("new"));
        // The focus is put elsewhere first. Finding it on the password field afterwards then shows
        // that the reply moved it there.
        dialog.confirmationField()->setFocus();
        dialog.request();
        QVERIFY(dialog.waiter()->isWaiting());
        if (command == 0x0d)
            announceReply(comm(), 0x0d, 12, body);
        else if (command)
            announceReply(comm(), 8, quint8(command), body);
        else
            QTRY_COMPARE(timedOut.count(), 1);
        // Nothing is awaited between the announced reply and these checks, so the dialog must
        // handle a reply within the call. In the timeout row the signal has already been awaited.
        QCOMPARE(dialog.waiter()->isWaiting(), waiting);
        QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
        // The dialog stays open after a refusal, after a timeout and while it still waits, so the
        // user can try again.
        QCOMPARE(dialog.isVisible(), !accepted);
        verifyReplyTip(tip);
        if (focusOnPassword)
            QTRY_VERIFY(dialog.passwordField()->hasFocus());
        if (accepted)
            QCOMPARE(dialog.passwordField()->text(), QString());
    }

    // rxTimeout 0: the dialog waits without a timer until a reply comes; a
    // second "&ОК" keeps the first deadline.
    void waitingRules()
    {
        connectLink();
        comm()->rxTimeout->setValue(0, nullptr);
        UserSelfEditWidget dialog(nullptr, UserId, UserSelfEditWidget::PasswordMode);
        dialog.passwordField()->setText(QStringLiteral("old"));
        dialog.newPasswordField()->setText(QStringLiteral("new"));
        dialog.confirmationField()->setText(QStringLiteral("new"));
        dialog.request();
        QVERIFY(dialog.waiter()->isWaiting());
        // As with QTimer, -1 means that no timer is running, although the dialog is waiting.
        QCOMPARE(dialog.waiter()->remainingTime(), -1);
        announceReply(comm(), 8, 12, code(0));
        QVERIFY(!dialog.waiter()->isWaiting());

        comm()->rxTimeout->setValue(100000, nullptr);
        UserSelfEditWidget again(nullptr, UserId, UserSelfEditWidget::PasswordMode);
        again.passwordField()->setText(QStringLiteral("old"));
        again.newPasswordField()->setText(QStringLiteral("new"));
        again.confirmationField()->setText(QStringLiteral("new"));
        again.request();
        // The limit is raised tenfold between the two requests. Had the second one restarted the
        // wait, close to 1000000 would remain, so a value below 200000 shows that the first
        // deadline of 100000 still holds.
        comm()->rxTimeout->setValue(1000000, nullptr);
        again.request();
        QVERIFY(again.waiter()->remainingTime() < 200000);
        // One request came from the first dialog and two from the second: repeating it sends again
        // even though the deadline stays.
        QTRY_COMPARE(m_link.server->receivedCount(8, 11), 3);
    }

    // Closing empties the password fields; the settings never hold one.
    void passwordsGoWithTheDialog()
    {
        const QString secret = QStringLiteral("t0ps3cret");
        UserSelfEditWidget dialog(nullptr, UserId, UserSelfEditWidget::PasswordMode);
        showAndWait(dialog);
        // The text is typed key by key because typing fills the undo history, whereas setText()
        // clears it. The undo check below would mean little otherwise.
        for (QLineEdit* field : {dialog.passwordField(), dialog.newPasswordField(), dialog.confirmationField()})
            QTest::keyClicks(field, secret);
        dialog.reject();
        for (QLineEdit* field : {dialog.passwordField(), dialog.newPasswordField(), dialog.confirmationField()}) {
            QCOMPARE(field->text(), QString());
            // An empty field is not enough: with undo available, the password could be brought
            // back.
            QVERIFY(!field->isUndoAvailable());
        }
        MoxUserSettings store;
        QSettings* settings = store.settings();
        // Every stored value is searched for the text, whatever its key, so a field saved under an
        // unexpected name is found too.
        for (const QString& key : settings->allKeys())
            QVERIFY(!settings->value(key).toString().contains(secret));
    }

    // "Профиль" and "Сменить пароль" open the dialog of the current user.
    void menuEntriesOpenTheOwnDialog_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<int>("mode");
        QTest::newRow("profile") << int(ShellTool::UserProfile) << 1;
        QTest::newRow("password") << int(ShellTool::UserChangePassword) << 3;
    }

    void menuEntriesOpenTheOwnDialog()
    {
        QFETCH(int, tool);
        QFETCH(int, mode);
        // There must be no opener before the registration, which shows that registerUserWindows()
        // supplies it. This relies on cleanup() having emptied the registry after the previous
        // row.
        QVERIFY(!ShellRegistry::toolOpener(ShellTool(tool)));
        registerUserWindows();
        // The opener is given no user id, so the current user has to be set in the model before it
        // runs.
        m_root->dataModel->userId->setValue(UserId, nullptr);
        int seen = 0;
        // The watcher is set up before the opener runs, and the count afterwards proves that its
        // checks were really made once.
        ModalWatcher<UserSelfEditWidget> watcher([&seen, mode](UserSelfEditWidget* dialog) {
            ++seen;
            QCOMPARE(dialog->mode(), mode);
            QCOMPARE(dialog->nameField()->text(), QStringLiteral("Петров Иван"));
        });
        ShellRegistry::toolOpener(ShellTool(tool))(nullptr);
        QCOMPARE(seen, 1);
    }

private:
    // QVERIFY() leaves the function with a plain return, so a helper that uses it has to return
    // void.
    void connectLink() { QVERIFY(m_link.connect()); }

    static void showAndWait(QWidget& dialog)
    {
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    }

    // Members are destroyed in reverse order, so the application, declared first, outlives the
    // model and the link.
    QScopedPointer<MoxApplication> m_app;
    QScopedPointer<RootModel> m_root;
    SocketToStandin m_link;
};

QTEST_MAIN(TestUserSelfEditWidget)
#include "tst_userselfeditwidget.moc"
