// Memory of the loaded table cache: 200,000 rows over the seventeen tables.
// Two measures per table: the bytes live through operator new (row objects,
// lists, indexes), counted by the replacement below, and the growth of the
// heap in use as the C library reports it, which also holds what Qt
// allocates with malloc (the characters of every string) and the
// allocator's own overhead. bytes_per_row is the second, the whole cost.

#include "CacheFixture.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<qint64> liveNewBytes{0};

void* countedNew(std::size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    liveNewBytes.fetch_add(qint64(malloc_usable_size(p)), std::memory_order_relaxed);
    return p;
}

void countedDelete(void* p)
{
    if (!p)
        return;
    liveNewBytes.fetch_sub(qint64(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}

} // namespace

void* operator new(std::size_t size) { return countedNew(size); }
void* operator new[](std::size_t size) { return countedNew(size); }
void operator delete(void* p) noexcept { countedDelete(p); }
void operator delete[](void* p) noexcept { countedDelete(p); }
void operator delete(void* p, std::size_t) noexcept { countedDelete(p); }
void operator delete[](void* p, std::size_t) noexcept { countedDelete(p); }

namespace {

using namespace CacheFixture;

qint64 heapInUse()
{
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks) + qint64(info.hblkhd);
}

// One iteration is one load of the whole set; the counters describe the
// last one. Table index 0 to 16 in the order of the set, or -1 for all.
void measure(benchmark::State& state, int only)
{
    CacheFiles& files = cacheFiles();
    if (!files.ok()) {
        state.SkipWithError("cache files could not be written");
        return;
    }
    double heapPerRow = 0;
    double newPerRow = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        MoxRootModel root;
        StaticTableModel set(&root, QStringLiteral("staticTableModel"));
        Cache cache(&set);
        qint64 heap = 0;
        qint64 counted = 0;
        rows = 0;
        for (int k = 0; k < StaticTableModel::TableCount; ++k) {
            if (only >= 0 && k != only)
                continue;
            AbstractTable* table = set.tableModelAt(k)->table();
            const qint64 heapBefore = heapInUse();
            const qint64 newBefore = liveNewBytes.load();
            if (!cache.loadTable(*table))
                state.SkipWithError("loadTable failed");
            benchmark::DoNotOptimize(table->cachedHash());
            heap += heapInUse() - heapBefore;
            counted += liveNewBytes.load() - newBefore;
            rows += table->size();
        }
        heapPerRow = rows ? double(heap) / double(rows) : 0;
        newPerRow = rows ? double(counted) / double(rows) : 0;
    }
    state.counters["rows"] = double(rows);
    state.counters["bytes_per_row"] = heapPerRow;
    state.counters["new_bytes_per_row"] = newPerRow;
}

void BM_CacheMemoryAll(benchmark::State& state) { measure(state, -1); }
BENCHMARK(BM_CacheMemoryAll)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CacheMemoryTable(benchmark::State& state)
{
    measure(state, int(state.range(0)));
    state.SetLabel(StaticTableModel::tableNames().value(int(state.range(0))).constData());
}
BENCHMARK(BM_CacheMemoryTable)->DenseRange(0, StaticTableModel::TableCount - 1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
