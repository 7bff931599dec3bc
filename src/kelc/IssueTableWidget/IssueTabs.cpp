/*
 * Gives the issue tabs one set of button property names, one way to reach the replicated tables
 * and one way to show a page's load state.
 */
#include "IssueTabs.h"

#include "RootModel.h"
#include "TipLabel.h"

namespace IssueTabs {

const char* const TaskStateProperty = "taskState";
const char* const TaskFromUserProperty = "taskFromUser";
const char* const TaskToUserProperty = "taskToUser";

QString me()
{
    return QStringLiteral("Я");
}

StaticTableModel* staticTables()
{
    DataModel* data = dataModel();
    return data ? data->staticTableModel.typed() : nullptr;
}

void showLoadState(QWidget* tab, QPointer<TipLabel>& label, const PagedViewModel* model, PagedViewModel::State state)
{
    // Without a model the refusal passed on is 0.
    TipLabel::showLoadState(tab, label, int(state), model ? model->refusal() : 0);
}

} // namespace IssueTabs
