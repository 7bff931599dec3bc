// One screen of the request list (40 rows x 23 columns; display, background
// and font roles) served by TrmTaskTableViewModel from decoded pages with
// dictionary lookups, against a QStandardItemModel that holds the same
// texts, colours and fonts ready-made. The pages come from the stand-in
// server through a real session, once, before the timing.

#include "BenchSupport.h"
#include "KelcClientHandler.h"
#include "ProgramScope.h"
#include "RootModel.h"
#include "StandinServer.h"
#include "StaticTableModel.h"
#include "TrmTaskTableViewModel.h"

#include <QApplication>
#include <QStandardItemModel>
#include <QThread>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Page size, ready-made copy and timing loop share this number; rows beyond the first 40 are never
// read.
constexpr int ScreenRows = 40;
constexpr int Roles[] = {Qt::DisplayRole, Qt::BackgroundRole, Qt::FontRole};

// The session, the stand-in and a model holding the first screen.
struct Fixture
{
    // Destruction runs from the bottom up: the view model goes first, then the handler, the root
    // model and the server, and program goes last.
    ProgramScope<> program;
    StandinServer server;
    std::unique_ptr<RootModel> root;
    std::unique_ptr<KelcClientHandler> handler;
    std::unique_ptr<TrmTaskTableViewModel> model;
    QStandardItemModel ready;

    // Returns false if the data does not load, the server does not listen or a wait of 20 seconds
    // runs out. The caller must not use the models then.
    bool start()
    {
        if (!server.data().loadFile(StandinData::demoPath()) || !server.listen())
            return false;
        root.reset(new RootModel);
        rootModelPtr = root.get();
        CommClientModel* comm = root->commClientModel.typed();
        // The port is read from the server, so this has to follow a successful listen().
        comm->hostAddressPort->setValue(MoxHostAddressPort(QStringLiteral("127.0.0.1"), server.serverPort()), nullptr);
        handler.reset(new KelcClientHandler(nullptr, root->commClientModel, root->dataModel));
        comm->login->setValue(QStringLiteral("demo"), nullptr);
        comm->password->setValue(QStringLiteral("demo"), nullptr);
        // Set last, when address, login and password are already in place for the connection.
        comm->isEnable->setValue(true, nullptr);
        if (!waitFor([] { return appState() == APPSTATE_LOGIN_SUCCESS; }, 20000))
            return false;
        StaticTableModel* tables = root->dataModel->staticTableModel.typed();
        // The cells are copied once below, so the dictionaries must be filled before that, or the
        // copy could keep texts made without them.
        if (!waitFor([tables] { return tables->taskStateTableModel->table()->size() > 0
                                       && tables->userTableModel->table()->size() > 0; }, 20000))
            return false;
        // The terminals come from the server's data (their device is not
        // part of this build).
        for (const TrmTableRow* trm : server.data().tableSet()->trmTableModel->table()->rows())
            tables->trmTableModel->table()->append(*trm);

        model.reset(new TrmTaskTableViewModel);
        // Precedes fetchMore() so that the first request already asks for 40 rows. With fewer than
        // 40 requests in the data the wait below fails.
        model->setPageSize(ScreenRows);
        model->fetchMore(QModelIndex());
        if (!waitFor([this] { return model->rowCount() >= ScreenRows; }, 20000))
            return false;

        // The copy is taken from the very model it is compared with, so both answer with the same
        // values for the three roles.
        ready.setRowCount(ScreenRows);
        ready.setColumnCount(model->columnCount());
        for (int row = 0; row < ScreenRows; ++row) {
            for (int column = 0; column < model->columnCount(); ++column) {
                auto* item = new QStandardItem;
                const QModelIndex index = model->index(row, column);
                for (int role : Roles)
                    item->setData(model->data(index, role), role);
                ready.setItem(row, column, item);
            }
        }
        return true;
    }
};

Fixture* fixture = nullptr;

// Both models are called through the same base class, so they bear the same virtual call cost. The
// index is made once per cell and reused for its roles.
void serveScreen(benchmark::State& state, QAbstractItemModel* model)
{
    const int columns = model->columnCount();
    for (auto _ : state) {
        for (int row = 0; row < ScreenRows; ++row) {
            for (int column = 0; column < columns; ++column) {
                const QModelIndex index = model->index(row, column);
                for (int role : Roles)
                    benchmark::DoNotOptimize(model->data(index, role));
            }
        }
    }
    // An item is one data() call: 40 rows x 23 columns x 3 roles = 2760 per pass.
    state.SetItemsProcessed(state.iterations() * ScreenRows * columns * int(sizeof(Roles) / sizeof(Roles[0])));
}

void BM_Screen_StandardItemModel(benchmark::State& state)
{
    serveScreen(state, &fixture->ready);
}

void BM_Screen_TrmTaskTableViewModel(benchmark::State& state)
{
    serveScreen(state, fixture->model.get());
}

} // namespace

BENCHMARK(BM_Screen_StandardItemModel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Screen_TrmTaskTableViewModel)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Fixture f;
    // Exit code 2 means the session or its data did not come up; 1 means the benchmarks did not
    // run.
    if (!f.start())
        return 2;
    fixture = &f;
    const bool ran = runBenchmarks(&argc, argv);
    fixture = nullptr;
    return ran ? 0 : 1;
}
