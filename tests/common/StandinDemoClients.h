#ifndef STANDINDEMOCLIENTS_H
#define STANDINDEMOCLIENTS_H

// The stand-in with the demo data on loopback, and bare clients logged in
// to it as demo users: what a wire test of the stand-in's devices starts
// from.

#include "StandinServer.h"

#include "WireTestUtil.h"

#include <memory>
#include <vector>

class StandinDemoClients
{
public:
    // False, with the reason in error, when the data or the port fail.
    bool start(QString* error)
    {
        m_server.reset(new StandinServer);
        return m_server->data().loadFile(StandinData::demoPath(), error) && m_server->listen();
    }

    void stop()
    {
        m_clients.clear();
        m_server.reset();
    }

    StandinServer* server() const { return m_server.get(); }

    // A client logged in as the user (password "demo"); null when the
    // connection or the login does not get through.
    wire::RawClient* loggedIn(const QString& login)
    {
        m_clients.emplace_back(new wire::RawClient);
        wire::RawClient& client = *m_clients.back();
        if (!client.connectTo(m_server->serverPort()))
            return nullptr;
        client.send(wire::frame(2, 1, wire::hex("12 00") + wire::text(login) + wire::text(QStringLiteral("demo"))));
        if (!client.waitFrames(1) || client.frames().at(0).dev != 2 || client.frames().at(0).cmd != 2)
            return nullptr;
        return &client;
    }

    // How many frames of the device and command the client has.
    static int replies(wire::RawClient& client, quint8 dev, quint8 cmd)
    {
        int n = 0;
        for (const wire::Frame& f : client.frames())
            n += f.dev == dev && f.cmd == cmd;
        return n;
    }

    // The first frame of the device and command; an empty one after the
    // time-out.
    static wire::Frame reply(wire::RawClient& client, quint8 dev, quint8 cmd)
    {
        wire::Frame found;
        wire::waitFor([&] {
            for (const wire::Frame& f : client.frames()) {
                if (f.dev == dev && f.cmd == cmd) {
                    found = f;
                    return true;
                }
            }
            return false;
        }, 20000);
        return found;
    }

private:
    std::unique_ptr<StandinServer> m_server;
    std::vector<std::unique_ptr<wire::RawClient>> m_clients;
};

#endif // STANDINDEMOCLIENTS_H
