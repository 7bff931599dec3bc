// One instantiation of each row table for the whole program.

#include "StaticTableModel.h"

// An explicit instantiation compiles the members of Table for that row type, used or not, so the
// row class must be complete here. The program may hold only one such definition for each row
// type.
template class Table<JobTableRow>;
template class Table<RegionTableRow>;
template class Table<TrmTypeTableRow>;
template class Table<OrgTableRow>;
template class Table<BranchorgTableRow>;
template class Table<CityTableRow>;
template class Table<TrmEventTableRow>;
template class Table<TaskTypeTableRow>;
template class Table<TaskStateTableRow>;
template class Table<IssueProjectTableRow>;
template class Table<ContractTableRow>;
template class Table<LiabilityTableRow>;
template class Table<LiabilityTypeTableRow>;
template class Table<SettlementsTableRow>;
template class Table<GroupTableRow>;
template class Table<UserTableRow>;
template class Table<TrmTableRow>;
