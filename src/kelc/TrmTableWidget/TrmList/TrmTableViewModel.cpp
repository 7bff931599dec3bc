#include "TrmTableViewModel.h"

#include "CommClientModel.h"
#include "LiabilityShortText.h"
#include "MoxLogFile.h"
#include "RootModel.h"
#include "ShownText.h"
#include "StaticTableModel.h"
#include "TrmListModel.h"
#include "TrmCellValues.h"
#include "TrmTableCvdh.h"
#include "ViewModelSort.h"

#include <QHash>
#include <QElapsedTimer>
#include <QTimerEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

template<class TableModelType>
auto* tableOf(const MoxTModelPtr<TableModelType>& model)
{
    TableModelType* m = model.typed();
    return m ? m->table() : nullptr;
}

// Routes the untagged page replies: one entry per request sent, in sending
// order; each reply answers the oldest entry. An entry whose model is gone,
// or whose page was answered by a copy of its request, still takes its
// reply, so that no later request gets an answer to an earlier one.
//
// A request unanswered past its model's reply time-out when another goes
// out is taken for lost (a server or a relay that drops replies): its entry
// goes.
// Kept, it would take the answer to the next request, and that one the
// answer to the request after it, for the rest of the session. A reply
// later than the time-out is then taken by the request after it, which
// asks the same page again, or is dropped when nothing waits.
class PageReplyQueue : public MoxHandler
{
public:
    static PageReplyQueue& instance()
    {
        static PageReplyQueue* queue = new PageReplyQueue;
        return *queue;
    }

    void enqueue(TrmTableViewModel* model)
    {
        follow();
        forgetLost();
        Entry entry;
        entry.model = model;
        entry.timeout = model->replyTimeout();
        entry.sent.start();
        m_waiting.append(entry);
    }

    // The model's requests still waiting answer nothing any more: copies of
    // a page already answered, or the requests of a load that gave up.
    void retire(const TrmTableViewModel* model)
    {
        for (Entry& entry : m_waiting) {
            if (entry.model == model)
                entry.retired = true;
        }
    }

    // The model's time-out passed for every request it has waiting.
    void markOverdue(const TrmTableViewModel* model)
    {
        for (Entry& entry : m_waiting) {
            if (entry.model == model)
                entry.overdue = true;
        }
    }

    // Requests of the model whose replies would still count.
    int awaited(const TrmTableViewModel* model) const
    {
        int count = 0;
        for (const Entry& entry : m_waiting)
            count += entry.model == model && !entry.retired ? 1 : 0;
        return count;
    }

    void changeModelEvent(MoxChangeModelEvent* event) override
    {
        if (event->model == m_appState) {
            auto* state = static_cast<AppStateModel*>(m_appState.get());
            if (state && int(state->value()) < int(APPSTATE_LOGIN_SUCCESS))
                dropAll();
            return;
        }
        if (!(event->model == m_rxBuf) || !m_rxBuf)
            return;
        auto* buf = static_cast<MoxFixedBufModel*>(m_rxBuf.get());
        RxCommMsg msg(&buf->buffer());
        if (msg.devId() != KelcDev::TrmTable || msg.msgId() != TrmTableCvdh::ResPage || m_waiting.isEmpty())
            return;
        const Entry entry = m_waiting.takeFirst();
        if (entry.model && !entry.retired)
            entry.model->readPage(msg);
    }

private:
    struct Entry
    {
        QPointer<TrmTableViewModel> model;
        QElapsedTimer sent;
        // The model's reply time-out when the request left.
        int timeout = TrmTableViewModel::ReplyTimeout;
        bool retired = false;
        bool overdue = false;
    };

    // Observes the receive buffer of the session in force; a new one (a new
    // model tree) starts an empty queue.
    void follow()
    {
        CommClientModel* comm = commClientModel();
        MoxModelPtr rxBuf = comm ? MoxModelPtr(comm->rxBuf) : MoxModelPtr();
        if (!(rxBuf == m_rxBuf)) {
            detach(m_rxBuf);
            m_rxBuf = rxBuf;
            attach(m_rxBuf);
            m_waiting.clear();
        }
        DataModel* data = dataModel();
        MoxModelPtr appState = data ? MoxModelPtr(data->appStateModel) : MoxModelPtr();
        if (!(appState == m_appState)) {
            detach(m_appState);
            m_appState = appState;
            attach(m_appState);
        }
    }

