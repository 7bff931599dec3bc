/*
 * Builds the replicated table models as children of one parent and finds them by position or by
 * table name. The constructor, tableNames() and the array in tableModelAt() repeat one order, so a
 * new table has to be added to each at the same place, with TableCount raised. Lookups return null
 * for an unknown name, an index out of range or a model that is gone.
 */
#include "StaticTableModel.h"

#include <QLatin1String>

// Members are initialised in the order the header declares them, whatever the order here, so the
// declarations decide the order of the children.
StaticTableModel::StaticTableModel(MoxModel* parent, const QString& name)
    : MoxModel(parent, name)
    , userTableModel(this, modelName("User"))
    , groupTableModel(this, modelName("Group"))
    , trmTableModel(this, modelName("Trm"))
    , orgTableModel(this, modelName("org"))
    , branchorgTableModel(this, modelName("branchorg"))
    , trmTypeTableModel(this, modelName("TrmType"))
    , regionTableModel(this, modelName("Region"))
    , cityTableModel(this, modelName("City"))
    , trmEventTableModel(this, modelName("TrmEvent"))
    , taskTypeTableModel(this, modelName("TaskType"))
    , taskStateTableModel(this, modelName("TaskState"))
    , jobTableModel(this, modelName("Job"))
    , issueProjectTableModel(this, modelName("IssueProject"))
    , contractTableModel(this, modelName("Contract"))
    , liabilityTypeTableModel(this, modelName("LiabilityType"))
    , liabilityTableModel(this, modelName("Liability"))
    , settlementsTableModel(this, modelName("settlements"))
{
}

StaticTableModel::~StaticTableModel() = default;

const QByteArrayList& StaticTableModel::tableNames()
{
    static const QByteArrayList names = {
        "User", "Group", "Trm", "org", "branchorg", "TrmType", "Region", "City", "TrmEvent",
        "TaskType", "TaskState", "Job", "IssueProject", "Contract", "LiabilityType", "Liability",
        "settlements",
    };
    return names;
}

const QByteArrayList& StaticTableModel::subscribedTableNames()
{
    // The lambda runs once, on the first call; filtering tableNames() keeps both lists in the same
    // order.
    static const QByteArrayList names = [] {
        QByteArrayList list;
        for (const QByteArray& name : tableNames()) {
            if (name != "Trm" && name != "TrmEvent")
                list.append(name);
        }
        return list;
    }();
    return names;
}

const QByteArrayList& StaticTableModel::userTableNames()
{
    static const QByteArrayList names = {QByteArrayLiteral("User"), QByteArrayLiteral("Trm"),
                                         QByteArrayLiteral("settlements")};
    return names;
}

QString StaticTableModel::modelName(const QByteArray& tableName)
{
    QString name = QString::fromLatin1(tableName);
    // Only the first letter changes: "TrmType" becomes "trmTypeTableModel". The check keeps an
    // empty name from being indexed.
    if (!name.isEmpty())
        name[0] = name.at(0).toLower();
    return name + QLatin1String("TableModel");
}

TableModel* StaticTableModel::tableModelAt(int index) const
{
    if (index < 0 || index >= TableCount)
        return nullptr;
    // A missing entry would still compile and leave a null pointer at the end, which the return
    // below would dereference; an extra one fails to compile.
    const MoxModelPtr* const all[TableCount] = {
        &userTableModel, &groupTableModel, &trmTableModel, &orgTableModel, &branchorgTableModel,
        &trmTypeTableModel, &regionTableModel, &cityTableModel, &trmEventTableModel,
        &taskTypeTableModel, &taskStateTableModel, &jobTableModel, &issueProjectTableModel,
        &contractTableModel, &liabilityTypeTableModel, &liabilityTableModel, &settlementsTableModel,
    };
    // A cast of a null pointer yields null, so a model that is gone needs no check of its own.
    return dynamic_cast<TableModel*>(all[index]->get());
}

QList<TableModel*> StaticTableModel::tableModels() const
{
    QList<TableModel*> list;
    for (int i = 0; i < TableCount; ++i) {
        if (TableModel* model = tableModelAt(i))
            list.append(model);
    }
    return list;
}

MoxTModelPtr<TableModel> StaticTableModel::findTableModel(const QByteArray& name) const
{
    // The name compared is the table's, not the model's: "org" matches, "orgTableModel" does not.
    // The first match wins.
    for (MoxModel* child : children()) {
        TableModel* model = dynamic_cast<TableModel*>(child);
        if (model && model->table()->name() == name)
            return MoxTModelPtr<TableModel>(model);
    }
    return MoxTModelPtr<TableModel>();
}

AbstractTable* StaticTableModel::findTable(const QByteArray& name) const
{
    TableModel* model = findTableModel(name).typed();
    return model ? model->table() : nullptr;
}
