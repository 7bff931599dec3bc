// Replicated tables. First 100,000 terminal rows: readList (with its hash)
// plus the id index, beside QDataStream reading the same fields into the same
// rows. Then the cache load of all seventeen tables, 200,000 rows in all,
// beside reading the same files' bytes and nothing else.

#include "StaticTableModel.h"
#include "TableCache.h"

#include "MoxApplication.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const int trmRows = 100000;

QString text(int seed, int length)
{
    static const QString alphabet = QStringLiteral("абвгдеёжзийклмнопрстуфхцчшщыэюяABCDEFGHKLMNOPRST0123456789 ,.-");
    QString s(length, Qt::Uninitialized);
    quint32 x = quint32(seed) * 2654435761u + 1;
    for (int i = 0; i < length; ++i) {
        x = x * 1103515245u + 12345u;
        s[i] = alphabet.at(int((x >> 16) % quint32(alphabet.size())));
    }
    return s;
}

QDateTime stamp(int seed)
{
    return QDateTime::fromMSecsSinceEpoch(1400000000000LL + qint64(seed) * 60000);
}

TrmTableRow terminal(int i)
{
    TrmTableRow r;
    r.id = i + 1;
    r.cts = stamp(i);
    r.blocked = i % 17 == 0;
    r.crtUserId = i % 50;
    r.wdha = i % 3 ? i : 0;
    r.orgId = i % 300;
    r.trmTypeId = i % 40;
    r.trmSoftId = 2;
    r.descrip = text(i, 20);
    r.cityId = i % 2000;
    r.cityAddr = text(i + 1, 30);
    r.lat = 55.0f + float(i % 1000) / 1000;
    r.lon = 37.0f + float(i % 700) / 700;
    r.intnum = text(i + 2, 6);
    r.srnum = text(i + 3, 10);
    r.pcnum = text(i + 4, 8);
    r.assignts = stamp(i + 7);
    r.liabilityId = i % 500;
    r.permission = 0x3f;
    r.owner_id = i % 50;
    r.owner_name = text(i % 50, 15);
    r.project_id = i % 20;
    r.kmxParams = QStringLiteral(",DC1_HI=%1,DC1_LO=%2,T=%3").arg(i % 90).arg(i % 40).arg(i % 7);
    return r;
}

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

