#ifndef TEAMTABLEMODEL_H
#define TEAMTABLEMODEL_H

#include "AwaitedReply.h"
#include "MoxModel.h"
#include "MoveItems.h"
#include "NewLogin.h"
#include "PageProbe.h"
#include "TreeItem.h"

#include <QAbstractItemModel>
#include <QBasicTimer>
#include <QHash>
#include <QModelIndex>
#include <QRecursiveMutex>
#include <QStringList>

// The item model behind every object tree (projects 30, teams and users 31,
// rights 32). It loads its tree lazily, one children request at a time, into
// a second tree while the views keep showing the last complete one, and
// swaps them with one reset when the load is done. Replies are read from the
// shared receive buffer: the tree devices have no handler object.
//
// A load that gave up (NoAnswer) is made again now and then (PageProbe),
// still saying NoAnswer, until a load ends, so that the tree comes back by
// itself once the server answers again. Several models may share a device:
// a refusal of a change is said (signal_error) only by the model that asked
// for the change, and only this model's own answers clear what it said.
class TeamTableModel : public QAbstractItemModel, public MoxHandler
{
    Q_OBJECT
public:
    enum Roles {
        IdRole = 257,
        TypeRole = 258,
        ParentIdRole = 259,
        ParentTypeRole = 260,
        PermissionRole = 261
    };
    enum Commands {
        CmdChildren = 1,
        CmdChildrenReply = 2,
        CmdRemove = 8,
        CmdRemoveReply = 9,
        CmdMove = 11,
        CmdMoveReply = 12
    };

    // Levels of the tree that a load follows; real trees have a handful.
    static constexpr int MaxDepth = 64;
    // Requests for one node before a load that hears nothing gives up.
    static constexpr int MaxAttempts = 3;

    // What a window says of the load over its view: the values of
    // TipLabel::State. Refused carries the reply's status (loadRefusal()).
    enum LoadState : int { Loading = 0, NoAnswer = 1, Loaded = 2, Refused = 3 };

    TeamTableModel(QObject* parent, int device);
    ~TeamTableModel() override;

    int device() const { return m_device; }
    bool isLoading() const;
    LoadState loadState() const { return m_loadState; }
    int loadRefusal() const { return m_loadRefusal; }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::DropActions supportedDropActions() const override;
    void fetchMore(const QModelIndex& parent) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The tree the views see: the last complete one while a load runs.
    const NodeInfoList& rootItems() const;
    TreeItem::ItemInfo itemInfo(const QModelIndex& index) const;
    const NodeInfo* node(const QModelIndex& index) const;
    QModelIndex findIndex(const QString& type, int id) const;
    QModelIndex indexOf(const NodeInfo* node, int column = 0) const;
    int rowOf(const NodeInfo* node) const;
    // Installs a tree as it is, ending any load; no reset, no signal but
    // loadStateChanged when a load was running.
    void setTree(const NodeInfoList& tree);
    void setTree(NodeInfoList&& tree);
    bool collectNodes(const QModelIndex& index, QList<TreeItem::ItemInfo>& out) const;

    void removeNodes(const QList<QModelIndex>& indexes);
    // The target first, then each moved node (permission 2) followed by its
    // old parent (16); moves that leave the node where it is are left out.
    void sendReqMoveNodes(const MoveItemList& moves, const MOVE_ITEM& target);
    static TreeItem moveRequest(const MoveItemList& moves, const MOVE_ITEM& target);

    bool isExpanded(const QString& type, int id) const;
    QList<QModelIndex> expandedIndexes(const NodeInfo& node) const;

