#ifndef TRMEVENTVIEWMODEL_H
#define TRMEVENTVIEWMODEL_H

#include "CheckIdLists.h"
#include "MoxModel.h"
#include "TrmEventTable.h"

#include <QAbstractTableModel>
#include <QStringList>

// The terminal events of the event page, read straight from the replicated
// "TrmEvent" table at every call (no copy), in the server's order: the
// table only changes inside its change notification, which resets this
// model. Header clicks do not sort. A check mode exists for pickers.
class TrmEventViewModel : public QAbstractTableModel, public MoxHandler
{
public:
    enum Column {
        IdColumn, CodeColumn, StateMaskColumn, TypeColumn, AutotaskColumn, SendsmsColumn,
        SubjectColumn, DescripColumn, DescripEnColumn, ColumnCount
    };

    TrmEventViewModel();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // The rows keep the table's order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    bool isReadOnly() const { return m_readOnly; }
    const CheckIdLists& checkLists() const { return m_checks; }
    // Turns check mode on with the lists.
    void setCheckLists(const CheckIdLists& lists);
    // Checks or unchecks the row of every index; rows outside the table are
    // skipped. Returns the number of indexes; signals no change.
    int setChecked(const QModelIndexList& indexes, bool checked);

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    const TrmEventTableRow* rowAt(int row) const;

    QStringList m_headers;
    MoxTModelPtr<TrmEventTableModel> m_source;
    bool m_readOnly = true;
    CheckIdLists m_checks;
};

#endif // TRMEVENTVIEWMODEL_H
