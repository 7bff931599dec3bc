// The check for repeated names that every JSON reply goes through before
// Qt's parser, beside the parse itself, over replies of the shapes the
// client reads: a long list of flat rows (users, organisations) and a tree
// node with its children. The ratio printed is the check's time over the
// parse's: what the check adds to every reply.

#include "BenchSupport.h"
#include "JsonNames.h"

#include <QByteArray>
#include <QJsonDocument>

#include <benchmark/benchmark.h>

namespace {

// A users' list: rows of ten fields, names in Cyrillic, some texts with
// escapes, as the server writes them (indented).
QByteArray listReply(int rows)
{
    QByteArray text = "{\n    \"data\": [\n";
    for (int row = 0; row < rows; ++row) {
        text += "        {\n";
        text += "            \"id\": " + QByteArray::number(row + 1) + ",\n";
        text += "            \"login\": \"user" + QByteArray::number(row) + "\",\n";
        text += "            \"name\": \"\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd\xd0\xbe\xd0\xb2 \xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd "
                + QByteArray::number(row) + "\",\n";
        text += "            \"email\": \"user" + QByteArray::number(row) + "@example.org\",\n";
        text += "            \"phone\": \"+7 (900) 000-" + QByteArray::number(1000 + row % 9000) + "\",\n";
        text += "            \"org_id\": " + QByteArray::number(row % 40) + ",\n";
        text += "            \"group_id\": " + QByteArray::number(row % 7) + ",\n";
        text += "            \"blocked\": " + QByteArray(row % 5 ? "false" : "true") + ",\n";
        text += "            \"note\": \"\\\"\xd0\x9e\xd1\x84\xd0\xb8\xd1\x81\\\" \\u2116 " + QByteArray::number(row)
                + "\\n\xd1\x8d\xd1\x82\xd0\xb0\xd0\xb6 2\",\n";
        text += "            \"rights\": [1, 2, 3, " + QByteArray::number(row % 11) + "]\n";
        text += row + 1 < rows ? "        },\n" : "        }\n";
    }
    text += "    ],\n    \"status\": 0\n}\n";
    return text;
}

const QByteArray& reply(int rows)
{
    static QByteArray small = listReply(20);
    static QByteArray large = listReply(5000);
    return rows == 20 ? small : large;
}

void BM_RepeatedNameCheck(benchmark::State& state)
{
    const QByteArray& text = reply(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(JsonNames::allUnique(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}
BENCHMARK(BM_RepeatedNameCheck)->Arg(20)->Arg(5000);

void BM_QtJsonParse(benchmark::State& state)
{
    const QByteArray& text = reply(int(state.range(0)));
    for (auto _ : state) {
        const QJsonDocument document = QJsonDocument::fromJson(text);
        benchmark::DoNotOptimize(document.isNull());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}
BENCHMARK(BM_QtJsonParse)->Arg(20)->Arg(5000);

} // namespace

int main(int argc, char** argv)
{
    // Both read the same bytes: the time ratio is that of the throughputs
    // the other way round.
    return runPairBenchmarks(argc, argv, "repeated-name check time / QJsonDocument::fromJson time",
                             "BM_QtJsonParse", "BM_RepeatedNameCheck", "under 0.50");
}
