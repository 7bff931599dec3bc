// Replicated tables. First 100,000 terminal rows: readList (with its hash)
// plus the id index, beside QDataStream reading the same fields into the same
// rows. Then the cache load of all seventeen tables, 200,000 rows in all,
// beside reading the same files' bytes and nothing else, each from a heap
// that has given its free pages back.

#include "CacheFixture.h"

#include <QDataStream>
#include <QFile>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

namespace {

using namespace CacheFixture;

const int trmRows = 100000;

const MoxFixedBuf& trmRecord()
{
    static const MoxFixedBuf record = [] {
        TrmTable table;
        for (int i = 0; i < trmRows; ++i)
            table.append(terminal(i));
        MoxFixedBuf buf;
        MoxOStream out(&buf);
        table.writeList(out, 0, -1, -1);
        return buf;
    }();
    return record;
}

void BM_TrmReadListHashIndex(benchmark::State& state)
{
    const MoxFixedBuf& record = trmRecord();
    MoxFixedBuf buf = record;
    for (auto _ : state) {
        TrmTable table;
        MoxIStream in(&buf, 0);
        bool complete = false;
        if (!table.readList(in, &complete) || !complete)
            state.SkipWithError("readList failed");
        benchmark::DoNotOptimize(table.cachedHash());
        benchmark::DoNotOptimize(table.rowById(trmRows / 2));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * record.len);
    state.SetItemsProcessed(int64_t(state.iterations()) * trmRows);
}
BENCHMARK(BM_TrmReadListHashIndex)->Unit(benchmark::kMillisecond);

// The same, into a table that already holds the rows (a later download).
void BM_TrmReadListInPlace(benchmark::State& state)
{
    MoxFixedBuf buf = trmRecord();
    TrmTable table;
    {
        MoxIStream in(&buf, 0);
        table.readList(in);
    }
    for (auto _ : state) {
        MoxIStream in(&buf, 0);
        if (!table.readList(in))
            state.SkipWithError("readList failed");
        benchmark::DoNotOptimize(table.rowById(trmRows / 2));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * trmRows);
}
BENCHMARK(BM_TrmReadListInPlace)->Unit(benchmark::kMillisecond);

// The share of the hash alone in the readList figure: one pass over the
// record's bytes.
void BM_TrmRecordHashOnly(benchmark::State& state)
{
    const MoxFixedBuf& record = trmRecord();
    for (auto _ : state)
        benchmark::DoNotOptimize(tableContentHash(record.constData(), record.len));
    state.SetBytesProcessed(int64_t(state.iterations()) * record.len);
}
BENCHMARK(BM_TrmRecordHashOnly)->Unit(benchmark::kMillisecond);

bool readText(QDataStream& in, QString& out)
{
    qint32 bytes = 0;
    in >> bytes;
    if (in.status() != QDataStream::Ok || bytes < 0 || (bytes & 1))
        return false;
    out.resize(bytes / 2);
    return in.readRawData(reinterpret_cast<char*>(out.data()), bytes) == bytes;
}

// Rows keep their texts compact: the QString read is converted as the
// row stores it.
bool readText(QDataStream& in, MoxText& out)
{
    QString text;
    const bool ok = readText(in, text);
    out = text;
    return ok;
}

bool readTime(QDataStream& in, MoxTimestamp& out)
{
    qint64 ms = 0;
    in >> ms;
    out = MoxTimestamp::fromMSecs(ms);
    return in.status() == QDataStream::Ok;
}

bool readTerminal(QDataStream& in, TrmTableRow& r)
{
    quint8 blocked = 0;
    in >> r.id;
    readTime(in, r.cts);
    in >> blocked >> r.crtUserId >> r.wdha >> r.orgId >> r.trmTypeId >> r.trmSoftId;
    r.blocked = blocked != 0;
    readText(in, r.descrip);
    in >> r.cityId;
    readText(in, r.cityAddr);
    in >> r.lat >> r.lon;
    readText(in, r.intnum);
    readText(in, r.srnum);
    readText(in, r.pcnum);
    readTime(in, r.assignts);
    in >> r.liabilityId >> r.permission >> r.owner_id;
    readText(in, r.owner_name);
    in >> r.project_id;
    return readText(in, r.kmxParams) && in.status() == QDataStream::Ok;
}

void BM_TrmQDataStream(benchmark::State& state)
{
    const MoxFixedBuf& record = trmRecord();
    const QByteArray bytes = record.data.left(record.len);
    for (auto _ : state) {
        QDataStream in(bytes);
        in.setByteOrder(QDataStream::LittleEndian);
        in.setFloatingPointPrecision(QDataStream::SinglePrecision);
        qint32 total = 0, first = 0, count = 0;
        in >> total >> first >> count;
        QList<TrmTableRow*> rows;
        for (int i = 0; i < count; ++i) {
            auto* row = new TrmTableRow;
            rows.append(row);
            if (!readTerminal(in, *row)) {
                state.SkipWithError("QDataStream read failed");
                break;
            }
        }
        benchmark::DoNotOptimize(rows.size());
        qDeleteAll(rows);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * record.len);
    state.SetItemsProcessed(int64_t(state.iterations()) * trmRows);
}
BENCHMARK(BM_TrmQDataStream)->Unit(benchmark::kMillisecond);

// Every cache iteration starts from a heap that has given its free pages
// back, so the first touch of the rows' memory is paid as in a fresh
// process; tearing the tables down is timed on its own.
void releaseFreeMemory()
{
    malloc_trim(0);
}

struct LoadedSet
{
    MoxRootModel root;
    StaticTableModel set{&root, QStringLiteral("staticTableModel")};
};

// An empty table set, made outside the timed part, on a heap that has given
// its free pages back.
std::unique_ptr<LoadedSet> freshSet(benchmark::State& state)
{
    state.PauseTiming();
    auto loaded = std::make_unique<LoadedSet>();
    releaseFreeMemory();
    state.ResumeTiming();
    return loaded;
}

// The cache files the cache benchmarks read; null, with the benchmark
// skipped, when they could not be written.
CacheFiles* readyCacheFiles(benchmark::State& state)
{
    CacheFiles& files = cacheFiles();
    if (files.ok())
        return &files;
    state.SkipWithError("cache files could not be written");
    return nullptr;
}

void BM_CacheLoadAll(benchmark::State& state)
{
    if (!readyCacheFiles(state))
        return;
    qint64 rows = 0;
    for (auto _ : state) {
        auto loaded = freshSet(state);

        Cache cache(&loaded->set);
        if (!cache.loadAll())
            state.SkipWithError("loadAll failed");
        rows = 0;
        for (TableModel* model : loaded->set.tableModels())
            rows += model->table()->size();
        benchmark::DoNotOptimize(rows);

        state.PauseTiming();
        // Hashes of files without a stored one are still being worked out
        // elsewhere; waiting for them is not part of the load.
        for (TableModel* model : loaded->set.tableModels())
            benchmark::DoNotOptimize(model->table()->cachedHash());
        loaded.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
    state.SetItemsProcessed(int64_t(state.iterations()) * rows);
}
BENCHMARK(BM_CacheLoadAll)->Unit(benchmark::kMillisecond);

// The same load as the login loop runs it: the files read on up to three
// threads (largest first) and handed to the tables on this one.
void BM_CachePreloadAll(benchmark::State& state)
{
    if (!readyCacheFiles(state))
        return;
    // Saved by the user who logs in, as at every login but a change of
    // user: every table is handed over.
    constexpr int owner = 1;
    if (!Cache(nullptr).saveOwner(owner)) {
        state.SkipWithError("owner not saved");
        return;
    }
    for (auto _ : state) {
        auto loaded = freshSet(state);

        CachePreload preload;
        Cache cache(&loaded->set);
        if (!cache.loadAll(preload, owner))
            state.SkipWithError("loadAll failed");

        state.PauseTiming();
        loaded.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CachePreloadAll)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same files written before the hash was stored beside the record: the
// hashes are worked out on another thread while the rows are read, and
// joined (as the server's hash list does) inside the timed part.
void BM_CacheLoadAllOldFilesJoined(benchmark::State& state)
{
    CacheFiles* files = readyCacheFiles(state);
    if (!files)
        return;
    if (!files->writeWithoutHashes()) {
        state.SkipWithError("cache files could not be written");
        return;
    }
    for (auto _ : state) {
        auto loaded = freshSet(state);

        Cache cache(&loaded->set);
        if (!cache.loadAll())
            state.SkipWithError("loadAll failed");
        for (TableModel* model : loaded->set.tableModels())
            benchmark::DoNotOptimize(model->table()->cachedHash());

        state.PauseTiming();
        loaded.reset();
        state.ResumeTiming();
    }
    files->writeWithHashes();
}
BENCHMARK(BM_CacheLoadAllOldFilesJoined)->Unit(benchmark::kMillisecond);

// The terminal table alone, the longest single load; the heap is not given
// back in between, so this is the parsing without the first touch.
void BM_CacheLoadTrm(benchmark::State& state)
{
    if (!readyCacheFiles(state))
        return;
    Cache cache(nullptr);
    for (auto _ : state) {
        TrmTable table;
        if (!cache.loadTable(table))
            state.SkipWithError("loadTable failed");
        benchmark::DoNotOptimize(table.size());
        state.PauseTiming();
        table.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CacheLoadTrm)->Unit(benchmark::kMillisecond);

void BM_CacheTeardown(benchmark::State& state)
{
    if (!readyCacheFiles(state))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        auto loaded = std::make_unique<LoadedSet>();
        {
            Cache cache(&loaded->set);
            if (!cache.loadAll())
                state.SkipWithError("loadAll failed");
        }
        for (TableModel* model : loaded->set.tableModels())
            benchmark::DoNotOptimize(model->table()->cachedHash());
        state.ResumeTiming();
        loaded.reset();
    }
}
BENCHMARK(BM_CacheTeardown)->Unit(benchmark::kMillisecond);

void BM_CacheReadBytes(benchmark::State& state)
{
    CacheFiles* files = readyCacheFiles(state);
    if (!files)
        return;
    qint64 bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        releaseFreeMemory();
        state.ResumeTiming();
        bytes = 0;
        for (const QString& path : files->paths()) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                state.SkipWithError("read failed");
            const QByteArray content = file.readAll();
            bytes += content.size();
            benchmark::DoNotOptimize(content.constData());
        }
    }
    state.counters["bytes"] = double(bytes);
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}
BENCHMARK(BM_CacheReadBytes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
