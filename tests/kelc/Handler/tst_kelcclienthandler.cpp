#include <QtTest>

#include "CurrentUser.h"
#include "LoopbackSession.h"
#include "StandinConnection.h"
#include "StandinServer.h"
#include "StandinSessionDevices.h"

namespace {

// Stands in for the user: messages and links are stored instead of shown, and the update question
// gets its answer at once from agreeToUpdate, so no test blocks on a dialog. questions counts how
// often the user was asked, which separates "asked and declined" from "not asked at all".
class FakeSessionUi : public SessionUi
{
public:
    QStringList errors;
    QList<QUrl> opened;
    bool agreeToUpdate = false;
    int questions = 0;

    void showServerError(const QString& text) override { errors.append(text); }
    bool askForUpdate() override { ++questions; return agreeToUpdate; }
    void openUrl(const QUrl& url) override { opened.append(url); }
};

// Records every application state the session passes through.
class StateRecorder : public MoxHandler
{
public:
    QList<int> states;
    // The value is read from the model when the event arrives, so the list holds the states
    // entered after attaching and not the one the model started with. Models of another type are
    // ignored.
    void changeModelEvent(MoxChangeModelEvent* e) override
    {
        if (auto* model = dynamic_cast<MoxIntModel*>(e->model.get()))
            states.append(model->value());
    }
};

using DevCmd = QPair<int, int>;

} // namespace

