#ifndef TREESESSIONFIXTURE_H
#define TREESESSIONFIXTURE_H

#include "LoopbackSession.h"
#include "StandinConnection.h"
#include "StandinTreeDevices.h"
#include "StreamTestUtil.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// A logged-in client session against the stand-in on loopback: the real
// session controller, the demo data, the object-tree devices.
class TreeSessionFixture : public LoopbackSession
{
public:
    StandinObjectTrees* trees() { return standinObjectTrees(server.data()); }
    StandinTreeDevice* treeDevice(int dev) { return dynamic_cast<StandinTreeDevice*>(server->device(quint8(dev))); }

    // The JSON documents the client sent to one device command, in order.
    QList<QJsonObject> requests(int dev, int cmd) const
    {
        QList<QJsonObject> result;
        for (const StandinServer::Received& r : server->received()) {
            if (r.devId != dev || r.msgId != cmd)
                continue;
            wire::Reader body(r.body);
            QByteArray text;
            body.in.readByteArray(text);
            result.append(QJsonDocument::fromJson(text).object());
        }
        return result;
    }
};

#define TREE_LOGIN(fixture)                                                                   \
    do {                                                                                      \
        QVERIFY((fixture).start());                                                           \
        (fixture).login();                                                                    \
        QTRY_COMPARE_WITH_TIMEOUT(appState(), int(APPSTATE_LOGIN_SUCCESS), 10000);            \
        (fixture).server->clearReceived();                                                    \
    } while (false)

#endif // TREESESSIONFIXTURE_H
