// The terminal list model with 20,000 terminals against what an owner would
// build from Qt's stock classes:
// - local pass and sort: the local filters (in service, 18 of 20 regions)
//   and the sort by organisation, over terminals of 50 organisations
//   interleaved, against QSortFilterProxyModel filtering and sorting a plain
//   model of the same terminals by the organisation's name. With so many
//   equal keys the model's order (that of the exchange pass the dictionary
//   sorts are defined by) costs a quadratic pass, which is most of its time;
// - status records: a status set of 2,000 records applied to the live
//   models with the list shown, the view reset as the list window resets it
//   on the set's announcement, then one repaint; the baseline decodes the
//   same bytes into a plain model, one dataChanged per record, under a
//   QTableView of the same size, then repaints it;
// - pages: 40 command 10 replies of 500 terminals through the model's real
//   reply path (its requests go to a stand-in whose terminal device stays
//   silent), against QJsonDocument::fromJson of the same 40 texts alone;
// - header clicks: a list of 60,000 terminals sorted by organisation and by
//   address, each direction in turn, through the model's sort (keys taken,
//   rows put in order, the model reset), against std::stable_sort over the
//   same keys prepared beforehand (the organisations' ranks by name, the
//   addresses case-folded). Target: within 3x.
//
// The ratios are printed at the end.

#include "BenchSupport.h"
#include "JsonHandler.h"
#include "LiabilityShortText.h"
#include "ShellHelpers.h"
#include "SilentStandinSession.h"
#include "StatusSetBytes.h"
#include "StaticTableModel.h"
#include "TrmListModel.h"
#include "TrmStateText.h"
#include "TrmStatusCvdh.h"
#include "TrmTableCvdh.h"
#include "TrmTableViewModel.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int TerminalCount = 20000;
constexpr int LongListCount = 60000;
constexpr int PageRows = 500;
constexpr int PageCount = TerminalCount / PageRows;
constexpr int RecordsPerSet = 2000;
constexpr int OrgCount = 50;
constexpr int RegionCount = 20;
constexpr int CityCount = 200;
constexpr int TrmTypeCount = 12;
constexpr int LiabilityCount = 30;
constexpr int FirstTrmId = 1001;
constexpr int ViewWidth = 1200;
constexpr int ViewHeight = 800;
constexpr quint64 HealthyState = 0x0555555554ULL;
// The local filters of the first pair leave out these regions.
constexpr int ExcludedRegions = 2;

TrmTableRow makeTerminal(int i)
{
    TrmTableRow row;
    row.id = FirstTrmId + i;
    row.cts = MoxTimestamp::fromMSecsSinceEpoch(1262304000000LL + qint64(i) * 3600000);
    row.blocked = i % 40 == 7;
    row.crtUserId = 1;
    row.wdha = i % 10 == 0 ? 0 : 5001 + i;
    // Interleaved, so that equal keys lie far apart.
    row.orgId = 1 + (i * 7) % OrgCount;
    row.trmTypeId = 1 + i % TrmTypeCount;
    row.cityId = 1 + (i * 13) % CityCount;
    row.cityAddr = QStringLiteral("ул. Ленина, д. %1").arg(i % 150);
    row.lat = 55.75f + float(i % 100) / 1000;
    row.lon = 37.61f + float(i % 70) / 1000;
    row.intnum = QString::number(400000 + i);
    row.srnum = QStringLiteral("SN-%1").arg(7300000 + i * 3);
    row.pcnum = QString::number(10000000 + i * 7);
    row.assignts = MoxTimestamp::fromMSecsSinceEpoch(1420070400000LL + qint64(i) * 60000);
    row.liabilityId = 1 + i % LiabilityCount;
    row.permission = 10;
    row.owner_id = 1;
    row.owner_name = QStringLiteral("Демидов Олег Павлович");
    row.project_id = 1 + i % 3;
    row.project_name = QStringLiteral("Модернизация парка %1").arg(1 + i % 3);
    return row;
}