    void forgetLost()
    {
        m_waiting.erase(std::remove_if(m_waiting.begin(), m_waiting.end(),
                                       [](const Entry& entry) {
                                           return entry.overdue || entry.sent.hasExpired(entry.timeout);
                                       }),
                        m_waiting.end());
    }

    void dropAll()
    {
        QList<QPointer<TrmTableViewModel>> waiting;
        for (const Entry& entry : qAsConst(m_waiting))
            waiting.append(entry.model);
        m_waiting.clear();
        for (const QPointer<TrmTableViewModel>& model : waiting) {
            if (model)
                model->requestsDropped();
        }
    }

    MoxModelPtr m_rxBuf;
    MoxModelPtr m_appState;
    QList<Entry> m_waiting;
};

// The fields the list shows, filters or sorts by, and the rights its menu
// reads.
bool sameInTheList(const TrmTableRow& a, const TrmTableRow& b)
{
    return a.cts == b.cts && a.blocked == b.blocked && a.orgId == b.orgId && a.project_id == b.project_id
        && a.liabilityId == b.liabilityId && a.owner_name == b.owner_name && a.trmTypeId == b.trmTypeId
        && a.srnum == b.srnum && a.pcnum == b.pcnum && a.cityId == b.cityId && a.cityAddr == b.cityAddr
        && a.wdha == b.wdha && a.permission == b.permission;
}

void addPresent(QList<int>& list, int value)
{
    if (!list.contains(value))
        list.append(value);
}

bool inFilter(const QList<int>& filter, int value)
{
    return filter.isEmpty() || filter.contains(value);
}

} // namespace

TrmTableViewModel::TrmTableViewModel(QObject* parent)
    : QAbstractTableModel(parent)
    , m_loaded(QByteArrayLiteral("Trm"))
    , m_shown(QByteArrayLiteral("Trm"))
    , m_newLogin([this] { emptyAndAskAgain(); })
{
    m_headers = QStringList{tr("#"), tr("Добавлен"), tr("Организация"), tr("Проект"), tr("УВР"), tr("Создатель"),
                            tr("Модель"), tr("СР №"), tr("ПЦ №"), tr("Область"), tr("Город"), tr("Адрес"),
                            tr("WDHA"), tr("Состояние"), tr("Активность"), tr("t°")};
    if (DataModel* data = dataModel()) {
        m_tables = data->staticTableModel;
        m_trmList = data->trmListModelPtr;
    }
}

TrmTableViewModel::~TrmTableViewModel() = default;

int TrmTableViewModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_shown.size();
}

int TrmTableViewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TrmTableViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return section + 1;
}

Qt::ItemFlags TrmTableViewModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (index.column() == IdColumn)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant TrmTableViewModel::data(const QModelIndex& index, int role) const
{
    const TrmTableRow* row = index.isValid() ? m_shown.row(index.row()) : nullptr;
    if (!row)
        return QVariant();
    if (role == PermissionRole)
        return QVariant::fromValue<quint64>(row->permission);
    if (role == Qt::CheckStateRole) {
        if (index.column() != IdColumn || m_checkLists.off)
            return QVariant();
        return m_checkLists.isChecked(row->id) ? Qt::Checked : Qt::Unchecked;
    }
    if (index.column() >= StateColumn)
        return liveValue(*row, index.column(), role);
    if (role != Qt::DisplayRole)
        return QVariant();
    return ShownText::bounded(displayValue(*row, index.column()));
}

QVariant TrmTableViewModel::displayValue(const TrmTableRow& row, int column) const
{
    StaticTableModel* tables = m_tables.typed();
    switch (column) {
    case IdColumn:
        return row.id;
    case CtsColumn:
        return row.cts.toDateTime().toString(QStringLiteral("dd.MM.yyyy"));
    case OrgColumn:
        return TrmCells::dictionaryName(tables, row, TrmCells::Name::Org);
    case ProjectColumn:
        return row.project_name;
    case LiabilityColumn:
        return liabilityShortText(row.liabilityId);
    case OwnerColumn:
        return row.owner_name;
    case TrmTypeColumn:
        return TrmCells::dictionaryName(tables, row, TrmCells::Name::TrmType);
    case SrnumColumn:
        return row.srnum;
    case PcnumColumn:
        return row.pcnum;
    case RegionColumn:
        return TrmCells::dictionaryName(tables, row, TrmCells::Name::Region);
    case CityColumn:
        return TrmCells::dictionaryName(tables, row, TrmCells::Name::City);
    case AddressColumn:
        return row.cityAddr;
    case WdhaColumn:
        return row.wdha;
    default:
        return QVariant();
    }
}

