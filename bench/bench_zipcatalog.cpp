// The spare-part types model against the stand-in over loopback.
//
// First page: a fresh ZipTypeTableViewModel asks for its first 50 rows of a
// catalogue of 100,000 types and of one of 100; the client's cost should
// not grow with the catalogue (the stand-in keeps its sorted list between
// requests, as a server with an index would).
//
// Scrolling: the model reads all 100,000 rows page by page through the real
// receive path, beside a plain QTcpSocket that sends the same request bytes
// and waits for each reply without decoding it.
//
// The ratios are printed at the end.

#include "BenchSupport.h"
#include "CommTcpSocket.h"
#include "MoxApplication.h"
#include "RootModel.h"
#include "StandinServer.h"
#include "StandinZipDevices.h"
#include "ZipTypeTableViewModel.h"

#include <QCoreApplication>
#include <QTcpSocket>
#include <QtEndian>

#include <memory>

namespace {

constexpr int LargeCatalogue = 100000;
constexpr int SmallCatalogue = 100;
constexpr int PageRows = 50;
// How long a reply or a connection may take before the run is given up.
constexpr int ReplyTimeoutMs = 60000;

struct Client
{
    std::unique_ptr<MoxApplication> app;
    std::unique_ptr<StandinServer> server;
    std::unique_ptr<RootModel> root;
    std::unique_ptr<CommTcpSocket> socket;
    int catalogue = -1;

    bool start()
    {
        app.reset(new MoxApplication(QStringLiteral("Brevantor"), QStringLiteral("1.4.2"), QStringLiteral("Ulmar"),
                                     "UTF8", 6717));
        server.reset(new StandinServer);
        server->setRequireLogin(false);
        server->setReceivedLimit(1);
        if (!server->listen())
            return false;
        root.reset(new RootModel);
        rootModelPtr = root.get();
        CommClientModel* comm = root->commClientModel.typed();
        socket.reset(new CommTcpSocket(nullptr, QStringLiteral("bench"), &comm->rxBuf->buffer(),
                                       &comm->txBuf->buffer(), false, {}, {}, {}, {}));
        // What the session controller does with a message nobody claims.
        QObject::connect(socket.get(), &CommTcpSocket::recvPacket,
                         [comm] { comm->rxBuf->emitChanged(nullptr); });
        socket->connectToHost(QStringLiteral("127.0.0.1"), server->serverPort(), 1000);
        if (!waitFor([this] { return socket->isConnected(); }, ReplyTimeoutMs))
            return false;
        setCommSocket(socket.get());
        setAppState(APPSTATE_LOGIN_SUCCESS, nullptr);
        return true;
    }

    void useCatalogue(int types)
    {
        if (catalogue == types)
            return;
        setStandinZipTypeCount(server.get(), types);
        // The list the model asks for, sorted once.
        static_cast<StandinZipDevice*>(server->device(21))->catalog().select(0x0040, 0, 0, QString());
        catalogue = types;
    }
};

Client* client = nullptr;

void firstPage(benchmark::State& state, int types)
{
    client->useCatalogue(types);
    for (auto _ : state) {
        ZipTypeTableViewModel model;
        model.fetchMore(QModelIndex());
        if (!waitFor([&model] { return model.rowCount() >= PageRows; }, ReplyTimeoutMs)) {
            state.SkipWithError("no first page");
            return;
        }
        benchmark::DoNotOptimize(model.index(PageRows - 1, 2).data());
    }
    state.SetBytesProcessed(state.iterations() * PageRows);
}

void BM_FirstPageLarge(benchmark::State& state)
{
    firstPage(state, LargeCatalogue);
}

void BM_FirstPageSmall(benchmark::State& state)
{
    firstPage(state, SmallCatalogue);
}

void BM_ScrollModel(benchmark::State& state)
{
    client->useCatalogue(LargeCatalogue);
    for (auto _ : state) {
        ZipTypeTableViewModel model;
        while (model.canFetchMore(QModelIndex())) {
            const int before = model.rowCount();
            model.fetchMore(QModelIndex());
            if (!waitFor([&model, before] { return model.rowCount() > before; }, ReplyTimeoutMs)) {
                state.SkipWithError("a page did not come");
                return;
            }
        }
        if (model.rowCount() != LargeCatalogue) {
            state.SkipWithError("not every row came");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * LargeCatalogue);
}

// The request the model sends for the page at offset.
QByteArray pageRequest(qint32 offset)
{
    QByteArray body(34, '\0');
    char* p = body.data();
    qToLittleEndian<qint32>(1, p);
    qToLittleEndian<qint32>(offset, p + 4);
    qToLittleEndian<qint32>(PageRows, p + 8);
    qToLittleEndian<quint16>(0x0040, p + 12);
    // parent, category and an empty search stay 0
    QByteArray header(8, '\0');
    header[0] = char(0xFE);
    qToLittleEndian<quint32>(quint32(8 + body.size()), header.data() + 1);
    header[6] = 21;
    header[7] = 1;
    return header + body;
}

void BM_ScrollPlainSocket(benchmark::State& state)
{
    client->useCatalogue(LargeCatalogue);
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), client->server->serverPort());
    if (!waitFor([&socket] { return socket.state() == QAbstractSocket::ConnectedState; }, ReplyTimeoutMs)) {
        state.SkipWithError("no connection");
        return;
    }
    QByteArray pending;
    for (auto _ : state) {
        for (qint32 offset = 0; offset < LargeCatalogue; offset += PageRows) {
            socket.write(pageRequest(offset));
            bool whole = false;
            waitFor([&] {
                pending += socket.readAll();
                if (pending.size() < 8)
                    return false;
                const quint32 length = qFromLittleEndian<quint32>(pending.constData() + 1);
                whole = pending.size() >= int(length);
                if (whole)
                    pending.remove(0, int(length));
                return whole;
            }, ReplyTimeoutMs);
            if (!whole) {
                state.SkipWithError("a reply did not come");
                return;
            }
        }
    }
    state.SetBytesProcessed(state.iterations() * LargeCatalogue);
}

} // namespace

BENCHMARK(BM_FirstPageLarge)->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(BM_FirstPageSmall)->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(BM_ScrollModel)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);
BENCHMARK(BM_ScrollPlainSocket)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    Client c;
    client = &c;
    if (!c.start())
        return 1;

    RatioReporter reporter;
    if (!runBenchmarks(&argc, argv, &reporter))
        return 1;

    // Time ratios, how much longer the first of each pair took, from the
    // throughputs of the same work.
    printRatio("first page, 100000 types / 100 types",
               reporter.throughputRatio("BM_FirstPageSmall", "BM_FirstPageLarge"), "at most 1.5");
    printRatio("scrolling, model / plain socket", reporter.throughputRatio("BM_ScrollPlainSocket", "BM_ScrollModel"),
               "at most 2");
    c.server->close();
    return 0;
}
