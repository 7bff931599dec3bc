// Applying a terminal status set to the live models, against decoding the
// same bytes into plain structs; and the memory one live terminal costs.

#include "MoxStream.h"
#include "RootModel.h"
#include "StatusSetBytes.h"
#include "TrmListModel.h"
#include "TrmStatusCvdh.h"

#include <QHash>
#include <QVector>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

// Every allocation of the program goes through here, so that the bytes a
// live terminal holds can be counted. A 16-byte prefix keeps the size and
// the default alignment.
namespace {
// The benchmarks run on one thread.
long long liveBytes = 0;
constexpr std::size_t Prefix = 16;
} // namespace

void* operator new(std::size_t size)
{
    void* p = std::malloc(size + Prefix);
    if (!p)
        throw std::bad_alloc();
    *static_cast<std::size_t*>(p) = size;
    liveBytes += (long long)size;
    return static_cast<char*>(p) + Prefix;
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void operator delete(void* p) noexcept
{
    if (!p)
        return;
    char* block = static_cast<char*>(p) - Prefix;
    liveBytes -= (long long)*reinterpret_cast<std::size_t*>(block);
    std::free(block);
}

void operator delete[](void* p) noexcept
{
    operator delete(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    operator delete(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    operator delete(p);
}

namespace {

constexpr int Terminals = 20000;
constexpr int RecordsPerSet = 2000;

// A status set of 2000 records for every tenth terminal.
MoxFixedBuf statusSet(int variant)
{
    return bufferOf(statusSetBytes(variant, RecordsPerSet, 1, Terminals / RecordsPerSet));
}

class CountingHandler : public MoxHandler
{
public:
    void changeModelEvent(MoxChangeModelEvent*) override { ++changes; }
    long long changes = 0;
};

struct Fixture
{
    MoxRootModel root;
    MoxTModelPtr<DataModel> data{&root, QStringLiteral("dataModel")};
    TrmStatusCvdh handler{data};

    Fixture()
    {
        TrmListModel* list = data->trmListModelPtr.typed();
        for (int id = 1; id <= Terminals; ++id)
            list->findOrCreateTrm(id);
    }
};

void applySet(benchmark::State& state, int handlerCount)
{
    Fixture fixture;
    std::vector<std::unique_ptr<CountingHandler>> handlers;
    for (int i = 0; i < handlerCount; ++i) {
        handlers.push_back(std::make_unique<CountingHandler>());
        handlers.back()->attach(fixture.data->trmIdTrmStateChanged);
    }
    MoxFixedBuf sets[2] = {statusSet(0), statusSet(1)};
    int n = 0;
    for (auto _ : state) {
        MoxIStream in(&sets[n++ & 1], 0);
        if (!fixture.handler.readStates(in))
            state.SkipWithError("status set not read");
    }
    if (handlerCount && handlers.front()->changes != (long long)state.iterations() * RecordsPerSet)
        state.SkipWithError("announcements missing");
    state.SetItemsProcessed(state.iterations() * RecordsPerSet);
}

void BM_ApplyStatusSet_NoObservers(benchmark::State& state)
{
    applySet(state, 0);
}

void BM_ApplyStatusSet_20Handlers(benchmark::State& state)
{
    applySet(state, 20);
}

// Baseline: the same bytes into plain structs found through a hash.
struct PlainStatus
{
    qint32 id = 0;
    quint32 lastConnect = 0;
    qint8 temperature = -100;
    quint64 state = 0;
    quint32 times[14] = {};
};

void BM_Baseline_PlainStructs(benchmark::State& state)
{
    QVector<PlainStatus> rows(Terminals);
    QHash<int, int> index;
    for (int i = 0; i < Terminals; ++i) {
        rows[i].id = i + 1;
        index.insert(i + 1, i);
    }
    MoxFixedBuf sets[2] = {statusSet(0), statusSet(1)};
    int n = 0;
    qint32 stamp = 0;
    for (auto _ : state) {
        MoxIStream in(&sets[n++ & 1], 0);
        in.readInt32(stamp);
        while (in.remaining() > 0) {
            qint32 id = 0;
            if (!in.readInt32(id))
                break;
            auto it = index.constFind(id);
            if (it == index.constEnd()) {
                index.insert(id, rows.size());
                rows.append(PlainStatus());
                it = index.constFind(id);
            }
            PlainStatus& row = rows[it.value()];
            row.id = id;
            if (!in.readInt32(row.lastConnect) || !in.readInt8(row.temperature) || !in.readInt64(row.state))
                break;
            for (quint32& t : row.times)
                in.readInt32(t);
        }
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * RecordsPerSet);
}

// Bytes held per live terminal: its model with the five children, its
// entry in the list and its change times.
void BM_BytesPerLiveTerminal(benchmark::State& state)
{
    for (auto _ : state) {
        MoxRootModel root;
        MoxTModelPtr<DataModel> data(&root, QStringLiteral("dataModel"));
        TrmStatusCvdh handler(data);
        // One record per terminal, so that its change times are stored.
        MoxOStream out;
        out.writeInt32(qint32(1));
        for (int id = 1; id <= Terminals; ++id) {
            out.writeInt32(id);
            out.writeInt32(quint32(1600000000));
            out.writeInt8(qint8(20));
            out.writeInt64(quint64(0x0555555554ull));
            for (int i = 0; i < 14; ++i)
                out.writeInt32(quint32(1500000000 + i));
        }
        MoxIStream in(out.buffer(), 0);

        const long long before = liveBytes;
        TrmListModel* list = data->trmListModelPtr.typed();
        for (int id = 1; id <= Terminals; ++id)
            list->findOrCreateTrm(id);
        if (!handler.readStates(in))
            state.SkipWithError("status set not read");
        const long long after = liveBytes;
        state.counters["bytes_per_terminal"] = double(after - before) / Terminals;
    }
}

// A hostile set: 100,000 ids no terminal has. Skipped records cost a
// look-up each and leave no model and no memory behind.
void BM_UnknownIdsSet(benchmark::State& state)
{
    constexpr int Unknown = 100000;
    Fixture fixture;
    MoxOStream out;
    out.writeInt32(qint32(1));
    for (int r = 0; r < Unknown; ++r) {
        out.writeInt32(qint32(Terminals + 1 + r));
        out.writeInt32(quint32(1600000000));
        out.writeInt8(qint8(20));
        out.writeInt64(quint64(0x0555555554ull));
        for (int i = 0; i < 14; ++i)
            out.writeInt32(quint32(1500000000 + i));
    }
    MoxFixedBuf set = bufferOf(QByteArray(out.buffer()->constData(), out.buffer()->len));
    const long long before = liveBytes;
    for (auto _ : state) {
        MoxIStream in(&set, 0);
        if (!fixture.handler.readStates(in))
            state.SkipWithError("status set not read");
    }
    if (fixture.data->trmListModelPtr->terminals().size() != Terminals)
        state.SkipWithError("models made for unknown ids");
    state.counters["bytes_kept"] = double(liveBytes - before);
    state.SetItemsProcessed(state.iterations() * Unknown);
}

} // namespace

BENCHMARK(BM_Baseline_PlainStructs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ApplyStatusSet_NoObservers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ApplyStatusSet_20Handlers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnknownIdsSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BytesPerLiveTerminal)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
