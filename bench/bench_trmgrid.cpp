// The monitoring grid with 20,000 terminals on a 1400 x 900 offscreen page,
// against what an owner would build from Qt's stock classes:
// - status records: 2,000 live state changes with the grid shown, then one
//   repaint; the baseline writes the same states into a QVector of structs
//   behind a QAbstractListModel with one dataChanged per record, then
//   repaints a QListView in icon mode whose delegate draws the same fill and
//   two lines;
// - repaint: one repaint of the visible tiles against the same QListView;
// - rebuild: the grid model's rebuild after a terminal table change against
//   QSortFilterProxyModel::invalidateFilter with the same two criteria
//   (in service, with a watchdog unit).

#include "BenchSupport.h"
#include "RootModel.h"
#include "TrmGridView.h"
#include "TrmGridViewModel.h"
#include "TrmGridWidget.h"
#include "TrmListModel.h"
#include "TrmStateText.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QListView>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The counts follow from the patterns in Fleet. Every tenth terminal has no watchdog unit (2,000),
// and i % 40 == 7 blocks 500 others, since such an i is never a multiple of ten. That leaves
// 18,000 live models and 17,500 terminals in service.
constexpr int TerminalCount = 20000;
constexpr int RecordsPerBatch = 2000;
constexpr int PageWidth = 1400;
constexpr int PageHeight = 900;
// The even bits 0 to 34 are set and the odd ones are clear. stateOf flips bit 11, so an odd batch
// + k gives 0x0555555D55 and an even one gives this value unchanged.
constexpr quint64 HealthyState = 0x0555555555ULL;

// The model tree of a logged-in client with the terminal table and the
// live models filled.
struct Fleet
{
    RootModel root;
    // Raw pointers to models obtained from root's terminal list, one for each terminal with a
    // watchdog unit, blocked ones included. They are for use only while root exists.
    QVector<TrmModel*> live;

    Fleet()
    {
        // The global is set before the tables are filled and cleared again in the destructor, so
        // it points at this tree for as long as the tree is usable. A second Fleet would take the
        // global over from the first.
        rootModelPtr = &root;
        StaticTableModel* tables = root.dataModel->staticTableModel.typed();
        for (int i = 1; i <= 6; ++i) {
            OrgTableRow org;
            org.id = i;
            org.name = QStringLiteral("Банк %1").arg(i);
            tables->orgTableModel->table()->append(org);
        }
        for (int i = 1; i <= 22; ++i) {
            CityTableRow city;
            city.id = i;
            city.region = 1 + i % 5;
            city.name = QStringLiteral("Город %1").arg(i);
            tables->cityTableModel->table()->append(city);
        }
        TrmTable* trms = tables->trmTableModel->table();
        TrmListModel* list = root.dataModel->trmListModelPtr.typed();
        for (int i = 0; i < TerminalCount; ++i) {
            TrmTableRow row;
            row.id = 1001 + i;
            row.wdha = i % 10 == 0 ? 0 : 5001 + i;
            row.blocked = i % 40 == 7;
            // Organisation ids cycle through 1 to 6 and city ids through 1 to 22, exactly the ids
            // appended above. TileListModel relies on this, as it uses the result of rowById
            // without a null check.
            row.orgId = 1 + i % 6;
            row.cityId = 1 + i % 22;
            row.pcnum = QStringLiteral("%1").arg(10000000 + i * 7);
            row.cityAddr = QStringLiteral("ул. Ленина, д. %1").arg(i % 150);
            trms->append(row);
            if (row.wdha > 0) {
                TrmModel* trm = list->findOrCreateTrm(row.id).typed();
                trm->trmState->setValue(TrmState(HealthyState), nullptr);
                live.append(trm);
            }
        }
        // One announcement after the last row, not one for each of the 20,000 appends.
        tables->trmTableModel->emitChanged(nullptr);
    }

    ~Fleet() { rootModelPtr = nullptr; }

    // The k-th record of a batch: a card reader error that comes and goes.
    static quint64 stateOf(int batch, int k) { return HealthyState ^ (quint64((batch + k) & 1) << 11); }

    // What the status reader does for one record.
    void apply(TrmModel* trm, quint64 state)
    {
        // The state is stored before the id is announced, so a listener that looks the terminal up
        // on the announcement already finds the new state.
        trm->trmState->setValue(TrmState(state), this);
        MoxIntModel* changed = root.dataModel->trmIdTrmStateChanged.typed();
        changed->setValueQuietly(trm->trmId());
        changed->emitChanged(this);
    }
};

