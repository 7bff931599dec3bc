#ifndef SILENTSTANDINSESSION_H
#define SILENTSTANDINSESSION_H

// A connected client socket to a stand-in whose listed devices stay silent:
// paged models send their requests for real, and the benchmark puts the
// replies into the receive buffer itself.

#include "CommTcpSocket.h"
#include "MoxApplication.h"
#include "RootModel.h"
#include "StandinServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <initializer_list>
#include <memory>

class SilentStandinSession
{
public:
    class SilentDevice : public StandinDevice
    {
    public:
        using StandinDevice::StandinDevice;
        void handle(StandinConnection*, const CommMsgHeader&, MoxIStream&) override {}
    };

    // The program object, the server, the model tree and a connected,
    // logged-in socket; false when the connection does not come up.
    bool start(std::initializer_list<int> silentDevices)
    {
        app.reset(new MoxApplication(QStringLiteral("Brevantor"), QStringLiteral("1.4.2"), QStringLiteral("Ulmar"),
                                     "UTF8", 6717));
        server.reset(new StandinServer);
        server->setRequireLogin(false);
        server->setReceivedLimit(1);
        for (int device : silentDevices)
            server->registerDevice(std::make_unique<SilentDevice>(CommMsgHeader::DevId(device)));
        if (!server->listen())
            return false;
        root.reset(new RootModel);
        rootModelPtr = root.get();
        socket.reset(new CommTcpSocket(nullptr, QStringLiteral("bench"), false));
        socket->connectToHost(QStringLiteral("127.0.0.1"), server->serverPort(), 1000);
        QElapsedTimer wait;
        wait.start();
        while (!socket->isConnected() && wait.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (!socket->isConnected())
            return false;
        setCommSocket(socket.get());
        setAppState(APPSTATE_LOGIN_SUCCESS, nullptr);
        return true;
    }

    // Puts a whole message into the receive buffer, as a reply arrives.
    void deliver(const QByteArray& message)
    {
        MoxFixedBufModel* rxBuf = root->commClientModel->rxBuf.typed();
        rxBuf->buffer().data = message;
        rxBuf->buffer().len = message.size();
        rxBuf->emitChanged(nullptr);
    }

    void stop()
    {
        setCommSocket(nullptr);
        socket.reset();
        root.reset();
        server.reset();
    }

    std::unique_ptr<MoxApplication> app;
    std::unique_ptr<StandinServer> server;
    std::unique_ptr<RootModel> root;
    std::unique_ptr<CommTcpSocket> socket;
};

#endif // SILENTSTANDINSESSION_H
