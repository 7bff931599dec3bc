/*
 * Gives the issue lists their shared looks: a background for each coloured state, the font of
 * unread issues, and the names behind state and user ids. Names are looked up afresh on each call,
 * so they appear once the tables are loaded.
 */
#include "IssueRowLooks.h"

#include "RootModel.h"
#include "StaticTableModel.h"

namespace IssueRowLooks {

int issueRowMetaType()
{
    // The static registers the type on the first call; later calls return the stored id.
    static const int type = qRegisterMetaType<IssueTableRow*>("IssueTableRow*");
    return type;
}

QVariant stateBackground(int state)
{
    // The fourth number is the opacity: 64 of 255 tints at about a quarter strength.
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
    // Built at the first call rather than at program start, when no application object exists yet.
    static const QFont font = [] {
        QFont f;
        f.setWeight(75);
        return f;
    }();
    return font;
}

namespace {

// The name of the row with this id in one of the replicated tables; false
// while the table or the row is not there.
template<class Model>
bool nameById(MoxTModelPtr<Model> StaticTableModel::*table, int id, QString& name)
{
    // Each link of this chain can be null, for instance before the tables have arrived.
    DataModel* data = dataModel();
    StaticTableModel* tables = data ? data->staticTableModel.typed() : nullptr;
    Model* model = tables ? (tables->*table).typed() : nullptr;
    const auto* row = model ? model->table()->rowById(id) : nullptr;
    if (!row)
        return false;
    name = row->name;
    return true;
}

} // namespace

bool stateName(int state, QString& name)
{
    return nameById(&StaticTableModel::taskStateTableModel, state, name);
}

bool userName(int userId, QString& name)
{
    return nameById(&StaticTableModel::userTableModel, userId, name);
}

} // namespace IssueRowLooks