    virtual QStringList childTypes() const;

public slots:
    void reloadTree();
    void slot_expanded(const QModelIndex& index);
    void slot_collapsed(const QModelIndex& index);

signals:
    void signal_loadAll(const NodeInfoList& tree);
    void signal_listExpanded(const QList<QModelIndex>& indexes);
    void signal_error(const QString& text = QString());
    // What this model's own change came to: the server's refusal, or empty
    // once a change of its own is done or the tree is loaded anew. The
    // load's own state is loadStateChanged's to say.
    void signal_changeError(const QString& text);
    void signal_ready();
    void signal_showTask(const TreeItem::ItemInfo& info);
    void signal_doubleClick(const QModelIndex& index);
    void loadStateChanged(int state);

protected:
    virtual bool sendReqChildren(const QString& type, int id);
    virtual void parseBufEvent(int command, const TreeItem& reply);
    void changeModelEvent(MoxChangeModelEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

    // Sends one node on this model's device; false without a connection.
    // The reply to a change (any command but CmdChildren) is awaited by
    // this model: its refusal is this model's to say.
    bool sendNode(int command, const TreeItem& node);
    // Stops observing the session: the filter copies show a fixed tree.
    void stopObserving();

    static QRecursiveMutex& treeMutex();

private:
    void handleChildren(const TreeItem& reply);
    void requestNextOrFinish();
    void finishLoad();
    // Ends a load that cannot go on; the last complete tree stays. A
    // status other than 0 is the server's refusal, 0 a reply that never came.
    void abortLoad(const QString& error, int status = 0, bool deferSignal = false);
    void setLoadState(LoadState state, int refusal = 0);
    void showWaitCursor();
    void restoreCursor();
    // A new login: the previous login's tree goes at once, also from the
    // load's view of it, and a tree that was loaded loads anew.
    void emptyAndReload();
    // Asks for the children of the node the load waits for (the root
    // while m_rootPending); false without a connection.
    bool requestPending();
    // Asks again for the node whose answer is overdue; false when it has
    // been asked MaxAttempts times or cannot be asked.
    bool askAgain();
    static NodeInfo* nodeOf(const QModelIndex& index);
    int replyTimeout() const;
    // Takes a reply to one of this model's own changes; false when it asked
    // for none of that command.
    bool takeAwaitedReply(int command);
    void emitChangeError(const QString& text);

    // Whether a children reply answers the node (the root while
    // rootPending) a load asked for.
    static bool answersNode(const TreeItem& reply, const NodeInfo* node, bool rootPending);
    // After a refusal ended the load: the tree's own answer, naming the node
    // the load asked for, takes the load up where the refusal stopped it;
    // false when the reply is no such answer.
    bool resumeRefusedLoad(const TreeItem& reply);

    int m_device;
    // A refused children request names no node: the tree that has waited
    // longest takes the refusal.
    AwaitedReply m_awaited;
    // The root's children name the root by a record no node's id can be.
    static constexpr qint64 RootRecord = qint64(1) << 32;
    static AwaitedReply::Name nameOfChildren(RxCommMsg message);
    // A load a refusal ended, as it stood. The refusal names no node: it may
    // have answered by order another request of the device, one given up at
    // its time-out, so the tree's own answer may still come. Kept until
    // that answer resumes the load or another load starts.
    struct RefusedLoad
    {
        bool kept = false;
        NodeInfoList tree;
        NodeInfo* pending = nullptr;
        bool rootPending = false;
    };
    RefusedLoad m_refusedLoad;
    bool m_loading = false;
    QList<QPair<QString, int>> m_expanded;
    NodeInfo* m_pending = nullptr;
    // The root request of the running load is unanswered.
    bool m_rootPending = false;
    // Requests sent for the node now awaited.
    int m_attempts = 0;
    NodeInfoList m_previous;
    NodeInfoList m_tree;
    QBasicTimer m_replyTimer;
    LoadState m_loadState = Loaded;
    int m_loadRefusal = 0;
    bool m_waitCursor = false;
    MoxModelPtr m_appState;
    MoxModelPtr m_userId;
    MoxModelPtr m_rxBuf;
    NewLogin m_newLogin;
    // Its change requests and probe belong to a session that is gone: a
    // change reply of the new one is another tree's.
    void forgetLostSession();
    // Change requests of this model not yet answered, by reply command.
    QHash<int, int> m_awaitedReplies;
    // The load running is a probe after NoAnswer: it says NoAnswer still.
    bool m_probing = false;
    PageProbe m_probe{[this] { return replyTimeout(); },
                      [this] { return m_loadState == NoAnswer && !m_loading; },
                      [this] {
                          m_probing = true;
                          reloadTree();
                      }};
};

#endif // TEAMTABLEMODEL_H
