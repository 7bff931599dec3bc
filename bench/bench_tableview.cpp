// TableView against a plain QTableView over the same 100,000-row model: the
// time to sort by a column and to copy 10,000 selected rows to the
// clipboard. The plain view has no copy of a selection of its own, so its
// copy is the straightforward one an owner would write: the selection
// model's selectedIndexes(),
// sorted by row and visual column, joined with TAB and newline. Both views
// are shown on the offscreen platform.

#include "BenchSupport.h"
#include "TableView.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <QVector>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <numeric>

namespace {

// Times the same two operations, a sort and a copy of selected rows, through either view class, so
// that the difference between two figures is the view's and not the data's. A benchmark makes its
// own RecordModel, hands it to makeView for a shown view, and does any selecting and column moving
// before its timed loop. The model is declared before the view in each benchmark, so it is
// destroyed after the view that points at it.
constexpr int RowCount = 100000;
constexpr int CopiedRows = 10000;

struct Record
{
    int id;
    QString name;
    QString city;
    int amount;
};

class RecordModel : public QAbstractTableModel
{
public:
    // The generator starts from a fixed number and its quint32 arithmetic wraps, so every run
    // sorts and copies the same rows.
    RecordModel()
    {
        m_records.reserve(RowCount);
        quint32 x = 12345;
        for (int i = 0; i < RowCount; ++i) {
            x = x * 1103515245u + 12345u;
            // The remainders make ties on purpose-sized ranges: at most 97 different cities and
            // 99,991 different names over 100,000 rows, while the id equals the row's first
            // position.
            m_records.append({i, QStringLiteral("Terminal %1").arg(x % 99991),
                              QStringLiteral("City %1").arg(x % 97), int(x % 100000)});
        }
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_records.size();
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 4; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Other roles get an empty QVariant, so fonts, colours and alignment stay at the view's
        // defaults.
        if (role != Qt::DisplayRole)
            return QVariant();
        const Record& r = m_records.at(index.row());
        switch (index.column()) {
        case 0: return r.id;
        case 1: return r.name;
        case 2: return r.city;
        default: return r.amount;
        }
    }

    // Sorts the records themselves, between the two layout signals that tell the attached view to
    // drop what it knows of the old order.
    void sort(int column, Qt::SortOrder order) override
    {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        auto less = [column](const Record& a, const Record& b) {
            switch (column) {
            case 0: return a.id < b.id;
            case 1: return a.name < b.name;
            case 2: return a.city < b.city;
            default: return a.amount < b.amount;
            }
        };
        // Descending swaps the arguments instead of negating less, which would break the strict
        // ordering the sort requires. Ties also keep their order: two rows of one city at 3 and 8
        // stay in that order in both directions.
        if (order == Qt::AscendingOrder)
            std::stable_sort(m_records.begin(), m_records.end(), less);
        else
            std::stable_sort(m_records.begin(), m_records.end(),
                             [&less](const Record& a, const Record& b) { return less(b, a); });
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

private:
    QVector<Record> m_records;
};

// The view does not own the model, so the caller must keep the model alive for longer than the
// returned view.
template<class View>
std::unique_ptr<View> makeView(RecordModel* model)
{
    auto view = std::make_unique<View>();
    view->setModel(model);
    view->resize(800, 600);
    view->show();
    return view;
}

void selectFirstRows(QTableView* view)
{
    QAbstractItemModel* model = view->model();
    // The range names column 0 only; the Rows flag widens it to whole rows, giving 10,000 x 4 =
    // 40,000 selected indexes.
    view->selectionModel()->select(QItemSelection(model->index(0, 0), model->index(CopiedRows - 1, 0)),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

QString plainSelectionText(const QTableView* view)
{
    QModelIndexList indexes = view->selectionModel()->selectedIndexes();
    const QHeaderView* header = view->horizontalHeader();
    std::sort(indexes.begin(), indexes.end(), [header](const QModelIndex& a, const QModelIndex& b) {
        if (a.row() != b.row())
            return a.row() < b.row();
        // Columns are compared by where the header shows them. With section 3 moved to the front,
        // a row reads amount, id, name, city.
        return header->visualIndex(a.column()) < header->visualIndex(b.column());
    });
    QString text;
    // No valid index has row -1, so it marks the first cell, which gets no separator before it;
    // the text therefore ends without a newline.
    int previousRow = -1;
    for (const QModelIndex& index : qAsConst(indexes)) {
        if (previousRow != -1)
            text += index.row() == previousRow ? QLatin1Char('\t') : QLatin1Char('\n');
        previousRow = index.row();
        text += index.data().toString();
    }
    return text;
}

template<class View>
void sortByColumn(benchmark::State& state)
{
    RecordModel model;
    auto view = makeView<View>(&model);
    // The direction turns over at each iteration, so after the first one each sort starts from
    // rows in the opposite order rather than from rows already sorted.
    bool descending = false;
    for (auto _ : state) {
        view->sortByColumn(1, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        descending = !descending;
    }
    state.SetItemsProcessed(state.iterations() * RowCount);
}

void BM_SortByColumn_PlainTableView(benchmark::State& state) { sortByColumn<QTableView>(state); }
void BM_SortByColumn_TableView(benchmark::State& state) { sortByColumn<TableView>(state); }

void BM_CopyRows_PlainTableView(benchmark::State& state)
{
    RecordModel model;
    auto view = makeView<QTableView>(&model);
    view->horizontalHeader()->moveSection(3, 0);
    selectFirstRows(view.get());
    for (auto _ : state)
        QGuiApplication::clipboard()->setText(plainSelectionText(view.get()));
    state.SetItemsProcessed(state.iterations() * CopiedRows);
}

void BM_CopyRows_TableView(benchmark::State& state)
{
    RecordModel model;
    auto view = makeView<TableView>(&model);
    view->horizontalHeader()->moveSection(3, 0);
    selectFirstRows(view.get());
    // Compared once outside the timing; on a difference the loop below runs no iterations.
    if (view->selectionText() != plainSelectionText(view.get()))
        state.SkipWithError("the two copies differ");
    for (auto _ : state)
        view->copySelection();
    state.SetItemsProcessed(state.iterations() * CopiedRows);
}

} // namespace

BENCHMARK(BM_SortByColumn_PlainTableView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByColumn_TableView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyRows_PlainTableView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyRows_TableView)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