// A terminal as the server's JSON list carries it.
QJsonObject jsonOf(const TrmTableRow& row)
{
    return QJsonObject{{"id", row.id},
                       {"cts", double(row.cts.toMSecsSinceEpoch())},
                       {"blocked", row.blocked},
                       {"crtUserId", row.crtUserId},
                       {"wdha", row.wdha},
                       {"orgId", row.orgId},
                       {"trmTypeId", row.trmTypeId},
                       {"trmSoftId", row.trmSoftId},
                       {"descrip", row.descrip.toString()},
                       {"cityId", row.cityId},
                       {"cityAddr", row.cityAddr.toString()},
                       {"lat", double(row.lat)},
                       {"lon", double(row.lon)},
                       {"intnum", row.intnum.toString()},
                       {"srnum", row.srnum.toString()},
                       {"pcnum", row.pcnum.toString()},
                       {"assignts", double(row.assignts.toMSecsSinceEpoch())},
                       {"liabilityId", row.liabilityId},
                       {"permission", double(row.permission)},
                       {"owner_id", row.owner_id},
                       {"owner_name", row.owner_name.toString()},
                       {"project_id", row.project_id},
                       {"project_name", row.project_name.toString()}};
}

// The JSON text of page p, as JsonHandler writes it.
QByteArray pageText(const std::vector<TrmTableRow>& terminals, int page, int total = TerminalCount)
{
    QJsonArray devices;
    for (int i = page * PageRows; i < (page + 1) * PageRows; ++i)
        devices.append(jsonOf(terminals[size_t(i)]));
    MoxOStream out;
    JsonHandler::writeData(out, QJsonObject{{"total", total}, {"devices", devices}});
    MoxFixedBuf buf;
    buf.data = QByteArray(out.buffer()->constData(), out.buffer()->len);
    buf.len = buf.data.size();
    MoxIStream in(&buf, 0);
    QByteArray text;
    in.readByteArray(text);
    return text;
}

// The command 10 message carrying a page's text.
QByteArray pageMessage(const QByteArray& text)
{
    QByteArray message(8, '\0');
    message[0] = char(0xFE);
    message[6] = char(KelcDev::TrmTable);
    message[7] = char(TrmTableCvdh::ResPage);
    char length[4];
    qToLittleEndian<qint32>(text.size(), length);
    message.append(length, 4);
    message.append(text);
    qToLittleEndian<quint32>(quint32(message.size()), message.data() + 1);
    return message;
}

struct Session : SilentStandinSession
{
    std::vector<TrmTableRow> terminals;
    std::vector<QByteArray> texts;
    std::vector<QByteArray> pages;
    MoxFixedBuf statusSets[2];

    StaticTableModel* tables() const { return root->dataModel->staticTableModel.typed(); }

    void fill()
    {
        StaticTableModel* t = tables();
        static const char* const words[] = {"Восход", "Альфа", "Северный", "Меридиан", "Заря",
                                            "Капитал", "Урал", "Балтика", "Кредо", "Гарант"};
        for (int i = 1; i <= OrgCount; ++i) {
            OrgTableRow org;
            org.id = i;
            org.name = QStringLiteral("Банк «%1» %2").arg(QString::fromUtf8(words[(i * 3) % 10])).arg(i);
            t->orgTableModel->table()->append(org);
        }
        for (int i = 1; i <= RegionCount; ++i) {
            RegionTableRow region;
            region.id = i;
            region.name = QStringLiteral("Область %1").arg(i);
            t->regionTableModel->table()->append(region);
        }
        for (int i = 1; i <= CityCount; ++i) {
            CityTableRow city;
            city.id = i;
            city.region = 1 + i % RegionCount;
            city.name = QStringLiteral("Город %1").arg(i);
            t->cityTableModel->table()->append(city);
        }
        for (int i = 1; i <= TrmTypeCount; ++i) {
            TrmTypeTableRow type;
            type.id = i;
            type.name = QStringLiteral("NCR SelfServ %1").arg(20 + i);
            t->trmTypeTableModel->table()->append(type);
        }
        for (int i = 1; i <= 4; ++i) {
            LiabilityTypeTableRow type;
            type.id = i;
            type.name = QStringLiteral("Тип %1").arg(i);
            type.secondText = QStringLiteral("Т%1").arg(i);
            t->liabilityTypeTableModel->table()->append(type);
        }
        for (int i = 1; i <= LiabilityCount; ++i) {
            LiabilityTableRow term;
            term.id = i;
            term.typeId = 1 + i % 4;
            term.weekDays = 5;
            term.serviceHours = 10;
            term.reactionMinutes = 120;
            term.completionHours = 24;
            t->liabilityTableModel->table()->append(term);
        }

        // The replicated terminal table lists them too, so that the status
        // reader takes their records.
        TrmTable* replicated = t->trmTableModel->table();
        for (int i = 0; i < TerminalCount; ++i) {
            terminals.push_back(makeTerminal(i));
            replicated->append(terminals.back());
        }
        t->trmTableModel->emitChanged(nullptr);

        for (int page = 0; page < PageCount; ++page) {
            texts.push_back(pageText(terminals, page));
            pages.push_back(pageMessage(texts.back()));
        }
        // One record for every tenth terminal.
        for (int variant = 0; variant < 2; ++variant)
            statusSets[variant] = bufferOf(
                statusSetBytes(variant, RecordsPerSet, FirstTrmId, TerminalCount / RecordsPerSet));
    }

