// One 200-row window of a terminal's log: the reply decoded, stored and
// announced by TrmLogViewModel (model reset), against filling a
// QStandardItemModel with the same 200 x 27 values already decoded.

#include "BenchSupport.h"
#include "MoxApplication.h"
#include "RTableView.h"
#include "RootModel.h"
#include "TrmLogTableRow.h"
#include "TrmLogViewModel.h"

#include <QApplication>
#include <QStandardItemModel>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Serves as the requested range, the reply's total and count and the rows of the baseline, so all
// of them change together.
constexpr int Rows = 200;
constexpr int TrmId = 5;
// Where the cookie stands in the message: header, length word, error,
// reserved and total.
constexpr int CookieOffset = 8 + 4 + 12;

// Each value follows from the index alone, so every run encodes the same bytes. Row 199 gets id
// 200, a time 199 minutes after row 0, event type 1 + 199 % 20 = 20 and an outside temperature of
// -5 + 199 % 30 = 14.
TrmLogTableRow sampleRow(int i)
{
    TrmLogTableRow r;
    r.id = i + 1;
    r.dateTime = MoxTimestamp::fromMSecs(1394014830000 + qint64(i) * 60000);
    r.eventTypeId = 1 + i % 20;
    r.sourceUserId = 1;
    r.tempOut = qint8(-5 + i % 30);
    r.tempIn = 21;
    r.battery = 90;
    r.rssi = 17;
    r.dc1 = 1234;
    r.dc2 = 1250;
    r.ac = 220;
    r.trn = i * 7;
    r.trnd = i * 3;
    for (int c = 0; c < 4; ++c)
        r.cassettes[size_t(c)] = qint16(1000 + i);
    r.asValue = 250;
    r.sfValue = 10;
    r.srValue = 20;
    r.shdValue = 30;
    r.trmState = 0x0155555554000000ull;
    r.status = QStringLiteral("Норма");
    r.event = QStringLiteral("Связь с терминалом восстановлена");
    r.description = QStringLiteral("Терминал снова на связи с процессингом.");
    return r;
}

// Members are destroyed in reverse order, so app, declared first, outlives root and view.
struct Fixture
{
    MoxApplication app{QStringLiteral("Brevantor"), QStringLiteral("1.4.2"), QStringLiteral("Ulmar"), "UTF8", 6717};
    RootModel root;
    RTableView view;
    TrmLogViewModel* model = nullptr;
    QByteArray message;
    QStandardItemModel ready;
    QVector<QVariant> values;

    Fixture()
    {
        rootModelPtr = &root;
        model = new TrmLogViewModel(&view, root.commClientModel, TrmId);
        view.setModel(model);
        // The window asked for: 0 .. 199.
        model->setVisibleRange(0, Rows - 1);

        // The loop encodes each row for the reply and keeps its cells row by row, 200 x 27 = 5400
        // values. The baseline reads them back in that same order.
        MoxOStream out;
        TrmLogVD::ResListHeader head;
        head.total = Rows;
        head.req.trmId = TrmId;
        head.req.first = 0;
        head.req.count = Rows;
        head.writeTo(out);
        for (int i = 0; i < Rows; ++i) {
            const TrmLogTableRow row = sampleRow(i);
            row.writeDataTo(out);
            for (int c = 0; c < TrmLogViewModel::ColumnCount; ++c)
                values.append(model->cellValue(row, c));
        }
        // The header contains zero bytes, so QByteArray needs the explicit size 8; without it the
        // text would end after the first byte.
        const char header[8] = {char(0xFE), 0, 0, 0, 0, 0, 6, 2};
        message = QByteArray(header, 8) + QByteArray(out.buffer()->constData(), out.buffer()->len);
        model->resume();
    }
    ~Fixture() { rootModelPtr = nullptr; }

    // Asks again (a fresh cookie) and delivers the reply for it.
    void deliver()
    {
        // Must come before lastRequest() is read, or the reply would carry the cookie of the
        // previous request.
        model->reload();
        char cookie[4];
        qToLittleEndian<qint32>(model->lastRequest().cookie, cookie);
        // Four bytes replace four, at 24 to 27, so the later fields keep their places.
        message.replace(CookieOffset, 4, cookie, 4);
        MoxFixedBuf& buf = root.commClientModel->rxBuf->buffer();
        buf.data = message;
        buf.len = message.size();
        // The buffer was filled directly, so the change has to be announced by hand.
        root.commClientModel->rxBuf->emitChanged(nullptr);
    }
};

Fixture* fixture = nullptr;

// clear() also drops the dimensions, so both are set again in each pass. setItem() hands the item
// to the model, and the next clear() deletes it.
void BM_Window_StandardItemModel(benchmark::State& state)
{
    QStandardItemModel& model = fixture->ready;
    for (auto _ : state) {
        model.clear();
        model.setRowCount(Rows);
        model.setColumnCount(TrmLogViewModel::ColumnCount);
        int k = 0;
        for (int row = 0; row < Rows; ++row) {
            for (int column = 0; column < TrmLogViewModel::ColumnCount; ++column) {
                auto* item = new QStandardItem;
                item->setData(fixture->values.at(k++), Qt::DisplayRole);
                model.setItem(row, column, item);
            }
        }
        benchmark::DoNotOptimize(model.rowCount());
    }
    // Counts rows, not cells, as the other benchmark does, so the two rates compare directly.
    state.SetItemsProcessed(state.iterations() * Rows);
}

// The timing includes the repeated request and the cookie patch, not just the decoding.
// SkipWithError() does not leave the loop, hence the break.
void BM_Window_TrmLogViewModel(benchmark::State& state)
{
    for (auto _ : state) {
        fixture->deliver();
        if (fixture->model->loadedCount() != Rows) {
            state.SkipWithError("reply not taken");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}

} // namespace

BENCHMARK(BM_Window_StandardItemModel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Window_TrmLogViewModel)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Holds a widget, so it is built after QApplication and destroyed before it.
    Fixture f;
    fixture = &f;
    const bool ran = runBenchmarks(&argc, argv);
    fixture = nullptr;
    return ran ? 0 : 1;
}
