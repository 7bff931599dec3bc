/*
 * Constructors of the filter lists, one for each kind of table. Each hands its combo box to
 * TableFilterListModel as the QObject parent, so the list is deleted with its box, and passes the
 * table pointer on. The base does the rest, reading rows from the table whenever a view asks, so
 * nothing is filled or loaded here.
 */
#include "FilterListModels.h"

#include "FilterComboBox.h"

// The base takes a plain QObject pointer. Converting the box to it needs the full class, not just
// a forward declaration, hence the include of FilterComboBox.h. The base's row access expects the
// table's row type to have an id and a name.
OrgListViewModel::OrgListViewModel(FilterComboBox* parent, const MoxTModelPtr<OrgTableModel>& tableModel)
    : TableFilterListModel(parent, tableModel)
{
}

RegionListViewModel::RegionListViewModel(FilterComboBox* parent,
                                         const MoxTModelPtr<RegionTableModel>& tableModel)
    : TableFilterListModel(parent, tableModel)
{
}

CityListViewModel::CityListViewModel(FilterComboBox* parent, const MoxTModelPtr<CityTableModel>& tableModel)
    : TableFilterListModel(parent, tableModel)
{
}

TrmTypeListViewModel::TrmTypeListViewModel(FilterComboBox* parent,
                                           const MoxTModelPtr<TrmTypeTableModel>& tableModel)
    : TableFilterListModel(parent, tableModel)
{
}

LiabilityTypeListViewModel::LiabilityTypeListViewModel(FilterComboBox* parent,
                                                       const MoxTModelPtr<LiabilityTypeTableModel>& tableModel)
    : TableFilterListModel(parent, tableModel)
{
}

TaskTypeListViewModel::TaskTypeListViewModel(FilterComboBox* parent,
                                             const MoxTModelPtr<TaskTypeTableModel>& tableModel)
    : TableFilterListModel(parent, tableModel)
{
}

TaskStateListViewModel::TaskStateListViewModel(FilterComboBox* parent,
                                               const MoxTModelPtr<TaskStateTableModel>& tableModel)
    : TableFilterListModel(parent, tableModel)
{
}

UserListViewModel::UserListViewModel(FilterComboBox* parent, const MoxTModelPtr<UserTableModel>& tableModel)
    : TableFilterListModel(parent, tableModel)
{
}

IssueProjectListViewModel::IssueProjectListViewModel(FilterComboBox* parent,
                                                     const MoxTModelPtr<IssueProjectTableModel>& tableModel)
    : TableFilterListModel(parent, tableModel)
{
}