    // A load of all pages into the model; false when it did not end with
    // every terminal.
    bool load(TrmTableViewModel& model, const TrmTableFilter& filter)
    {
        model.setFilter(filter);
        for (const QByteArray& page : pages)
            deliver(page);
        // Lets the socket write out the requests.
        QCoreApplication::processEvents();
        return !model.isLoading() && model.loadedTerminals().size() == TerminalCount;
    }
};

Session* session = nullptr;

// In service, every region but the last two.
TrmTableFilter localFilter()
{
    TrmTableFilter filter;
    filter.blockedFilter = 0;
    for (int region = 1; region <= RegionCount - ExcludedRegions; ++region)
        filter.regions.append(region);
    return filter;
}

// The same terminals as the model's, texts computed on read as the model
// computes them.
class PlainTrmModel : public QAbstractTableModel
{
public:
    explicit PlainTrmModel(const std::vector<TrmTableRow>& rows) : m_rows(rows) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : TrmTableViewModel::ColumnCount;
    }

    const TrmTableRow& row(int r) const { return m_rows[size_t(r)]; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return QVariant();
        const TrmTableRow& r = row(index.row());
        const int column = index.column();
        if (column >= TrmTableViewModel::StateColumn)
            return liveData(index.row(), column, role);
        if (role != Qt::DisplayRole)
            return QVariant();
        StaticTableModel* t = session->tables();
        switch (column) {
        case TrmTableViewModel::IdColumn: return r.id;
        case TrmTableViewModel::CtsColumn: return r.cts.toDateTime().toString(QStringLiteral("dd.MM.yyyy"));
        case TrmTableViewModel::OrgColumn: return nameOf(t->orgTableModel->table()->rowById(r.orgId));
        case TrmTableViewModel::ProjectColumn: return r.project_name;
        case TrmTableViewModel::LiabilityColumn: return liabilityShortText(r.liabilityId);
        case TrmTableViewModel::OwnerColumn: return r.owner_name;
        case TrmTableViewModel::TrmTypeColumn: return nameOf(t->trmTypeTableModel->table()->rowById(r.trmTypeId));
        case TrmTableViewModel::SrnumColumn: return r.srnum;
        case TrmTableViewModel::PcnumColumn: return r.pcnum;
        case TrmTableViewModel::RegionColumn: {
            const CityTableRow* city = t->cityTableModel->table()->rowById(r.cityId);
            return city ? nameOf(t->regionTableModel->table()->rowById(city->region)) : QVariant();
        }
        case TrmTableViewModel::CityColumn: return nameOf(t->cityTableModel->table()->rowById(r.cityId));
        case TrmTableViewModel::AddressColumn: return r.cityAddr;
        case TrmTableViewModel::WdhaColumn: return r.wdha;
        default: return QVariant();
        }
    }

    // The live values, held in the rows here.
    struct Live
    {
        quint64 state = HealthyState;
        QDateTime lastConnect;
        int temperature = TrmModel::NoTemperature;
    };

    void setLive(int r, const Live& live)
    {
        m_live[r] = live;
        emit dataChanged(index(r, TrmTableViewModel::StateColumn), index(r, TrmTableViewModel::TemperatureColumn));
    }

