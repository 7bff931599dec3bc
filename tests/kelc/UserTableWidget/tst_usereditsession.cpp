#include <QtTest>
#include <QLineEdit>
#include <QToolTip>

#include "ComboBox.h"
#include "CurrentUser.h"
#include "LoopbackSession.h"
#include "ReplyWaiter.h"
#include "StandinAccountDevices.h"
#include "StandinServer.h"
#include "UserEditWidget.h"
#include "UserTableCvdh.h"

// The user dialog against the stand-in over loopback: the real client
// handler, the "User" table push, and the server's rules for device 8.
class TestUserEditSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_session.initApp(); }

    void init() { LOOPBACK_START(m_session); }

    void cleanup()
    {
        // Error texts are read from the application-wide tooltip, so one left by an earlier test
        // could satisfy the next one's wait.
        QToolTip::hideText();
        m_session.stopClient();
        m_session.server.reset();
        m_session.clearSettings();
    }

    // Added, then logged in with the new password in a session of its own;
    // first the server keeps silent, and the same dialog sends again.
    void addedUserLogsIn()
    {
        login(QStringLiteral("demo"));
        // The leading blank is part of the password: it has to reach the server untrimmed for the
        // login at the end to succeed.
        const QString password = QStringLiteral(" s3cret");
        int newId = 0;
        {
            UserEditWidget dialog(nullptr, 0, UserEditWidget::AddMode);
            showAndWait(dialog);
            fillNewUser(dialog, QStringLiteral("pnovikov"), password);

            // The server takes the request and does not answer. The reply timeout is cut to 200 so
            // that the client gives up well within the wait below.
            usersDevice()->setScript({StandinAccountDevice::Script::Silent, 0, {}});
            m_session.comm()->rxTimeout->setValue(200, nullptr);
            dialog.request();
            // A missing reply is worded differently from a refusal by the server, which shows as
            // "Ошибка" with its code. The dialog stays open, ready to send again.
            QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), QStringLiteral("Error code: 2"), 10000);
            QVERIFY(dialog.isVisible());
            QVERIFY(!userByLogin(QStringLiteral("pnovikov")));

            // An empty script brings back the normal rules. The timeout has to be restored as
            // well, before the second request goes out.
            usersDevice()->setScript({});
            m_session.comm()->rxTimeout->setValue(LoopbackSession::ReplyTimeout, nullptr);
            dialog.request();
            QTRY_COMPARE_WITH_TIMEOUT(dialog.result(), int(QDialog::Accepted), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(userByLogin(QStringLiteral("pnovikov")), 10000);
            // The id is copied because the client's models are replaced further down, and this row
            // goes with them.
            newId = userByLogin(QStringLiteral("pnovikov"))->id;
            QVERIFY(newId >= 10);
            QCOMPARE(userByLogin(QStringLiteral("pnovikov"))->name, QStringLiteral("Новиков Пётр"));
        }
        {
            // The login is taken now.
            UserEditWidget again(nullptr, 0, UserEditWidget::AddMode);
            showAndWait(again);
            fillNewUser(again, QStringLiteral("pnovikov"), QStringLiteral("other"));
            again.request();
            // The name and the password differ from nothing that matters here: the login alone
            // makes the server answer with code 6.
            QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), QStringLiteral("Ошибка 6"), 10000);
            QVERIFY(again.isVisible());
        }

        // Replaces the client while the server keeps running with the new account. The old client
        // is stopped first, then the models are created, then the handler, and the login comes
        // last.
        m_session.stopClient();
        m_session.createModels();
        m_session.createHandler();
        login(QStringLiteral("pnovikov"), password);
        QCOMPARE(currentUserId(), newId);
    }

    // The group, the executor flag and the organisation survive an edit,
    // and so do the account's rights, which follow the row's group.
    void editKeepsTheGroup()
    {
        login(QStringLiteral("demo"));
        // A copy, not a pointer, so the values from before the edit remain for comparison once the
        // push has changed the table.
        const UserTableRow before = *users()->rowById(11);
        QCOMPARE(before.extraInt, 10);
        UserEditWidget dialog(nullptr, 11, UserEditWidget::EditMode);
        showAndWait(dialog);
        dialog.phoneField()->setText(QStringLiteral("+7 000"));
        dialog.request();
        QTRY_COMPARE_WITH_TIMEOUT(dialog.result(), int(QDialog::Accepted), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(users()->rowById(11)->phone, QStringLiteral("+7 000"), 10000);
        const UserTableRow* after = users()->rowById(11);
        QCOMPARE(after->extraInt, before.extraInt);
        QCOMPARE(after->extraFlag, before.extraFlag);
        QCOMPARE(after->orgId, before.orgId);
        QCOMPARE(after->stamp.msecs(), before.stamp.msecs());
        QCOMPARE(after->name, before.name);
        // The server's own account is checked too: its groupId has to agree with the 10 in the
        // row's extraInt.
        QCOMPARE(m_session.server->data().account(QStringLiteral("asmirnova"))->groupId, 10);
    }

    void setPassword()
    {
        login(QStringLiteral("demo"));
        UserEditWidget dialog(nullptr, 11, UserEditWidget::PasswordMode);
        showAndWait(dialog);
        dialog.passwordField()->setText(QStringLiteral("n3w pw"));
        dialog.repeatField()->setText(QStringLiteral("n3w pw"));
        dialog.request();
        QTRY_COMPARE_WITH_TIMEOUT(dialog.result(), int(QDialog::Accepted), 10000);
        // After success the dialog empties the password field, so the text does not linger in a
        // dialog that is still in memory.
        QCOMPARE(dialog.passwordField()->text(), QString());
        const StandinData::Account* account = m_session.server->data().account(QStringLiteral("asmirnova"));
        // The account offers matches() for the comparison. The old password has to fail as well,
        // or the new one would merely have been added.
        QVERIFY(account->password.matches(QStringLiteral("n3w pw")));
        QVERIFY(!account->password.matches(QStringLiteral("demo")));
    }

    // An engineer may add nobody and holds only the read word on another
    // user: the refusal is shown, the dialog stays, and sending again is
    // refused again.
    void refusalsWithoutRights_data()
    {
        QTest::addColumn<int>("mode");
        // The command under which the server counts the request: 3 for add, 5 for edit and 9 for
        // setting a password.
        QTest::addColumn<int>("command");
        QTest::newRow("add") << int(UserEditWidget::AddMode) << 3;
        QTest::newRow("edit") << int(UserEditWidget::EditMode) << 5;
        QTest::newRow("password") << int(UserEditWidget::PasswordMode) << 9;
    }

    void refusalsWithoutRights()
    {
        QFETCH(int, mode);
        QFETCH(int, command);
        login(QStringLiteral("ikuznetsov"));
        UserEditWidget dialog(nullptr, 11, mode);
        showAndWait(dialog);
        if (mode == UserEditWidget::AddMode)
            fillNewUser(dialog, QStringLiteral("own"), QStringLiteral("mine"));
        // These fields are filled in every mode, whether or not the mode uses them, so that one
        // set of checks at the end covers all three.
        dialog.phoneField()->setText(QStringLiteral("+7 111"));
        dialog.passwordField()->setText(QStringLiteral("mine"));
        dialog.repeatField()->setText(QStringLiteral("mine"));
        for (int attempt = 1; attempt <= 2; ++attempt) {
            // Clears the first attempt's message. Otherwise the second attempt would pass on the
            // old text without showing its own.
            QToolTip::hideText();
            dialog.request();
            // The count grows with each request received, so a value equal to the attempt shows
            // that the second one was really sent and not held back by the dialog.
            QTRY_COMPARE_WITH_TIMEOUT(m_session.server->receivedCount(8, quint8(command)), attempt, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(!dialog.waiter()->isWaiting(), 10000);
            QTRY_COMPARE(QToolTip::text(), QStringLiteral("Ошибка 3"));
            QVERIFY(dialog.isVisible());
            QVERIFY(dialog.result() != QDialog::Accepted);
        }
        QVERIFY(!userByLogin(QStringLiteral("own")));
        QVERIFY(users()->rowById(11)->phone != QStringLiteral("+7 111"));
        QVERIFY(m_session.server->data().account(QStringLiteral("asmirnova"))->password.matches(QStringLiteral("demo")));
    }

    // The own-password command the profile dialog sends: only one's own,
    // only with the current password, and never a blank one.
    void changeOwnPassword_data()
    {
        QTest::addColumn<int>("userId");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("fresh");
        QTest::addColumn<int>("code");
        // User 12 is the one logged in. A password with a leading blank is accepted, while one of
        // blanks alone gives code 5. A wrong current password and a foreign user id have codes of
        // their own, 261 and 3.
        QTest::newRow("own, with the current password") << 12 << "demo" << " n3w" << 0;
        QTest::newRow("a wrong current password") << 12 << "dem0" << "n3w" << 261;
        QTest::newRow("another user's") << 11 << "demo" << "n3w" << 3;
        QTest::newRow("a blank new password") << 12 << "demo" << "  " << 5;
    }

    void changeOwnPassword()
    {
        QFETCH(int, userId);
        QFETCH(QString, current);
        QFETCH(QString, fresh);
        QFETCH(int, code);
        login(QStringLiteral("ikuznetsov"));
        ReplyWaiter waiter;
        // Attached before wait(), so that a result signalled at once is counted as well.
        QSignalSpy replied(&waiter, &ReplyWaiter::replied);
        waiter.wait(UserTableCvdh::sendReqChangeOwnPassword(userId, current, fresh), UserTableCvdh::Device,
                    {UserTableCvdh::ResChangeOwnPassword});
        QTRY_COMPARE_WITH_TIMEOUT(replied.count(), 1, 10000);
        QCOMPARE(replied.first().at(0).toInt(), code);
        const StandinData& data = m_session.server->data();
        // The new password must match exactly when the code is 0, which also proves that a refused
        // request left the old one in force.
        QCOMPARE(data.account(QStringLiteral("ikuznetsov"))->password.matches(fresh), code == 0);
        QVERIFY(data.account(QStringLiteral("asmirnova"))->password.matches(QStringLiteral("demo")));
    }

private:
    StaticTableModel* tables() { return m_session.data()->staticTableModel.typed(); }
    UserTable* users() { return tables()->userTableModel->table(); }

    // Searches the client's table, so a new user is found once the push has arrived. The row
    // belongs to the table, and nullptr means that the login is not there.
    const UserTableRow* userByLogin(const QString& login)
    {
        for (const UserTableRow* row : users()->rows()) {
            if (row->login == login)
                return row;
        }
        return nullptr;
    }

    // The cast gives null if device 8 is of another type. The result is used for setScript(),
    // which the general device type does not have to offer.
    StandinAccountDevice* usersDevice() { return dynamic_cast<StandinAccountDevice*>(m_session.server->device(8)); }

    // Logged in, with the tables the dialog chooses from.
    void login(const QString& user, const QString& password = QStringLiteral("demo"))
    {
        m_session.login(user, password);
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        // fillNewUser() picks entries from the job, region and city lists, so a dialog opened
        // before these tables arrive would have nothing to choose from. The user table must hold
        // more than ten rows.
        QTRY_VERIFY_WITH_TIMEOUT(users()->size() > 10 && tables()->jobTableModel->table()->size() > 0
                                     && tables()->regionTableModel->table()->size() > 0
                                     && tables()->cityTableModel->table()->size() > 0,
                                 10000);
    }

    static void showAndWait(QWidget& dialog)
    {
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    }

    static void fillNewUser(UserEditWidget& dialog, const QString& login, const QString& password)
    {
        dialog.nameField()->setText(QStringLiteral("Новиков Пётр"));
        dialog.loginField()->setText(login);
        dialog.passwordField()->setText(password);
        dialog.repeatField()->setText(password);
        dialog.jobField()->setCurrentIndex(0);
        // The region is chosen by its item data, 1, while job and city are taken by position. The
        // same password goes into both fields.
        dialog.regionField()->setCurrentIndex(dialog.regionField()->findData(1));
        dialog.cityField()->setCurrentIndex(0);
    }

    LoopbackSession m_session;
};

QTEST_MAIN(TestUserEditSession)
#include "tst_usereditsession.moc"
