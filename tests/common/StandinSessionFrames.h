#ifndef STANDINSESSIONFRAMES_H
#define STANDINSESSIONFRAMES_H

// Bare sessions on the stand-in (WireTestUtil.h's RawClient logged in as a
// demo user) and the frames they hear, for tests that speak the protocol
// by hand.

#include "StandinConnection.h"
#include "StandinServer.h"
#include "WireTestUtil.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtEndian>
#include <QtTest>

#include <memory>
#include <vector>

namespace wire {

// The login request (2/1) of a user.
inline QByteArray loginRequest(const QString& login, const QString& password = QStringLiteral("demo"))
{
    return frame(2, 1, hex("12 00") + text(login) + text(password));
}

// The int32 at the offset of a body, the code of most answers at 0; -1
// when the body is too short to hold it.
inline qint32 int32At(const QByteArray& body, int offset = 0)
{
    return body.size() >= offset + 4 ? qFromLittleEndian<qint32>(body.constData() + offset) : -1;
}

// The frames of the device and command that have come, in order, left
// where they are.
inline QList<Frame> framesOf(RawClient& client, quint8 dev, quint8 cmd)
{
    QList<Frame> found;
    for (const Frame& f : client.frames()) {
        if (f.dev == dev && f.cmd == cmd)
            found.append(f);
    }
    return found;
}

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

// Waits for a frame of the device and command and takes it; an empty frame
// when none came in time.
inline Frame awaitFrame(RawClient& client, quint8 dev, quint8 cmd)
{
    if (!waitFor([&] { return heard(client, dev, cmd); }))
        return Frame();
    return take(client, dev, cmd);
}

// Waits until everything the server sent before now has come: the answer
// to a keepalive sent now comes after it.
inline bool settle(RawClient& client)
{
    client.send(frame(1, 10));
    return awaitFrame(client, 1, 11).dev == 1;
}

// Sends a request and takes its answer, the frame of the reply command;
// an empty frame when none came in time.
inline Frame ask(RawClient& client, quint8 dev, quint8 cmd, const QByteArray& body, quint8 replyCmd)
{
    client.send(frame(dev, cmd, body));
    return awaitFrame(client, dev, replyCmd);
}

// The stand-in's end of the client's connection; null when it has none.
inline StandinConnection* serverSide(const StandinServer& server, const RawClient& client)
{
    for (StandinConnection* c : server.connections()) {
        if (c->peerPort() == client.socket.localPort())
            return c;
    }
    return nullptr;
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
        client->send(loginRequest(login));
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
