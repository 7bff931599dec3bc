#include "IssueRowLooks.h"

#include "RootModel.h"

namespace IssueRowLooks {

int issueRowMetaType()
{
    static const int type = qRegisterMetaType<IssueTableRow*>("IssueTableRow*");
    return type;
}

QVariant stateBackground(int state)
{
    switch (state) {
    case 101:
    case 200:
        return QColor(0, 255, 127, 64);
    case 300:
        return QColor(0, 128, 255, 80);
    case 401:
        return QColor(29, 24, 255, 80);
    case 500:
        return QColor(255, 255, 0, 80);
    case 600:
        return QColor(128, 128, 128, 48);
    case 800:
        return QColor(255, 255, 255, 64);
    case 900:
        return QColor(188, 143, 143, 48);
    default:
        return QVariant();
    }
}

const QFont& unreadFont()
{
    static const QFont font = [] {
        QFont f;
        f.setWeight(75);
        return f;
    }();
    return font;
}

namespace {

StaticTableModel* tables()
{
    DataModel* data = dataModel();
    return data ? data->staticTableModel.typed() : nullptr;
}

} // namespace

bool stateName(int state, QString& name)
{
    StaticTableModel* t = tables();
    TaskStateTableModel* model = t ? t->taskStateTableModel.typed() : nullptr;
    const TaskStateTableRow* row = model ? model->table()->rowById(state) : nullptr;
    if (!row)
        return false;
    name = row->name;
    return true;
}

bool userName(int userId, QString& name)
{
    StaticTableModel* t = tables();
    UserTableModel* model = t ? t->userTableModel.typed() : nullptr;
    const UserTableRow* row = model ? model->table()->rowById(userId) : nullptr;
    if (!row)
        return false;
    name = row->name;
    return true;
}

} // namespace IssueRowLooks
