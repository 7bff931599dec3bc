#ifndef TRMGRIDVIEWMODEL_H
#define TRMGRIDVIEWMODEL_H

#include "MoxModel.h"
#include "MoxModelPtr.h"
#include "MoxValueModels.h"
#include "StaticTableModel.h"

#include <QAbstractItemModel>
#include <QString>

#include <vector>

class TrmListModel;

// The terminals of the monitoring grid: the rows of the terminal table that
// have a watchdog unit and pass the service status filter, in table order,
// with thirteen columns of descriptive and live values. Live values are read
// only when a view asks, so a status record costs a change of the live
// columns and the repaint of the visible tiles, never a rebuild or a reset.
//
// The grid is rebuilt on every change of the terminal table, and at a warm
// start over tens of thousands of cached terminals. Copying whole rows cost a
// row object per terminal and a touch of every one of its texts, and fresh
// memory is dear (each new page faults), so a shown terminal keeps only what
// its tile shows, in one array whose storage the next rebuild reuses. The
// columns no view shows (model, term, serial number, address) are read from
// the terminal's table row when asked.
class TrmGridViewModel : public QAbstractItemModel, public MoxHandler
{
    Q_OBJECT
public:
    static constexpr int ColumnCount = 13;

    enum Column {
        IdColumn = 0,
        OrgColumn = 1,
        LiabilityColumn = 2,
        TrmTypeColumn = 3,
        SrnumColumn = 4,
        PcnumColumn = 5,
        RegionColumn = 6,
        CityColumn = 7,
        AddressColumn = 8,
        WdhaColumn = 9,
        StateColumn = 10,
        LastConnectColumn = 11,
        TemperatureColumn = 12
    };

    // -1 all terminals, 0 in service, 1 out of service.
    enum StatusFilter { AllTerminals = -1, InService = 0, OutOfService = 1 };

    explicit TrmGridViewModel(QObject* parent = nullptr);
    ~TrmGridViewModel() override;

    int statusFilter() const { return m_statusFilter; }
    void setStatusFilter(int filter);
    // A shown terminal: the fields of its table row that its tile shows.
    struct ShownTerminal
    {
        int id = 0;
        int wdha = 0;
        int orgId = 0;
        int cityId = 0;
        // The row's position in the terminal table at the last rebuild.
        int tableRow = -1;
        MoxText pcnum;
    };

    // Overwrites the shown terminals in place, appends or drops only the
    // difference in count and keeps the storage for the next rebuild; sends
    // no model signals of its own.
    void rebuild();
    // Null outside the shown terminals.
    const ShownTerminal* shownTerminal(int row) const
    {
        return row >= 0 && row < int(m_shown.size()) ? &m_shown[size_t(row)] : nullptr;
    }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    // The live columns of every shown terminal changed.
    void liveValuesChanged();
    QVariant displayValue(const ShownTerminal& trm, int column) const;
    QVariant liveValue(const ShownTerminal& trm, int column, int role) const;
    // The table row a shown terminal was taken from; null when it is gone.
    const TrmTableRow* tableRow(const ShownTerminal& trm) const;

    std::vector<ShownTerminal> m_shown;
    int m_statusFilter = InService;
    MoxTModelPtr<MoxIntModel> m_trmIdChanged;
    MoxTModelPtr<TrmTableModel> m_trmTable;
    MoxTModelPtr<TrmListModel> m_trmList;
    MoxTModelPtr<StaticTableModel> m_tables;
};

#endif // TRMGRIDVIEWMODEL_H
