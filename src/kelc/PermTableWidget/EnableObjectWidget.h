#ifndef ENABLEOBJECTWIDGET_H
#define ENABLEOBJECTWIDGET_H

#include "AwaitedReply.h"
#include "MoxModel.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

class EnableObjectModel;
class ListLoad;
class TipLabel;
class QTabWidget;
class QTreeView;

// The objects one user can reach, with the user's rights on them: groups,
// users, projects, terminals and issues, one tab each. The slices are asked
// for one after the other (device 32, 13 -> 14), each reply naming its user
// and its slice: only the answer to the slice awaited, for this dialog's
// user, fills a tab and moves the chain on. A refused one stops the chain
// and leaves the later tabs empty, until the slice itself comes (the
// refusal named nothing: it may have answered another dialog's request). Each tab's tree says the load in its own
// viewport: "Загрузка ...", then "Не отвечает" once a slice is asked three
// times in vain, or the refusal; the dialog opened again asks anew.
class EnableObjectWidget : public QDialog, public MoxHandler
{
    Q_OBJECT
public:
    enum Tab { TabGroups, TabUsers, TabProjects, TabDevices, TabTasks, TabCount };
    enum Commands { CmdSlice = 13, CmdSliceReply = 14 };

    EnableObjectWidget(const QString& name, int userId, QWidget* parent = nullptr);
    ~EnableObjectWidget() override;

    // Asks for the first pending slice and takes it off the list; false
    // when none is pending.
    bool sendNextSlice();
    // Empties the five trees and asks for their slices again, from the
    // first, as a dialog opened anew does, without building its views again.
    void askAnew();

    QStringList pendingSlices() const { return m_pending; }
    QTabWidget* tabWidget() const { return m_tabWidget; }
    QTreeView* treeView(Tab tab) const { return m_views[tab]; }
    EnableObjectModel* model(Tab tab) const { return m_models[tab]; }
    ListLoad* load() const { return m_load; }
    // What the tree of the tab shown says of the load.
    QString loadTipText() const;

    // What a slice reply names: its user and its slice, one record of the
    // two; a refusal names nothing.
    static AwaitedReply::Name nameOfSlice(RxCommMsg message);
    static qint64 sliceRecord(int userId, const QString& type);

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    bool sendSlice();

    int m_userId;
    QStringList m_pending;
    // The slice asked for; a reply 14 is taken only while it is awaited,
    // and only the one that names this user and this slice.
    QString m_asked;
    // Whether an answer to the slice asked is in its tab: one asked again
    // fills it once.
    bool m_askedFilled = false;
    ListLoad* m_load;
    QPointer<TipLabel> m_tips[TabCount];
    MoxModelPtr m_rxBuf;
    QTabWidget* m_tabWidget = nullptr;
    QTreeView* m_views[TabCount] = {};
    EnableObjectModel* m_models[TabCount] = {};
};

#endif // ENABLEOBJECTWIDGET_H
