#ifndef ENABLEOBJECTWIDGET_H
#define ENABLEOBJECTWIDGET_H

#include "MoxModel.h"

#include <QDialog>
#include <QStringList>

class EnableObjectModel;
class QTabWidget;
class QTreeView;

// The objects one user can reach, with the user's rights on them: groups,
// users, projects, terminals and issues, one tab each. The slices are asked
// for one after the other (device 32, 13 -> 14); a failed one ends the
// chain and leaves the later tabs empty. There is no time-out.
class EnableObjectWidget : public QDialog, public MoxHandler
{
    Q_OBJECT
public:
    enum Tab { TabGroups, TabUsers, TabProjects, TabDevices, TabTasks, TabCount };
    enum Commands { CmdSlice = 13, CmdSliceReply = 14 };

    EnableObjectWidget(const QString& name, int userId, QWidget* parent = nullptr);
    ~EnableObjectWidget() override;

    // Sends the request of the first pending slice and takes it off the
    // list; false when none is pending or there is no connection.
    bool sendNextSlice();

    QStringList pendingSlices() const { return m_pending; }
    QTabWidget* tabWidget() const { return m_tabWidget; }
    QTreeView* treeView(Tab tab) const { return m_views[tab]; }
    EnableObjectModel* model(Tab tab) const { return m_models[tab]; }

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    int m_userId;
    QStringList m_pending;
    // A slice request is out: a reply 14 is taken only then.
    bool m_waiting = false;
    MoxModelPtr m_rxBuf;
    QTabWidget* m_tabWidget = nullptr;
    QTreeView* m_views[TabCount] = {};
    EnableObjectModel* m_models[TabCount] = {};
};

#endif // ENABLEOBJECTWIDGET_H