private:
    template<class Row>
    static QVariant nameOf(const Row* row)
    {
        return row ? QVariant(row->name) : QVariant();
    }

    QVariant liveData(int r, int column, int role) const
    {
        const Live live = m_live.value(r);
        if (column == TrmTableViewModel::StateColumn) {
            if (row(r).wdha <= 0)
                return QVariant();
            if (role == Qt::BackgroundRole)
                return QColor::fromRgba(trmStateColor(TrmState(live.state)));
            return role == Qt::DisplayRole ? QVariant(trmStateText(TrmState(live.state))) : QVariant();
        }
        if (role != Qt::DisplayRole)
            return QVariant();
        if (column == TrmTableViewModel::LastConnectColumn)
            return live.lastConnect.isValid() && live.lastConnect.toSecsSinceEpoch() > 10000
                ? QVariant(dateTimeText(live.lastConnect))
                : QVariant();
        return live.temperature >= -99 && live.temperature <= 119 ? QVariant(QString::number(live.temperature))
                                                                 : QVariant();
    }

    const std::vector<TrmTableRow>& m_rows;
    QHash<int, Live> m_live;
};

// The local filters of localFilter(), over the plain model's rows.
class LocalFilterProxy : public QSortFilterProxyModel
{
public:
    explicit LocalFilterProxy(const PlainTrmModel* source) : m_source(source)
    {
        for (int region = 1; region <= RegionCount - ExcludedRegions; ++region)
            m_regions.insert(region);
    }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex&) const override
    {
        const TrmTableRow& row = m_source->row(sourceRow);
        if (row.blocked)
            return false;
        const CityTableRow* city = session->tables()->cityTableModel->table()->rowById(row.cityId);
        return !city || m_regions.contains(city->region);
    }

private:
    const PlainTrmModel* m_source;
    QSet<int> m_regions;
};

