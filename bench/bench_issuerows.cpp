// Decoding the rows of the paged issue list: 100,000 issues in 2,000 list
// bodies of 50 rows, read into a plain vector. Each issue carries five
// date-times; how they are kept decides the cost when the process runs
// without TZ set (the client sets it, tools and tests do not), where a
// local-time QDateTime asks the time-zone database per value. Run it with
// and without TZ to compare:
//   env -u TZ bin/bench/bench_issuerows;  TZ=Europe/Moscow bin/bench/bench_issuerows

#include "BenchSupport.h"
#include "IssueTable.h"

#include <QCoreApplication>
#include <QDateTime>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int PageCount = 2000;
constexpr int PageRows = 50;
// 2026-12-01 00:00 UTC.
constexpr qint64 BaseMsecs = 1796083200000LL;

IssueTableRow makeIssue(int id)
{
    IssueTableRow issue;
    issue.id = id;
    issue.created = QDateTime::fromMSecsSinceEpoch(BaseMsecs - qint64(id) * 3607000);
    issue.updated = QDateTime::fromMSecsSinceEpoch(BaseMsecs - qint64(id) * 601000);
    issue.start = QDateTime::fromMSecsSinceEpoch(BaseMsecs - qint64(id) * 1800000);
    if (id % 3)
        issue.deadline = QDateTime::fromMSecsSinceEpoch(BaseMsecs + qint64(id % 400 - 200) * 86400000);
    if (id % 5 == 0)
        issue.done = QDateTime::fromMSecsSinceEpoch(BaseMsecs - qint64(id) * 300000);
    issue.projectId = 1 + id % 5;
    issue.state = 200;
    issue.subject = QStringLiteral("Замена модуля диспенсера на терминале %1").arg(id);
    issue.projectName = QStringLiteral("Модернизация парка банкоматов");
    issue.readers = QStringLiteral("[%1]").arg(10 + id % 9);
    return issue;
}

const std::vector<QByteArray>& pages()
{
    static const std::vector<QByteArray> bodies = [] {
        std::vector<QByteArray> out;
        for (int page = 0; page < PageCount; ++page) {
            MoxOStream stream;
            for (int i = 0; i < PageRows; ++i)
                makeIssue(page * PageRows + i + 1).writeDataTo(stream);
            out.emplace_back(stream.buffer()->constData(), stream.buffer()->len);
        }
        return out;
    }();
    return bodies;
}

void BM_DecodeIssueRows(benchmark::State& state)
{
    const std::vector<QByteArray>& bodies = pages();
    for (auto _ : state) {
        std::vector<IssueTableRow> rows;
        rows.reserve(PageCount * PageRows);
        for (const QByteArray& bytes : bodies) {
            MoxFixedBuf buf;
            buf.data = bytes;
            buf.len = bytes.size();
            MoxIStream in(&buf, 0);
            for (int i = 0; i < PageRows; ++i) {
                rows.emplace_back();
                if (!rows.back().readDataFrom(in))
                    state.SkipWithError("short page");
            }
        }
        benchmark::DoNotOptimize(rows.data());
        if (rows.size() != size_t(PageCount * PageRows))
            state.SkipWithError("rows missing");
    }
    state.counters["tz"] = qEnvironmentVariableIsSet("TZ") ? 1 : 0;
}

} // namespace

BENCHMARK(BM_DecodeIssueRows)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return runBenchmarks(&argc, argv) ? 0 : 1;
}
