// What one question for a project's children with its terminals costs the
// stand-in (30/1, desc "device", over loopback): with the demo's 320
// terminals and with 20,000 (as `--terminals 20000` serves them), asked by
// the administrator (who reaches every terminal) and by a bank specialist
// (who reaches those of his bank). Each answer lists every terminal of the
// project the asker reaches, by the rows as they are; own_terminals counts
// the rows that name the project, listed the terminals the answer holds.
// Project 5 holds no terminal: its answer must cost the same whatever the
// network's size.
// Target: the cost follows the project's own terminals, not the network's.
// Measured on a shared machine at load 21-24 on 8 cores (RelWithDebInfo),
// medians of three. Before (the first 30 terminals of each project as they
// were at the start, a user's reach worked out again for each terminal):
// project 1 at 320 terminals 0.39 ms, 30 listed of 64; at 20,000 0.41 ms,
// 30 of 4,000; the bank specialist 4.0 ms, 10 of 4,000; project 5 0.10 ms at
// both sizes. After: at 320 0.52 ms, 64 of 64 (8.1 us a terminal); at
// 20,000 45 ms, 4,000 of 4,000 (11 us a terminal, most of it the answer's
// JSON); the bank specialist 12 ms, 804 of 4,000 (3.0 us an own terminal);
// project 5 0.07 ms at 320, 0.10 ms at 20,000.

#include "BenchSupport.h"
#include "StandinData.h"
#include "StandinServer.h"

#include "StaticTableModel.h"
#include "TrmTable.h"
#include "WireBytes.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace wire;

namespace {

constexpr int WaitMs = 120000;

struct Frame
{
    quint8 dev = 0;
    quint8 cmd = 0;
    QByteArray body;
};

// A session of one user on the stand-in, in this thread: each wait runs
// the event loop, which serves the server too.
class Session
{
public:
    bool logIn(quint16 port, const QString& login)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        if (!waitFor([this] { return m_socket.state() == QAbstractSocket::ConnectedState; }, WaitMs))
            return false;
        m_socket.write(frame(2, 1, hex("12 00") + text(login) + text(QStringLiteral("demo"))));
        Frame reply;
        return next(2, &reply) && reply.cmd == 2;
    }

    // The data of the answer to a 30/1 question; empty when none came.
    QJsonObject children(int projectId)
    {
        const QJsonObject question{{"type", "project"}, {"id", projectId}, {"desc", "device"}};
        m_socket.write(frame(30, 1, bytes(QJsonDocument(question).toJson(QJsonDocument::Compact))));
        Frame reply;
        if (!next(30, &reply) || reply.cmd != 2)
            return {};
        return QJsonDocument::fromJson(reply.body.mid(4)).object().value(QLatin1String("data")).toObject();
    }

private:
    // The next whole frame of the device; what else comes is passed over.
    bool next(quint8 dev, Frame* frame)
    {
        return waitFor(
            [&] {
                m_pending += m_socket.readAll();
                while (m_pending.size() >= 8) {
                    const quint32 length = qFromLittleEndian<quint32>(m_pending.constData() + 1);
                    if (length < 8 || quint32(m_pending.size()) < length)
                        return false;
                    const quint8 flags = quint8(m_pending.at(5));
                    frame->dev = quint8(m_pending.at(6));
                    frame->cmd = quint8(m_pending.at(7));
                    frame->body = m_pending.mid(8, int(length) - 8);
                    if ((flags & 1) && !frame->body.isEmpty())
                        frame->body = qUncompress(frame->body);
                    m_pending.remove(0, int(length));
                    if (frame->dev == dev)
                        return true;
                }
                return false;
            },
            WaitMs);
    }

    QTcpSocket m_socket;
    QByteArray m_pending;
};

// One stand-in per network size, kept for every benchmark of that size.
struct Network
{
    std::unique_ptr<StandinServer> server;
    std::map<QString, std::unique_ptr<Session>> sessions;

    Session* session(const QString& login)
    {
        auto& kept = sessions[login];
        if (!kept) {
            kept = std::make_unique<Session>();
            if (!kept->logIn(server->serverPort(), login))
                kept.reset();
        }
        return kept.get();
    }

    int terminalsOf(int projectId) const
    {
        int n = 0;
        for (const TrmTableRow* row : server->data().tableSet()->trmTableModel->table()->rows())
            n += row->project_id == projectId;
        return n;
    }
};

Network* network(int terminals)
{
    static std::map<int, std::unique_ptr<Network>> networks;
    auto& kept = networks[terminals];
    if (!kept) {
        kept = std::make_unique<Network>();
        kept->server = std::make_unique<StandinServer>();
        kept->server->setReceivedLimit(1);
        if (terminals != 320)
            kept->server->data().setGeneratedTerminalCount(terminals);
        if (!kept->server->data().loadFile(StandinData::demoPath()) || !kept->server->listen())
            kept->server.reset();
    }
    return kept->server ? kept.get() : nullptr;
}

// Arguments: the network's terminals, the project, the asker (0 the
// administrator, 1 the bank specialist).
void BM_ProjectTerminals(benchmark::State& state)
{
    const int projectId = int(state.range(1));
    const QString login = state.range(2) ? QStringLiteral("plebedev") : QStringLiteral("demo");
    Network* net = network(int(state.range(0)));
    Session* session = net ? net->session(login) : nullptr;
    if (!session) {
        state.SkipWithError("no session on the stand-in");
        return;
    }
    int listed = 0;
    for (auto _ : state) {
        const QJsonObject data = session->children(projectId);
        if (data.isEmpty()) {
            state.SkipWithError("no answer");
            return;
        }
        listed = 0;
        for (const QJsonValue& child : data.value(QLatin1String("children")).toArray())
            listed += child.toObject().value(QLatin1String("type")).toString() == QLatin1String("device");
    }
    const int own = net->terminalsOf(projectId);
    state.counters["own_terminals"] = own;
    state.counters["listed"] = listed;
    if (own > 0)
        state.counters["per_terminal"] =
            benchmark::Counter(double(own), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_ProjectTerminals)
    ->ArgNames({"terminals", "project", "narrow"})
    ->Args({320, 1, 0})
    ->Args({20000, 1, 0})
    ->Args({20000, 1, 1})
    ->Args({320, 5, 0})
    ->Args({20000, 5, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return runBenchmarks(&argc, argv) ? 0 : 1;
}