void BM_LocalPassSortByOrg_TrmTableViewModel(benchmark::State& state)
{
    TrmTableViewModel model;
    if (!session->load(model, localFilter())) {
        state.SkipWithError("the terminals did not load");
        return;
    }
    model.sort(TrmTableViewModel::OrgColumn, Qt::AscendingOrder);
    for (auto _ : state) {
        // The end of a load: the local filters, then the stored sort.
        model.requestPage(false);
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["rows"] = model.rowCount();
    state.SetBytesProcessed(int64_t(state.iterations()) * TerminalCount);
}

void BM_LocalPassSortByOrg_SortFilterProxy(benchmark::State& state)
{
    PlainTrmModel source(session->terminals);
    LocalFilterProxy proxy(&source);
    proxy.setSortCaseSensitivity(Qt::CaseInsensitive);
    proxy.setSourceModel(&source);
    proxy.sort(TrmTableViewModel::OrgColumn, Qt::AscendingOrder);
    for (auto _ : state) {
        proxy.invalidate();
        // The proxy maps lazily; asking for the rows makes it filter and sort.
        benchmark::DoNotOptimize(proxy.rowCount());
    }
    state.counters["rows"] = proxy.rowCount();
    state.SetBytesProcessed(int64_t(state.iterations()) * TerminalCount);
}

std::unique_ptr<QTableView> showView(QAbstractItemModel* model)
{
    auto view = std::make_unique<QTableView>();
    view->setModel(model);
    view->resize(ViewWidth, ViewHeight);
    view->show();
    QApplication::processEvents();
    view->viewport()->repaint();
    return view;
}

// What the list window does when the live terminal list announces a status
// set: the view drops its state and asks every visible cell again.
class ResetOnStatusSet : public MoxHandler
{
public:
    explicit ResetOnStatusSet(QAbstractItemView* view) : m_view(view) {}
    void changeModelEvent(MoxChangeModelEvent*) override { m_view->reset(); }

private:
    QAbstractItemView* m_view;
};

void BM_StatusRecords_TrmTableViewModel(benchmark::State& state)
{
    TrmTableViewModel model;
    if (!session->load(model, TrmTableFilter())) {
        state.SkipWithError("the terminals did not load");
        return;
    }
    const std::unique_ptr<QTableView> view = showView(&model);
    ResetOnStatusSet window(view.get());
    window.attach(session->root->dataModel->trmListModelPtr);
    TrmStatusCvdh reader(session->root->dataModel);
    auto apply = [&reader](int n) {
        MoxIStream in(&session->statusSets[n & 1], 0);
        return reader.readStates(in);
    };
    // The set that follows every login has made the live models already.
    apply(0);
    int n = 1;
    for (auto _ : state) {
        if (!apply(n++)) {
            state.SkipWithError("status set not read");
            break;
        }
        view->viewport()->repaint();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * RecordsPerSet);
}

void BM_StatusRecords_PlainTableView(benchmark::State& state)
{
    PlainTrmModel model(session->terminals);
    QHash<int, int> rowOf;
    for (int r = 0; r < model.rowCount(); ++r)
        rowOf.insert(model.row(r).id, r);
    const std::unique_ptr<QTableView> view = showView(&model);
    auto apply = [&model, &rowOf](int n) {
        MoxIStream in(&session->statusSets[n & 1], 0);
        qint32 stamp = 0;
        in.readInt32(stamp);
        while (in.remaining() > 0) {
            qint32 id = 0;
            quint32 lastConnect = 0;
            qint8 temperature = 0;
            quint64 word = 0;
            quint32 times[14];
            if (!in.readInt32(id) || !in.readInt32(lastConnect) || !in.readInt8(temperature) || !in.readInt64(word))
                break;
            for (quint32& t : times)
                in.readInt32(t);
            const auto it = rowOf.constFind(id);
            if (it == rowOf.constEnd())
                continue;
            PlainTrmModel::Live live;
            live.state = word;
            live.lastConnect = QDateTime::fromSecsSinceEpoch(lastConnect, Qt::UTC);
            live.temperature = temperature;
            model.setLive(it.value(), live);
        }
    };
    // As for the model: the values of the set after login are in place.
    apply(0);
    int n = 1;
    for (auto _ : state) {
        apply(n++);
        view->viewport()->repaint();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * RecordsPerSet);
}

void BM_Pages_TrmTableViewModel(benchmark::State& state)
{
    for (auto _ : state) {
        TrmTableViewModel model;
        model.setFilter(TrmTableFilter());
        for (const QByteArray& page : session->pages)
            session->deliver(page);
        if (model.isLoading() || model.rowCount() != TerminalCount) {
            state.SkipWithError("the terminals did not load");
            break;
        }
        state.PauseTiming();
        // Lets the socket write out the requests.
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * TerminalCount);
}

void BM_Pages_FromJson(benchmark::State& state)
{
    for (auto _ : state) {
        for (const QByteArray& text : session->texts)
            benchmark::DoNotOptimize(QJsonDocument::fromJson(text));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * TerminalCount);
}

// A model holding the long list, loaded through its reply path.
std::unique_ptr<TrmTableViewModel> longList()
{
    std::vector<TrmTableRow> terminals;
    terminals.reserve(LongListCount);
    for (int i = 0; i < LongListCount; ++i)
        terminals.push_back(makeTerminal(i));
    auto model = std::make_unique<TrmTableViewModel>();
    model->setFilter(TrmTableFilter());
    for (int page = 0; page < LongListCount / PageRows; ++page)
        session->deliver(pageMessage(pageText(terminals, page, LongListCount)));
    QCoreApplication::processEvents();
    if (model->isLoading() || model->rowCount() != LongListCount)
        return nullptr;
    return model;
}

void sortClicks(benchmark::State& state, int column)
{
    const std::unique_ptr<TrmTableViewModel> model = longList();
    if (!model) {
        state.SkipWithError("the terminals did not load");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        model->sort(column, n++ % 2 ? Qt::DescendingOrder : Qt::AscendingOrder);
        benchmark::DoNotOptimize(model->rowAt(0));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * LongListCount);
}

template<class Key>
void stableSortClicks(benchmark::State& state, const std::vector<Key>& prepared)
{
    int n = 0;
    for (auto _ : state) {
        std::vector<Key> keys = prepared;
        if (n++ % 2)
            std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return b < a; });
        else
            std::stable_sort(keys.begin(), keys.end());
        benchmark::DoNotOptimize(keys.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * LongListCount);
}

