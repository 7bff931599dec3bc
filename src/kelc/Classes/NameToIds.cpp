/*
 * Looks up names from a semicolon-separated text in dictionary tables and collects the row ids.
 * Each public function picks a table, the field to compare and a matching rule, and namesToIds
 * does the work: it splits the text, tries the group names first and then scans the rows. The
 * tables come from the caller or, failing that, from the program's data model.
 */
#include "NameToIds.h"

#include "RootModel.h"
#include "StaticTableModel.h"

#include <QCoreApplication>

namespace {

// For rows 1 "A", 2 "B" and 3 "a", the text "a;b" gives 1, 2 with First and 1, 3, 2 with Every.
enum class Rows { First, Every };
// With Keep, an empty name is looked up like any other and finds rows whose name is empty; empty
// text counts as one such name.
enum class EmptyNames { Keep, Skip };

const StaticTableModel* tablesOrProgramTables(const StaticTableModel* tables)
{
    if (tables)
        return tables;
    // Asked for at each call rather than stored, and there may be no data model, in which case the
    // result is null.
    const DataModel* data = dataModel();
    return data ? data->staticTableModel.typed() : nullptr;
}

// Group names of the state vocabulary, as the filters of the request and
// issue windows offer them.
QString openGroupName()
{
    // Translated at each call, so the name compared is the one in the language installed at that
    // moment.
    return QCoreApplication::translate("TaskStateGroup", "Открытые");
}

QString inWorkGroupName()
{
    return QCoreApplication::translate("TaskStateGroup", "В работе");
}

template<class TableModelT, class NameOf>
void appendIdsOfName(QList<int>& ids, const MoxTModelPtr<TableModelT>& tableModel, const QString& name,
                     NameOf nameOf, Rows rows)
{
    // Without a table the name adds nothing, and the caller goes on with the next name.
    const TableModelT* model = tableModel.typed();
    if (!model)
        return;
    for (const auto* row : model->table()->rows()) {
        // Each name scans the rows from the start, so the ids follow the order of the names in the
        // text and, within one name, the order of the rows.
        if (nameOf(*row).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        ids.append(row->id);
        if (rows == Rows::First)
            return;
    }
}

// groupIds: names (exact case) that stand for a group of states.
template<class TableModelT, class NameOf>
QList<int> namesToIds(const QString& text, const MoxTModelPtr<TableModelT>& tableModel, NameOf nameOf,
                      Rows rows, EmptyNames emptyNames = EmptyNames::Keep,
                      const QList<QPair<QString, int>>& groupIds = {})
{
    QList<int> ids;
    const QStringList names = text.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    for (const QString& name : names) {
        if (emptyNames == EmptyNames::Skip && name.isEmpty())
            continue;
        bool isGroup = false;
        for (const auto& group : groupIds) {
            // A group match ends the search for this name, so a row with the same name is not
            // added. In another letter case the name is no group and goes on to the rows.
            if (name == group.first) {
                ids.append(group.second);
                isGroup = true;
                break;
            }
        }
        if (!isGroup)
            appendIdsOfName(ids, tableModel, name, nameOf, rows);
    }
    return ids;
}

// Returns a reference, so comparing a row does not copy its name.
const auto byName = [](const auto& row) -> const auto& { return row.name; };

// The member pointer lets one function serve every table and keeps the null check in one place.
template<class M>
MoxTModelPtr<M> tableOf(const StaticTableModel* tables, MoxTModelPtr<M> StaticTableModel::*member)
{
    tables = tablesOrProgramTables(tables);
    // An empty pointer instead of an early exit lets namesToIds still run, so group names give
    // their ids without any tables.
    return tables ? tables->*member : MoxTModelPtr<M>();
}

} // namespace

QList<int> orgNamesToIds(const QString& text, const StaticTableModel* tables)
{
    return namesToIds(text, tableOf(tables, &StaticTableModel::orgTableModel), byName, Rows::First);
}

QList<int> regionNamesToIds(const QString& text, const StaticTableModel* tables)
{
    return namesToIds(text, tableOf(tables, &StaticTableModel::regionTableModel), byName, Rows::First);
}

QList<int> taskTypeNamesToIds(const QString& text, const StaticTableModel* tables)
{
    return namesToIds(text, tableOf(tables, &StaticTableModel::taskTypeTableModel), byName, Rows::First);
}

QList<int> cityNamesToIds(const QString& text, const StaticTableModel* tables)
{
    return namesToIds(text, tableOf(tables, &StaticTableModel::cityTableModel), byName, Rows::Every);
}

QList<int> trmTypeNamesToIds(const QString& text, const StaticTableModel* tables)
{
    return namesToIds(text, tableOf(tables, &StaticTableModel::trmTypeTableModel), byName, Rows::Every);
}

QList<int> liabilityTypeNamesToIds(const QString& text, const StaticTableModel* tables)
{
    return namesToIds(text, tableOf(tables, &StaticTableModel::liabilityTypeTableModel), byName, Rows::Every);
}

QList<int> userNamesToIds(const QString& text, const StaticTableModel* tables)
{
    return namesToIds(text, tableOf(tables, &StaticTableModel::userTableModel), byName, Rows::Every);
}

QList<int> issueProjectNamesToIds(const QString& text, const StaticTableModel* tables)
{
    return namesToIds(text, tableOf(tables, &StaticTableModel::issueProjectTableModel), byName, Rows::Every);
}

QList<int> taskStateNamesToIds(const QString& text, const StaticTableModel* tables)
{
    // The negative ids stand for groups and do not come from a row: both group names together,
    // joined by ";", give -1, -3.
    return namesToIds(text, tableOf(tables, &StaticTableModel::taskStateTableModel), byName, Rows::First,
                      EmptyNames::Skip, {{openGroupName(), -1}, {inWorkGroupName(), -3}});
}

QList<int> issueStateNamesToIds(const QString& text, const StaticTableModel* tables)
{
    // The in-work group is not passed here, so that name is looked up among the rows like any
    // other state.
    return namesToIds(text, tableOf(tables, &StaticTableModel::taskStateTableModel), byName, Rows::First,
                      EmptyNames::Skip, {{openGroupName(), -1}});
}

QList<int> settlementsNamesToIds(const QString& text, const StaticTableModel* tables)
{
    // These rows are matched by userName, so byName does not fit and the lambda names the row
    // type.
    return namesToIds(text, tableOf(tables, &StaticTableModel::settlementsTableModel),
                      [](const SettlementsTableRow& row) -> const MoxText& { return row.userName; },
                      Rows::First);
}
