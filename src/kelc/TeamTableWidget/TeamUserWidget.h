#ifndef TEAMUSERWIDGET_H
#define TEAMUSERWIDGET_H

#include "MoveItems.h"
#include "MoxModel.h"
#include "TreeItem.h"

#include <QMap>
#include <QModelIndex>
#include <QPointer>
#include <QWidget>

#include <functional>

class DropTreeView;
class QDialog;
class QLabel;
class QMenu;
class QSplitter;
class QTimer;
class TeamTableModel;
class TipLabel;

// The "Пользователи/Группы" tab: the tree of groups, organisations and
// users of device 31 on the left, the users page above the organisations
// page on the right. All tree traffic is the model's and the dialogs'.
class TeamUserWidget : public QWidget, public MoxHandler
{
    Q_OBJECT
public:
    static constexpr int FirstLoadDelayMs = 5000;
    static constexpr int OrgReloadDelayMs = 500;

    explicit TeamUserWidget(QWidget* parent = nullptr);
    ~TeamUserWidget() override;

    TeamTableModel* model() const { return m_model; }
    DropTreeView* teamView() const { return m_teamView; }
    QLabel* errorLabel() const { return m_labelError; }
    // What the tree says of its load over its view: empty when it says
    // nothing.
    QString loadTipText() const;
    QTimer* firstLoadTimer() const { return m_firstLoadTimer; }
    // The pages built into the two places; null while their kind is not
    // registered.
    QWidget* userPage() const { return m_userPage; }
    QWidget* orgPage() const { return m_orgPage; }

    // Runs the modal windows the tab opens; tests answer them instead.
    void setDialogRunner(std::function<int(QDialog*)> runner) { m_dialogRunner = std::move(runner); }

    // The context menu for a node (an invalid index: empty space); the
    // caller owns it.
    QMenu* createContextMenu(const QModelIndex& index);
    QString topGroupRefusal() const { return m_topGroupRefusal; }

    // The users of the replicated "User" table, id to name.
    static QMap<int, QString> replicatedUsers();

signals:
    void signal_loadUser(const QMap<int, QString>& users);
    void signal_loadAll(const NodeInfoList& tree);
    // The tree's load state (TipLabel::State) and refusal, for the windows
    // that show the tree as a filter.
    void signal_loadState(int state, int refusal);

public slots:
    // Says the load state now, for a window linked after the load began.
    void slot_sayLoadState();
    void slot_updateError(const QString& text);
    void slot_expand(const QList<QModelIndex>& indexes);
    void slot_firstLoad();
    void slot_contextMenuTeam(const QPoint& point);
    void slot_dragPoint(const QList<QModelIndex>& indexes);
    void slot_dropPoint(const QModelIndex& index, const MoveItemList& moves);
    void slot_doubleClick(const QModelIndex& index);
    void slot_showTask(const QModelIndex& index);

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    void buildForm();
    void buildPages();
    void removeGroups(const QModelIndex& clicked);
    void removeOrg(const TreeItem::ItemInfo& org, const TreeItem::ItemInfo& parent, const QModelIndex& clicked);
    QList<QModelIndex> selectedOr(const QModelIndex& clicked) const;
    void emitReplicatedUsers();
    int runDialog(QDialog* dialog);

    TeamTableModel* m_model = nullptr;
    std::function<int(QDialog*)> m_dialogRunner;
    bool m_firstLoad = true;
    QTimer* m_firstLoadTimer = nullptr;
    MoxModelPtr m_userTable;
    // Why a group on empty space would be refused; empty while it would
    // not or while the tree is not in.
    QString m_topGroupRefusal;

    QLabel* m_labelError = nullptr;
    QPointer<TipLabel> m_tipLabel;
    QSplitter* m_splitterHorisontal = nullptr;
    QSplitter* m_splitterVertical = nullptr;
    DropTreeView* m_teamView = nullptr;
    QWidget* m_userPlace = nullptr;
    QWidget* m_orgPlace = nullptr;
    QPointer<QWidget> m_userPage;
    QPointer<QWidget> m_orgPage;
};

#endif // TEAMUSERWIDGET_H
