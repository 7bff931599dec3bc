#ifndef LOOPBACKSESSION_H
#define LOOPBACKSESSION_H

#include "CredentialStore.h"
#include "KelcClientHandler.h"
#include "MoxApplication.h"
#include "MoxSettings.h"
#include "RootModel.h"
#include "SessionLossWatch.h"
#include "SessionUi.h"
#include "StandinConnection.h"
#include "StandinData.h"
#include "StandinServer.h"
#include "StandinSessionDevices.h"
#include "TestApplication.h"
#include "TestTimeouts.h"

#include <QScopedPointer>
#include <QSettings>
#include <QString>

#include <memory>

// The real client session against the stand-in on loopback: the program
// object, the stand-in with the demo data on an ephemeral port, the client's
// models aimed at it and the session controller. Tests take the steps they
// need, in order, and put their own between them.
class LoopbackSession
{
public:
    // Answers every question of the session with no.
    class QuietSessionUi : public SessionUi
    {
    public:
        void showServerError(const QString&) override {}
        bool askForUpdate() override { return false; }
        void openUrl(const QUrl&) override {}
    };

    // The program object, credentials kept in memory and the quiet session UI.
    void initApp() { initApp(&ui); }
    // The same with another session UI; null leaves the session UI as it is.
    void initApp(SessionUi* sessionUi)
    {
        app.reset(newTestApplication());
        CredentialStore::setInstance(&credentials);
        if (sessionUi)
            SessionUi::setInstance(sessionUi);
    }

    // The stand-in with the demo data, listening on the port (0: any free
    // one); false, and why in error, when it cannot start.
    bool startServer(QString* error = nullptr, quint16 port = 0)
    {
        server.reset(new StandinServer);
        QString why;
        if (!server->data().loadFile(StandinData::demoPath(), &why)) {
            if (error)
                *error = why;
            return false;
        }
        // The stand-in answers in the test's own thread: a keepalive sent
        // just before a long layout of a loaded sanitizer build is read only
        // after it, and the client's 10 s deadline cut sessions that were
        // well. Tests of the keepalive set their own period.
        server->authDevice()->setKeepalive(TestKeepalive);
        if (!server->listen(QHostAddress::LocalHost, port)) {
            if (error)
                *error = QStringLiteral("the stand-in does not listen");
            return false;
        }
        return true;
    }

    // The client's reply time-out. The stand-in answers in the test's own
    // thread: under the sanitizers, beside a loaded build, a login took
    // longer than 5 s, and the session ended with "Сервер не отвечает".
    static constexpr int ReplyTimeout = KELC_TEST_TIMEOUT_FACTOR > 3 ? 15000 : 5000;
    // The longest keepalive period the client takes: none falls due within
    // a test.
    static constexpr int TestKeepalive = 3600000;

    // The client's models, aimed at the server; no session controller yet,
    // so handlers attached now see the receive buffer before it does.
    void createModels()
    {
        root.reset(new RootModel);
        rootModelPtr = root.data();
        comm()->hostAddressPort->setValue(MoxHostAddressPort(QStringLiteral("127.0.0.1"), server->serverPort()),
                                          nullptr);
        comm()->rxTimeout->setValue(ReplyTimeout, nullptr);
    }

    // The session controller, and the watch that ends the test at once
    // should its session drop (see expectLoss).
    void createHandler()
    {
        lossWatch.reset(new SessionLossWatch(root->dataModel->appStateModel.typed(), [this] {
            return comm()->isEnable->value() && server && openConnection();
        }));
        handler.reset(new KelcClientHandler(nullptr, root->commClientModel, root->dataModel));
    }

    // The test is about to drop the session on purpose (stop the server,
    // cut the connection, leave keepalives unanswered): the drop no longer
    // ends it, until the test says otherwise (false).
    void expectLoss(bool expected = true)
    {
        if (lossWatch)
            lossWatch->expectLoss(expected);
    }

    // Server, models and session controller; no connection yet.
    bool start(QString* error = nullptr)
    {
        if (!startServer(error))
            return false;
        createModels();
        createHandler();
        return true;
    }

    // Switches the connection on with these credentials.
    void login(const QString& user = QStringLiteral("demo"), const QString& password = QStringLiteral("demo"))
    {
        comm()->login->setValue(user, nullptr);
        comm()->password->setValue(password, nullptr);
        comm()->isEnable->setValue(true, nullptr);
    }

    // The client side goes; the server stays.
    void stopClient()
    {
        expectLoss();
        handler.reset();
        lossWatch.reset();
        rootModelPtr = nullptr;
        root.reset();
    }

    // Client and server go, and the settings the session left behind.
    void stop()
    {
        stopClient();
        server.reset();
        clearSettings();
    }

    static void clearSettings() { MoxUserSettings().settings()->clear(); }

    // The server's end of the client's current connection; null when none
    // is open.
    StandinConnection* openConnection() const
    {
        const QList<StandinConnection*> connections = server->connections();
        for (StandinConnection* connection : connections) {
            if (connection->isOpen())
                return connection;
        }
        return nullptr;
    }

    CommClientModel* comm() { return root->commClientModel.typed(); }
    DataModel* data() { return root->dataModel.typed(); }

    QScopedPointer<MoxApplication> app;
    MemoryCredentialStore credentials;
    QuietSessionUi ui;
    QScopedPointer<StandinServer> server;
    QScopedPointer<RootModel> root;
    QScopedPointer<KelcClientHandler> handler;
    std::unique_ptr<SessionLossWatch> lossWatch;
};

// Starts the session's server and client in a test function, or fails it
// with the reason.
#define LOOPBACK_START(session)                                                                   \
    do {                                                                                          \
        QString loopbackError;                                                                    \
        QVERIFY2((session).start(&loopbackError), qPrintable(loopbackError));                     \
    } while (false)

#endif // LOOPBACKSESSION_H
