#ifndef PAGEDSESSIONFIXTURE_H
#define PAGEDSESSIONFIXTURE_H

// A connected socket to a stand-in whose chosen devices stay silent: the
// models' requests are recorded by the server, and the replies are built by
// hand and put into the receive buffer.

#include "CommTcpSocket.h"
#include "MoxApplication.h"
#include "MoxSettings.h"
#include "ReceiveTestUtil.h"
#include "RootModel.h"
#include "StandinServer.h"
#include "TestApplication.h"

#include <QAbstractItemModel>
#include <QtEndian>
#include <QtTest>

#include <initializer_list>
#include <memory>

class SilentDevice : public StandinDevice
{
public:
    using StandinDevice::StandinDevice;
    void handle(StandinConnection*, const CommMsgHeader&, MoxIStream&) override {}
};

// Fetches like an empty view: on every reset that leaves the model empty.
class FetchDriver : public QObject
{
public:
    explicit FetchDriver(QAbstractItemModel* model)
        : m_model(model)
    {
        connect(model, &QAbstractItemModel::modelReset, this, [this] {
            ++resets;
            if (m_model->rowCount() == 0)
                QTimer::singleShot(0, this, &FetchDriver::kick);
        });
    }
    void kick()
    {
        if (m_model->canFetchMore(QModelIndex()))
            m_model->fetchMore(QModelIndex());
    }
    int resets = 0;

private:
    QAbstractItemModel* m_model;
};

class PagedSessionFixture
{
public:
    void start(std::initializer_list<int> silentDevices)
    {
        app.reset(newTestApplication());
        server.reset(new StandinServer);
        server->setRequireLogin(false);
        for (int dev : silentDevices)
            server->registerDevice(std::make_unique<SilentDevice>(quint8(dev)));
        QVERIFY(server->listen());
        root.reset(new RootModel);
        rootModelPtr = root.get();
        socket.reset(new CommTcpSocket(nullptr, QStringLiteral("PagedTest"), false));
        socket->connectToHost(QStringLiteral("127.0.0.1"), server->serverPort(), 1000);
        QTRY_VERIFY(socket->isConnected());
        setCommSocket(socket.get());
        setAppState(APPSTATE_LOGIN_SUCCESS, nullptr);
    }

    void stop()
    {
        setCommSocket(nullptr);
        socket.reset();
        root.reset();
        server.reset();
        MoxUserSettings().settings()->clear();
    }

    void deliver(const QByteArray& message) { wire::deliver(root->commClientModel.typed(), message); }

    int received(int dev, int cmd) const { return server->receivedCount(quint8(dev), quint8(cmd)); }

    // Body of the newest message with this device and command.
    QByteArray lastBody(int dev, int cmd) const { return server->lastReceived(quint8(dev), quint8(cmd)).body; }

    static qint32 int32At(const QByteArray& bytes, int offset)
    {
        return offset + 4 <= bytes.size() ? qFromLittleEndian<qint32>(bytes.constData() + offset) : 0;
    }

    // Waits until the server has the newest request whose cookie the
    // getter gives, at this offset of the body; the cookie, 0 when none came.
    template<class CookieOf>
    qint32 waitForCookie(CookieOf cookieOf, int dev, int cmd, int cookieOffset) const
    {
        qint32 cookie = 0;
        const bool sent = QTest::qWaitFor(
            [&] {
                cookie = cookieOf();
                return cookie && int32At(lastBody(dev, cmd), cookieOffset) == cookie;
            },
            5000);
        return sent ? cookie : 0;
    }

    void setUser(int id) { root->dataModel->userId->setValue(id, nullptr); }

    std::unique_ptr<MoxApplication> app;
    std::unique_ptr<StandinServer> server;
    std::unique_ptr<RootModel> root;
    std::unique_ptr<CommTcpSocket> socket;
};

#endif // PAGEDSESSIONFIXTURE_H
