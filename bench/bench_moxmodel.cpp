// Costs of the model tree on its hot paths: a value change fanned out to
// observers, and a path lookup in a large tree.

#include "MoxModel.h"
#include "MoxValueModels.h"

#include <QByteArray>
#include <QVector>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

class CountingHandler : public MoxHandler
{
public:
    void changeModelEvent(MoxChangeModelEvent *) override { ++changes; }
    int changes = 0;
};

// One int model observed by 10 handlers; every iteration is one new value,
// hence 10 deliveries.
void BM_SetValue_10Handlers(benchmark::State &state)
{
    const int handlerCount = 10;
    MoxRootModel root;
    MoxTModelPtr<MoxIntModel> value(&root, QStringLiteral("value"), 0);
    std::vector<std::unique_ptr<CountingHandler>> handlers;
    for (int i = 0; i < handlerCount; ++i) {
        handlers.push_back(std::make_unique<CountingHandler>());
        handlers.back()->attach(value);
    }

    MoxIntModel *model = value.typed();
    int next = 0;
    for (auto _ : state)
        model->setValue(++next, nullptr);

    if (handlers.front()->changes != next)
        state.SkipWithError("changes were not delivered");
    state.SetItemsProcessed(state.iterations() * handlerCount);
    handlers.clear();
}

// 10,000 models below the root: range(0) groups of 10,000 / range(0) leaves
// each. Lookups cycle through every leaf path, so the average child scan is
// half a group.
void BM_FindModel_10000(benchmark::State &state)
{
    const int groups = int(state.range(0));
    const int leaves = 10000 / groups;
    MoxRootModel root;
    QVector<QByteArray> paths;
    paths.reserve(groups * leaves);
    for (int g = 0; g < groups; ++g) {
        MoxModel *group = new MoxModel(&root, QStringLiteral("group%1").arg(g));
        for (int l = 0; l < leaves; ++l) {
            new MoxIntModel(group, QStringLiteral("item%1").arg(l), l);
            paths.append(QStringLiteral("group%1/item%2").arg(g).arg(l).toLatin1());
        }
    }

    int i = 0;
    for (auto _ : state) {
        MoxModel *found = root.findModel(paths.at(i).constData());
        benchmark::DoNotOptimize(found);
        if (++i == paths.size())
            i = 0;
    }
    if (!root.findModel(paths.constLast().constData()))
        state.SkipWithError("path not found");
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_SetValue_10Handlers);
BENCHMARK(BM_FindModel_10000)->Arg(100)->Arg(10)->ArgName("groups");

BENCHMARK_MAIN();
