#ifndef TRMGRIDVIEWMODEL_H
#define TRMGRIDVIEWMODEL_H

#include "MoxModel.h"
#include "MoxModelPtr.h"
#include "MoxValueModels.h"
#include "StaticTableModel.h"

#include <QAbstractItemModel>

class TrmListModel;

// The terminals of the monitoring grid: copies of the rows of the terminal
// table that have a watchdog unit and pass the service status filter, in
// table order, with thirteen columns of descriptive and live values. Live
// values are read only when a view asks, so a status record costs a reset
// and the repaint of the visible tiles, never a rebuild.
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
    // Copies the accepted rows in place and drops the surplus from the end;
    // sends no model signals of its own.
    void rebuild();
    const TrmTable& shownTerminals() const { return m_shown; }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    QVariant displayValue(const TrmTableRow& row, int column) const;
    QVariant liveValue(const TrmTableRow& row, int column, int role) const;

    TrmTable m_shown;
    int m_statusFilter = InService;
    MoxTModelPtr<MoxIntModel> m_trmIdChanged;
    MoxTModelPtr<TrmTableModel> m_trmTable;
    MoxTModelPtr<TrmListModel> m_trmList;
    MoxTModelPtr<StaticTableModel> m_tables;
};

#endif // TRMGRIDVIEWMODEL_H
