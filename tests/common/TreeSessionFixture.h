#ifndef TREESESSIONFIXTURE_H
#define TREESESSIONFIXTURE_H

#include "CredentialStore.h"
#include "KelcClientHandler.h"
#include "MoxApplication.h"
#include "MoxSettings.h"
#include "RootModel.h"
#include "SessionUi.h"
#include "StandinConnection.h"
#include "StandinServer.h"
#include "StandinTreeDevices.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QScopedPointer>
#include <QtTest>

// A logged-in client session against the stand-in on loopback: the real
// session controller, the demo data, the object-tree devices.
class TreeSessionFixture
{
public:
    class QuietSessionUi : public SessionUi
    {
    public:
        void showServerError(const QString&) override {}
        bool askForUpdate() override { return false; }
        void openUrl(const QUrl&) override {}
    };

    void initApp()
    {
        app.reset(new MoxApplication(QStringLiteral("Brevantor"), QStringLiteral("1.4.2"),
                                     QStringLiteral("Ulmar"), "UTF8", 6717));
        CredentialStore::setInstance(&credentials);
        SessionUi::setInstance(&ui);
    }

    // Server and models; no connection yet.
    bool start()
    {
        server.reset(new StandinServer);
        QString error;
        if (!server->data().loadFile(StandinData::demoPath(), &error) || !server->listen())
            return false;
        root.reset(new RootModel);
        rootModelPtr = root.data();
        comm()->hostAddressPort->setValue(MoxHostAddressPort(QStringLiteral("127.0.0.1"), server->serverPort()), nullptr);
        comm()->rxTimeout->setValue(5000, nullptr);
        handler.reset(new KelcClientHandler(nullptr, root->commClientModel, root->dataModel));
        return true;
    }

    void login(const QString& user = QStringLiteral("demo"), const QString& password = QStringLiteral("demo"))
    {
        comm()->login->setValue(user, nullptr);
        comm()->password->setValue(password, nullptr);
        comm()->isEnable->setValue(true, nullptr);
    }

    void stop()
    {
        handler.reset();
        root.reset();
        server.reset();
        MoxUserSettings s;
        s.settings()->clear();
    }

    CommClientModel* comm() { return root->commClientModel.typed(); }
    StandinObjectTrees* trees() { return standinObjectTrees(server.data()); }
    StandinTreeDevice* treeDevice(int dev) { return dynamic_cast<StandinTreeDevice*>(server->device(quint8(dev))); }

    // The JSON documents the client sent to one device command, in order.
    QList<QJsonObject> requests(int dev, int cmd) const
    {
        QList<QJsonObject> result;
        for (const StandinServer::Received& r : server->received()) {
            if (r.devId != dev || r.msgId != cmd)
                continue;
            MoxFixedBuf buf;
            buf.data = r.body;
            buf.len = r.body.size();
            MoxIStream in(&buf, 0);
            QByteArray text;
            in.readByteArray(text);
            result.append(QJsonDocument::fromJson(text).object());
        }
        return result;
    }

    QScopedPointer<MoxApplication> app;
    MemoryCredentialStore credentials;
    QuietSessionUi ui;
    QScopedPointer<StandinServer> server;
    QScopedPointer<RootModel> root;
    QScopedPointer<KelcClientHandler> handler;
};

#define TREE_LOGIN(fixture)                                                                   \
    do {                                                                                      \
        QVERIFY((fixture).start());                                                           \
        (fixture).login();                                                                    \
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);            \
        (fixture).server->clearReceived();                                                    \
    } while (false)

#endif // TREESESSIONFIXTURE_H