QVariant TrmTableViewModel::liveValue(const TrmTableRow& row, int column, int role) const
{
    switch (column) {
    case StateColumn:
        return TrmCells::liveValue(m_trmList.typed(), row, TrmCells::Live::State, role);
    case LastConnectColumn:
        return TrmCells::liveValue(m_trmList.typed(), row, TrmCells::Live::LastConnect, role);
    case TemperatureColumn:
        return TrmCells::liveValue(m_trmList.typed(), row, TrmCells::Live::Temperature, role);
    default:
        return QVariant();
    }
}

bool TrmTableViewModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || (index.isValid() && index.column() != IdColumn))
        return true;
    const TrmTableRow* row = index.isValid() ? m_shown.row(index.row()) : nullptr;
    if (!row)
        return false;
    if (value.toInt() == Qt::Checked)
        checkTrmId(m_checkLists, row->id);
    else
        uncheckTrmId(m_checkLists, row->id);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

void TrmTableViewModel::setFilter(const TrmTableFilter& filter)
{
    m_filter = filter;
    requestPage(true);
}

bool TrmTableViewModel::requestPage(bool send)
{
    if (!send) {
        finishLoad();
        return true;
    }
    if (m_loading) {
        // The running load's server criteria are fixed and its replies carry
        // no tag: the new load follows it instead of running beside it.
        m_pendingLoad = true;
        return true;
    }
    m_offset = 0;
    return sendPage();
}

bool TrmTableViewModel::sendPage()
{
    if (m_offset == 0) {
        m_failed = false;
        m_refusal = 0;
    }
    m_attempts = 0;
    setLoading(true);
    if (!askPage()) {
        // Nothing will answer: stay idle, so that the next filter or refresh
        // tries again instead of waiting for a reply that never comes.
        m_offset = 0;
        m_pendingLoad = false;
        setLoading(false);
        return false;
    }
    return true;
}

bool TrmTableViewModel::askPage()
{
    const qint32 project = m_filter.projects.isEmpty() ? 0 : m_filter.projects.first();
    const qint32 org = m_filter.orgs.isEmpty() ? 0 : m_filter.orgs.first();
    if (!TrmTableCvdh::sendReqPage(project, org, m_filter.blockedFilter, m_offset))
        return false;
    PageReplyQueue::instance().enqueue(this);
    ++m_attempts;
    m_replyTimer.start(m_replyTimeout, this);
    return true;
}

void TrmTableViewModel::readPage(RxCommMsg message)
{
    if (!m_loading)
        return;
    PageReplyQueue& queue = PageReplyQueue::instance();
    QJsonValue data;
    const int status = parseReply(message, data);
    // A reply torn or without an envelope is no refusal: the copies of the
    // request may still bring the page.
    if (status != 0 && status != StatusUnreadable && status != StatusNoEnvelope) {
        // The queue gave this model the reply to its oldest request: the
        // refusal is its own. The terminals loaded stay; the load ends and
        // says the code.
        queue.retire(this);
        m_refusal = status;
        finishLoad();
        return;
    }
    if (status != 0 || !data.isObject()) {
        if (queue.awaited(this) == 0)
            finishLoad();
        return;
    }
    // The first reply answers the page; the copies of the request sent
    // after a time-out bring the same page again, and their replies come
    // before those of any later request.
    queue.retire(this);
    m_replyTimer.stop();
    if (m_offset == 0)
        m_loaded.clear();
    const QJsonObject object = data.toObject();
    const QJsonValue totalValue = object.value(QStringLiteral("total"));
    const double totalNumber = totalValue.toDouble(0);
    const qint32 total = (totalNumber == qint32(totalNumber)) ? qint32(totalNumber) : 0;
    const int before = m_loaded.size();
    const QJsonArray devices = object.value(QStringLiteral("devices")).toArray();
    for (const QJsonValue& device : devices) {
        if (!device.isObject())
            continue;
        TrmTableRow row;
        row.readJson(device.toObject());
        if (m_loaded.rowById(row.id))
            continue;
        m_loaded.append(row);
    }
    MoxLogFile::debug(QStringLiteral("was loaded %1 devices").arg(m_loaded.size()));
    // A page that adds nobody ends the load: a total above what the server
    // actually returns would otherwise ask for the same page for ever.
    const bool grew = m_loaded.size() > before;
    if (total > 0 && m_loaded.size() < total && grew && !m_pendingLoad) {
        m_offset = m_loaded.size();
        sendPage();
        return;
    }
    finishLoad();
}

