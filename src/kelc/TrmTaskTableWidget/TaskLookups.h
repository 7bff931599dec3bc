#ifndef TASKLOOKUPS_H
#define TASKLOOKUPS_H

#include <QString>

class StaticTableModel;
class UserTableRow;

// The replicated tables the request windows read; null without a model tree.
StaticTableModel* taskTables();
const UserTableRow* taskUser(int userId);
// "<a href='userId=N'>name</a>" with the name escaped; empty for a user the
// table lacks.
QString taskUserLink(int userId);
// Names from the request dictionaries; empty when the code is not there.
QString taskTypeText(int type);
QString taskStateText(int state);
bool hasTaskState(int state);

#endif // TASKLOOKUPS_H
