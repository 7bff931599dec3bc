// The GUI thread's longest stall while the server pushes changes of a
// replicated table (device 4, command 4) a thousand times a second, beside
// the same run's quiet second. The stand-in runs on a thread of its own, as
// a server is another machine; the client is the real session (logged in,
// its handlers and the user list following the table), on the GUI thread,
// which a 1 ms timer watches: the stall is the longest gap between two of
// its ticks, on the wall clock and in the thread's CPU time. Two kinds of push: the tail past the table's last row (no row,
// as the push-storm test sends) and the whole group table.

#include "AbstractTable.h"
#include "BenchSupport.h"
#include "CommMsg.h"
#include "KelcClientHandler.h"
#include "ProgramScope.h"
#include "RootModel.h"
#include "StandinConnection.h"
#include "StandinData.h"
#include "StandinServer.h"
#include "StandinTableDataDevice.h"
#include "StaticTableModel.h"
#include "UserViewModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QMetaObject>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

namespace {

// The stand-in on its own thread; everything of it is made, used and
// destroyed there.
class ServerThread
{
public:
    ServerThread()
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        run([this] {
            m_server.reset(new StandinServer);
            QString error;
            if (m_server->data().loadFile(StandinData::demoPath(), &error)
                && m_server->listen(QHostAddress::LocalHost, 0))
                m_port = m_server->serverPort();
        });
    }

    ~ServerThread()
    {
        run([this] {
            m_storm.reset();
            m_server.reset();
        });
        m_thread.quit();
        m_thread.wait();
    }

    quint16 port() const { return m_port; }

    // A thousand pushes a second until stopStorm(): burst of them every
    // burst ms.
    void startStorm(const std::function<void(StandinServer*)>& push, int burst)
    {
        run([this, push, burst] {
            m_storm.reset(new QTimer);
            m_storm->setTimerType(Qt::PreciseTimer);
            QObject::connect(m_storm.get(), &QTimer::timeout, [this, push, burst] {
                for (int i = 0; i < burst; ++i)
                    push(m_server.get());
                m_pushes += burst;
            });
            m_storm->start(burst);
        });
    }

    int stopStorm()
    {
        run([this] { m_storm.reset(); });
        return m_pushes.exchange(0);
    }

private:
    void run(const std::function<void()>& work)
    {
        QMetaObject::invokeMethod(&m_context, work, Qt::BlockingQueuedConnection);
    }

    QThread m_thread;
    QObject m_context;
    std::unique_ptr<StandinServer> m_server;
    std::unique_ptr<QTimer> m_storm;
    std::atomic<int> m_pushes{0};
    quint16 m_port = 0;
};

StandinConnection* openConnection(StandinServer* server)
{
    const QList<StandinConnection*> connections = server->connections();
    for (StandinConnection* connection : connections) {
        if (connection->isOpen())
            return connection;
    }
    return nullptr;
}

// The tail past the last row of the server's user table: no row to read.
void tailPush(StandinServer* server)
{
    const AbstractTable* table = server->data().table("User");
    const int size = table ? table->size() : 0;
    MoxFixedBuf buf;
    TxCommMsg msg(&buf);
    msg.setMsgHeader(4, 4);
    msg.writeByteArray("User");
    msg.writeInt32(size);
    msg.writeInt32(size);
    msg.writeInt32(0);
    if (StandinConnection* connection = openConnection(server))
        connection->send(4, 4, buf.data.mid(CommMsgHeader::Size, buf.len - CommMsgHeader::Size));
}

// The whole group table, as a server pushes it after a change (the user
// table is pushed only when it changed for the session).
void wholeTablePush(StandinServer* server)
{
    server->tableData()->setPushMode(StandinTableDataDevice::PushMode::WholeTable);
    server->tableData()->tableChanged("Group", 0);
}

// The GUI thread's CPU time, which does not run while the thread waits or
// another process has the core: on a loaded machine the wall clock's gaps
// say more of the machine than of the program.
qint64 threadCpuNsecs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The longest gap between two ticks of a 1 ms timer on the GUI thread, on
// the wall clock and in the thread's own CPU time (the work done between
// two turns of the event loop).
class StallMeter
{
public:
    struct Stall
    {
        double wallMs = 0;
        double cpuMs = 0;
    };

    StallMeter()
    {
        m_ticks.setTimerType(Qt::PreciseTimer);
        m_ticks.setInterval(1);
        QObject::connect(&m_ticks, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const qint64 cpu = threadCpuNsecs();
            m_longest = std::max(m_longest, now - m_last);
            m_longestCpu = std::max(m_longestCpu, cpu - m_lastCpu);
            m_last = now;
            m_lastCpu = cpu;
        });
    }

    // Work of the GUI's own that is no stall of the connection's: the gap
    // it makes is not counted.
    void skipGap()
    {
        m_last = m_clock.nsecsElapsed();
        m_lastCpu = threadCpuNsecs();
    }

    // The GUI thread's CPU time spent while watching.
    double cpuMs() const { return double(m_cpuSpent) / 1e6; }

    // Watches for msecs and returns the longest stall.
    Stall watch(int msecs)
    {
        const qint64 cpuStart = threadCpuNsecs();
        m_longest = 0;
        m_longestCpu = 0;
        m_clock.start();
        m_last = 0;
        m_lastCpu = threadCpuNsecs();
        m_ticks.start();
        // The program's own loop, as it runs between a user's actions.
        QEventLoop loop;
        QTimer::singleShot(msecs, &loop, &QEventLoop::quit);
        loop.exec();
        m_ticks.stop();
        m_cpuSpent = threadCpuNsecs() - cpuStart;
        return Stall{double(m_longest) / 1e6, double(m_longestCpu) / 1e6};
    }

