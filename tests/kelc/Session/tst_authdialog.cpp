/*
 * Tests the login dialog, the proxy settings dialog, the wait for a reply and the delete dialog on
 * a fresh root model. Tests and dialogs meet in that model: a test sets the application state or
 * announces a server reply by hand, then reads the dialog's texts and buttons, or it submits a
 * dialog and reads what arrived in the client model. cleanup() destroys the login dialog's
 * instance before the model it works on and clears the user settings.
 */
#include <QtTest>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "AuthDialog.h"
#include "CommTcpSocket.h"
#include "ConnectionSettingsWidget.h"
#include "CutTexts.h"
#include "CredentialStore.h"
#include "MoxApplication.h"
#include "MoxSettings.h"
#include "ReceiveTestUtil.h"
#include "ReplyWaiter.h"
#include "ResDeleteTableRowWidget.h"
#include "RootModel.h"
#include "ShownText.h"
#include "TestApplication.h"

namespace {

// Counts the change events of the models it is attached to and records the values of boolean ones
// in order. Tests attach it after the set-up they want to leave out of the count.
class ChangeCounter : public MoxHandler
{
public:
    QList<bool> enableValues;
    int changes = 0;
    void changeModelEvent(MoxChangeModelEvent* e) override
    {
        ++changes;
        // Models of another type, such as the proxy settings, raise the count but add no value.
        if (auto* b = dynamic_cast<MoxBoolModel*>(e->model.get()))
            enableValues.append(b->value());
    }
};

using wire::announceReply;

} // namespace

class TestAuthDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_app.reset(newTestApplication());
        // Puts the test's own store in place of the default one, which lets
        // proxyDialogStoresPassword() read back what a dialog saved.
        CredentialStore::setInstance(&m_store);
    }

    void init()
    {
        m_root.reset(new RootModel);
        rootModelPtr = m_root.data();
    }

    void cleanup()
    {
        // Goes first, while the model the dialog was built on still exists.
        AuthDialog::destroyInstance();
        m_root.reset();
        MoxUserSettings s;
        s.settings()->clear();
    }

    CommClientModel* comm() { return m_root->commClientModel.typed(); }

    void buttonNeedsBothFields()
    {
        AuthDialog dialog(nullptr, m_root->commClientModel);
        QVERIFY(!dialog.loginButton()->isEnabled());
        dialog.loginEdit()->setText(QStringLiteral("demo"));
        QVERIFY(!dialog.loginButton()->isEnabled());
        dialog.passwordEdit()->setText(QStringLiteral("demo"));
        QVERIFY(dialog.loginButton()->isEnabled());
        dialog.passwordEdit()->clear();
        QVERIFY(!dialog.loginButton()->isEnabled());
        // A dialog built directly registers itself as the current instance too, not only one
        // opened through showModal().
        QCOMPARE(AuthDialog::currentInstance(), &dialog);
    }

    void pressCyclesTheSwitch()
    {
        AuthDialog dialog(nullptr, m_root->commClientModel);
        ChangeCounter c;
        // Attached after construction, so the list holds nothing but the effects of the presses.
        c.attach(comm()->isEnable);
        dialog.loginEdit()->setText(QStringLiteral("demo"));
        dialog.passwordEdit()->setText(QStringLiteral("pw"));
        dialog.login();
        QCOMPARE(c.enableValues, QList<bool>{true});
        dialog.login();
        // The second press finds the switch already on. It goes off and on again, adding false and
        // true to the list, so that a new attempt starts.
        QCOMPARE(c.enableValues, (QList<bool>{true, false, true}));
        QCOMPARE(comm()->login->value(), QStringLiteral("demo"));
        QCOMPARE(comm()->password->value(), QStringLiteral("pw"));
    }

    void pressWhileConnected()
    {
        AuthDialog dialog(nullptr, m_root->commClientModel);
        comm()->state->setValue(CommTcpSocket::Connected, nullptr);
        ChangeCounter c;
        c.attach(comm()->isEnable);
        dialog.loginEdit()->setText(QStringLiteral("other"));
        dialog.passwordEdit()->setText(QStringLiteral("pw2"));
        // Plays a refusal in its usual order: the client waits for the login answer and then gets
        // a no, while the connection stays up.
        setAppState(APPSTATE_WAIT_LOGIN, nullptr);
        setAppState(APPSTATE_LOGIN_FAIL, nullptr);
        dialog.login();
        // On a live connection the switch stays untouched, because turning it off and on would
        // drop the connection; the new name is stored all the same.
        QCOMPARE(c.changes, 0);
        QCOMPARE(comm()->login->value(), QStringLiteral("other"));
        // After a refusal on a kept connection the press asks again.
        QCOMPARE(appState(), int(APPSTATE_REQ_LOGIN));

        // Once logged in, a further press must not start another login.
        setAppState(APPSTATE_LOGIN_SUCCESS, nullptr);
        dialog.login();
        QCOMPARE(appState(), int(APPSTATE_LOGIN_SUCCESS));
    }

    // The state column holds plain numbers, which pins the values of the states as well as their
    // texts. "locked" means that the name field and the button are disabled while an attempt is
    // under way.
    void statusTexts_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("red");
        QTest::addColumn<bool>("locked");
        QTest::newRow("connecting") << 3 << QString() << QStringLiteral("Соединение...") << false << true;
        QTest::newRow("cannot connect") << 4 << QString() << QStringLiteral("Невозможно подключиться") << true << false;
        QTest::newRow("waiting") << 10 << QString() << QStringLiteral("Авторизация...") << false << true;
        QTest::newRow("no answer") << 11 << QString() << QStringLiteral("Сервер не отвечает") << true << false;
        QTest::newRow("refused, no text") << 12 << QString() << QStringLiteral("Неверный пользователь или пароль") << true << false;
        QTest::newRow("refused with text") << 12 << QStringLiteral("Учётная запись заблокирована")
                                           << QStringLiteral("Учётная запись заблокирована") << true << false;
        QTest::newRow("session ended") << 13 << QString() << QStringLiteral("Сеанс завершен") << false << false;
        // This state has no text of its own, so the label shows the one that was set before.
        QTest::newRow("update check keeps text") << 6 << QStringLiteral("старое") << QStringLiteral("старое") << false << false;
    }

    void statusTexts()
    {
        QFETCH(int, state);
        QFETCH(QString, preset);
        QFETCH(QString, text);
        QFETCH(bool, red);
        QFETCH(bool, locked);
        AuthDialog dialog(nullptr, m_root->commClientModel);
        // Set before the state, because the state change makes the dialog choose its text: for
        // state 12 a preset text wins, and an empty one gives the standard wording.
        m_root->dataModel->lastErrorStr->setValue(preset, nullptr);
        setAppState(state, nullptr);
        QCOMPARE(dialog.statusLabel()->text(), text);
        // Compares two booleans, so a row fails both when an error is not red and when an ordinary
        // status is.
        QCOMPARE(dialog.statusLabel()->palette().color(QPalette::WindowText) == QColor(Qt::red), red);
        QCOMPARE(dialog.loginEdit()->isEnabled(), !locked);
        QCOMPARE(dialog.loginButton()->isEnabled(), !locked);
    }

    // Each status shows whole in the dialog as it opens, also a refusal of
    // the server's that takes more than a line.
    void statusTextsShowWhole_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("preset");
        QTest::newRow("connecting") << int(APPSTATE_CONNECTING_TO_SRV) << QString();
        QTest::newRow("cannot connect") << int(APPSTATE_CANNOT_CONNECT_TO_SRV) << QString();
        QTest::newRow("waiting") << int(APPSTATE_WAIT_LOGIN) << QString();
        QTest::newRow("no answer") << int(APPSTATE_NOT_LOGIN_ANSWER) << QString();
        QTest::newRow("refused, no text") << int(APPSTATE_LOGIN_FAIL) << QString();
        // Long enough to need several lines, so the dialog has to make room for it.
        QTest::newRow("refused with a long text")
            << int(APPSTATE_LOGIN_FAIL)
            << QStringLiteral("Учётная запись заблокирована администратором до окончания проверки "
                              "подразделения; обратитесь в службу поддержки");
        QTest::newRow("session ended") << int(APPSTATE_SELF_LOGOUT) << QString();
    }

    void statusTextsShowWhole()
    {
        QFETCH(int, state);
        QFETCH(QString, preset);
        AuthDialog dialog(nullptr, m_root->commClientModel);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        m_root->dataModel->lastErrorStr->setValue(preset, nullptr);
        setAppState(state, nullptr);
        QVERIFY(!dialog.statusLabel()->text().isEmpty());
        // A new label text only posts a request for layout. Delivering it now gives the dialog its
        // new size before the texts are measured.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // The list names the texts that do not fit; it is joined into the failure message so that
        // a failed run shows which ones.
        QTRY_VERIFY2(CutTexts::inWindow(&dialog).isEmpty(),
                     qPrintable(CutTexts::inWindow(&dialog).join(QLatin1Char('\n'))));
    }

    void serverTextIsPlain()
    {
        AuthDialog dialog(nullptr, m_root->commClientModel);
        m_root->dataModel->lastErrorStr->setValue(QStringLiteral("<a href='file:///etc'>жми</a>"), nullptr);
        setAppState(APPSTATE_LOGIN_FAIL, nullptr);
        QCOMPARE(dialog.statusLabel()->textFormat(), Qt::PlainText);
        QVERIFY(!(dialog.statusLabel()->textInteractionFlags() & Qt::LinksAccessibleByMouse));
    }

    // Saved credentials log in without a press only after a lost connection. After either kind of
    // logout the dialog just fills in the fields, as logging in by itself would undo the logout.
    void autoLogin_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("pressed");
        QTest::newRow("disconnected") << 2 << true;
        QTest::newRow("self logout") << 14 << false;
        QTest::newRow("server logout") << 13 << false;
    }

    void autoLogin()
    {
        QFETCH(int, state);
        QFETCH(bool, pressed);
        comm()->autoLogin->setValue(true, nullptr);
        comm()->login->setValue(QStringLiteral("demo"), nullptr);
        comm()->password->setValue(QStringLiteral("demo"), nullptr);
        // The state has to be in place before the dialog is shown, because showing it decides
        // about the automatic login.
        setAppState(state, nullptr);
        AuthDialog dialog(nullptr, m_root->commClientModel);
        QCOMPARE(dialog.passwordEdit()->text(), QStringLiteral("demo"));
        dialog.show();
        // Read right after show(), so the automatic press has to happen within that call.
        QCOMPARE(comm()->isEnable->value(), pressed);
        dialog.hide();
    }

    // Closing the login dialog without being logged in ends the application; once logged in,
    // closing it leaves the state alone. The inner block destroys the first dialog before the
    // second is built.
    void closeEnds()
    {
        {
            AuthDialog dialog(nullptr, m_root->commClientModel);
            dialog.show();
            setAppState(APPSTATE_DISCONNECTED_FROM_SRV, nullptr);
            dialog.close();
            QCOMPARE(appState(), int(APPSTATE_QUIT));
        }
        setAppState(APPSTATE_LOGIN_SUCCESS, nullptr);
        AuthDialog dialog(nullptr, m_root->commClientModel);
        dialog.show();
        dialog.close();
        QCOMPARE(appState(), int(APPSTATE_LOGIN_SUCCESS));
    }

    void closesItselfWhenLoggedIn()
    {
        AuthDialog dialog(nullptr, m_root->commClientModel);
        dialog.show();
        QVERIFY(dialog.isVisible());
        setAppState(APPSTATE_LOGIN_SUCCESS, nullptr);
        QVERIFY(!dialog.isVisible());
    }

    void escapeDoesNotBlockTheNextRelogin()
    {
        QWidget window;
        window.resize(300, 200);
        int opened = 0;
        // Reject the dialog as Escape would, twice: each showModal must open one.
        for (int i = 0; i < 2; ++i) {
            // Queued before showModal(), which blocks; the timer fires inside the modal loop, when
            // the dialog already exists.
            QTimer::singleShot(0, [&opened] {
                if (AuthDialog* dialog = AuthDialog::currentInstance()) {
                    ++opened;
                    dialog->reject();
                }
            });
            AuthDialog::showModal(&window);
            QVERIFY(AuthDialog::currentInstance() == nullptr);
        }
        // An instance left over from the first round would keep the second from opening, and the
        // count would stay at 1.
        QCOMPARE(opened, 2);
        // Escape only dismisses the dialog, whereas close() in the same state quits, as
        // closeEnds() shows.
        QCOMPARE(appState(), int(APPSTATE_DISCONNECTED_FROM_SRV));
    }

    void destroyInstanceDuringModalLoop()
    {
        // The success state closes the dialog, and its instance is then destroyed while
        // showModal() is still on the call stack. showModal() has to return without touching the
        // deleted dialog.
        QTimer::singleShot(0, [] { setAppState(APPSTATE_LOGIN_SUCCESS, nullptr); AuthDialog::destroyInstance(); });
        AuthDialog::showModal(nullptr);
        QVERIFY(AuthDialog::currentInstance() == nullptr);
    }

    void proxyDialogClearedBox()
    {
        ProxySettings stored;
        stored.host = QStringLiteral("old");
        stored.port = 8080;
        stored.type = 3;
        comm()->proxySettings->setValue(stored, nullptr);
        comm()->useProxy->setValue(true, nullptr);
        ChangeCounter c;
        c.attach(comm()->useProxy);
        c.attach(comm()->proxySettings);

        ConnectionSettingsWidget dialog(nullptr);
        // The stored type is not the list position: type 3 is shown at index 0, while index 1
        // stores type 1.
        QCOMPARE(dialog.typeBox()->currentIndex(), 0);
        QVERIFY(dialog.addressEdit()->isEnabled());
        dialog.useProxyBox()->click();
        QVERIFY(!dialog.addressEdit()->isEnabled());
        // Clearing the box disables the fields but keeps their contents, so the proxy can be
        // switched on again without typing.
        QCOMPARE(dialog.addressEdit()->text(), QStringLiteral("old"));
        dialog.submit();
        QVERIFY(!comm()->useProxy->value());
        QCOMPARE(comm()->proxySettings->value().host, QStringLiteral("old"));
        // The flag is now off and yet the counter has seen no event: submitting with the box
        // cleared stores the change without notifying handlers.
        QCOMPARE(c.changes, 0);
    }

    // Each row breaks a single condition and names the field that has to receive the focus.
    void proxyDialogChecks_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("storedType");
        QTest::addColumn<QString>("focus");
        QTest::newRow("empty address") << QString() << 80 << 3 << QStringLiteral("address");
        QTest::newRow("port 0") << QStringLiteral("p") << 0 << 3 << QStringLiteral("port");
        // Type 2 matches no entry of the list, so the box starts without a choice.
        QTest::newRow("no type") << QStringLiteral("p") << 80 << 2 << QStringLiteral("type");
    }

    void proxyDialogChecks()
    {
        QFETCH(QString, address);
        QFETCH(int, port);
        QFETCH(int, storedType);
        QFETCH(QString, focus);
        ProxySettings stored;
        stored.type = storedType;
        comm()->proxySettings->setValue(stored, nullptr);
        ConnectionSettingsWidget dialog(nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.useProxyBox()->click();
        dialog.addressEdit()->setText(address);
        dialog.portBox()->setValue(port);
        dialog.submit();
        QVERIFY(dialog.isVisible());
        QVERIFY(comm()->useProxy->value());  // switched on before the checks
        // The settings are written only when all checks pass, so the host is still empty even for
        // the rows that typed one.
        QCOMPARE(comm()->proxySettings->value().host, QString());
        // The casts give the three branches a common type, which the conditional operator cannot
        // find among the different widget classes.
        QWidget* expected = focus == QLatin1String("address") ? static_cast<QWidget*>(dialog.addressEdit())
                          : focus == QLatin1String("port") ? static_cast<QWidget*>(dialog.portBox())
                                                           : static_cast<QWidget*>(dialog.typeBox());
        QTRY_VERIFY(expected->hasFocus());
    }

    void proxyDialogStoresPassword()
    {
        ConnectionSettingsWidget dialog(nullptr);
        dialog.useProxyBox()->click();
        dialog.addressEdit()->setText(QStringLiteral("proxy"));
        dialog.portBox()->setValue(3128);
        dialog.typeBox()->setCurrentIndex(1);
        dialog.passwordEdit()->setText(QString(300, QLatin1Char('x')));
        // The field accepts at most 256 characters, so the last 44 of the 300 are cut off on entry
        // and never reach the store.
        QCOMPARE(dialog.passwordEdit()->text().size(), 256);
        dialog.submit();
        QCOMPARE(comm()->proxySettings->value().type, 1);
        QCOMPARE(m_store.secret(QStringLiteral("commClientModel/proxySettings")).size(), 256);
    }

    void replyWaiter()
    {
        ReplyWaiter waiter;
        QSignalSpy replied(&waiter, &ReplyWaiter::replied);
        QSignalSpy timedOut(&waiter, &ReplyWaiter::timedOut);
        // The arguments say whether the request was sent, which device must answer and which
        // messages count. The reply numbered 4 below does not match, so the wait goes on.
        waiter.wait(true, 24, {2});
        announceReply(comm(), 24, 4, QByteArray::fromHex("00000000"));
        QVERIFY(waiter.isWaiting());
        // The result is the first integer of the body, low byte first: 07 00 00 00 reads as 7.
        announceReply(comm(), 24, 2, QByteArray::fromHex("07000000"));
        QCOMPARE(replied.count(), 1);
        QCOMPARE(replied.at(0).at(0).toInt(), 7);
        QVERIFY(!waiter.isWaiting());
        // One wait yields one signal; a second reply to the same request is ignored.
        announceReply(comm(), 24, 2, QByteArray::fromHex("00000000"));
        QCOMPARE(replied.count(), 1);

        waiter.setTimeout(30);
        waiter.wait(true, 24, {2});
        QTRY_COMPARE(timedOut.count(), 1);
        // After the time-out the waiter no longer listens, so a late answer does not turn into a
        // reply.
        announceReply(comm(), 24, 2, QByteArray::fromHex("00000000"));
        QCOMPARE(replied.count(), 1);

        // A request that never left fails at once, not after the time-out.
        waiter.setTimeout(100000);
        waiter.wait(false, 24, {2});
        // The limit of 1000 ms lies far below the time-out of 100000, so only an immediate failure
        // can pass.
        QTRY_COMPARE_WITH_TIMEOUT(timedOut.count(), 2, 1000);
    }

    void deleteDialogLateReply()
    {
        comm()->rxTimeout->setValue(20, nullptr);
        ResDeleteTableRowWidget dialog(nullptr, 25, 4);
        // Fires well after the time-out of 20, when the dialog already reports that the server is
        // silent. The reply that comes then still counts, unlike in ReplyWaiter.
        QTimer::singleShot(100, [this, &dialog] {
            QCOMPARE(dialog.label()->text(), QStringLiteral("Сервер не отвечает"));
            QVERIFY(!dialog.closeButton()->isHidden());
            // Two integers of value 0 and four more zero bytes. The second integer is the one
            // deleteDialogError() sets to 9 for a refusal, so 0 here means success.
            QByteArray body = QByteArray::fromHex("0000000000000000") + QByteArray::fromHex("00000000");
            announceReply(comm(), 25, 4, body);
        });
        // Blocks until the dialog finishes, which is why the reply had to be scheduled beforehand.
        QCOMPARE(dialog.waitResult(), int(QDialog::Accepted));
    }

    // A reply cut short is no answer: the wait still ends in the timer's
    // text rather than in "Удаление..." for good.
    void deleteDialogCutReply()
    {
        comm()->rxTimeout->setValue(20, nullptr);
        ResDeleteTableRowWidget dialog(nullptr, 25, 4);
        dialog.show();
        dialog.startWaiting();
        // Five bytes hold the first integer and a single byte of the second, so the result cannot
        // be read.
        announceReply(comm(), 25, 4, QByteArray::fromHex("0000000009"));
        QTRY_COMPARE(dialog.label()->text(), QStringLiteral("Сервер не отвечает"));
        QVERIFY(!dialog.closeButton()->isHidden());
        QVERIFY(dialog.result() != QDialog::Accepted);
    }

    void deleteDialogError()
    {
        ResDeleteTableRowWidget dialog(nullptr, 25, 4);
        dialog.show();
        MoxFixedBuf body;
        MoxOStream out(&body);
        out.writeInt32(qint32(0));
        // Not zero, so the reply is a refusal and the string that follows is its message.
        out.writeInt32(qint32(9));
        out.writeString(QStringLiteral("<b>занято</b>"));
        announceReply(comm(), 25, 4, QByteArray(body.data.constData(), body.len));
        QCOMPARE(dialog.label()->text(), QStringLiteral("<b>занято</b>"));
        QCOMPARE(dialog.label()->textFormat(), Qt::PlainText);
        // A refusal keeps the dialog open so that its text can be read.
        QVERIFY(dialog.isVisible());
    }

    // A refusal's message of any length, one word: shown bounded and
    // wrapped, the dialog stays narrow.
    void deleteDialogLongError()
    {
        ResDeleteTableRowWidget dialog(nullptr, 25, 4);
        MoxFixedBuf body;
        MoxOStream out(&body);
        out.writeInt32(qint32(0));
        out.writeInt32(qint32(9));
        // One letter repeated without a space offers ordinary word wrapping no place to break, so
        // without extra breaks the label would ask for the full width.
        const QString message(100000, QChar(0x0437));
        out.writeString(message);
        announceReply(comm(), 25, 4, QByteArray(body.data.constData(), body.len));
        const QString shown = dialog.label()->text();
        // The bound is twice the maximum length because breaks added to the text make it longer
        // than the characters kept from the message.
        QVERIFY2(shown.size() <= 2 * ShownText::MaxLength, qPrintable(QString::number(shown.size())));
        // Up to the first break the shown text must still be the server's own, character for
        // character.
        QVERIFY(message.startsWith(shown.left(ShownText::MaxRun)));
        dialog.show();
        QVERIFY2(dialog.minimumSizeHint().width() < 800, qPrintable(QString::number(dialog.minimumSizeHint().width())));
    }

private:
    QScopedPointer<MoxApplication> m_app;
    QScopedPointer<RootModel> m_root;
    MemoryCredentialStore m_store;
};

QTEST_MAIN(TestAuthDialog)
#include "tst_authdialog.moc"
