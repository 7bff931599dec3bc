// How long one session waits for the stand-in while another asks for
// thousands of list pages at once: ikuznetsov pings (1/10) every 20 ms
// while another session sends 3,000 list requests in one write and reads
// every reply: tnovikova the first page of all terminals (7/9, large
// replies); plebedev, who reaches some of them, a page past the end (the
// same search, small replies, which never fill the write backlog that
// pauses reading); tnovikova pages of 1,000 service requests (11/9). The
// server runs on a thread of its own, each client on another, as separate
// programs would; it is busy for a moment when the burst comes, so that
// the burst waits for it whole, as it does for a server with work to do.
// Target: the ping's latency stays about 0.2 s at most, whatever the burst.

#include "StandinData.h"
#include "StandinServer.h"

#include "WireBytes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QThread>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace wire;

namespace {

constexpr int BurstRequests = 3000;
constexpr int PingGapMs = 20;
constexpr int WaitMs = 120000;

// A page of 1,000 service requests (11/9) with an empty filter.
QByteArray requestPage()
{
    QByteArray filter = le32(0);
    for (int list = 0; list < 10; ++list)
        filter += le32(0);
    filter += text(QString()) + text(QString()) + hex("00") + le64(0) + le64(0) + hex("00") + le64(0) + le64(0);
    return frame(11, 9, le32(16) + le32(77) + le32(0) + le32(1000) + hex("00 00 00 00") + filter);
}

// Reads one whole message off a blocking socket: its device and command,
// or false when none came in time.
bool readMessage(QTcpSocket& socket, quint8* dev, quint8* cmd)
{
    auto fill = [&socket](qint64 n) {
        while (socket.bytesAvailable() < n) {
            if (!socket.waitForReadyRead(WaitMs))
                return false;
        }
        return true;
    };
    if (!fill(8))
        return false;
    const QByteArray header = socket.read(8);
    const quint32 length = qFromLittleEndian<quint32>(header.constData() + 1);
    *dev = quint8(header.at(6));
    *cmd = quint8(header.at(7));
    qint64 left = qint64(length) - 8;
    while (left > 0) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(WaitMs))
            return false;
        left -= socket.read(std::min<qint64>(left, socket.bytesAvailable())).size();
    }
    return true;
}

// A blocking socket logged in as the user; false when that failed.
bool logIn(QTcpSocket& socket, quint16 port, const QString& login)
{
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(WaitMs))
        return false;
    socket.write(frame(2, 1, hex("12 00") + text(login) + text(QStringLiteral("demo"))));
    quint8 dev = 0;
    quint8 cmd = 0;
    return socket.waitForBytesWritten(WaitMs) && readMessage(socket, &dev, &cmd) && dev == 2 && cmd == 2;
}

// The stand-in with the demo data on a thread of its own.
class ServerThread
{
public:
    bool start()
    {
        m_thread.start();
        std::atomic<quint16> port{0};
        std::atomic<bool> done{false};
        QMetaObject::invokeMethod(m_context, [this, &port, &done] {
            m_server = new StandinServer;
            m_server->setReceivedLimit(1);
            QString error;
            if (m_server->data().loadFile(StandinData::demoPath(), &error) && m_server->listen())
                port = m_server->serverPort();
            done = true;
        });
        while (!done)
            QThread::msleep(5);
        m_port = port;
        return m_port != 0;
    }

    void stop()
    {
        QMetaObject::invokeMethod(m_context, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    quint16 port() const { return m_port; }

    // Keeps the server busy for a while, as other work would: what the
    // clients send meanwhile waits for it in the network.
    void stall(int ms)
    {
        QMetaObject::invokeMethod(m_context, [ms] { QThread::msleep(ms); });
    }

    ServerThread() { m_context->moveToThread(&m_thread); }
    ~ServerThread() { delete m_context; }

private:
    QThread m_thread;
    QObject* m_context = new QObject;
    StandinServer* m_server = nullptr;
    quint16 m_port = 0;
};

void BM_PingDuringBurst(benchmark::State& state)
{
    ServerThread server;
    if (!server.start()) {
        state.SkipWithError("the stand-in did not start");
        return;
    }
    const int kind = int(state.range(0));
    const qint32 offset = kind == 0 ? 0 : 1000000;
    std::vector<double> latencies;
    double burstSeconds = 0;
    for (auto _ : state) {
        std::atomic<bool> burstDone{false};
        std::atomic<bool> burstFailed{false};
        std::atomic<bool> burstStarted{false};
        QElapsedTimer burstTime;
        std::thread burster([&] {
            QTcpSocket socket;
            if (!logIn(socket, server.port(), kind == 1 ? QStringLiteral("plebedev") : QStringLiteral("tnovikova"))) {
                burstFailed = true;
                burstDone = true;
                return;
            }
            QByteArray burst;
            for (int i = 0; i < BurstRequests; ++i)
                burst += kind == 2 ? requestPage()
                                   : frame(7, 9, le32(0) + le32(0) + QByteArray(1, char(0xff)) + le32(offset));
            server.stall(50);
            burstTime.start();
            // In one write, as a program that asks without waiting sends
            // it; the socket's own buffer would hand it out in 16 KB
            // pieces, one per turn of its event loop.
            for (qint64 sent = 0; sent < burst.size();) {
                const ssize_t n = ::send(int(socket.socketDescriptor()), burst.constData() + sent,
                                         size_t(burst.size() - sent), 0);
                if (n <= 0) {
                    burstFailed = true;
                    break;
                }
                sent += n;
            }
            burstStarted = true;
            for (int i = 0; i < BurstRequests; ++i) {
                quint8 dev = 0;
                quint8 cmd = 0;
                if (!readMessage(socket, &dev, &cmd)) {
                    burstFailed = true;
                    break;
                }
            }
            burstSeconds = burstTime.elapsed() / 1000.0;
            burstDone = true;
        });
        QTcpSocket pinger;
        if (!logIn(pinger, server.port(), QStringLiteral("ikuznetsov"))) {
            burster.join();
            state.SkipWithError("no login");
            break;
        }
        while (!burstStarted && !burstDone)
            QThread::msleep(1);
        while (!burstDone) {
            QElapsedTimer ping;
            ping.start();
            pinger.write(frame(1, 10));
            quint8 dev = 0;
            quint8 cmd = 0;
            if (!readMessage(pinger, &dev, &cmd))
                break;
            latencies.push_back(ping.nsecsElapsed() / 1e6);
            QThread::msleep(PingGapMs);
        }
        burster.join();
        if (burstFailed) {
            state.SkipWithError("the burst was not answered");
            break;
        }
    }
    server.stop();
    if (latencies.empty())
        return;
    std::sort(latencies.begin(), latencies.end());
    state.counters["pings"] = double(latencies.size());
    state.counters["ping_median_ms"] = latencies.at(latencies.size() / 2);
    state.counters["ping_max_ms"] = latencies.back();
    state.counters["burst_s"] = burstSeconds;
}

// 0: first terminal pages, 1: terminal pages past the end (plebedev), 2:
// pages of service requests.
BENCHMARK(BM_PingDuringBurst)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
