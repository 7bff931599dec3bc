#ifndef FILTERLISTMODELS_H
#define FILTERLISTMODELS_H

#include "FilterAbstractItemModel.h"
#include "ShownText.h"
#include "StaticTableModel.h"

#include <QSize>

// Filter list over one replicated table: one row per table row, the row's
// name as text. The table model is read through its weak pointer at every
// call, so a table updated by the server shows at the next opening.
template<class Model>
class TableFilterListModel : public FilterAbstractItemModel
{
public:
    using Row = typename Model::TableType::RowType;

    TableFilterListModel(QObject* parent, const MoxTModelPtr<Model>& tableModel)
        : FilterAbstractItemModel(parent)
        , m_tableModel(tableModel)
    {
        m_columnTitles.append(tr("Название"));
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        const Model* model = m_tableModel.typed();
        return model && !parent.isValid() ? model->table()->size() : 0;
    }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override
    {
        const Row* row = rowAt(index.row());
        if (!row)
            return QVariant();
        if (role == Qt::SizeHintRole)
            return sizeHintForId(row->id);
        // A view lays out a bounded name; the check marks and the filter
        // go by the whole one.
        if (role == Qt::DisplayRole && index.column() == 0)
            return ShownText::bounded(QString(row->name));
        if (role == Qt::EditRole && index.column() == 0)
            return row->name;
        return FilterAbstractItemModel::data(index, role);
    }

private:
    const Row* rowAt(int index) const
    {
        const Model* model = m_tableModel.typed();
        return model ? model->table()->row(index) : nullptr;
    }

    MoxTModelPtr<Model> m_tableModel;
};

// The lists of the filter boxes; each is made with its box as parent.
using OrgListViewModel = TableFilterListModel<OrgTableModel>;
using RegionListViewModel = TableFilterListModel<RegionTableModel>;
using CityListViewModel = TableFilterListModel<CityTableModel>;
using TrmTypeListViewModel = TableFilterListModel<TrmTypeTableModel>;
using LiabilityTypeListViewModel = TableFilterListModel<LiabilityTypeTableModel>;
using TaskTypeListViewModel = TableFilterListModel<TaskTypeTableModel>;
using TaskStateListViewModel = TableFilterListModel<TaskStateTableModel>;
// The user's name, not the login.
using UserListViewModel = TableFilterListModel<UserTableModel>;
using IssueProjectListViewModel = TableFilterListModel<IssueProjectTableModel>;

#endif // FILTERLISTMODELS_H
