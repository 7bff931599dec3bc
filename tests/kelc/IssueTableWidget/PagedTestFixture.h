#ifndef PAGEDTESTFIXTURE_H
#define PAGEDTESTFIXTURE_H

// A connected socket to a stand-in whose issue and calendar devices stay
// silent: the models' requests are recorded by the server, and the replies
// are built by hand and put into the receive buffer.

#include "CommTcpSocket.h"
#include "IssueWire.h"
#include "MoxApplication.h"
#include "MoxSettings.h"
#include "PagedViewModel.h"
#include "ReceiveTestUtil.h"
#include "RootModel.h"
#include "StandinServer.h"
#include "TestApplication.h"

#include <QtTest>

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

class PagedTestFixture
{
public:
    void start()
    {
        app.reset(newTestApplication());
        server.reset(new StandinServer);
        server->setRequireLogin(false);
        server->registerDevice(std::make_unique<SilentDevice>(25));
        server->registerDevice(std::make_unique<SilentDevice>(33));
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

    void deliver(const QByteArray& message)
    {
        wire::deliver(root->commClientModel.typed(), message);
    }

    int received(int dev, int cmd) const { return server->receivedCount(quint8(dev), quint8(cmd)); }

    // Body of the newest message with this device and command.
    QByteArray lastBody(int dev, int cmd) const
    {
        const QVector<StandinServer::Received>& all = server->received();
        for (int i = all.size() - 1; i >= 0; --i) {
            if (all.at(i).devId == dev && all.at(i).msgId == cmd)
                return all.at(i).body;
        }
        return QByteArray();
    }

    // Waits until the server has the model's newest list request (the
    // cookie is the request's second word); its cookie, 0 when none came.
    qint32 waitForRequest(const PagedViewModel* model, int dev = 25, int cmd = 9) const
    {
        qint32 cookie = 0;
        const bool sent = QTest::qWaitFor(
            [&] {
                cookie = model->requestCookie();
                return cookie && IssueWire::int32At(lastBody(dev, cmd), 4) == cookie;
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

#endif // PAGEDTESTFIXTURE_H