bool readTime(QDataStream& in, QDateTime& out)
{
    qint64 ms = 0;
    in >> ms;
    out = ms == 0 ? QDateTime() : QDateTime::fromMSecsSinceEpoch(ms);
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

// Rows per table for the cache: 200,000 in all.
const int cacheRows[StaticTableModel::TableCount] = {
    20000, 500, 60000, 5000, 10000, 500, 100, 20000, 2000,
    50, 50, 200, 1000, 10000, 100, 20000, 50500,
};

void fillTable(AbstractTable* table, int kind, int n)
{
    for (int i = 0; i < n; ++i) {
        const int id = i + 1;
        switch (kind) {
        case 0: {
            UserTableRow r;
            r.id = id; r.stamp = stamp(i); r.name = text(i, 24); r.login = text(i + 5, 8);
            r.phone = text(i + 6, 11); r.email = text(i + 7, 16); r.job_id = i % 30; r.city_id = i % 2000;
            r.lat = 55.5f; r.lon = 37.5f; r.orgId = i % 300; r.emailMask = 0xff; r.ratePerHour = 500;
            static_cast<UserTable*>(table)->append(r);
            break;
        }
        case 1: {
            GroupTableRow r;
            r.id = id; r.name = text(i, 16); r.masks[0] = 3; r.masks[2] = 0x3f; r.masks[3] = 0xffff;
            static_cast<GroupTable*>(table)->append(r);
            break;
        }
        case 2: static_cast<TrmTable*>(table)->append(terminal(i)); break;
        case 3: {
            OrgTableRow r;
            r.id = id; r.name = text(i, 28); r.phone = text(i + 1, 11); r.email = text(i + 2, 16);
            r.site = text(i + 3, 14); r.newTaskSms = text(i + 4, 40);
            static_cast<OrgTable*>(table)->append(r);
            break;
        }
        case 4: {
            BranchorgTableRow r;
            r.id = id; r.name = text(i, 20); r.orgId = i % 300;
            static_cast<BranchorgTable*>(table)->append(r);
            break;
        }
        case 5: { TrmTypeTableRow r; r.id = id; r.name = text(i, 18); static_cast<TrmTypeTable*>(table)->append(r); break; }
        case 6: { RegionTableRow r; r.id = id; r.name = text(i, 22); static_cast<RegionTable*>(table)->append(r); break; }
        case 7: {
            CityTableRow r;
            r.id = id; r.region = i % 100; r.name = text(i, 14);
            static_cast<CityTable*>(table)->append(r);
            break;
        }
        case 8: {
            TrmEventTableRow r;
            r.id = id; r.code = text(i, 6); r.stateMask = quint64(i); r.subject = text(i + 1, 24);
            r.descrip = text(i + 2, 60); r.descripEn = text(i + 3, 50); r.type = 1ull << (i % 20);
            r.autotask = 1; r.sendsms = -1;
            static_cast<TrmEventTable*>(table)->append(r);
            break;
        }
        case 9: { TaskTypeTableRow r; r.id = id; r.name = text(i, 16); static_cast<TaskTypeTable*>(table)->append(r); break; }
        case 10: {
            TaskStateTableRow r;
            r.id = id; r.name = text(i, 16); r.auxText = text(i + 1, 8); r.auxValue = 3;
            static_cast<TaskStateTable*>(table)->append(r);
            break;
        }
        case 11: { JobTableRow r; r.id = id; r.name = text(i, 18); static_cast<JobTable*>(table)->append(r); break; }
        case 12: {
            IssueProjectTableRow r;
            r.id = id; r.name = text(i, 20); r.description = text(i + 1, 60);
            static_cast<IssueProjectTable*>(table)->append(r);
            break;
        }
        case 13: {
            ContractTableRow r;
            r.id = id; r.date = stamp(i); r.orgId = i % 300; r.number = text(i, 10);
            r.endDate = text(i + 1, 10); r.note = text(i + 2, 30);
            static_cast<ContractTable*>(table)->append(r);
            break;
        }
        case 14: {
            LiabilityTypeTableRow r;
            r.id = id; r.name = text(i, 16); r.secondText = text(i + 1, 10);
            static_cast<LiabilityTypeTable*>(table)->append(r);
            break;
        }
        case 15: {
            LiabilityTableRow r;
            r.id = id; r.stamp = stamp(i); r.contractId = i % 10000; r.typeId = i % 100;
            r.weekDays = 5; r.serviceHours = 918; r.reactionMinutes = 120; r.completionHours = 24;
            static_cast<LiabilityTable*>(table)->append(r);
            break;
        }
        default: {
            SettlementsTableRow r;
            r.id = id; r.userId = i % 20000; r.userName = text(i % 20000, 24); r.taskId = i;
            r.hours = i % 9; r.ratePerHour = 500; r.paidAmount = float(500 * (i % 9)); r.createDate = stamp(i);
            r.paidUp = i % 2;
            static_cast<SettlementsTable*>(table)->append(r);
            break;
        }
        }
    }
}

// Writes the seventeen files once into a directory of their own.
class CacheFiles
{
public:
    CacheFiles()
    {
        MoxApplication::setVariable("VAR_PATH", m_dir.path());
        MoxRootModel root;
        StaticTableModel set(&root, QStringLiteral("staticTableModel"));
        for (int kind = 0; kind < StaticTableModel::TableCount; ++kind)
            fillTable(set.tableModelAt(kind)->table(), kind, cacheRows[kind]);
        Cache cache(&set);
        m_ok = cache.saveAll();
        for (const QByteArray& name : StaticTableModel::tableNames())
            m_paths.append(Cache::cacheDir() + QLatin1Char('/') + QString::fromLatin1(name) + QLatin1String(".dat"));
    }

    bool ok() const { return m_ok; }
    const QStringList& paths() const { return m_paths; }

private:
    QTemporaryDir m_dir;
    QStringList m_paths;
    bool m_ok = false;
};

CacheFiles& cacheFiles()
{
    static CacheFiles files;
    return files;
}

void BM_CacheLoadAll(benchmark::State& state)
{
    CacheFiles& files = cacheFiles();
    if (!files.ok()) {
        state.SkipWithError("cache files could not be written");
        return;
    }
    qint64 rows = 0;
    for (auto _ : state) {
        MoxRootModel root;
        StaticTableModel set(&root, QStringLiteral("staticTableModel"));
        Cache cache(&set);
        if (!cache.loadAll())
            state.SkipWithError("loadAll failed");
        rows = 0;
        for (TableModel* model : set.tableModels())
            rows += model->table()->size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
    state.SetItemsProcessed(int64_t(state.iterations()) * rows);
}
BENCHMARK(BM_CacheLoadAll)->Unit(benchmark::kMillisecond);

void BM_CacheReadBytes(benchmark::State& state)
{
    CacheFiles& files = cacheFiles();
    if (!files.ok()) {
        state.SkipWithError("cache files could not be written");
        return;
    }
    qint64 bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const QString& path : files.paths()) {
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