class TestKelcClientHandler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_session.initApp(&m_ui); }

    // The order matters. The recorder needs the models to attach to, and it is attached before the
    // handler exists so that no state change made by the handler is missed. sameVersionAsksNothing
    // also calls this directly to get a second fresh session within one test.
    void init()
    {
        m_ui.errors.clear();
        m_ui.opened.clear();
        m_ui.questions = 0;
        m_ui.agreeToUpdate = false;
        QString error;
        QVERIFY2(m_session.startServer(&error), qPrintable(error));
        m_session.createModels();
        m_recorder.reset(new StateRecorder);
        m_recorder->attach(m_session.data()->appStateModel);
        m_session.createHandler();
    }

    // Takes things down in the reverse order of init: the handler goes while the models and the
    // server it works with are still there, and the recorder goes before the session is stopped.
    void cleanup()
    {
        m_session.handler.reset();
        m_recorder.reset();
        m_session.stop();
    }

    // Reduces the server's log to pairs of device id and message id, in order of arrival. Although
    // it sits among the private slots, Qt Test doesn't run it as a test because it returns a
    // value.
    QList<DevCmd> receivedCommands() const
    {
        QList<DevCmd> result;
        for (const StandinServer::Received& r : m_session.server->received())
            result.append(DevCmd(r.devId, r.msgId));
        return result;
    }

    void buildingSendsNothing()
    {
        // Waiting runs the event loop, so a connection started while the handler was being built
        // would have time to reach the server and fail the next check.
        QTest::qWait(50);
        QVERIFY(m_session.server->connections().isEmpty());
        QCOMPARE(appState(), int(APPSTATE_DISCONNECTED_FROM_SRV));
        QCOMPARE(commSocket(), m_session.handler->socket());
        // commSocket() has to follow the handler's lifetime: it gives the handler's socket while
        // that exists and null once the handler is gone, not a dangling pointer.
        m_session.handler.reset();
        QVERIFY(commSocket() == nullptr);
    }

    void fullWalk()
    {
        m_session.login(QStringLiteral("demo"), QStringLiteral("demo"));
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        // The starting state, disconnected (2), is absent because nothing changed to it.
        // Connecting is 3, the update check 6, waiting for the login answer 10 and logged in 17,
        // so the update check comes before the login.
        QCOMPARE(m_recorder->states, (QList<int>{3, 5, 6, 9, 10, 17}));

        QTRY_VERIFY(m_session.server->received().size() >= 5);
        // More commands may follow the fifth, so just the first five are compared. The login is
        // the second of them, (2, 1), which is why its body is read at index 1 below.
        const QList<DevCmd> first = receivedCommands().mid(0, 5);
        QCOMPARE(first, (QList<DevCmd>{DevCmd(19, 3), DevCmd(2, 1), DevCmd(4, 1), DevCmd(7, 7), DevCmd(3, 3)}));
        const QByteArray loginBody = m_session.server->received().at(1).body;
        QVERIFY(loginBody.startsWith(QByteArray::fromHex("1200")));

        QCOMPARE(currentUserGroup().id, 1);
        for (int i = 0; i < GroupTableRow::MaskCount; ++i)
            QCOMPARE(currentUserGroup().masks[i], Q_UINT64_C(0xFFFFFFFFFFFFFFFF));
        // Ids below 10 are the system's own; demo is the first person.
        QCOMPARE(m_session.root->dataModel->userId->value(), 10);
        QCOMPARE(m_session.comm()->failConnectingCount->value(), 0);
        // The period the login reply carried (the session tests' own).
        QCOMPARE(m_session.comm()->sessionKeepaliveTime->value(), LoopbackSession::TestKeepalive);
        QVERIFY(m_session.comm()->txCount->value() > 0);
        QVERIFY(m_session.comm()->rxCount->value() > 0);
    }

    void narrowerRights()
    {
        m_session.login(QStringLiteral("ikuznetsov"), QStringLiteral("demo"));
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        QVERIFY(currentUserGroup().masks[0] != Q_UINT64_C(0xFFFFFFFFFFFFFFFF));
    }

    // An empty reason means the server gives no text with its refusal, and the client must then
    // leave lastErrorStr empty too.
    void refusal_data()
    {
        QTest::addColumn<bool>("refuseAll");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::newRow("wrong password") << false << QString() << QStringLiteral("demo") << QStringLiteral("wrong");
        QTest::newRow("with a reason") << true << QStringLiteral("Учётная запись заблокирована")
                                       << QStringLiteral("demo") << QStringLiteral("demo");
        // The system accounts (ids 1 to 9) have no password to match.
        QTest::newRow("system account") << false << QString() << QStringLiteral("system") << QStringLiteral("demo");
        QTest::newRow("system account 9") << false << QString() << QStringLiteral("system9") << QStringLiteral("x");
    }

    void refusal()
    {
        QFETCH(bool, refuseAll);
        QFETCH(QString, reason);
        QFETCH(QString, login);
        QFETCH(QString, password);
        m_session.server->authDevice()->setRefuseAll(refuseAll, reason);
        m_session.login(login, password);
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_FAIL), 10000);
        QCOMPARE(m_session.root->dataModel->lastErrorStr->value(), reason);
        // The connection stays; nothing is served before a login.
        QVERIFY(m_session.comm()->isEnable->value());
        QCOMPARE(m_session.server->receivedCount(4, 1), 0);
        // The password left no trace in the transmit buffer, and both
        // buffers stay out of the model window.
        const MoxFixedBuf& tx = m_session.comm()->txBuf->buffer();
        // QString counts UTF-16 units, hence two bytes per unit: "wrong" is searched for as 10
        // bytes, "x" as 2. Where login and password are both "demo", a login name left behind in
        // UTF-16 would fail this check as well.
        const QByteArray utf16(reinterpret_cast<const char*>(password.utf16()), password.size() * 2);
        QVERIFY(!QByteArray(tx.data.constData(), tx.data.size()).contains(utf16));
        QVERIFY(m_session.comm()->txBuf->isSecret());
        QVERIFY(m_session.comm()->rxBuf->isSecret());

        // Asking again on the kept connection logs in.
        m_session.server->authDevice()->setRefuseAll(false);
        // The row may have used another account or a wrong password, so both fields are set again
        // before the login is requested. No new connection is opened; the state change alone sends
        // the request.
        m_session.comm()->login->setValue(QStringLiteral("demo"), nullptr);
        m_session.comm()->password->setValue(QStringLiteral("demo"), nullptr);
        setAppState(APPSTATE_REQ_LOGIN, nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
    }

    void serverLogoutAndErrorText()
    {
        m_session.login(QStringLiteral("demo"), QStringLiteral("demo"));
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        StandinConnection* connection = m_session.openConnection();
        QVERIFY(connection);

        // The markup and the non-Latin letters must reach the interface exactly as the server sent
        // them.
        QVERIFY(StandinSystemDevice::pushError(connection, QStringLiteral("<b>Сбой</b> базы")));
        QTRY_COMPARE(m_ui.errors, QStringList{QStringLiteral("<b>Сбой</b> базы")});

        QVERIFY(m_session.server->authDevice()->pushLogout(connection));
        QTRY_COMPARE(appState(), int(APPSTATE_LOGOUT));
        QTRY_VERIFY(!m_session.comm()->isEnable->value());
        QTRY_VERIFY(m_session.server->connections().isEmpty());
        // Checked a second time because the line has dropped since: losing the connection after a
        // server logout must not turn the state into plain "disconnected".
        QCOMPARE(appState(), int(APPSTATE_LOGOUT));
    }

    // The rows with a bad installer name have agree set to true on purpose. If the name were not
    // checked before asking, the question would be counted and a link opened, so a missing check
    // can't pass unnoticed. A rejected offer doesn't stop the login either.
    void updateOffered_data()
    {
        QTest::addColumn<bool>("agree");
        QTest::addColumn<QString>("installer");
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("endState");
        QTest::addColumn<QString>("link");
        QTest::newRow("accepted") << true << QStringLiteral("kelc-setup-1.5.0.exe") << 1 << int(APPSTATE_QUIT)
                                  << QStringLiteral("https://portal.example.invalid/bv/kelc-setup-1.5.0.exe");
        QTest::newRow("cancelled") << false << QStringLiteral("kelc-setup-1.5.0.exe") << 1 << int(APPSTATE_LOGIN_SUCCESS) << QString();
        QTest::newRow("name with a path") << true << QStringLiteral("../../evil.exe") << 0 << int(APPSTATE_LOGIN_SUCCESS) << QString();
        QTest::newRow("name with a query") << true << QStringLiteral("a.exe?x=1") << 0 << int(APPSTATE_LOGIN_SUCCESS) << QString();
    }

    void updateOffered()
    {
        QFETCH(bool, agree);
        QFETCH(QString, installer);
        QFETCH(int, questions);
        QFETCH(int, endState);
        QFETCH(QString, link);
        m_ui.agreeToUpdate = agree;
        m_session.server->updateDevice()->setOffer(QStringLiteral("1.5.0"), installer);
        m_session.login(QStringLiteral("demo"), QStringLiteral("demo"));
        QTRY_COMPARE_WITH_TIMEOUT(appState(), endState, 10000);
        QCOMPARE(m_ui.questions, questions);
        if (link.isEmpty())
            QVERIFY(m_ui.opened.isEmpty());
        else
            QCOMPARE(m_ui.opened, QList<QUrl>{QUrl(link)});
    }

    void sameVersionAsksNothing()
    {
        m_session.server->updateDevice()->setOffer(QStringLiteral("1.4.2 "), QStringLiteral("x.exe"));
        m_ui.agreeToUpdate = false;
        m_session.login(QStringLiteral("demo"), QStringLiteral("demo"));
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        QCOMPARE(m_ui.questions, 1);  // a trailing space is another version

        // Starts over with a server on which no offer has been set, and with the question count
        // back at 0. Qt Test's own cleanup after the test then pairs with this second init.
        cleanup();
        init();
        m_session.login(QStringLiteral("demo"), QStringLiteral("demo"));
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        QCOMPARE(m_ui.questions, 0);
    }

    void silentUpdateAnswerTimesOut()
    {
        // The login's answer must come within the same time-out.
        m_session.comm()->rxTimeout->setValue(kelctest::testTimeout(300), nullptr);
        m_session.server->updateDevice()->setSilent(true);
        m_session.login(QStringLiteral("demo"), QStringLiteral("demo"));
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        // Shows that the update check was really entered and given up, not skipped. A missing
        // update answer is tolerated and the login goes on.
        QVERIFY(m_recorder->states.contains(APPSTATE_CHECK_APP_UPDATE));
    }

    // Unlike a missing update answer, a missing login answer ends the attempt: the state says so
    // and the connection is switched off.
    void silentLoginAnswerTimesOut()
    {
        m_session.comm()->rxTimeout->setValue(300, nullptr);
        m_session.server->authDevice()->setSilent(true);
        m_session.login(QStringLiteral("demo"), QStringLiteral("demo"));
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_NOT_LOGIN_ANSWER), 10000);
        QVERIFY(!m_session.comm()->isEnable->value());
    }

    void cannotConnect()
    {
        // The port has to be read before the server is destroyed. Afterwards nothing listens on
        // it, so the attempt fails, and it must be counted exactly once.
        const quint16 port = m_session.server->serverPort();
        m_session.server.reset();
        m_session.comm()->hostAddressPort->setValue(MoxHostAddressPort(QStringLiteral("127.0.0.1"), port), nullptr);
        m_session.login(QStringLiteral("demo"), QStringLiteral("demo"));
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_CANNOT_CONNECT_TO_SRV), 10000);
        QVERIFY(!m_session.comm()->isEnable->value());
        QCOMPARE(m_session.comm()->failConnectingCount->value(), 1);
    }

    void hostOverrideFromCommandLine()
    {
        m_session.comm()->hostAddressPort->setValue(MoxHostAddressPort(QStringLiteral("127.0.0.1"), 1), nullptr);
        // The model names port 1 while clHost names the port the server really listens on, so a
        // successful login shows that clHost wins. The variables are shared by the whole
        // application, so the entry is removed at the end.
        MoxApplication::variables.insert("clHost", QStringLiteral("127.0.0.1:%1").arg(m_session.server->serverPort()));
        m_session.login(QStringLiteral("demo"), QStringLiteral("demo"));
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        MoxApplication::variables.remove("clHost");
    }

    // Two waiting states have a failure state of their own (3 to 4, 10 to 11). States that already
    // explain the lost connection stay as they are, and the update check and logged-in states fall
    // back to 2.
    void dropMapping_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("connecting") << 3 << 4;
        QTest::newRow("waiting for login") << 10 << 11;
        QTest::newRow("server logout stays") << 13 << 13;
        QTest::newRow("self logout stays") << 14 << 14;
        QTest::newRow("change server stays") << 15 << 15;
        QTest::newRow("disconnected stays") << 2 << 2;
        QTest::newRow("logged in") << 17 << 2;
        QTest::newRow("update check") << 6 << 2;
    }

    void dropMapping()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        // States are set quietly: the controller must not react to them here.
        m_session.expectLoss();
        m_session.root->dataModel->appStateModel->setValueQuietly(before);
        // Switching this on in the normal way would start a real connection. It is set so that the
        // later check for false proves that the drop handling cleared it.
        m_session.comm()->isEnable->setValueQuietly(true);
        // Emitting the socket's signal by hand simulates the loss without any network traffic. The
        // results are compared without waiting, so the handler must react within the emit. The
        // failure count rises even in rows where the state stays.
        emit m_session.handler->socket()->stateChanged(CommTcpSocket::Disconnected);
        QCOMPARE(appState(), after);
        QVERIFY(!m_session.comm()->isEnable->value());
        QCOMPARE(m_session.comm()->failConnectingCount->value(), 1);
        QCOMPARE(m_session.comm()->state->value(), int(CommTcpSocket::Disconnected));
    }

    void selfLogoutClearsPassword()
    {
        m_session.login(QStringLiteral("demo"), QStringLiteral("demo"));
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        setAppState(APPSTATE_SELF_LOGOUT, nullptr);
        // The password and the enable flag are checked without waiting because they must change
        // within setAppState itself. The socket closes later through the event loop, so its state
        // is waited for.
        QVERIFY(m_session.comm()->password->value().isEmpty());
        QVERIFY(!m_session.comm()->isEnable->value());
        QTRY_COMPARE(m_session.comm()->state->value(), int(CommTcpSocket::Disconnected));
        QCOMPARE(appState(), int(APPSTATE_SELF_LOGOUT));
    }

    // A keepalive left unanswered by a connection that then drops must not
    // cut the next connection when its deadline comes.
    void answerDeadlineDiesWithItsConnection()
    {
        m_session.server->authDevice()->setKeepalive(10000);
        m_session.login(QStringLiteral("demo"), QStringLiteral("demo"));
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        m_session.server->systemDevice()->setAnswerKeepalive(false);
        QTRY_COMPARE_WITH_TIMEOUT(m_session.server->receivedCount(1, 10), 1, 15000);

        // The answer is now due within 10 s; the server drops the line and
        // the user logs in again at once.
        m_session.expectLoss();
        m_session.openConnection()->close();
        QTRY_COMPARE(appState(), int(APPSTATE_DISCONNECTED_FROM_SRV));
        m_session.server->systemDevice()->setAnswerKeepalive(true);
        // Enabling the connection is enough to log in again: after a drop, unlike after a self
        // logout, the login and password are still in the models.
        m_session.comm()->isEnable->setValue(true, nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        m_session.expectLoss(false);
        StandinConnection* second = m_session.openConnection();
        QVERIFY(second);

        // Two answered keepalives later the old deadline is long past.
        const quint32 pings = m_session.comm()->pingCount->value();
        // pingCount counts answered keepalives. Two more at a 10 s period take about 20 s, well
        // past the 10 s deadline left by the first connection and within the 30 s limit.
        QTRY_COMPARE_WITH_TIMEOUT(m_session.comm()->pingCount->value(), pings + 2, 30000);
        QCOMPARE(appState(), int(APPSTATE_LOGIN_SUCCESS));
        // Comparing with the stored pointer catches a connection that was cut and replaced, which
        // the state alone might not show.
        QCOMPARE(m_session.openConnection(), second);
        QVERIFY(second->isOpen());
    }

    // The keepalive period cannot go below 10 s, so both cases share one run.
    void keepalive()
    {
        m_session.server->authDevice()->setKeepalive(5000);  // clamped to 10000
        m_session.login(QStringLiteral("demo"), QStringLiteral("demo"));
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);
        QCOMPARE(m_session.comm()->sessionKeepaliveTime->value(), 10000);

        QTRY_COMPARE_WITH_TIMEOUT(m_session.comm()->pingCount->value(), 1u, 15000);
        QCOMPARE(m_session.server->receivedCount(1, 10), 1);

        m_session.expectLoss();
        m_session.server->systemDevice()->setAnswerKeepalive(false);
        QTRY_COMPARE_WITH_TIMEOUT(m_session.server->receivedCount(1, 10), 2, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_DISCONNECTED_FROM_SRV), 15000);
        QVERIFY(!m_session.comm()->isEnable->value());
        // The server received two keepalives but answered just the first, so the count stays at 1.
        // The unanswered one is what made the client give up the connection.
        QCOMPARE(m_session.comm()->pingCount->value(), 1u);
    }

private:
    // Declared before m_session, which keeps a pointer to it from initTestCase. Members are
    // destroyed in reverse order, so the interface outlives the session.
    FakeSessionUi m_ui;
    LoopbackSession m_session;
    QScopedPointer<StateRecorder> m_recorder;
};

// Runs the tests with a QCoreApplication, which supplies the event loop that sockets and timers
// need without requiring a display. The moc include that follows is needed because the Q_OBJECT
// class is defined in a source file.
QTEST_GUILESS_MAIN(TestKelcClientHandler)
#include "tst_kelcclienthandler.moc"
