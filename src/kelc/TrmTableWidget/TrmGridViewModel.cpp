#include "TrmGridViewModel.h"

#include "LiabilityShortText.h"
#include "RootModel.h"
#include "ShownText.h"
#include "TrmCellValues.h"
#include "TrmListModel.h"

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
    TrmTableModel* trmTable = m_trmTable.typed();
    const TrmTable* table = trmTable ? trmTable->table() : nullptr;
    size_t shown = 0;
    if (table) {
        const QList<TrmTableRow*>& rows = table->rows();
        const int count = rows.size();
        // At most one entry per table row: one allocation at the first build,
        // and some room so that terminals added one by one do not move the
        // array each time (a large array's unwritten room is only address
        // space).
        if (m_shown.capacity() < size_t(count))
            m_shown.reserve(size_t(count) + size_t(count) / 8);
        for (int i = 0; i < count; ++i) {
            const TrmTableRow* row = rows.at(i);
            if (m_statusFilter >= 0 && row->blocked != (m_statusFilter != 0))
                continue;
            if (row->wdha <= 0)
                continue;
            if (shown == m_shown.size())
                m_shown.emplace_back();
            ShownTerminal& trm = m_shown[shown];
            trm.id = row->id;
            trm.wdha = row->wdha;
            trm.orgId = row->orgId;
            trm.cityId = row->cityId;
            trm.tableRow = i;
            // Leaves a text that is already the row's alone: most have not
            // changed since the last rebuild.
            if (!trm.pcnum.isSharedWith(row->pcnum))
                trm.pcnum = row->pcnum;
            ++shown;
        }
    }
    m_shown.resize(shown);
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
    return int(m_shown.size());
}

int TrmGridViewModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

QVariant TrmGridViewModel::data(const QModelIndex& index, int role) const
{
    const ShownTerminal* trm = index.isValid() ? shownTerminal(index.row()) : nullptr;
    if (!trm)
        return QVariant();
    if (index.column() >= StateColumn)
        return liveValue(*trm, index.column(), role);
    if (role != Qt::DisplayRole)
        return QVariant();
    return ShownText::bounded(displayValue(*trm, index.column()));
}

const TrmTableRow* TrmGridViewModel::tableRow(const ShownTerminal& trm) const
{
    TrmTableModel* trmTable = m_trmTable.typed();
    const TrmTable* table = trmTable ? trmTable->table() : nullptr;
    if (!table)
        return nullptr;
    // Every change of the table is announced and rebuilds, so the position
    // holds; should the rows have moved since, the id finds the terminal.
    const TrmTableRow* row = table->row(trm.tableRow);
    return row && row->id == trm.id ? row : table->rowById(trm.id);
}

QVariant TrmGridViewModel::displayValue(const ShownTerminal& trm, int column) const
{
    StaticTableModel* tables = m_tables.typed();
    switch (column) {
    case IdColumn:
        return trm.id;
    case OrgColumn:
        return TrmCells::dictionaryName(tables, trm.orgId, TrmCells::Name::Org);
    case LiabilityColumn: {
        const TrmTableRow* row = tableRow(trm);
        return row ? liabilityShortText(row->liabilityId) : QString();
    }
    case TrmTypeColumn: {
        const TrmTableRow* row = tableRow(trm);
        return row ? TrmCells::dictionaryName(tables, row->trmTypeId, TrmCells::Name::TrmType) : QVariant();
    }
    case SrnumColumn: {
        const TrmTableRow* row = tableRow(trm);
        return row ? row->srnum.toString() : QString();
    }
    case PcnumColumn:
        return trm.pcnum.toString();
    case RegionColumn:
        return TrmCells::dictionaryName(tables, trm.cityId, TrmCells::Name::Region);
    case CityColumn:
        return TrmCells::dictionaryName(tables, trm.cityId, TrmCells::Name::City);
    case AddressColumn: {
        const TrmTableRow* row = tableRow(trm);
        return row ? row->cityAddr.toString() : QString();
    }
    case WdhaColumn:
        return trm.wdha;
    default:
        return QVariant();
    }
}

QVariant TrmGridViewModel::liveValue(const ShownTerminal& trm, int column, int role) const
{
    static const QString tileTime = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    switch (column) {
    case StateColumn:
        return TrmCells::liveValue(m_trmList.typed(), trm.id, trm.wdha, TrmCells::Live::State, role);
    case LastConnectColumn:
        return TrmCells::liveValue(m_trmList.typed(), trm.id, trm.wdha, TrmCells::Live::LastConnect, role, tileTime);
    case TemperatureColumn:
        return TrmCells::liveValue(m_trmList.typed(), trm.id, trm.wdha, TrmCells::Live::Temperature, role);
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
        liveValuesChanged();
    }
}

void TrmGridViewModel::liveValuesChanged()
{
    // Live values are read when asked for: the views only need to ask again.
    // Not a reset: a reset drops every persistent index, among them the
    // view's pressed tile, and with records arriving between the two clicks
    // of a double click the second click would find no press to pair with.
    if (m_shown.empty())
        return;
    emit dataChanged(index(0, StateColumn), index(int(m_shown.size()) - 1, TemperatureColumn));
}
