/*
 * Builds the program's model tree and gives shortcuts into it. Nodes construct their children with
 * themselves as parent and a name for each. The main window's node reads its saved children from
 * the user settings when it is built and writes them back when it is destroyed, so the layout
 * lasts from one run to the next. The session data has no such step, but can drop a user's rows at
 * a change of user. The free functions walk down from the root pointer and test each level, so
 * they may be called before the tree exists.
 */
#include "RootModel.h"

#include "MoxSettings.h"
#include "TableModel.h"

MoxTRootModelPtr<RootModel> rootModelPtr;
bool debugMode = false;

AppStateModel::AppStateModel(MoxModel* parent, const QString& name)
    : MoxEnumModel<AppState>(parent, name, APPSTATE_DISCONNECTED_FROM_SRV, appStateNames())
{
}

DataModel::DataModel(MoxModel* parent, const QString& name)
    : MoxModel(parent, name)
    , appStateModel(this, QStringLiteral("appStateModel"))
    , lastErrorStr(this, QStringLiteral("lastErrorStr"))
    , userId(this, QStringLiteral("userId"), 0)
    , staticTableModel(this, QStringLiteral("staticTableModel"))
    , trmListModelPtr(this, QStringLiteral("trmListModelPtr"))
    , onlineUserListModelPtr(this, QStringLiteral("onlineUserListModelPtr"))
    , taskFilterModel(this, QStringLiteral("taskFilterModel"))
    , dnlFileNameModel(this, QStringLiteral("dnlFileNameModel"))
    , dnlFileSizeModel(this, QStringLiteral("dnlFileSizeModel"), 0ull)
    , dnlFilePosModel(this, QStringLiteral("dnlFilePosModel"), 0ull)
    , trmIdTrmStateChanged(this, QStringLiteral("trmIdTrmStateChanged"), 0)
    , changedTrmStateContainerModel(this, QStringLiteral("changedTrmStateContainerModel"))
    , lastTrmStatusDateTime32(this, QStringLiteral("lastTrmStatusDateTime32"), 0)
{
}

void DataModel::forgetUserRows(const void* source)
{
    if (StaticTableModel* tables = staticTableModel.typed()) {
        for (const QByteArray& name : StaticTableModel::userTableNames()) {
            // A listed name without a model or table is skipped, and the remaining tables are
            // still emptied.
            const MoxTModelPtr<TableModel> model = tables->findTableModel(name);
            if (!model || !model->table())
                continue;
            // Emptied through its own type: a table holds the rows it owns.
            model->table()->removeAllRows();
            // Comes after the removal, so that a listener reading the table on this signal finds
            // it empty.
            model->emitChanged(source);
        }
    }
    // This and the terminals below do not depend on the tables and are handled even when there is
    // no table model.
    if (ChangedTrmStateContainerModel* times = changedTrmStateContainerModel.typed())
        times->container().clear();
    if (TrmListModel* terminals = trmListModelPtr.typed())
        terminals->forgetStates(source);
}

MainWindowModel::MainWindowModel(MoxModel* parent, const QString& name)
    : MoxModel(parent, name)
    , geometry(this, QStringLiteral("geometry"))
    , state2(this, QStringLiteral("state2"))
    , isVisibleLogWidget(this, QStringLiteral("isVisibleLogWidget"), false)
    , isVisibleTrmTableWidget(this, QStringLiteral("isVisibleTrmTableWidget"), true)
    , isVisibleTrmGridWidget(this, QStringLiteral("isVisibleTrmGridWidget"), true)
    , isVisibleTrmTaskWidget(this, QStringLiteral("isVisibleTrmTaskWidget"), true)
    , isVisibleIssueTableWidget(this, QStringLiteral("isVisibleIssueTableWidget"), true)
    , isVisibleIssueDescWidget(this, QStringLiteral("isVisibleIssueDescWidget"), true)
    , isVisibleIssueListWidget(this, QStringLiteral("isVisibleIssueListWidget"), false)
    , isVisibleTrmsMapWidget(this, QStringLiteral("isVisibleTrmsMapWidget"), false)
    , isVisibleIssueCalendarWidget(this, QStringLiteral("isVisibleIssueCalendarWidget"), false)
    , isVisibleIssueProjectTree(this, QStringLiteral("isVisibleIssueProjectTree"), true)
    , isVisibleIssueTabUsers(this, QStringLiteral("isVisibleIssueTabUsers"), true)
    , isVisibleSettlmentTabUsers(this, QStringLiteral("isVisibleSettlmentTabUsers"), true)
{
    // Loading needs the child nodes, so it runs in the body, after the initialiser list has built
    // them with their defaults.
    MoxUserSettings settings;
    for (const MoxModelPtr& child : savedChildren())
        settings >> child;
}

MainWindowModel::~MainWindowModel()
{
    // The children are still alive in the destructor's body; members are destroyed after it ends.
    MoxUserSettings settings;
    for (const MoxModelPtr& child : savedChildren())
        settings << child;
}

// Loading and saving both walk this list, so a child added here is covered both ways, and one left
// out starts from its constructor default each time.
QList<MoxModelPtr> MainWindowModel::savedChildren() const
{
    // The map flag is neither loaded nor saved.
    return {geometry, state2, isVisibleLogWidget, isVisibleTrmTableWidget, isVisibleTrmGridWidget,
            isVisibleTrmTaskWidget, isVisibleIssueTableWidget, isVisibleIssueListWidget,
            isVisibleIssueCalendarWidget, isVisibleIssueDescWidget, isVisibleIssueProjectTree,
            isVisibleIssueTabUsers, isVisibleSettlmentTabUsers};
}

// Members are built in the order the class declares them, data first and main window last, and are
// destroyed in reverse.
RootModel::RootModel()
    : dataModel(this, QStringLiteral("dataModel"))
    , commClientModel(this, QStringLiteral("commClientModel"))
    , mainWindowModel(this, QStringLiteral("mainWindowModel"))
{
}

RootModel::~RootModel() = default;

DataModel* dataModel()
{
    RootModel* root = rootModelPtr.typed();
    return root ? root->dataModel.typed() : nullptr;
}

CommClientModel* commClientModel()
{
    RootModel* root = rootModelPtr.typed();
    return root ? root->commClientModel.typed() : nullptr;
}

AppStateModel* appStateModel()
{
    DataModel* data = dataModel();
    return data ? data->appStateModel.typed() : nullptr;
}

int appState()
{
    AppStateModel* model = appStateModel();
    // 0 is the answer while there is no tree.
    return model ? model->value() : 0;
}

void setAppState(int state, const void* source)
{
    // Without a tree the new state is dropped, not kept for later.
    if (AppStateModel* model = appStateModel())
        model->setValue(state, source);
}