void TrmTableViewModel::followTable(const TrmTable& table)
{
    if (table.isEmpty())
        return;
    const IssueProjectTable* projects = nullptr;
    if (StaticTableModel* tables = m_tables.typed())
        projects = tableOf(tables->issueProjectTableModel);
    QHash<int, MoxText> namedByPages;
    bool pagesRead = false;
    auto projectName = [&](int projectId) -> MoxText {
        if (const IssueProjectTableRow* project = projects ? projects->rowById(projectId) : nullptr)
            return project->name;
        const auto inTree = m_treeProjectNames.constFind(projectId);
        if (inTree != m_treeProjectNames.constEnd())
            return MoxText(inTree.value());
        if (!pagesRead) {
            pagesRead = true;
            for (const TrmTableRow* row : m_loaded.rows()) {
                if (!row->project_name.isEmpty())
                    namedByPages.insert(row->project_id, row->project_name);
            }
        }
        return namedByPages.value(projectId);
    };

    bool changed = false;
    for (int i = 0; i < m_loaded.size(); ++i) {
        const TrmTableRow* held = m_loaded.row(i);
        const TrmTableRow* current = table.rowById(held->id);
        if (!current || sameInTheList(*held, *current))
            continue;
        TrmTableRow updated = *current;
        updated.project_name = current->project_id == held->project_id ? held->project_name
                                                                         : projectName(current->project_id);
        m_loaded.setRow(i, updated);
        changed = true;
    }
    // A running load shows its terminals when it ends.
    if (changed && !m_loading)
        applyLocalFilters();
}

void TrmTableViewModel::emptyAndAskAgain()
{
    // Nothing of the lost session's load counts any more.
    m_probing = false;
    m_replyTimer.stop();
    PageReplyQueue::instance().retire(this);
    m_pendingLoad = false;
    m_offset = 0;
    m_loaded.clear();
    applyLocalFilters();
    setLoading(false);
    sendPage();
}

void TrmTableViewModel::requestsDropped()
{
    if (m_loading)
        finishLoad();
}

void TrmTableViewModel::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_replyTimer.timerId()) {
        QAbstractTableModel::timerEvent(event);
        return;
    }
    m_replyTimer.stop();
    PageReplyQueue::instance().markOverdue(this);
    // A slow server may still answer the request sent: the page is asked
    // again, and whichever reply comes first is taken.
    if (m_loading && m_attempts < MaxPageAttempts && askPage())
        return;
    // Late answers to the requests sent so far are not this load's any more.
    PageReplyQueue::instance().retire(this);
    m_failed = m_loading;
    finishLoad();
}

void TrmTableViewModel::finishLoad()
{
    m_replyTimer.stop();
    m_offset = 0;
    if (m_failed)
        m_probe.start();
    else
        m_probing = false;
    applyLocalFilters();
    setLoading(false);
    if (m_pendingLoad) {
        m_pendingLoad = false;
        sendPage();
    }
}

void TrmTableViewModel::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged(loading);
}

bool TrmTableViewModel::passes(const TrmTableRow& row)
{
    if (m_filter.blockedFilter < 128 && row.blocked != (m_filter.blockedFilter != 0))
        return false;
    // The server chose the terminals of the project; one moved to another
    // project since leaves the list as the server would have left it out.
    if (!inFilter(m_filter.projects, row.project_id))
        return false;
    addPresent(m_presentOrgs, row.orgId);
    if (!inFilter(m_filter.orgs, row.orgId))
        return false;
    StaticTableModel* tables = m_tables.typed();
    const CityTableRow* city = tables ? tableOf(tables->cityTableModel)->rowById(row.cityId) : nullptr;
    if (city) {
        addPresent(m_presentRegions, city->region);
        if (!inFilter(m_filter.regions, city->region))
            return false;
    }
    addPresent(m_presentCities, row.cityId);
    if (!inFilter(m_filter.cities, row.cityId))
        return false;
    addPresent(m_presentTrmTypes, row.trmTypeId);
    if (!inFilter(m_filter.trmTypes, row.trmTypeId))
        return false;
    const LiabilityTableRow* liability =
        tables ? tableOf(tables->liabilityTableModel)->rowById(row.liabilityId) : nullptr;
    if (liability) {
        addPresent(m_presentLiabilityTypes, liability->typeId);
        if (!inFilter(m_filter.liabilityTypes, liability->typeId))
            return false;
    }
    if (!m_filter.serial.isEmpty() && !row.srnum.contains(m_filter.serial, Qt::CaseInsensitive))
        return false;
    return true;
}

