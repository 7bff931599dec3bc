#ifndef ROOTMODEL_H
#define ROOTMODEL_H

#include "AppState.h"
#include "CommClientModel.h"
#include "MoxValueModels.h"
#include "StaticTableModel.h"
#include "TrmListModel.h"

class AppStateModel : public MoxEnumModel<AppState>
{
public:
    AppStateModel(MoxModel* parent, const QString& name);
};

// A node without data; kept for the filters of the request views.
class TaskFilterModel : public MoxModel
{
public:
    using MoxModel::MoxModel;
};

// Runtime data of the session; nothing here is saved.
class DataModel : public MoxModel
{
public:
    DataModel(MoxModel* parent, const QString& name);

    MoxTModelPtr<AppStateModel> appStateModel;
    MoxTModelPtr<MoxStringModel> lastErrorStr;
    MoxTModelPtr<MoxIntModel> userId;
    MoxTModelPtr<StaticTableModel> staticTableModel;
    MoxTModelPtr<TrmListModel> trmListModelPtr;
    MoxTModelPtr<MoxIntListModel> onlineUserListModelPtr;
    MoxTModelPtr<TaskFilterModel> taskFilterModel;
    MoxTModelPtr<MoxStringModel> dnlFileNameModel;
    MoxTModelPtr<MoxUInt64Model> dnlFileSizeModel;
    MoxTModelPtr<MoxUInt64Model> dnlFilePosModel;
    MoxTModelPtr<MoxIntModel> trmIdTrmStateChanged;
    MoxTModelPtr<ChangedTrmStateContainerModel> changedTrmStateContainerModel;
    MoxTModelPtr<MoxIntModel> lastTrmStatusDateTime32;

    // The user of the successful login before the current one (0 before
    // the second login); set with userId, before the login is announced.
    int userBefore = 0;

    // A login as another user: the tables of the user's own rows
    // (StaticTableModel::userTableNames) and every terminal's live
    // state go, so that nothing of the last user shows before the new
    // user's own rows come. The tables then differ from the server's
    // hashes and are fetched again.
    void forgetUserRows(const void* source);
};

// Layout of the main window and which pages and docks it shows.
class MainWindowModel : public MoxModel
{
public:
    MainWindowModel(MoxModel* parent, const QString& name);
    ~MainWindowModel() override;

    MoxTModelPtr<MoxByteArrayModel> geometry;
    MoxTModelPtr<MoxByteArrayModel> state2;
    MoxTModelPtr<MoxBoolModel> isVisibleLogWidget;
    MoxTModelPtr<MoxBoolModel> isVisibleTrmTableWidget;
    MoxTModelPtr<MoxBoolModel> isVisibleTrmGridWidget;
    MoxTModelPtr<MoxBoolModel> isVisibleTrmTaskWidget;
    MoxTModelPtr<MoxBoolModel> isVisibleIssueTableWidget;
    MoxTModelPtr<MoxBoolModel> isVisibleIssueDescWidget;
    MoxTModelPtr<MoxBoolModel> isVisibleIssueListWidget;
    MoxTModelPtr<MoxBoolModel> isVisibleTrmsMapWidget;
    MoxTModelPtr<MoxBoolModel> isVisibleIssueCalendarWidget;
    MoxTModelPtr<MoxBoolModel> isVisibleIssueProjectTree;
    MoxTModelPtr<MoxBoolModel> isVisibleIssueTabUsers;
    MoxTModelPtr<MoxBoolModel> isVisibleSettlmentTabUsers;

private:
    QList<MoxModelPtr> savedChildren() const;
};

class RootModel : public MoxRootModel
{
public:
    RootModel();
    ~RootModel() override;

    MoxTModelPtr<DataModel> dataModel;
    MoxTModelPtr<CommClientModel> commClientModel;
    MoxTModelPtr<MainWindowModel> mainWindowModel;
};

// Set by "--debug": the login dialog shows the server address, the main
// window its debug menus.
extern bool debugMode;

// The one tree of the program; null before main() builds it.
extern MoxTRootModelPtr<RootModel> rootModelPtr;

// Shortcuts through rootModelPtr; null while there is no tree.
DataModel* dataModel();
CommClientModel* commClientModel();
AppStateModel* appStateModel();
int appState();
// Sets the application state, naming the source of the change.
void setAppState(int state, const void* source);

#endif // ROOTMODEL_H
