// How long one session waits for the stand-in while another asks for
// thousands of list pages at once: ikuznetsov pings (1/10) every 20 ms
// while another session sends 3,000 list requests in one write and reads
// every reply: tnovikova the first page of all terminals (7/9, large
// replies); plebedev, who reaches some of them, a page past the end (the
// same search, small replies, which never fill the write backlog that
// pauses reading); tnovikova pages of 1,000 service requests (11/9), or
// project 1's children in the projects tree (30/1); ikuznetsov one removal
// (30/8) that names the same project 20,000 times. The
// server runs on a thread of its own, each client on another, as separate
// programs would; it is busy for a moment when the burst comes, so that
// the burst waits for it whole, as it does for a server with work to do.
// The terminal pages run with the demo's own terminals and with 20,000
// (as `--terminals 20000` serves them), where a burst of 300 is asked: a
// page costs about its page whatever the network's size, as the user's
// reach is kept between requests. Before the burst the same session pings
// as often with the server idle: ratio is the ping's maximum during the
// burst against its maximum when idle.
// Target: the ping's latency stays about 0.2 s at most, whatever the burst.
// Measured on a shared machine at load 22-30 on 8 cores (RelWithDebInfo),
// ping max during the burst / idle max: 20,000 terminals, first pages:
// 1,149 ms / 2.5 ms (median 352 ms, burst 37.6 s) when every page worked
// out the user's reach, 240 ms / 1.9 ms (median 95 ms, burst 10.7 s) with
// the reach kept; pages past the end: 2,404 ms (median 825 ms, burst 61 s),
// then 136 ms (median 7.5 ms, burst 0.13 s). The demo's own terminals,
// first pages: 568 ms, then 337 ms (median 65, then 56 ms).
// Beside one removal (30/8) naming project 101 20,000 times (ikuznetsov, who
// writes it through his team), at load 20-25: the ping waited 13.3 s (idle
// 5 ms, ratio 2,634; the request 13.4 s) while each repeat removed the
// project again, 45 ms (idle 1.5 ms; the request 0.12 s) with the list
// folded; with 20,000 terminals 73 ms (idle 1.4 ms; the request 0.2 s).
// Beside 3,000 pages of service requests (11/9): 268 ms (median 65 ms,
// idle 7.2 ms, ratio 37); beside 3,000 questions for project 1's children
// with issues, requests and terminals (30/1): 196 ms (median 63 ms, idle
// 9.5 ms, ratio 21).

#include "BenchSupport.h"
#include "CommMsg.h"
#include "StandinData.h"
#include "StandinRequestLists.h"
#include "StandinServer.h"
#include "StandinTerminalReach.h"

#include "MoxStream.h"

#include "ContractTable.h"
#include "LiabilityTables.h"
#include "StaticTableModel.h"
#include "TrmTable.h"

#include "WireBytes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QThread>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace wire;

