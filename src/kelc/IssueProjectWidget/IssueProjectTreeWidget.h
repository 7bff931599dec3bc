#ifndef ISSUEPROJECTTREEWIDGET_H
#define ISSUEPROJECTTREEWIDGET_H

#include "IssueFormDialog.h"
#include "IssueTable.h"
#include "MoveItems.h"
#include "MoxModel.h"
#include "TreeItem.h"

#include <QMap>
#include <QModelIndex>
#include <QPointer>
#include <QWidget>

#include <functional>

class DropTreeView;
class IssueProjectTreeModel;
class QCheckBox;
class QDialog;
class QLabel;
class QMenu;
class QPushButton;
class TipLabel;

// The "Проекты" tab: the projects tree of device 30, optionally with the
// issues, service requests and terminals of each project. Projects are
// created, edited, removed and moved here; a double click opens a node
// (a project as the filtered issues tab, an issue, a request or a terminal
// in its window).
class IssueProjectTreeWidget : public QWidget, public MoxHandler
{
    Q_OBJECT
public:
    struct UserEntry
    {
        QString name;
        int id = 0;
    };
    struct CutEntry
    {
        QString type;
        int id = 0;
        QString parentType;
        int parentId = 0;
    };

    explicit IssueProjectTreeWidget(QWidget* parent = nullptr);
    ~IssueProjectTreeWidget() override;

    IssueProjectTreeModel* model() const { return m_model; }
    DropTreeView* treeView() const { return m_treeView; }
    QLabel* errorLabel() const { return m_errorLabel; }
    // What the tree says of its load over its view: empty when it says
    // nothing.
    QString loadTipText() const;
    QCheckBox* tasksCheck() const { return m_checkAllTasks; }
    QCheckBox* devicesCheck() const { return m_checkAllDevices; }
    QPushButton* createButton() const { return m_buttonCreate; }
    const QList<UserEntry>& userList() const { return m_userList; }
    const QList<CutEntry>& cutList() const { return m_cutList; }

    // Runs the modal windows the tab opens; tests answer them instead.
    void setDialogRunner(std::function<int(QDialog*)> runner) { m_dialogRunner = std::move(runner); }

    // The context menu for a node (an invalid index: empty space); the
    // caller owns it.
    QMenu* createContextMenu(const QModelIndex& index);
    // Why the server would refuse a project at the top of the tree; empty
    // while it may take one or while the tree is not in.
    QString topProjectRefusal() const { return m_topProjectRefusal; }
    void cut(const QModelIndex& clicked);
    void paste(const QModelIndex& clicked);

signals:
    void signal_switchTab(int index);
    void signal_setTaskFilter(const IssueTableVD::Filters& filters);
    void signal_loadAll(const NodeInfoList& tree);
    // The tree's load state (TipLabel::State) and refusal, for the windows
    // that show the tree as a filter.
    void signal_loadState(int state, int refusal);

public slots:
    // Says the load state now, for a window linked after the load began.
    void slot_sayLoadState();
    void slot_updateError(const QString& text);
    void slot_saveExpanded(const QList<QModelIndex>& indexes);
    void slot_showTask(const QModelIndex& index);
    void slot_contextMenu(const QPoint& point);
    void slot_dragPoint(const QList<QModelIndex>& indexes);
    void slot_dropPoint(const QModelIndex& index, const MoveItemList& moves);
    void slot_changeMode();
    void slot_createProject();
    void slot_saveUserList(const QMap<int, QString>& users);

private:
    void followTopRights(const NodeInfoList& tree);
    // The nodes a cut takes: the selection and the clicked node.
    QList<QModelIndex> cutIndexes(const QModelIndex& clicked) const;
    // Why moving the nodes would be refused; empty when it would not.
    QString moveRefusalOf(const QList<QModelIndex>& indexes) const;
    void buildForm();
    int runDialog(QDialog* dialog);
    // The users of the teams tab as the issue windows offer them.
    ExecutorChoices executorChoices() const;
    void editNode(const TreeItem::ItemInfo& record, bool create);

    IssueProjectTreeModel* m_model = nullptr;
    QList<UserEntry> m_userList;
    QList<CutEntry> m_cutList;
    std::function<int(QDialog*)> m_dialogRunner;

    QCheckBox* m_checkAllTasks = nullptr;
    QCheckBox* m_checkAllDevices = nullptr;
    QLabel* m_errorLabel = nullptr;
    QPointer<TipLabel> m_tipLabel;
    QPushButton* m_buttonCreate = nullptr;
    QString m_topProjectRefusal;
    DropTreeView* m_treeView = nullptr;
};

#endif // ISSUEPROJECTTREEWIDGET_H
