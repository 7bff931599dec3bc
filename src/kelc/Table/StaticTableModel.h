#ifndef STATICTABLEMODEL_H
#define STATICTABLEMODEL_H

#include "BranchorgTable.h"
#include "CityTable.h"
#include "ContractTable.h"
#include "GroupTable.h"
#include "IssueProjectTable.h"
#include "JobTable.h"
#include "LiabilityTables.h"
#include "OrgTable.h"
#include "RegionTable.h"
#include "SettlementsTable.h"
#include "TaskTables.h"
#include "TrmEventTable.h"
#include "TrmTable.h"
#include "TrmTypeTable.h"
#include "UserTable.h"

#include "MoxModelPtr.h"

#include <QByteArrayList>
#include <QList>

// The seventeen replicated tables, each in its own table model, built once
// and kept across logins. The children follow the fixed order of the set;
// the typed members point at them (the model tree owns them).
class StaticTableModel : public MoxModel
{
public:
    static constexpr int TableCount = 17;

    StaticTableModel(MoxModel* parent, const QString& name);
    ~StaticTableModel() override;

    // Table names in the order of the set: "User", "Group", "Trm", "org", ...
    static const QByteArrayList& tableNames();
    // The names subscribed on the table-data device: the set without "Trm"
    // and "TrmEvent", in the same order.
    static const QByteArrayList& subscribedTableNames();
    // The tables whose rows the server gives each user by what that user
    // may see: "Trm" by reach, "settlements" by whose pay the user may
    // know, "User" with the rates of those users only. A login as another
    // user must show none of them before the new user's own come.
    static const QByteArrayList& userTableNames();
    // "org" -> "orgTableModel".
    static QString modelName(const QByteArray& tableName);

    // The table models in the order of the set; a model that is gone is
    // left out.
    QList<TableModel*> tableModels() const;
    // 0 .. TableCount - 1 in the order of the set; null outside.
    TableModel* tableModelAt(int index) const;
    // Exact, case-sensitive match of the table name; null when none.
    MoxTModelPtr<TableModel> findTableModel(const QByteArray& name) const;
    AbstractTable* findTable(const QByteArray& name) const;

    MoxTModelPtr<UserTableModel> userTableModel;
    MoxTModelPtr<GroupTableModel> groupTableModel;
    MoxTModelPtr<TrmTableModel> trmTableModel;
    MoxTModelPtr<OrgTableModel> orgTableModel;
    MoxTModelPtr<BranchorgTableModel> branchorgTableModel;
    MoxTModelPtr<TrmTypeTableModel> trmTypeTableModel;
    MoxTModelPtr<RegionTableModel> regionTableModel;
    MoxTModelPtr<CityTableModel> cityTableModel;
    MoxTModelPtr<TrmEventTableModel> trmEventTableModel;
    MoxTModelPtr<TaskTypeTableModel> taskTypeTableModel;
    MoxTModelPtr<TaskStateTableModel> taskStateTableModel;
    MoxTModelPtr<JobTableModel> jobTableModel;
    MoxTModelPtr<IssueProjectTableModel> issueProjectTableModel;
    MoxTModelPtr<ContractTableModel> contractTableModel;
    MoxTModelPtr<LiabilityTypeTableModel> liabilityTypeTableModel;
    MoxTModelPtr<LiabilityTableModel> liabilityTableModel;
    MoxTModelPtr<SettlementsTableModel> settlementsTableModel;
};

#endif // STATICTABLEMODEL_H
