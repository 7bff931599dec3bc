#ifndef SOCKETTOSTANDIN_H
#define SOCKETTOSTANDIN_H

#include "CommTcpSocket.h"
#include "StandinServer.h"
#include "WireTestUtil.h"

#include <QScopedPointer>

#include <memory>

// The program's socket, connected to a stand-in that answers without a
// login: what the senders write reaches the server, while the replies a
// test needs it announces itself.
struct SocketToStandin
{
    // False when the stand-in does not listen or the socket does not
    // connect.
    bool connect()
    {
        server.reset(new StandinServer);
        server->setRequireLogin(false);
        if (!server->listen())
            return false;
        socket.reset(new CommTcpSocket(nullptr, QStringLiteral("KelcTcpClient"), false));
        socket->connectToHost(QStringLiteral("127.0.0.1"), server->serverPort(), 0);
        if (!wire::waitFor([this] { return socket->isConnected(); }))
            return false;
        setCommSocket(socket.get());
        return true;
    }

    void close()
    {
        setCommSocket(nullptr);
        socket.reset();
        server.reset();
    }

    QScopedPointer<StandinServer> server;
    std::unique_ptr<CommTcpSocket> socket;
};

#endif // SOCKETTOSTANDIN_H
