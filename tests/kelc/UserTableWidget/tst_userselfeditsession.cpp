/*
 * Logs in to a server run inside the test and drives the own-profile dialog as the session's
 * current user. init() starts a new server for each case, and login() waits until the user, job
 * and city tables have arrived, because the dialog takes its names from them. The password case
 * then keeps the server and rebuilds the client around it, so the later logins are checked against
 * the account that the dialog changed.
 */
#include <QtTest>
#include <QLineEdit>
#include <QToolTip>

#include "../OrgWidget/DictionaryTestUtil.h"
#include "ComboBox.h"
#include "CurrentUser.h"
#include "LoopbackSession.h"
#include "ShellRegistry.h"
#include "StandinServer.h"
#include "UserSelfEditWidget.h"
#include "UserWindows.h"
#include "WindowOpeners.h"

// The own profile against the stand-in over loopback: the password change
// with a wrong and then the right current password, and the next login
// with the new one.
class TestUserSelfEditSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_session.initApp(); }

    void init() { LOOPBACK_START(m_session); }

    void cleanup()
    {
        // The tip, the shell registry and the window openers are static and outlive a test, so
        // they are emptied by hand. The client is stopped before the server it talks to is
        // destroyed.
        QToolTip::hideText();
        ShellRegistry::clear();
        WindowOpeners::clear();
        m_session.stopClient();
        m_session.server.reset();
        m_session.clearSettings();
    }

    void changeOwnPasswordAndLogInWithIt()
    {
        login(QStringLiteral("ikuznetsov"), QStringLiteral("demo"));
        // The leading and inner blanks matter: if any step trimmed the text, the match on the
        // server and the last login would fail.
        const QString fresh = QStringLiteral(" n3w pw");
        {
            UserSelfEditWidget dialog(nullptr, currentUserId(), UserSelfEditWidget::PasswordMode);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QCOMPARE(dialog.loginField()->text(), QStringLiteral("ikuznetsov"));
            dialog.passwordField()->setText(QStringLiteral("wrong"));
            dialog.newPasswordField()->setText(fresh);
            dialog.confirmationField()->setText(fresh);
            dialog.request();
            QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), QStringLiteral("Неверный пароль"), 10000);
            QVERIFY(dialog.isVisible());
            QVERIFY(dialog.passwordField()->hasFocus());

            // The same dialog, the right password.
            dialog.passwordField()->setText(QStringLiteral("demo"));
            // The new password and its confirmation are not typed again, so success here also
            // shows that the refusal left them in place.
            dialog.request();
            QTRY_COMPARE_WITH_TIMEOUT(dialog.result(), int(QDialog::Accepted), 10000);
            QCOMPARE(dialog.newPasswordField()->text(), QString());
        }
        QVERIFY(m_session.server->data().account(QStringLiteral("ikuznetsov"))->password.matches(fresh));

        // The old password no longer opens a session; the new one does.
        m_session.stopClient();
        // Models and handler are made anew for each further login, while the server and its
        // changed account stay.
        m_session.createModels();
        m_session.createHandler();
        // This calls the session directly, since the login() helper waits for success and would
        // fail on the expected refusal.
        m_session.login(QStringLiteral("ikuznetsov"), QStringLiteral("demo"));
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_FAIL), 10000);
        m_session.stopClient();
        m_session.createModels();
        m_session.createHandler();
        login(QStringLiteral("ikuznetsov"), fresh);
        QCOMPARE(currentUserId(), 12);
    }

    // "Профиль" shows the logged-in user's row as the server sent it.
    void profileOfTheDemoUser()
    {
        login(QStringLiteral("demo"), QStringLiteral("demo"));
        registerUserWindows();
        int seen = 0;
        // The watcher must exist before the opener is called, because its count is compared as
        // soon as the opener returns.
        DictionaryTest::ModalWatcher<UserSelfEditWidget> watcher([&seen](UserSelfEditWidget* dialog) {
            ++seen;
            QCOMPARE(dialog->mode(), int(UserSelfEditWidget::ViewMode));
            QCOMPARE(dialog->nameField()->text(), QStringLiteral("Демидов Олег Павлович"));
            QVERIFY(dialog->loginField()->isHidden());
            QVERIFY(!dialog->jobField()->currentText().isEmpty());
            QVERIFY(!dialog->cityField()->currentText().isEmpty());
        });
        ShellRegistry::toolOpener(ShellTool::UserProfile)(nullptr);
        QCOMPARE(seen, 1);
    }

private:
    StaticTableModel* tables() { return m_session.data()->staticTableModel.typed(); }

    void login(const QString& user, const QString& password)
    {
        m_session.login(user, password);
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(tables()->userTableModel->table()->size() > 10
                                     && tables()->jobTableModel->table()->size() > 0
                                     && tables()->cityTableModel->table()->size() > 0,
                                 10000);
    }

    LoopbackSession m_session;
};

QTEST_MAIN(TestUserSelfEditSession)
#include "tst_userselfeditsession.moc"
