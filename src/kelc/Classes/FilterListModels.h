#ifndef FILTERLISTMODELS_H
#define FILTERLISTMODELS_H

#include "FilterAbstractItemModel.h"
#include "ShownText.h"
#include "StaticTableModel.h"

#include <QSize>

class FilterComboBox;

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

class OrgListViewModel : public TableFilterListModel<OrgTableModel>
{
public:
    OrgListViewModel(FilterComboBox* parent, const MoxTModelPtr<OrgTableModel>& tableModel);
};

class RegionListViewModel : public TableFilterListModel<RegionTableModel>
{
public:
    RegionListViewModel(FilterComboBox* parent, const MoxTModelPtr<RegionTableModel>& tableModel);
};

class CityListViewModel : public TableFilterListModel<CityTableModel>
{
public:
    CityListViewModel(FilterComboBox* parent, const MoxTModelPtr<CityTableModel>& tableModel);
};

class TrmTypeListViewModel : public TableFilterListModel<TrmTypeTableModel>
{
public:
    TrmTypeListViewModel(FilterComboBox* parent, const MoxTModelPtr<TrmTypeTableModel>& tableModel);
};

class LiabilityTypeListViewModel : public TableFilterListModel<LiabilityTypeTableModel>
{
public:
    LiabilityTypeListViewModel(FilterComboBox* parent, const MoxTModelPtr<LiabilityTypeTableModel>& tableModel);
};

class TaskTypeListViewModel : public TableFilterListModel<TaskTypeTableModel>
{
public:
    TaskTypeListViewModel(FilterComboBox* parent, const MoxTModelPtr<TaskTypeTableModel>& tableModel);
};

class TaskStateListViewModel : public TableFilterListModel<TaskStateTableModel>
{
public:
    TaskStateListViewModel(FilterComboBox* parent, const MoxTModelPtr<TaskStateTableModel>& tableModel);
};

// The user's name, not the login.
class UserListViewModel : public TableFilterListModel<UserTableModel>
{
public:
    UserListViewModel(FilterComboBox* parent, const MoxTModelPtr<UserTableModel>& tableModel);
};

class IssueProjectListViewModel : public TableFilterListModel<IssueProjectTableModel>
{
public:
    IssueProjectListViewModel(FilterComboBox* parent, const MoxTModelPtr<IssueProjectTableModel>& tableModel);
};

#endif // FILTERLISTMODELS_H
