#ifndef WIRETESTUTIL_H
#define WIRETESTUTIL_H

// Frames cut by hand and a bare client, so that protocol tests do not lean
// on the framing code they test.

#include "TestTimeouts.h"
#include "WireBytes.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QTcpSocket>
#include <QtEndian>
#include <QtTest>

#include <functional>

namespace wire {

struct Frame
{
    quint8 flags = 0;
    quint8 dev = 0;
    quint8 cmd = 0;
    int wireLength = 0;
    QByteArray body; // decompressed
};

// Cuts the complete frames off the front of buf.
inline QList<Frame> takeFrames(QByteArray& buf)
{
    QList<Frame> out;
    while (buf.size() >= 8) {
        const quint32 length = qFromLittleEndian<quint32>(buf.constData() + 1);
        if (length < 8 || quint32(buf.size()) < length)
            break;
        Frame f;
        f.flags = quint8(buf.at(5));
        f.dev = quint8(buf.at(6));
        f.cmd = quint8(buf.at(7));
        f.wireLength = int(length);
        f.body = buf.mid(8, int(length) - 8);
        if ((f.flags & 1) && !f.body.isEmpty())
            f.body = qUncompress(f.body);
        out.append(f);
        buf.remove(0, int(length));
    }
    return out;
}

// Spins the event loop until the condition holds; the time-out is
// stretched as every test's waits are (TestTimeouts.h).
inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    const qint64 giveUpAfter = kelctest::stretched(timeoutMs);
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > giveUpAfter)
            return false;
        QTest::qWait(5);
    }
    return true;
}

// A bare TCP client: writes what it is told, collects whole frames.
class RawClient
{
public:
    bool connectTo(quint16 port)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        return waitFor([this] { return socket.state() == QAbstractSocket::ConnectedState; });
    }
    void send(const QByteArray& data)
    {
        socket.write(data);
        socket.flush();
    }
    // Frames received so far, plus what is still arriving.
    QList<Frame>& frames()
    {
        pending += socket.readAll();
        received += takeFrames(pending);
        return received;
    }
    bool waitFrames(int n, int timeoutMs = 10000)
    {
        return waitFor([&] { return frames().size() >= n; }, timeoutMs);
    }
    bool waitClosed(int timeoutMs = 10000)
    {
        return waitFor([this] { return socket.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
    }
    bool isConnected() const { return socket.state() == QAbstractSocket::ConnectedState; }

    QTcpSocket socket;
    QByteArray pending;
    QList<Frame> received;
};

} // namespace wire

#endif // WIRETESTUTIL_H
