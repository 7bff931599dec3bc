/*
 * Resolves user ids, type codes and state codes to rows or text in the client's tables. Each
 * lookup starts from taskTables() and tests every link of the chain, so a missing model, table or
 * row ends in null, an empty string or false instead of a null dereference. Nothing is cached
 * here; each call reads the tables anew.
 */
#include "TaskLookups.h"

#include "RootModel.h"
#include "ShownText.h"
#include "StaticTableModel.h"

StaticTableModel* taskTables()
{
    DataModel* data = dataModel();
    return data ? data->staticTableModel.typed() : nullptr;
}

const UserTableRow* taskUser(int userId)
{
    StaticTableModel* tables = taskTables();
    const UserTableModel* users = tables ? tables->userTableModel.typed() : nullptr;
    return users ? users->table()->rowById(userId) : nullptr;
}

QString taskUserLink(int userId)
{
    const UserTableRow* user = taskUser(userId);
    if (!user)
        return QString();
    // The id goes in before the name is appended, so a name that itself holds "%1" is left as it
    // is.
    return QStringLiteral("<a href='userId=%1'>").arg(user->id)
           + ShownText::escaped(user->name, ShownText::MaxFieldLength) + QStringLiteral("</a>");
}

QString taskTypeText(int type)
{
    StaticTableModel* tables = taskTables();
    const TaskTypeTableModel* types = tables ? tables->taskTypeTableModel.typed() : nullptr;
    const TaskTypeTableRow* row = types ? types->table()->rowById(type) : nullptr;
    return row ? QString(row->name) : QString();
}

QString taskStateText(int state)
{
    StaticTableModel* tables = taskTables();
    const TaskStateTableModel* states = tables ? tables->taskStateTableModel.typed() : nullptr;
    const TaskStateTableRow* row = states ? states->table()->rowById(state) : nullptr;
    return row ? QString(row->name) : QString();
}

bool hasTaskState(int state)
{
    StaticTableModel* tables = taskTables();
    const TaskStateTableModel* states = tables ? tables->taskStateTableModel.typed() : nullptr;
    return states && states->table()->rowById(state);
}