Fleet& fleet()
{
    // Built on the first call and kept until the process exits. All the benchmarks share this
    // tree, so states written by one are still there for the next.
    static Fleet instance;
    return instance;
}

// The baseline: a vector of structs, texts and colours computed on read.
struct Tile
{
    int id;
    int wdha;
    QString org;
    QString pcnum;
    QString city;
    quint64 state;
};

class TileListModel : public QAbstractListModel
{
public:
    // Takes a snapshot: texts and ids are copied into tiles that all start as HealthyState, and
    // later changes to the fleet do not reach them. The same two criteria as InServiceProxy leave
    // 17,500 rows.
    explicit TileListModel(const Fleet& f)
    {
        const TrmTable* trms = f.root.dataModel->staticTableModel->trmTableModel->table();
        const OrgTable* orgs = f.root.dataModel->staticTableModel->orgTableModel->table();
        const CityTable* cities = f.root.dataModel->staticTableModel->cityTableModel->table();
        for (const TrmTableRow* row : trms->rows()) {
            if (row->wdha <= 0 || row->blocked)
                continue;
            m_tiles.append({row->id, row->wdha, orgs->rowById(row->orgId)->name, row->pcnum,
                            cities->rowById(row->cityId)->name, HealthyState});
        }
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_tiles.size();
    }

    // Expects a valid index, since at() does not accept a row outside the vector. The three roles
    // are what TileDelegate reads: first line, fill colour and second line.
    QVariant data(const QModelIndex& index, int role) const override
    {
        const Tile& t = m_tiles.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
            // For i = 1 this gives "5002: 10000007 Банк 2 Город 2". The string is put together on
            // every read, so its cost falls into each repaint.
            return QString::number(t.wdha) + QLatin1String(": ") + t.pcnum + QLatin1Char(' ') + t.org
                + QLatin1Char(' ') + t.city;
        case Qt::BackgroundRole:
            return QColor::fromRgba(trmStateColor(TrmState(t.state)));
        case Qt::UserRole:
            return trmStateText(TrmState(t.state));
        default:
            return QVariant();
        }
    }

    void setState(int row, quint64 state)
    {
        m_tiles[row].state = state;
        const QModelIndex i = index(row);
        emit dataChanged(i, i);
    }

private:
    QVector<Tile> m_tiles;
};

class TileDelegate : public QStyledItemDelegate
{
public:
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Two pixels are left free on each side, so neighbouring tiles stand four pixels apart.
        QRect r = option.rect.adjusted(2, 2, -2, -2);
        painter->setPen(QPen(Qt::black, 1));
        painter->setBrush(index.data(Qt::BackgroundRole).value<QColor>());
        // A one pixel pen draws the right and bottom edges just outside the given rectangle, so it
        // is made one pixel smaller to keep the frame within r.
        painter->drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(3, 3, -3, -3);
        const int half = r.height() / 2;
        painter->drawText(QRectF(r.left(), r.top(), r.width(), half), index.data().toString(), QTextOption());
        painter->drawText(QRectF(r.left(), r.top() + half, r.width(), half), index.data(Qt::UserRole).toString(),
                          QTextOption());
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return QSize(TrmGridView::DefaultCellWidth, TrmGridView::DefaultCellHeight);
    }
};

struct Baseline
{
    // The view only borrows the model and the delegate. Members are destroyed in reverse order, so
    // the view, declared last, goes before what it points to; keep this order.
    TileListModel model{fleet()};
    TileDelegate delegate;
    QListView view;

    Baseline()
    {
        view.setViewMode(QListView::IconMode);
        view.setMovement(QListView::Static);
        view.setResizeMode(QListView::Adjust);
        // Lets the view take one size for all 17,500 items instead of asking the delegate for
        // each.
        view.setUniformItemSizes(true);
        view.setGridSize(QSize(TrmGridView::DefaultCellWidth, TrmGridView::DefaultCellHeight));
        view.setItemDelegate(&delegate);
        view.setModel(&model);
        view.resize(PageWidth, PageHeight);
        view.show();
        // Showing, layout and the first paint are finished here, so the timed loops start with a
        // settled view.
        QApplication::processEvents();
        view.viewport()->repaint();
    }
};

struct Grid
{
    TrmGridWidget page;

    Grid()
    {
        fleet();
        page.resize(PageWidth, PageHeight);
        page.show();
        QApplication::processEvents();
        page.view()->viewport()->repaint();
    }
};

