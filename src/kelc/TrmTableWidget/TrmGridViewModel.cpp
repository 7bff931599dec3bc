#include "TrmGridViewModel.h"

#include "LiabilityShortText.h"
#include "RootModel.h"
#include "TrmListModel.h"
#include "TrmStateText.h"

#include <QColor>

namespace {

// Seconds since the epoch up to which a connection time means "never".
constexpr quint64 NoConnectionBefore = 10000;
// The live model marks a missing reading with -100.
constexpr int MinTemperature = -99;
constexpr int MaxTemperature = 119;

template<class TableModelType>
auto* tableOf(const MoxTModelPtr<TableModelType>& model)
{
    TableModelType* m = model.typed();
    return m ? m->table() : nullptr;
}

} // namespace

TrmGridViewModel::TrmGridViewModel(QObject* parent)
    : QAbstractItemModel(parent)
{
    if (DataModel* data = dataModel()) {
        m_trmIdChanged = data->trmIdTrmStateChanged;
        m_trmList = data->trmListModelPtr;
        m_tables = data->staticTableModel;
        if (StaticTableModel* tables = m_tables.typed())
            m_trmTable = tables->trmTableModel;
    }
    attach(m_trmIdChanged);
    attach(m_trmTable);
    attach(m_trmList);
    rebuild();
}

TrmGridViewModel::~TrmGridViewModel() = default;

void TrmGridViewModel::setStatusFilter(int filter)
{
    m_statusFilter = filter;
    beginResetModel();
    rebuild();
    endResetModel();
}

void TrmGridViewModel::rebuild()
{
    const TrmTable* table = tableOf(m_trmTable);
    int shown = 0;
    if (table) {
        for (const TrmTableRow* row : table->rows()) {
            if (m_statusFilter >= 0 && row->blocked != (m_statusFilter != 0))
                continue;
            if (row->wdha <= 0)
                continue;
            if (shown < m_shown.size())
                m_shown.setRow(shown, *row);
            else
                m_shown.append(*row);
            ++shown;
        }
    }
    m_shown.removeRows(shown, m_shown.size() - shown);
}

QModelIndex TrmGridViewModel::index(int row, int column, const QModelIndex& parent) const
{
    return hasIndex(row, column, parent) ? createIndex(row, column) : QModelIndex();
}

QModelIndex TrmGridViewModel::parent(const QModelIndex&) const
{
    return QModelIndex();
}

int TrmGridViewModel::rowCount(const QModelIndex&) const
{
    return m_shown.size();
}

int TrmGridViewModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

QVariant TrmGridViewModel::data(const QModelIndex& index, int role) const
{
    const TrmTableRow* row = index.isValid() ? m_shown.row(index.row()) : nullptr;
    if (!row)
        return QVariant();
    if (index.column() >= StateColumn)
        return liveValue(*row, index.column(), role);
    if (role != Qt::DisplayRole)
        return QVariant();
    return displayValue(*row, index.column());
}

QVariant TrmGridViewModel::displayValue(const TrmTableRow& row, int column) const
{
    StaticTableModel* tables = m_tables.typed();
    switch (column) {
    case IdColumn:
        return row.id;
    case OrgColumn:
        if (const OrgTableRow* org = tables ? tableOf(tables->orgTableModel)->rowById(row.orgId) : nullptr)
            return org->name;
        return QVariant();
    case LiabilityColumn:
        return liabilityShortText(row.liabilityId);
    case TrmTypeColumn:
        if (const TrmTypeTableRow* type = tables ? tableOf(tables->trmTypeTableModel)->rowById(row.trmTypeId) : nullptr)
            return type->name;
        return QVariant();
    case SrnumColumn:
        return row.srnum;
    case PcnumColumn:
        return row.pcnum;
    case RegionColumn:
    case CityColumn: {
        const CityTableRow* city = tables ? tableOf(tables->cityTableModel)->rowById(row.cityId) : nullptr;
        if (!city)
            return QVariant();
        if (column == CityColumn)
            return city->name;
        if (const RegionTableRow* region = tableOf(tables->regionTableModel)->rowById(city->region))
            return region->name;
        return QVariant();
    }
    case AddressColumn:
        return row.cityAddr;
    case WdhaColumn:
        return row.wdha;
    default:
        return QVariant();
    }
}

QVariant TrmGridViewModel::liveValue(const TrmTableRow& row, int column, int role) const
{
    const bool background = role == Qt::BackgroundRole && column == StateColumn;
    if (role != Qt::DisplayRole && !background)
        return QVariant();
    TrmListModel* list = m_trmList.typed();
    TrmModel* trm = list ? list->findOrCreateTrm(row.id).typed() : nullptr;
    if (!trm)
        return QVariant();

    switch (column) {
    case StateColumn: {
        const TrmStateModel* state = trm->trmState.typed();
        if (row.wdha <= 0 || !state)
            return QVariant();
        if (background)
            return QColor::fromRgba(trmStateColor(state->value()));
        return trmStateText(state->value());
    }
    case LastConnectColumn: {
        const MoxDateTimeModel* lastConnect = trm->lastConnect.typed();
        if (!lastConnect)
            return QVariant();
        const QDateTime& time = lastConnect->value();
        const qint64 seconds = time.isValid() ? time.toSecsSinceEpoch() : 0;
        if (quint64(seconds) <= NoConnectionBefore)
            return QVariant();
        return time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case TemperatureColumn: {
        const MoxIntModel* temperature = trm->temperature.typed();
        if (!temperature || temperature->value() < MinTemperature || temperature->value() > MaxTemperature)
            return QVariant();
        return QString::number(temperature->value());
    }
    default:
        return QVariant();
    }
}

void TrmGridViewModel::changeModelEvent(MoxChangeModelEvent* event)
{
    if (event->model == m_trmTable) {
        beginResetModel();
        rebuild();
        endResetModel();
    } else if (event->model == m_trmIdChanged || event->model == m_trmList) {
        // Live values are read when asked for: the views only need to ask again.
        beginResetModel();
        endResetModel();
    }
}