void BM_SortByOrg60k_TrmTableViewModel(benchmark::State& state)
{
    sortClicks(state, TrmTableViewModel::OrgColumn);
}

void BM_SortByOrg60k_StableSortPreparedKeys(benchmark::State& state)
{
    const QVector<int>* byName = session->tables()->orgTableModel->table()->orderByName();
    QHash<int, int> rankOf;
    for (int k = 0; k < byName->size(); ++k)
        rankOf.insert(byName->at(k), k);
    std::vector<int> ranks;
    ranks.reserve(LongListCount);
    for (int i = 0; i < LongListCount; ++i)
        ranks.push_back(rankOf.value(makeTerminal(i).orgId, byName->size()));
    stableSortClicks(state, ranks);
}

void BM_SortByAddress60k_TrmTableViewModel(benchmark::State& state)
{
    sortClicks(state, TrmTableViewModel::AddressColumn);
}

void BM_SortByAddress60k_StableSortPreparedKeys(benchmark::State& state)
{
    std::vector<QString> addresses;
    addresses.reserve(LongListCount);
    for (int i = 0; i < LongListCount; ++i)
        addresses.push_back(makeTerminal(i).cityAddr.toString().toCaseFolded());
    stableSortClicks(state, addresses);
}

BENCHMARK(BM_LocalPassSortByOrg_TrmTableViewModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocalPassSortByOrg_SortFilterProxy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatusRecords_TrmTableViewModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatusRecords_PlainTableView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pages_TrmTableViewModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pages_FromJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByOrg60k_TrmTableViewModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByOrg60k_StableSortPreparedKeys)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByAddress60k_TrmTableViewModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByAddress60k_StableSortPreparedKeys)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    Session s;
    session = &s;
    if (!s.start({int(KelcDev::TrmTable)}))
        return 1;
    s.fill();

    RatioReporter reporter;
    if (!runBenchmarks(&argc, argv, &reporter))
        return 1;

    // Time ratios, how much longer the model took, from the throughputs
    // of the same work.
    const auto timeRatio = [&reporter](const std::string& ours, const std::string& base) {
        return reporter.throughputRatio(base, ours);
    };
    printRatio("local pass and sort by organisation, model / QSortFilterProxyModel",
               timeRatio("BM_LocalPassSortByOrg_TrmTableViewModel", "BM_LocalPassSortByOrg_SortFilterProxy"),
               "at most 2");
    printRatio("2000 status records with the list shown, model / plain QTableView",
               timeRatio("BM_StatusRecords_TrmTableViewModel", "BM_StatusRecords_PlainTableView"), "at most 2");
    printRatio("40 pages of 500 terminals, model / QJsonDocument::fromJson",
               timeRatio("BM_Pages_TrmTableViewModel", "BM_Pages_FromJson"), "at most 2");
    printRatio("60000 terminals sorted by organisation, model / stable_sort over prepared keys",
               timeRatio("BM_SortByOrg60k_TrmTableViewModel", "BM_SortByOrg60k_StableSortPreparedKeys"), "at most 3");
    printRatio("60000 terminals sorted by address, model / stable_sort over prepared keys",
               timeRatio("BM_SortByAddress60k_TrmTableViewModel", "BM_SortByAddress60k_StableSortPreparedKeys"),
               "at most 3");
    s.stop();
    session = nullptr;
    return 0;
}