private:
    QTimer m_ticks;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_lastCpu = 0;
    qint64 m_longestCpu = 0;
    qint64 m_cpuSpent = 0;
};

void BM_TablePushStorm(benchmark::State& state)
{
    const bool whole = state.range(0) != 0;
    // Pushes come ten every 10 ms, or held back and let go 500 at once
    // (a relay that lengthens the server's replies does that).
    const int burst = int(state.range(1));
    // The GUI busy with work of its own (building a window) for this many
    // ms every 500 ms, while the pushes pile up: the turn after it meets
    // all that came meanwhile.
    const int busyMs = int(state.range(2));
    state.SetLabel(QStringLiteral("%1, %2 every %2 ms%3")
                       .arg(whole ? QStringLiteral("whole group table") : QStringLiteral("tail, no row"))
                       .arg(burst)
                       .arg(busyMs ? QStringLiteral(", GUI busy %1 ms every 500 ms").arg(busyMs) : QString())
                       .toStdString());
    ServerThread server;
    if (!server.port()) {
        state.SkipWithError("the stand-in does not listen");
        return;
    }
    RootModel root;
    rootModelPtr = &root;
    CommClientModel* comm = root.commClientModel.typed();
    comm->hostAddressPort->setValue(MoxHostAddressPort(QStringLiteral("127.0.0.1"), server.port()), nullptr);
    auto handler = std::make_unique<KelcClientHandler>(nullptr, root.commClientModel, root.dataModel);
    comm->login->setValue(QStringLiteral("demo"), nullptr);
    comm->password->setValue(QStringLiteral("demo"), nullptr);
    comm->isEnable->setValue(true, nullptr);
    auto users = std::make_unique<UserViewModel>();
    users->clearFilter();
    if (!waitFor([] { return appState() == APPSTATE_LOGIN_SUCCESS; }, 30000)
        || !waitFor([&] { return users->rowCount() > 0; }, 30000)) {
        state.SkipWithError("login failed");
        return;
    }
    // The table pages of the login are read by now.
    waitFor([] { return false; }, 1000);

    StallMeter meter;
    QTimer otherWork;
    QObject::connect(&otherWork, &QTimer::timeout, [&] {
        QElapsedTimer spent;
        spent.start();
        while (spent.elapsed() < busyMs) {
        }
        meter.skipGap();
    });
    StallMeter::Stall quiet;
    StallMeter::Stall storm;
    int pushes = 0;
    double quietCpu = 0;
    double stormCpu = 0;
    double bytesRead = 0;
    for (auto _ : state) {
        if (busyMs)
            otherWork.start(500);
        const StallMeter::Stall calm = meter.watch(1000);
        quietCpu += meter.cpuMs();
        const unsigned bytesBefore = comm->rxCount->value();
        server.startStorm(whole ? wholeTablePush : tailPush, burst);
        const StallMeter::Stall busy = meter.watch(1000);
        stormCpu += meter.cpuMs();
        otherWork.stop();
        pushes += server.stopStorm();
        bytesRead += comm->rxCount->value() - bytesBefore;
        quiet = {std::max(quiet.wallMs, calm.wallMs), std::max(quiet.cpuMs, calm.cpuMs)};
        storm = {std::max(storm.wallMs, busy.wallMs), std::max(storm.cpuMs, busy.cpuMs)};
        // What the storm left to read is read before the next quiet.
        waitFor([] { return false; }, 1000);
    }
    state.counters["quiet_wall_ms"] = quiet.wallMs;
    state.counters["storm_wall_ms"] = storm.wallMs;
    state.counters["quiet_cpu_ms"] = quiet.cpuMs;
    state.counters["storm_cpu_ms"] = storm.cpuMs;
    state.counters["pushes"] = pushes;
    state.counters["bytes_read_per_push"] = pushes ? bytesRead / pushes : 0.0;
    // What reading a push costs the GUI thread, beside its quiet second.
    state.counters["gui_cpu_us_per_push"] = pushes ? (stormCpu - quietCpu) * 1000.0 / pushes : 0.0;
    users.reset();
    handler.reset();
    rootModelPtr = nullptr;
}
BENCHMARK(BM_TablePushStorm)
    ->Args({0, 10, 0})
    ->Args({1, 10, 0})
    ->Args({1, 500, 0})
    ->Args({0, 10, 100})
    ->Args({1, 10, 100})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    useScratchHome(home);
    QApplication app(argc, argv);
    ProgramScope<> program;
    return runBenchmarks(&argc, argv) ? 0 : 1;
}