namespace {

constexpr int BurstRequests = 3000;
// With a large network each page is larger to build: fewer of them.
constexpr int LargeNetworkBurstRequests = 300;
constexpr int IdlePings = 25;
// The objects one removal names, all the same: as many as a tree request
// may name (20,000 before the cap, in the numbers above).
constexpr int RepeatedObjects = StandinRequestLists::MaxTreeNodes;
constexpr int PingGapMs = 20;
constexpr int WaitMs = 120000;

// One removal (30/8) naming project 101 again and again, as ikuznetsov
// (write on it through his team) may send it: it costs one removal.
QByteArray repeatedRemoval(int times)
{
    QByteArray children;
    for (int i = 0; i < times; ++i)
        children += (i ? "," : "") + QByteArray("{\"type\":\"project\",\"id\":101}");
    return frame(30, 8, bytes(QByteArray("{\"type\":\"\",\"id\":0,\"children\":[") + children + "]}"));
}

// The children of project 1 with its issues, requests and terminals (30/1).
QByteArray projectChildren()
{
    return frame(30, 1, bytes(QByteArray("{\"type\":\"project\",\"id\":1,\"desc\":\"task,request,device\"}")));
}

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
    // terminals: generated instead of the demo's own when above 0.
    bool start(int terminals)
    {
        m_thread.start();
        std::atomic<quint16> port{0};
        std::atomic<bool> done{false};
        QMetaObject::invokeMethod(m_context, [this, &port, &done, terminals] {
            m_server = new StandinServer;
            m_server->setReceivedLimit(1);
            if (terminals > 0)
                m_server->data().setGeneratedTerminalCount(terminals);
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

    // Runs f with the server on its thread and waits for it.
    template<class F>
    void onServer(const F& f)
    {
        QMetaObject::invokeMethod(m_context, [this, &f] { f(*m_server); }, Qt::BlockingQueuedConnection);
    }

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

// One ping's round trip in ms; a negative value when no answer came. What
// the server pushes meanwhile (changes, live states) is passed over.
double ping(QTcpSocket& pinger)
{
    QElapsedTimer time;
    time.start();
    pinger.write(frame(1, 10));
    quint8 dev = 0;
    quint8 cmd = 0;
    do {
        if (!readMessage(pinger, &dev, &cmd))
            return -1;
    } while (dev != 1 || cmd != 11);
    return time.nsecsElapsed() / 1e6;
}

// count pings, gapMs apart; the first without an answer ends them.
void pingTimes(QTcpSocket& pinger, int count, int gapMs, std::vector<double>* latencies)
{
    for (int i = 0; i < count; ++i) {
        const double ms = ping(pinger);
        if (ms < 0)
            return;
        latencies->push_back(ms);
        QThread::msleep(gapMs);
    }
}

// Pings, gapMs apart, until done is set: at least one, also beside work
// that is over at once.
void pingUntil(QTcpSocket& pinger, const std::atomic<bool>& done, int gapMs, std::vector<double>* latencies)
{
    do {
        const double ms = ping(pinger);
        if (ms < 0)
            return;
        latencies->push_back(ms);
        QThread::msleep(gapMs);
    } while (!done);
}

// What another session does beside the pings: on a thread of its own,
// with its socket logged in; it sets started when the pings are to begin
// and returns false when something went unanswered.
using SenderWork = std::function<bool(QTcpSocket& socket, std::atomic<bool>& started)>;

// Pings of the pinger (logged in), gapMs apart, from the moment the other
// session (logged in as login) starts its work until the work is over.
// False when the other session could not log in or its work failed.
bool pingBeside(QTcpSocket& pinger, quint16 port, const QString& login, int gapMs,
                std::vector<double>* latencies, const SenderWork& work)
{
    std::atomic<bool> done{false};
    std::atomic<bool> failed{false};
    std::atomic<bool> started{false};
    std::thread sender([&] {
        QTcpSocket socket;
        failed = !logIn(socket, port, login) || !work(socket, started);
        done = true;
    });
    while (!started && !done)
        QThread::msleep(1);
    pingUntil(pinger, done, gapMs, latencies);
    sender.join();
    return !failed;
}

void BM_PingDuringBurst(benchmark::State& state)
{
    ServerThread server;
    const int terminals = int(state.range(1));
    if (!server.start(terminals)) {
        state.SkipWithError("the stand-in did not start");
        return;
    }
    const int kind = int(state.range(0));
    const qint32 offset = kind == 0 ? 0 : 1000000;
    const int burstRequests = kind == 3 ? 1 : terminals > 0 ? LargeNetworkBurstRequests : BurstRequests;
    std::vector<double> latencies;
    std::vector<double> idleLatencies;
    double burstSeconds = 0;
    for (auto _ : state) {
        std::atomic<bool> burstDone{false};
        std::atomic<bool> burstFailed{false};
        std::atomic<bool> burstStarted{false};
        QTcpSocket pinger;
        if (!logIn(pinger, server.port(), QStringLiteral("ikuznetsov"))) {
            state.SkipWithError("no login");
            break;
        }
        pingTimes(pinger, IdlePings, PingGapMs, &idleLatencies);
        QElapsedTimer burstTime;
        std::thread burster([&] {
            QTcpSocket socket;
            const QString login = kind == 1 ? QStringLiteral("plebedev")
                : kind == 3                 ? QStringLiteral("ikuznetsov")
                                            : QStringLiteral("tnovikova");
            if (!logIn(socket, server.port(), login)) {
                burstFailed = true;
                burstDone = true;
                return;
            }
            QByteArray burst;
            for (int i = 0; i < burstRequests; ++i) {
                if (kind == 2)
                    burst += requestPage();
                else if (kind == 3)
                    burst += repeatedRemoval(RepeatedObjects);
                else if (kind == 4)
                    burst += projectChildren();
                else
                    burst += frame(7, 9, le32(0) + le32(0) + QByteArray(1, char(0xff)) + le32(offset));
            }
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
            for (int i = 0; i < burstRequests; ++i) {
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
        while (!burstStarted && !burstDone)
            QThread::msleep(1);
        pingUntil(pinger, burstDone, PingGapMs, &latencies);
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
    if (idleLatencies.empty())
        return;
    const double idleMax = *std::max_element(idleLatencies.begin(), idleLatencies.end());
    state.counters["idle_ping_max_ms"] = idleMax;
    state.counters["ratio"] = latencies.back() / idleMax;
}

// First argument: 0 first terminal pages, 1 terminal pages past the end
// (plebedev), 2 pages of service requests, 4 project 1's children in the
// projects tree (30/1). Second: generated terminals (0: the demo's own).
BENCHMARK(BM_PingDuringBurst)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({4, 0})
    ->Args({0, 20000})
    ->Args({1, 20000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// 3: one removal naming project 101 20,000 times (30/8); once, since the
// project is gone after it.
BENCHMARK(BM_PingDuringBurst)
    ->Args({3, 0})
    ->Args({3, 20000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// Each request kind that carries a list, with its list at its cap, in the
// dearest form the demo data allows (distinct ids of what exists where each
// one is worked on, the same node again where a node is removed or moved).
enum class Capped {
    BranchTerminals,  // 10/9, every terminal bound to a branch
    BranchUsers,      // 10/13
    TermTerminals,    // 17/9, terminals taken off a term
    UserTerminals,    // 20/3, terminals bound to a user
    TerminalUsers,    // 20/7, users taken off a terminal
    SmsRule,          // 20/9
    RequestFilter,    // 11/9
    IssueFilter,      // 25/9
    ProjectMembers,   // 26/12
    Calendar,         // 33/1
    NodeTypes,        // 30/1
    RemoveProjects,   // 30/8
    RemoveTeams,      // 31/8
    MoveProjects,     // 30/11
    LeaveTeam,        // 31/11
    SetRights,        // 32/11
    Subscribe,        // 4/1
    TreeText,         // 30/8, a text as long as one may be
    RequestCount,     // 11/7, the count of a filter's requests
    TeamChildren      // 31/1, the teams tree's top with every node type
};

QByteArray ids(int n, int first, int step = 1)
{
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += le32(first + i * step);
    return out;
}

QByteArray sameId(int n, int id)
{
    return ids(n, id, 0);
}

QByteArray treeFrame(quint8 dev, quint8 cmd, const QJsonObject& parent, const QJsonArray& children)
{
    QJsonObject request = parent;
    request.insert("children", children);
    return frame(dev, cmd, bytes(QJsonDocument(request).toJson(QJsonDocument::Compact)));
}

QJsonObject treeNode(const char* type, int id, double permission = 0)
{
    return QJsonObject{{"type", type}, {"id", id}, {"permission", permission}};
}

// The items n times over, after the first ones.
QJsonArray timesOver(int n, const QJsonArray& items, const QJsonArray& first = QJsonArray())
{
    QJsonArray all = first;
    for (int i = 0; i < n; ++i) {
        for (const QJsonValue& item : items)
            all.append(item);
    }
    return all;
}

// The request with its list at its cap, or with the first item of that
// list alone (what the request costs whatever its list); demo sends it
// (ikuznetsov the removal of his project 101). Terminals are numbered from
// 1001.
QByteArray cappedRequest(Capped kind, bool atCap)
{
    using namespace StandinRequestLists;
    const int idCount = atCap ? MaxIds : 1;
    const int terminalCount = atCap ? MaxRewrittenTerminals : 1;
    const int nodeCount = atCap ? MaxTreeNodes : 1;
    const int typeCount = atCap ? MaxExtraTypes : 1;
    const int nameCount = atCap ? MaxTableNames : 1;
    constexpr int FirstTerminal = 1001;
    switch (kind) {
    case Capped::BranchTerminals:
        return frame(10, 9, le32(1) + le32(0) + ids(idCount, FirstTerminal));
    case Capped::BranchUsers:
        return frame(10, 13, le32(1) + le32(0) + sameId(idCount, 15));
    case Capped::TermTerminals:
        return frame(17, 9, le32(1) + ids(terminalCount, FirstTerminal) + le32(0) + le32(0));
    case Capped::UserTerminals:
        return frame(20, 3, le32(15) + le32(0) + ids(terminalCount, FirstTerminal) + le32(0));
    case Capped::TerminalUsers:
        return frame(20, 7, le32(FirstTerminal) + ids(idCount, 1) + le32(0) + le32(0));
    case Capped::SmsRule:
        return frame(20, 9, le32(FirstTerminal) + ids(idCount, 1) + le32(0) + le32(1) + le32(0));
    case Capped::RequestFilter: {
        QByteArray filter = le32(0) + ids(idCount, 1) + le32(0);
        for (int list = 1; list < 10; ++list)
            filter += le32(0);
        filter += text(QString()) + text(QString()) + hex("00") + le64(0) + le64(0) + hex("00") + le64(0) + le64(0);
        return frame(11, 9, le32(16) + le32(77) + le32(0) + le32(50) + hex("00 00 00 00") + filter);
    }
    case Capped::RequestCount: {
        const QByteArray page = cappedRequest(Capped::RequestFilter, atCap);
        return frame(11, 7, page.mid(CommMsgHeader::Size));
    }
    case Capped::TeamChildren: {
        QStringList types{QStringLiteral("task"), QStringLiteral("request"), QStringLiteral("device")};
        while (types.size() < typeCount)
            types.append(QStringLiteral("type%1").arg(types.size()));
        const QJsonObject request{{"type", ""}, {"id", 0}, {"desc", types.join(QLatin1Char(','))}};
        return frame(31, 1, bytes(QJsonDocument(request).toJson(QJsonDocument::Compact)));
    }
    case Capped::IssueFilter:
        return frame(25, 9, le32(16) + le32(77) + le32(0) + le32(50) + hex("00 00 00 00") + ids(idCount, 1) + le32(0)
                                + le32(0) + le32(0) + le32(0) + hex("00") + text(QString()));
    case Capped::ProjectMembers:
        return frame(26, 12, le32(3) + ids(idCount, 1) + le32(0) + le32(0));
    case Capped::Calendar:
        return frame(33, 1, le32(12) + le32(77) + le32(0) + le32(1024) + le32(0) + le32(idCount) + ids(idCount, 1));
    case Capped::NodeTypes: {
        QStringList types{QStringLiteral("task"), QStringLiteral("request"), QStringLiteral("device")};
        while (types.size() < typeCount)
            types.append(QStringLiteral("type%1").arg(types.size()));
        const QJsonObject request{{"type", "project"}, {"id", 1}, {"desc", types.join(QLatin1Char(','))}};
        return frame(30, 1, bytes(QJsonDocument(request).toJson(QJsonDocument::Compact)));
    }
    case Capped::RemoveProjects:
        return treeFrame(30, 8, treeNode("", 0), timesOver(nodeCount, {treeNode("project", 101)}));
    case Capped::RemoveTeams:
        return treeFrame(31, 8, treeNode("", 0), timesOver(nodeCount, {treeNode("team", 5)}));
    case Capped::MoveProjects:
        return treeFrame(30, 11, treeNode("", 0),
                         timesOver(nodeCount, {treeNode("project", 101), treeNode("project", 1)},
                                   {treeNode("project", 2)}));
    case Capped::LeaveTeam:
        return treeFrame(31, 11, treeNode("", 0),
                         timesOver(nodeCount, {treeNode("user", 12), treeNode("team", 4)}, {treeNode("", 0)}));
    case Capped::SetRights:
        return treeFrame(32, 11, treeNode("project", 3), timesOver(nodeCount, {treeNode("user", 15, 2)}));
    case Capped::Subscribe: {
        // A small table: what the terminals' hash costs is not the list's.
        QByteArray names;
        for (int i = 0; i < nameCount; ++i)
            names += bytes(QByteArrayLiteral("City"));
        return frame(4, 1, names);
    }
    case Capped::TreeText: {
        QByteArray json = "{\"type\":\"\",\"id\":0,\"children\":[{\"type\":\"project\",\"id\":101}]}";
        if (atCap)
            json.insert(1, QByteArray(MaxTreeRequestBytes - json.size(), ' '));
        return frame(30, 8, bytes(json));
    }
    }
    return QByteArray();
}

// How many times the request is sent, one after another's answer, while
// the other session pings.
constexpr int CappedRounds = 20;
// Pings beside them come closer than the bursts': a request of a few
// milliseconds is to be caught.
constexpr int CappedPingGapMs = 3;
constexpr int CappedIdlePings = 100;

// The ping of ikuznetsov beside another session that sends one request
// with a list at its cap, again and again (each after the answer to the
// last): no request may hold the others for long. ratio is the ping's
// maximum beside the requests against its maximum with the server idle;
// the same request with one item in its list tells what the list adds.
// Target: ratio within 10 for every kind.
// Measured with 20,000 terminals on a shared machine at load 25-30 on 8
// cores (RelWithDebInfo), ping max at the cap / with one item, ms: 10/9
// 60 / 48, 10/13 65 / 69, 17/9 60 / 105 (4,700 when each terminal was
// put alone), 20/3 46 / 47, 20/7 54 / 76, 20/9 9 / 7, 11/9 54 / 100,
// 25/9 7.5 / 11, 26/12 13 / 11, 33/1 10 / 11, 30/1 69 / 85, 30/8 173 /
// 112, 31/8 29 / 17, 30/11 60 / 42, 31/11 35 / 55, 32/11 3.6 / 7.3, 4/1
// 3.5 / 3.1, 30/8 of 1 MB 71 / 105; the idle maximum came out between
// 0.2 and 9 ms, so the ratios ran from 0.8 to 233. The lists at their
// caps add no more than the load's noise; what is left is what one such
// request costs with 20,000 terminals whatever its list (the reach of
// every session worked out again after a change, the terminal table read
// whole, a project's removal).
// Then, at load 5-13, with the requests reading only the rows they name
// and the demo's requests and issues made without a time-zone look-up at
// every step, at the cap / with one item: 17/9 7-11 / 1-2 (50-54 / 42-56
// before, same run), 11/9 6-8 / 4-20 (46-57 / 33-56), 30/1 7-15 / 8-12
// (50-66 / 40-59), 30/8 29-49 / 38-53 (75-87 / 76-91), 30/8 of 1 MB
// 27-54 / 27-39 (50-101 / 64-125); idle maximum 0.2-7.7 ms. The rows
// still near 20-45 ms (10/9, 10/13, 20/3, 20/7, 30/11, 31/11, 30/8) spend
// it on the reach after a change.
void BM_PingBesideListAtCap(benchmark::State& state)
{
    ServerThread server;
    const int terminals = int(state.range(1));
    if (!server.start(terminals)) {
        state.SkipWithError("the stand-in did not start");
        return;
    }
    const auto kind = Capped(state.range(0));
    const QByteArray request = cappedRequest(kind, state.range(2) != 0);
    std::vector<double> latencies;
    std::vector<double> idleLatencies;
    double requestMs = 0;
    for (auto _ : state) {
        QTcpSocket pinger;
        if (!logIn(pinger, server.port(), QStringLiteral("ikuznetsov"))) {
            state.SkipWithError("no login");
            break;
        }
        pingTimes(pinger, CappedIdlePings, CappedPingGapMs, &idleLatencies);
        const QString login = kind == Capped::RemoveProjects ? QStringLiteral("ikuznetsov") : QStringLiteral("demo");
        const bool answered = pingBeside(pinger, server.port(), login, CappedPingGapMs, &latencies,
                                         [&](QTcpSocket& socket, std::atomic<bool>& started) {
            const quint8 dev = quint8(request.at(6));
            started = true;
            QElapsedTimer time;
            for (int round = 0; round < CappedRounds; ++round) {
                time.start();
                socket.write(request);
                if (!socket.waitForBytesWritten(WaitMs))
                    return false;
                // The answer, past the pushes the change brings.
                quint8 answerDev = 0;
                quint8 answerCmd = 0;
                do {
                    if (!readMessage(socket, &answerDev, &answerCmd))
                        return false;
                } while (answerDev != dev);
                requestMs = std::max(requestMs, time.nsecsElapsed() / 1e6);
                QThread::msleep(2 * CappedPingGapMs);
            }
            return true;
        });
        if (!answered) {
            state.SkipWithError("the request was not answered");
            break;
        }
    }
    server.stop();
    if (latencies.empty() || idleLatencies.empty())
        return;
    std::sort(latencies.begin(), latencies.end());
    const double idleMax = *std::max_element(idleLatencies.begin(), idleLatencies.end());
    state.counters["pings"] = double(latencies.size());
    state.counters["ping_max_ms"] = latencies.back();
    state.counters["idle_ping_max_ms"] = idleMax;
    state.counters["request_max_ms"] = requestMs;
    state.counters["ratio"] = latencies.back() / idleMax;
}

// First argument: the request kind (Capped); second: generated terminals;
// third: 1 the list at its cap, 0 its first item alone.
BENCHMARK(BM_PingBesideListAtCap)
    ->ArgsProduct({benchmark::CreateDenseRange(0, int(Capped::TreeText), 1), {20000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// The terminals of the organisation of term 1's contract, at most n: the
// ones 17/9 may put under that term.
QVector<int> termOneTerminals(StandinServer& server, int n)
{
    QVector<int> ids;
    const StaticTableModel* set = server.data().tableSet();
    const LiabilityTableRow* term = set->liabilityTableModel->table()->rowById(1);
    const ContractTableRow* contract = term ? set->contractTableModel->table()->rowById(term->contractId) : nullptr;
    if (!contract)
        return ids;
    for (const TrmTableRow* trm : set->trmTableModel->table()->rows()) {
        if (trm->orgId == contract->orgId && ids.size() < n)
            ids.append(trm->id);
    }
    return ids;
}

QByteArray idList(const QVector<int>& list)
{
    QByteArray out;
    for (int id : list)
        out += le32(id);
    return out;
}

// A burst's two requests, each with its list at its cap: a change and the
// one that undoes it (the same list, put back), or for those that only
// read the same request twice. A burst alternates them, so that every
// request of it does its work instead of finding it done.
struct BurstPair
{
    QByteArray doing;
    QByteArray undoing;
};

BurstPair burstPair(Capped kind, ServerThread& server)
{
    using namespace StandinRequestLists;
    constexpr int FirstTerminal = 1001;
    // Somebody nobody is logged in as, in no team.
    constexpr int Absent = 13;
    const QByteArray capped = cappedRequest(kind, true);
    switch (kind) {
    case Capped::BranchTerminals:
        return {capped, frame(10, 9, le32(1) + ids(MaxIds, FirstTerminal) + le32(0))};
    case Capped::BranchUsers:
        return {capped, frame(10, 13, le32(1) + sameId(MaxIds, 15) + le32(0))};
    case Capped::TermTerminals: {
        QVector<int> terminals;
        server.onServer([&terminals](StandinServer& s) { terminals = termOneTerminals(s, MaxRewrittenTerminals); });
        return {frame(17, 9, le32(1) + idList(terminals) + le32(0) + le32(0)),
                frame(17, 9, le32(1) + le32(0) + idList(terminals) + le32(0))};
    }
    case Capped::UserTerminals:
        return {capped, frame(20, 3, le32(15) + ids(MaxRewrittenTerminals, FirstTerminal) + le32(0) + le32(0))};
    case Capped::ProjectMembers:
        return {capped, frame(26, 12, le32(3) + le32(0) + ids(MaxIds, 1) + le32(0))};
    case Capped::MoveProjects:
        return {capped, treeFrame(30, 11, treeNode("", 0),
                                  timesOver(MaxTreeNodes, {treeNode("project", 101), treeNode("project", 2)},
                                            {treeNode("project", 1)}))};
    case Capped::LeaveTeam:
        // Into the dispatchers' team, and out again.
        return {treeFrame(31, 11, treeNode("", 0),
                          timesOver(MaxTreeNodes, {treeNode("user", Absent), treeNode("", 0)}, {treeNode("team", 2)})),
                treeFrame(31, 11, treeNode("", 0),
                          timesOver(MaxTreeNodes, {treeNode("user", Absent), treeNode("team", 2)}, {treeNode("", 0)}))};
    case Capped::SetRights:
        return {capped, treeFrame(32, 11, treeNode("project", 3), timesOver(MaxTreeNodes, {treeNode("user", 15, 0)}))};
    default:
        return {capped, capped};
    }
}

// Whether a reply to a change carries a refusal: the trees' JSON status,
// the other devices' leading int32 code. Lists (11/7, 11/9, 25/9, 33/1,
// 30/1, 31/1) are never counted.
bool refused(Capped kind, quint8 dev, const QByteArray& body)
{
    switch (kind) {
    case Capped::RequestFilter:
    case Capped::RequestCount:
    case Capped::IssueFilter:
    case Capped::Calendar:
    case Capped::NodeTypes:
    case Capped::TeamChildren:
        return false;
    default:
        break;
    }
    if (body.size() < 4)
        return true;
    if (dev >= 30)
        return QJsonDocument::fromJson(body.mid(4)).object().value("status").toInt(-1) != 0;
    return qFromLittleEndian<qint32>(body.constData()) != 0;
}

// Reads messages until the reply to a request of dev/cmd (cmd + 1) came;
// its body in *body. False when none came in time.
bool readReply(QTcpSocket& socket, quint8 dev, quint8 cmd, QByteArray* body)
{
    for (;;) {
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
        if (length < 8 || !fill(qint64(length) - 8))
            return false;
        QByteArray rest = socket.read(qint64(length) - 8);
        if (quint8(header.at(6)) != dev || quint8(header.at(7)) != quint8(cmd + 1))
            continue;
        // A compressed body is only looked into for its code: qUncompress
        // takes the same four-byte length before the data.
        *body = (quint8(header.at(5)) & 1) ? qUncompress(rest) : rest;
        return true;
    }
}

// Requests of one burst, sent back to back in one write.
constexpr int BurstAtCapRequests = 200;
// Requests sent one at a time (each after the last one's answer) before
// the burst: what one costs in the same run.
constexpr int AloneRequests = 8;
// As often as a client's keepalive could at its quickest.
constexpr int BurstPingGapMs = 20;

// The ping of ikuznetsov (1/10 every 20 ms) while demo sends 200 requests
// of one kind with their lists at their caps back to back, doing and
// undoing the same change in turn. request_ms is what one such request
// costs in the same run: the median answer time of requests sent one at a
// time before the burst, as the server is otherwise idle. The goal: the
// ping waits no longer than about three such requests (ping_per_request
// at most about 3), whatever the burst; a server that serves requests in
// turns of a count or a time let it wait for a turn of the heavy ones.
// refused counts the burst's changes the server refused (a repeated
// change it finds done is not refused).
void BM_PingBesideBurstAtCap(benchmark::State& state)
{
    ServerThread server;
    const int terminals = int(state.range(1));
    if (!server.start(terminals)) {
        state.SkipWithError("the stand-in did not start");
        return;
    }
    const auto kind = Capped(state.range(0));
    const BurstPair pair = burstPair(kind, server);
    const QByteArray& doing = pair.doing;
    const QByteArray& undoing = pair.undoing;
    const quint8 dev = quint8(doing.at(6));
    const quint8 cmd = quint8(doing.at(7));
    std::vector<double> latencies;
    std::vector<double> idleLatencies;
    std::vector<double> alone;
    double burstMs = 0;
    int refusals = 0;
    for (auto _ : state) {
        QTcpSocket pinger;
        if (!logIn(pinger, server.port(), QStringLiteral("ikuznetsov"))) {
            state.SkipWithError("no login");
            break;
        }
        pingTimes(pinger, IdlePings, BurstPingGapMs, &idleLatencies);
        const bool answered = pingBeside(pinger, server.port(), QStringLiteral("demo"), BurstPingGapMs, &latencies,
                                         [&](QTcpSocket& socket, std::atomic<bool>& started) {
            QByteArray body;
            QElapsedTimer time;
            for (int i = 0; i < AloneRequests; ++i) {
                time.start();
                socket.write(i % 2 ? undoing : doing);
                if (!socket.waitForBytesWritten(WaitMs) || !readReply(socket, dev, cmd, &body))
                    return false;
                alone.push_back(time.nsecsElapsed() / 1e6);
            }
            QByteArray burst;
            for (int i = 0; i < BurstAtCapRequests; ++i)
                burst += i % 2 ? undoing : doing;
            started = true;
            time.start();
            // Back to back; a burst larger than the socket's buffer waits
            // for room (the stand-in answers the first ones meanwhile).
            const int fd = int(socket.socketDescriptor());
            for (qint64 sent = 0; sent < burst.size();) {
                const ssize_t n = ::send(fd, burst.constData() + sent, size_t(burst.size() - sent), 0);
                if (n > 0) {
                    sent += n;
                    continue;
                }
                pollfd room{fd, POLLOUT, 0};
                if (n >= 0 || errno != EAGAIN || ::poll(&room, 1, WaitMs) != 1)
                    return false;
            }
            for (int i = 0; i < BurstAtCapRequests; ++i) {
                if (!readReply(socket, dev, cmd, &body))
                    return false;
                refusals += refused(kind, dev, body);
            }
            burstMs = time.nsecsElapsed() / 1e6;
            return true;
        });
        if (!answered) {
            state.SkipWithError("the burst was not answered");
            break;
        }
    }
    server.stop();
    if (latencies.empty() || alone.empty())
        return;
    std::sort(latencies.begin(), latencies.end());
    std::sort(alone.begin(), alone.end());
    const double requestMs = alone.at(alone.size() / 2);
    state.counters["pings"] = double(latencies.size());
    state.counters["ping_max_ms"] = latencies.back();
    state.counters["request_ms"] = requestMs;
    state.counters["burst_per_request_ms"] = burstMs / BurstAtCapRequests;
    state.counters["ping_per_request"] = latencies.back() / requestMs;
    state.counters["refused"] = refusals;
    if (!idleLatencies.empty())
        state.counters["idle_ping_max_ms"] = *std::max_element(idleLatencies.begin(), idleLatencies.end());
}

// First argument: the request kind (Capped); second: generated terminals.
BENCHMARK(BM_PingBesideBurstAtCap)
    ->ArgsProduct({{int(Capped::MoveProjects), int(Capped::TermTerminals), int(Capped::TeamChildren),
                    int(Capped::LeaveTeam), int(Capped::BranchTerminals), int(Capped::BranchUsers),
                    int(Capped::UserTerminals), int(Capped::TerminalUsers), int(Capped::SmsRule),
                    int(Capped::RequestCount), int(Capped::RequestFilter), int(Capped::IssueFilter),
                    int(Capped::ProjectMembers), int(Capped::Calendar), int(Capped::NodeTypes),
                    int(Capped::SetRights)},
                   {20000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// The ping of ikuznetsov while demo edits one of his terminals (7/3) again
// and again, each edit after the last one's answer: with ikuznetsov holding
// his own terminal rows on device 4 (subscribed to "Trm" by 4/1, which the
// client itself never does) and without. Every edit is pushed to him: it
// should cost the changed row, not his rows rebuilt, hashed and sent whole,
// so that the ping waits as long with the rows held as without.
// request_ms is the median time to an edit's answer (the answer leaves
// before the edit's pushes and notices are made).
void BM_PingBesideTerminalEdits(benchmark::State& state)
{
    ServerThread server;
    const int terminals = int(state.range(0));
    const bool holdsRows = state.range(1) != 0;
    if (!server.start(terminals)) {
        state.SkipWithError("the stand-in did not start");
        return;
    }
    constexpr int Edits = 20;
    // A terminal he reaches, as it stands.
    TrmTableRow edited;
    server.onServer([&edited](StandinServer& s) {
        const StandinData::Account* pinger = s.data().account(QStringLiteral("ikuznetsov"));
        StandinTerminalReach reach(&s, pinger ? pinger->userId : 0);
        for (const TrmTableRow* trm : s.data().tableSet()->trmTableModel->table()->rows()) {
            if (reach.reaches(trm->id)) {
                edited = *trm;
                return;
            }
        }
    });
    if (!edited.id) {
        state.SkipWithError("no terminal in reach");
        return;
    }
    std::vector<double> latencies;
    std::vector<double> edits;
    for (auto _ : state) {
        QTcpSocket pinger;
        if (!logIn(pinger, server.port(), QStringLiteral("ikuznetsov"))) {
            state.SkipWithError("no login");
            break;
        }
        // His rows' hash, worked out once, before the edits.
        QByteArray hashes;
        pinger.write(frame(4, 1, bytes(holdsRows ? QByteArrayLiteral("Trm") : QByteArrayLiteral("City"))));
        if (!pinger.waitForBytesWritten(WaitMs) || !readReply(pinger, 4, 1, &hashes)) {
            state.SkipWithError("no subscription");
            break;
        }
        // From the first edit on: a login costs what it costs.
        const bool answered = pingBeside(pinger, server.port(), QStringLiteral("demo"), CappedPingGapMs, &latencies,
                                         [&](QTcpSocket& socket, std::atomic<bool>& started) {
            started = true;
            QElapsedTimer time;
            QByteArray body;
            for (int i = 0; i < Edits; ++i) {
                TrmTableRow row = edited;
                row.descrip = QStringLiteral("Правка %1").arg(i);
                MoxOStream out;
                row.writeDataTo(out);
                time.start();
                socket.write(frame(7, 3, QByteArray(out.buffer()->constData(), out.buffer()->len)));
                if (!socket.waitForBytesWritten(WaitMs) || !readReply(socket, 7, 3, &body))
                    return false;
                edits.push_back(time.nsecsElapsed() / 1e6);
                QThread::msleep(BurstPingGapMs);
            }
            return true;
        });
        if (!answered) {
            state.SkipWithError("the edits were not answered");
            break;
        }
    }
    server.stop();
    if (latencies.empty() || edits.empty())
        return;
    std::sort(latencies.begin(), latencies.end());
    std::sort(edits.begin(), edits.end());
    const double requestMs = edits.at(edits.size() / 2);
    state.counters["pings"] = double(latencies.size());
    state.counters["ping_max_ms"] = latencies.back();
    state.counters["request_ms"] = requestMs;
    state.counters["ping_per_request"] = latencies.back() / requestMs;
}

// Arguments: generated terminals; 1 with his "Trm" rows held, 0 without.
BENCHMARK(BM_PingBesideTerminalEdits)
    ->Args({20000, 0})
    ->Args({20000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return runBenchmarks(&argc, argv) ? 0 : 1;
}