void TrmTableViewModel::applyLocalFilters()
{
    beginResetModel();
    m_shown.clear();
    m_presentOrgs.clear();
    m_presentRegions.clear();
    m_presentCities.clear();
    m_presentTrmTypes.clear();
    m_presentLiabilityTypes.clear();
    for (const TrmTableRow* row : m_loaded.rows()) {
        if (passes(*row))
            m_shown.append(*row);
    }
    sortShown();
    endResetModel();
}

void TrmTableViewModel::sort(int column, Qt::SortOrder order)
{
    if (column == m_sortColumn && int(order) == m_sortOrder)
        return;
    m_sortColumn = column;
    m_sortOrder = int(order);
    switch (column) {
    case IdColumn: case CtsColumn: case OrgColumn: case TrmTypeColumn: case SrnumColumn:
    case PcnumColumn: case RegionColumn: case CityColumn: case AddressColumn:
        break;
    default:
        return;
    }
    beginResetModel();
    sortShown();
    endResetModel();
}

void TrmTableViewModel::sortShown()
{
    // One key per terminal and one stable sort: a click on a header of a
    // long list must not stall the window. Terminals with equal keys keep
    // the order they were loaded in. A dictionary column's key is a rank
    // below the dictionary's size: the terminals are counted into place.
    if (m_sortOrder != Qt::AscendingOrder && m_sortOrder != Qt::DescendingOrder)
        return;
    RankKeys ranks;
    if (dictionaryRanks(m_sortColumn, &ranks)) {
        if (int(ranks.ranks.size()) == m_shown.size() && ranks.ranks.size() > 1)
            m_shown.arrange(countedOrder(ranks, m_sortOrder == Qt::DescendingOrder));
        return;
    }
    const QVector<QVariant> keys = sortKeys(m_sortColumn);
    if (keys.size() == m_shown.size() && keys.size() > 1)
        m_shown.arrange(viewModelSortOrder(keys, m_sortOrder));
}

namespace {

// Position of each id in a dictionary order, ids not in it after all others.
void ranksOf(const QList<TrmTableRow*>& rows, qint32 TrmTableRow::*field, const QVector<int>* order,
             TrmTableViewModel::RankKeys* keys)
{
    keys->ranks.clear();
    if (!order || order->isEmpty())
        return;
    const int missing = order->size();
    keys->count = missing + 1;
    keys->ranks.reserve(size_t(rows.size()));
    // Dictionary ids are small numbers: a table by id costs one read per
    // terminal where a hash would cost a lookup.
    const auto [least, most] = std::minmax_element(order->cbegin(), order->cend());
    if (*least >= 0 && *most < 4 * missing + 4096) {
        std::vector<int> rankOf(size_t(*most) + 1, missing);
        for (int k = missing - 1; k >= 0; --k)
            rankOf[size_t(order->at(k))] = k;
        for (const TrmTableRow* row : rows) {
            const qint32 id = row->*field;
            keys->ranks.push_back(id >= 0 && id <= *most ? rankOf[size_t(id)] : missing);
        }
        return;
    }
    QHash<qint32, int> rankOf;
    rankOf.reserve(missing);
    for (int k = missing - 1; k >= 0; --k)
        rankOf.insert(order->at(k), k);
    for (const TrmTableRow* row : rows)
        keys->ranks.push_back(rankOf.value(row->*field, missing));
}

// Texts compared without regard to case.
QVector<QVariant> foldedTexts(const QList<TrmTableRow*>& rows, MoxText TrmTableRow::*field)
{
    QVector<QVariant> keys;
    keys.reserve(rows.size());
    for (const TrmTableRow* row : rows)
        keys.append((row->*field).toString().toCaseFolded());
    return keys;
}

// A date-time as four UTF-16 code units that order as its milliseconds do
// (no date-time as the epoch), since the sort orders whole numbers only as
// far as 32 bits.
QVector<QVariant> timeKeys(const QList<TrmTableRow*>& rows, MoxTimestamp TrmTableRow::*field)
{
    QVector<QVariant> keys;
    keys.reserve(rows.size());
    for (const TrmTableRow* row : rows) {
        const quint64 value = quint64((row->*field).msecs()) ^ (quint64(1) << 63);
        const QChar units[4] = {QChar(ushort(value >> 48)), QChar(ushort(value >> 32)), QChar(ushort(value >> 16)),
                                QChar(ushort(value))};
        keys.append(QString(units, 4));
    }
    return keys;
}

} // namespace

