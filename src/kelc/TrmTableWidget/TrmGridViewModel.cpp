#include "TrmGridViewModel.h"

#include "LiabilityShortText.h"
#include "RootModel.h"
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
        return TrmCells::dictionaryName(tables, row, TrmCells::Name::Org);
    case LiabilityColumn:
        return liabilityShortText(row.liabilityId);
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

QVariant TrmGridViewModel::liveValue(const TrmTableRow& row, int column, int role) const
{
    static const QString tileTime = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    switch (column) {
    case StateColumn:
        return TrmCells::liveValue(m_trmList.typed(), row, TrmCells::Live::State, role);
    case LastConnectColumn:
        return TrmCells::liveValue(m_trmList.typed(), row, TrmCells::Live::LastConnect, role, tileTime);
    case TemperatureColumn:
        return TrmCells::liveValue(m_trmList.typed(), row, TrmCells::Live::Temperature, role);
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