void BM_StatusRecords_ListView(benchmark::State& state)
{
    Baseline baseline;
    const int rows = baseline.model.rowCount();
    int batch = 0;
    for (auto _ : state) {
        // 13 has no common factor with the 17,500 rows, so one batch touches 2,000 different rows
        // even where it wraps: in batch 0, k = 1347 gives 17511 % 17500 = row 11. The batch term
        // moves the starting row.
        for (int k = 0; k < RecordsPerBatch; ++k)
            baseline.model.setState((batch * 7919 + k * 13) % rows, Fleet::stateOf(batch, k));
        // repaint() paints at once, whereas update() would only queue the work and leave it
        // outside the measured iteration.
        baseline.view.viewport()->repaint();
        ++batch;
    }
}

void BM_StatusRecords_TrmGrid(benchmark::State& state)
{
    Grid grid;
    Fleet& f = fleet();
    const int count = f.live.size();
    int batch = 0;
    for (auto _ : state) {
        // The same walk over 18,000 live models, which 13 does not divide evenly either, so again
        // no model is met twice in a batch.
        for (int k = 0; k < RecordsPerBatch; ++k)
            f.apply(f.live.at((batch * 7919 + k * 13) % count), Fleet::stateOf(batch, k));
        // Each record has announced its own id in apply; the list as a whole is announced once per
        // batch, before the repaint.
        f.root.dataModel->trmListModelPtr->emitChanged(&f);
        grid.page.view()->viewport()->repaint();
        ++batch;
    }
}

void BM_Repaint_ListView(benchmark::State& state)
{
    Baseline baseline;
    for (auto _ : state)
        baseline.view.viewport()->repaint();
}

void BM_Repaint_TrmGrid(benchmark::State& state)
{
    Grid grid;
    for (auto _ : state)
        grid.page.view()->viewport()->repaint();
}

// The same two criteria as the grid's filter 0.
class InServiceProxy : public QSortFilterProxyModel
{
public:
    explicit InServiceProxy(const TrmTable* table) : m_table(table) {}
    // invalidateFilter is protected in QSortFilterProxyModel, so the benchmark needs this way in.
    void refilter() { invalidateFilter(); }

protected:
    // Reads the table directly and not through the source model's data(). This works because
    // TrmRowsModel maps row n to table row n.
    bool filterAcceptsRow(int sourceRow, const QModelIndex&) const override
    {
        const TrmTableRow* row = m_table->row(sourceRow);
        return row && !row->blocked && row->wdha > 0;
    }

private:
    const TrmTable* m_table;
};

// The thinnest source the proxy can have: it holds no rows of its own and answers from the table,
// which must outlive it.
class TrmRowsModel : public QAbstractListModel
{
public:
    explicit TrmRowsModel(const TrmTable* table) : m_table(table) {}
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_table->size();
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(m_table->row(index.row())->id) : QVariant();
    }

private:
    const TrmTable* m_table;
};

void BM_Rebuild_ProxyInvalidateFilter(benchmark::State& state)
{
    const TrmTable* table = fleet().root.dataModel->staticTableModel->trmTableModel->table();
    TrmRowsModel source(table);
    InServiceProxy proxy(table);
    proxy.setSourceModel(&source);
    // Makes the proxy build its first mapping before the timing starts, so that each iteration
    // measures filtering again and not the initial setup.
    benchmark::DoNotOptimize(proxy.rowCount());
    for (auto _ : state) {
        proxy.refilter();
        // The proxy maps lazily; asking for the rows makes it filter.
        benchmark::DoNotOptimize(proxy.rowCount());
    }
    // 17,500 here. Comparing it with the same counter of the grid model shows whether both sides
    // kept the same number of rows.
    state.counters["rows"] = proxy.rowCount();
}

void BM_Rebuild_TrmGridModel(benchmark::State& state)
{
    Fleet& f = fleet();
    TrmGridViewModel model;
    for (auto _ : state) {
        // No row is changed; the announcement alone starts the rebuild. Other listeners of the
        // table would be timed as well, but the grid pages are local to their own benchmarks and
        // gone by now.
        f.root.dataModel->staticTableModel->trmTableModel->emitChanged(nullptr);
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["rows"] = model.rowCount();
}

} // namespace

BENCHMARK(BM_StatusRecords_ListView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatusRecords_TrmGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Repaint_ListView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Repaint_TrmGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rebuild_ProxyInvalidateFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rebuild_TrmGridModel)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