QVector<QVariant> TrmTableViewModel::sortKeys(int column) const
{
    const QList<TrmTableRow*>& rows = m_shown.rows();
    switch (column) {
    case IdColumn: {
        QVector<QVariant> keys;
        keys.reserve(rows.size());
        for (const TrmTableRow* row : rows)
            keys.append(row->id);
        return keys;
    }
    case CtsColumn:
        return timeKeys(rows, &TrmTableRow::cts);
    case SrnumColumn:
        return foldedTexts(rows, &TrmTableRow::srnum);
    case PcnumColumn:
        return foldedTexts(rows, &TrmTableRow::pcnum);
    case AddressColumn:
        return foldedTexts(rows, &TrmTableRow::cityAddr);
    default:
        return {};
    }
}

bool TrmTableViewModel::dictionaryRanks(int column, RankKeys* keys) const
{
    StaticTableModel* tables = m_tables.typed();
    const QList<TrmTableRow*>& rows = m_shown.rows();
    switch (column) {
    case OrgColumn:
        ranksOf(rows, &TrmTableRow::orgId, tables ? tableOf(tables->orgTableModel)->orderByName() : nullptr, keys);
        return true;
    case TrmTypeColumn:
        ranksOf(rows, &TrmTableRow::trmTypeId, tables ? tableOf(tables->trmTypeTableModel)->orderByName() : nullptr,
                keys);
        return true;
    case RegionColumn:
        ranksOf(rows, &TrmTableRow::cityId, tables ? tableOf(tables->cityTableModel)->orderByRegion() : nullptr, keys);
        return true;
    case CityColumn:
        ranksOf(rows, &TrmTableRow::cityId, tables ? tableOf(tables->cityTableModel)->orderByName() : nullptr, keys);
        return true;
    default:
        return false;
    }
}

QVector<int> TrmTableViewModel::countedOrder(const RankKeys& keys, bool descending)
{
    // A counting sort: stable, and descending takes the ranks from the last
    // with each rank's terminals still in their own order.
    std::vector<int> start(size_t(keys.count) + 1, 0);
    for (int rank : keys.ranks)
        ++start[size_t(descending ? keys.count - 1 - rank : rank) + 1];
    for (size_t k = 1; k < start.size(); ++k)
        start[k] += start[k - 1];
    QVector<int> order(int(keys.ranks.size()));
    for (int i = 0; i < int(keys.ranks.size()); ++i) {
        const int rank = keys.ranks[size_t(i)];
        order[start[size_t(descending ? keys.count - 1 - rank : rank)]++] = i;
    }
    return order;
}

void TrmTableViewModel::setCheckLists(const CheckIdLists& lists)
{
    beginResetModel();
    m_checkLists.ids = lists.ids;
    m_checkLists.added = lists.added;
    m_checkLists.removed = lists.removed;
    m_checkLists.off = false;
    endResetModel();
}

void TrmTableViewModel::markRows(const QModelIndexList& indexes, bool check)
{
    for (const QModelIndex& index : indexes) {
        const TrmTableRow* row = index.isValid() ? m_shown.row(index.row()) : nullptr;
        if (!row)
            continue;
        check ? checkTrmId(m_checkLists, row->id) : uncheckTrmId(m_checkLists, row->id);
    }
    if (!m_shown.isEmpty())
        emit dataChanged(index(0, IdColumn), index(m_shown.size() - 1, IdColumn), {Qt::CheckStateRole});
}

void TrmTableViewModel::markAll(bool check)
{
    for (const TrmTableRow* row : m_shown.rows())
        check ? checkTrmId(m_checkLists, row->id) : uncheckTrmId(m_checkLists, row->id);
    if (!m_shown.isEmpty())
        emit dataChanged(index(0, IdColumn), index(m_shown.size() - 1, IdColumn), {Qt::CheckStateRole});
}

QModelIndex TrmTableViewModel::indexOfId(int trmId) const
{
    if (trmId < 0)
        return QModelIndex();
    for (int i = 0; i < m_shown.size(); ++i) {
        if (m_shown.row(i)->id == trmId)
            return index(i, IdColumn);
    }
    return QModelIndex();
}
