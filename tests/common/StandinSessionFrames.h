#ifndef STANDINSESSIONFRAMES_H
#define STANDINSESSIONFRAMES_H

// Bare sessions on the stand-in (WireTestUtil.h's RawClient logged in as a
// demo user) and the frames they hear, for tests that speak the protocol
// by hand.

#include "WireTestUtil.h"

#include <QList>
#include <QString>
#include <QtTest>

#include <memory>
#include <vector>

namespace wire {

// Whether a frame of the device and command has come.
inline bool heard(RawClient& client, quint8 dev, quint8 cmd)
{
    for (const Frame& f : client.frames()) {
        if (f.dev == dev && f.cmd == cmd)
            return true;
    }
    return false;
}

// Takes the first frame of the device and command that has come; an empty
// frame when none has.
inline Frame take(RawClient& client, quint8 dev, quint8 cmd)
{
    QList<Frame>& frames = client.frames();
    for (int i = 0; i < frames.size(); ++i) {
        if (frames.at(i).dev == dev && frames.at(i).cmd == cmd)
            return frames.takeAt(i);
    }
    return Frame();
}

// Waits until everything the server sent before now has come: the answer
// to a keepalive sent now comes after it.
inline bool settle(RawClient& client)
{
    client.send(frame(1, 10));
    if (!waitFor([&client] { return heard(client, 1, 11); }))
        return false;
    take(client, 1, 11);
    return true;
}

// Sends a request and takes its answer, the frame of the reply command;
// an empty frame when none came in time.
inline Frame ask(RawClient& client, quint8 dev, quint8 cmd, const QByteArray& body, quint8 replyCmd)
{
    client.send(frame(dev, cmd, body));
    if (!waitFor([&] { return heard(client, dev, replyCmd); }))
        return Frame();
    return take(client, dev, replyCmd);
}

// The sessions of one test, each logged in with the demo password.
class StandinSessions
{
public:
    // Null when the login was not answered with 2/2.
    RawClient* logIn(quint16 port, const QString& login)
    {
        m_clients.emplace_back(new RawClient);
        RawClient* client = m_clients.back().get();
        if (!client->connectTo(port))
            return nullptr;
        client->send(frame(2, 1, hex("12 00") + text(login) + text(QStringLiteral("demo"))));
        if (!waitFor([client] { return heard(*client, 2, 2) || heard(*client, 2, 3); }) || !heard(*client, 2, 2))
            return nullptr;
        take(*client, 2, 2);
        return client;
    }

    void clear() { m_clients.clear(); }

private:
    std::vector<std::unique_ptr<RawClient>> m_clients;
};

} // namespace wire

#endif // STANDINSESSIONFRAMES_H
