/*
 * Loads an object tree from the server node by node and presents it to Qt views. reloadTree() sets
 * the shown tree aside in m_previous and asks for the root; each reply passes from
 * changeModelEvent() through handleChildren() to requestNextOrFinish(), which asks for the next
 * unloaded node or ends in finishLoad(). A silent server leads through timerEvent() to repeated
 * requests and then abortLoad(), which puts the old tree back. Model indexes carry raw node
 * pointers, so whole trees are moved, and nodes must stay where they are while indexes to them are
 * in use.
 */
#include "TeamTableModel.h"

#include "CommTcpSocket.h"
#include "MoxHelpers.h"
#include "RootModel.h"
#include "ShownText.h"

#include <QColor>
#include <QCursor>
#include <QDebug>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QTimerEvent>

// Traces for a developer; QT_LOGGING_RULES="kelc.teams.debug=true" shows them.
namespace {
Q_LOGGING_CATEGORY(lcTeams, "kelc.teams", QtInfoMsg)


const char* const NoConnectionText = QT_TRANSLATE_NOOP("TeamTableModel", "Нет соединения с сервером");

} // namespace

AwaitedReply::Name TeamTableModel::nameOfChildren(RxCommMsg message)
{
    // A node's children name the node, the root's the root: a good reply
    // answers the request for what it names, whichever tree sent it and in
    // whatever order. A refusal names nothing.
    TreeItem reply;
    if (reply.readJson(message) != 0)
        return AwaitedReply::Name::nothing();
    // Id 7 is named 7, while the root's id 0 is named 4294967296, beyond any 32-bit id.
    return AwaitedReply::Name::of(reply.info.id != 0 ? qint64(reply.info.id) : RootRecord);
}

// With project 7 pending, a reply for id 7 fits when its type is "project" or empty; "org" 7 is
// another node. While the root is pending only id 0 fits.
bool TeamTableModel::answersNode(const TreeItem& reply, const NodeInfo* node, bool rootPending)
{
    if (rootPending)
        return reply.info.id == 0;
    // An answer for another node is one a repeated request made late: the
    // node it answers has been read already.
    return node && reply.info.id != 0 && reply.info.id == node->info.id
           && (reply.info.type.isEmpty() || reply.info.type == node->info.type);
}

// One mutex serves all models of the process. It must be recursive: reloadTree() holds it while
// abortLoad() and rootItems() lock it again.
QRecursiveMutex& TeamTableModel::treeMutex()
{
    static QRecursiveMutex mutex;
    return mutex;
}

TeamTableModel::TeamTableModel(QObject* parent, int device)
    : QAbstractItemModel(parent)
    , m_device(device)
    , m_awaited(quint8(device), CmdChildrenReply, &TeamTableModel::nameOfChildren)
    , m_newLogin([this] { emptyAndReload(); })
{
    // Registered by name so that queued connections can carry these signal arguments.
    qRegisterMetaType<NodeInfoList>("NodeInfoList");
    qRegisterMetaType<TreeItem::ItemInfo>("TreeItem::ItemInfo");
    qRegisterMetaType<QList<QModelIndex>>("QList<QModelIndex>");
    if (DataModel* data = dataModel()) {
        m_appState = data->appStateModel;
        m_userId = data->userId;
    }
    if (CommClientModel* comm = commClientModel())
        m_rxBuf = comm->rxBuf;
    attach(m_appState);
    attach(m_userId);
    attach(m_rxBuf);
}

// Clears only what waits for replies; the trees stay, and emptyAndReload() deals with them.
void TeamTableModel::forgetLostSession()
{
    m_awaitedReplies.clear();
    m_probing = false;
    // Its answer, if it comes, is the lost session's.
    QMutexLocker locker(&treeMutex());
    m_refusedLoad = RefusedLoad();
}

TeamTableModel::~TeamTableModel()
{
    stopObserving();
    // The override cursor belongs to the GUI application, which may already be gone when a model
    // is destroyed late.
    if (m_waitCursor && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::restoreOverrideCursor();
}

void TeamTableModel::stopObserving()
{
    m_newLogin.stop();
    detach(m_appState);
    detach(m_userId);
    detach(m_rxBuf);
}

bool TeamTableModel::isLoading() const
{
    QMutexLocker locker(&treeMutex());
    return m_loading;
}

const NodeInfoList& TeamTableModel::rootItems() const
{
    QMutexLocker locker(&treeMutex());
    return m_loading ? m_previous : m_tree;
}

// Makes no check of the index's model: a proxy's index must be mapped to this model first, or its
// pointer would be read as a node.
NodeInfo* TeamTableModel::nodeOf(const QModelIndex& index)
{
    return index.isValid() ? static_cast<NodeInfo*>(index.internalPointer()) : nullptr;
}

const NodeInfo* TeamTableModel::node(const QModelIndex& index) const
{
    // The model check makes this lookup usable with an index of another model, which gives null.
    return index.model() == this ? nodeOf(index) : nullptr;
}

// ---------------------------------------------------------------- item model

QModelIndex TeamTableModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= columnCount(parent))
        return QModelIndex();
    const NodeInfoList& siblings = parent.isValid() ? nodeOf(parent)->children : rootItems();
    if (row >= siblings.size())
        return QModelIndex();
    // The index holds the address of the list element itself, so it lives only as long as that
    // list keeps its nodes in place.
    return createIndex(row, column, const_cast<NodeInfo*>(&siblings.at(row)));
}

QModelIndex TeamTableModel::parent(const QModelIndex& index) const
{
    const NodeInfo* child = nodeOf(index);
    if (!child || !child->parent || rootItems().isEmpty())
        return QModelIndex();
    // The parent index is in column 0, as Qt expects of a tree.
    return indexOf(child->parent);
}

QModelIndex TeamTableModel::indexOf(const NodeInfo* node, int column) const
{
    if (!node)
        return QModelIndex();
    return createIndex(rowOf(node), column, const_cast<NodeInfo*>(node));
}

int TeamTableModel::rowOf(const NodeInfo* node) const
{
    // Kept in the node whenever its list changes, so parent() costs no
    // search among the siblings.
    return node ? node->row() : -1;
}

int TeamTableModel::rowCount(const QModelIndex& parent) const
{
    const NodeInfoList& tree = rootItems();
    if (tree.isEmpty())
        return 0;
    if (!parent.isValid())
        return tree.size();
    return nodeOf(parent)->children.size();
}

int TeamTableModel::columnCount(const QModelIndex&) const
{
    return 3;
}

// Goes by the count in the node, which handleChildren() replaces with the real number once the
// children arrive. The invisible root falls to the base class, which asks rowCount() and
// columnCount().
bool TeamTableModel::hasChildren(const QModelIndex& parent) const
{
    if (parent.isValid())
        return nodeOf(parent)->info.children_count != 0;
    return QAbstractItemModel::hasChildren(parent);
}

QVariant TeamTableModel::data(const QModelIndex& index, int role) const
{
    const NodeInfo* node = nodeOf(index);
    if (!node)
        return QVariant();
    const TreeItem::ItemInfo& info = node->info;
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        // The node keeps the whole texts for the windows that edit them.
        case 0: return ShownText::bounded(info.title);
        case 1: return ShownText::bounded(info.owner_name);
        case 2: return ShownText::bounded(info.desc);
        default: return QVariant();
        }
    case Qt::ForegroundRole:
        if (index.column() != 0)
            return QVariant();
        if (info.type == QLatin1String("user"))
            return QColor(Qt::darkBlue);
        if (info.type == QLatin1String("org"))
            return QColor(Qt::darkGreen);
        return QColor(Qt::black);
    case IdRole:
        return uint(info.id);
    case TypeRole:
        return info.type;
    case ParentIdRole:
        // A top node reports parent id 0 and, below, an empty parent type.
        return node->parent ? node->parent->info.id : 0;
    case ParentTypeRole:
        return node->parent ? node->parent->info.type : QString();
    case PermissionRole:
        return QVariant::fromValue<quint64>(info.permission);
    default:
        return QVariant();
    }
}

QVariant TeamTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case 0: return tr("Группы");
    case 1: return tr("Создатель");
    case 2: return tr("Описание");
    default: return QVariant();
    }
}

Qt::DropActions TeamTableModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

void TeamTableModel::fetchMore(const QModelIndex&)
{
}

bool TeamTableModel::canFetchMore(const QModelIndex&) const
{
    // The load fetches the whole tree by itself, so views have nothing to ask for.
    return false;
}

Qt::ItemFlags TeamTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The base flags include neither dragging nor dropping; a subclass that wants them has to add
    // them.
    return QAbstractItemModel::flags(index);
}

// ---------------------------------------------------------------- lookups

TreeItem::ItemInfo TeamTableModel::itemInfo(const QModelIndex& index) const
{
    const NodeInfo* n = nodeOf(index);
    return n ? n->info : TreeItem::ItemInfo();
}

// Searches the tree on show, so during a load the result points into the previous one. Type and id
// must both match, and the first match in tree order wins.
QModelIndex TeamTableModel::findIndex(const QString& type, int id) const
{
    for (const NodeInfo& top : rootItems()) {
        if (const NodeInfo* found = top.find(type, id))
            return indexOf(found);
    }
    return QModelIndex();
}

void TeamTableModel::setTree(const NodeInfoList& tree)
{
    // The temporary copy picks the rvalue overload; passing the argument on directly would call
    // this same function again.
    setTree(NodeInfoList(tree));
}

void TeamTableModel::setTree(NodeInfoList&& tree)
{
    {
        QMutexLocker locker(&treeMutex());
        // The running load is ended completely, timer and awaited reply included, so that no late
        // answer adds nodes to the installed tree.
        m_loading = false;
        m_pending = nullptr;
        m_rootPending = false;
        m_replyTimer.stop();
        m_awaited.end();
        m_refusedLoad = RefusedLoad();
        m_tree = std::move(tree);
        m_previous.clear();
        NodeInfo::rebuildParents(m_tree);
    }
    restoreCursor();
    setLoadState(Loaded);
}

void TeamTableModel::showWaitCursor()
{
    // Qt stacks override cursors, so the flag keeps this model to one push, matched by one pop in
    // restoreCursor().
    if (!m_waitCursor && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        m_waitCursor = true;
    }
}

void TeamTableModel::restoreCursor()
{
    if (m_waitCursor) {
        QGuiApplication::restoreOverrideCursor();
        m_waitCursor = false;
    }
}

// Appends descendants depth first, each parent before its children: an org holding project A with
// sub-project B gives A, B. The start node itself is added only for "all_objects". An invalid
// index or a user returns false and adds nothing.
bool TeamTableModel::collectNodes(const QModelIndex& index, QList<TreeItem::ItemInfo>& out) const
{
    const NodeInfo* n = nodeOf(index);
    if (!n || n->info.type == QLatin1String("user"))
        return false;
    if (n->info.type == QLatin1String("all_objects"))
        out.append(n->info);
    for (const NodeInfo& child : n->children) {
        out.append(child.info);
        if (child.info.children_count != 0)
            collectNodes(indexOf(&child), out);
    }
    return true;
}

bool TeamTableModel::isExpanded(const QString& type, int id) const
{
    return m_expanded.contains(qMakePair(type, id));
}

QList<QModelIndex> TeamTableModel::expandedIndexes(const NodeInfo& node) const
{
    QList<QModelIndex> result;
    // The node is looked up again by type and id, so the index belongs to the tree on show.
    // Parents come before their descendants in the result.
    if (isExpanded(node.info.type, node.info.id)) {
        const QModelIndex found = findIndex(node.info.type, node.info.id);
        if (found.isValid())
            result.append(found);
    }
    for (const NodeInfo& child : node.children)
        result.append(expandedIndexes(child));
    return result;
}

void TeamTableModel::slot_expanded(const QModelIndex& index)
{
    const NodeInfo* n = nodeOf(index);
    if (!n || n->info.id == 0)
        return;
    // Type and id outlive a reload, while an index would point to a node that is gone.
    const auto key = qMakePair(n->info.type, int(n->info.id));
    if (!m_expanded.contains(key))
        m_expanded.append(key);
}

void TeamTableModel::slot_collapsed(const QModelIndex& index)
{
    const NodeInfo* n = nodeOf(index);
    if (!n || n->info.id == 0)
        return;
    // Only this node is forgotten; expanded nodes below it stay remembered and open again after a
    // reload.
    m_expanded.removeOne(qMakePair(n->info.type, int(n->info.id)));
}

QStringList TeamTableModel::childTypes() const
{
    // With no types the children request carries an empty list; subclasses override this to ask
    // for more.
    return QStringList();
}

// ---------------------------------------------------------------- requests

bool TeamTableModel::sendNode(int command, const TreeItem& node)
{
    TxCommMsg* msg = beginCommRequest(CommMsgHeader::DevId(m_device), CommMsgHeader::MsgId(command));
    if (!msg)
        return false;
    node.writeJson(*msg);
    if (!sendCommRequest())
        return false;
    // The devices answer a command with the next number.
    if (command != CmdChildren)
        ++m_awaitedReplies[command + 1];
    return true;
}

// Two removals sent make a count of 2: the first reply 9 lowers it to 1, the second erases the
// entry, and a third is reported as not this model's own.
bool TeamTableModel::takeAwaitedReply(int command)
{
    const auto it = m_awaitedReplies.find(command);
    if (it == m_awaitedReplies.end())
        return false;
    if (--it.value() <= 0)
        m_awaitedReplies.erase(it);
    return true;
}

void TeamTableModel::emitChangeError(const QString& text)
{
    // An empty text goes out on both signals as well and tells listeners that the last error is
    // over.
    emit signal_error(text);
    emit signal_changeError(text);
}

int TeamTableModel::replyTimeout() const
{
    const CommClientModel* comm = commClientModel();
    const int timeout = comm ? comm->rxTimeout->value() : 0;
    // Without a connection model, or with a timeout of 0 or less, 5 seconds are used.
    return timeout > 0 ? timeout : 5000;
}

bool TeamTableModel::sendReqChildren(const QString& type, int id)
{
    TreeItem request;
    request.info.id = id;
    request.info.type = type;
    // The wanted child types travel in the description field, for example "task,device". The root
    // is asked for with an empty type and id 0.
    request.info.desc = childTypes().join(QLatin1Char(','));
    return sendNode(CmdChildren, request);
}

void TeamTableModel::removeNodes(const QList<QModelIndex>& indexes)
{
    TreeItem request;
    for (const QModelIndex& index : indexes) {
        const TreeItem::ItemInfo info = itemInfo(index);
        if (info.id == 0)
            continue;
        TreeItem::ItemInfo child;
        child.id = info.id;
        child.type = info.type;
        request.appendChild(child);
    }
    // All nodes go in one request, and nothing is sent when no index had a usable id. The rows
    // stay until the reply starts a reload.
    if (!request.children.isEmpty())
        sendNode(CmdRemove, request);
}

// Moving project 7 from org 2 to org 3 gives three entries: org 3 with 0, project 7 with 2, org 2
// with 16. If the old parent is already the target the move adds nothing, but the target entry is
// still there.
TreeItem TeamTableModel::moveRequest(const MoveItemList& moves, const MOVE_ITEM& target)
{
    TreeItem request;
    TreeItem::ItemInfo item;
    item.id = target.id;
    item.type = target.type;
    item.permission = 0;
    request.appendChild(item);
    for (const MoveItemPair& move : moves) {
        if (move.second == target)
            continue;
        item.id = move.first.id;
        item.type = move.first.type;
        item.permission = 2;
        request.appendChild(item);
        item.id = move.second.id;
        item.type = move.second.type;
        item.permission = 16;
        request.appendChild(item);
    }
    return request;
}

void TeamTableModel::sendReqMoveNodes(const MoveItemList& moves, const MOVE_ITEM& target)
{
    // Remembered as expanded beforehand, so that the moved nodes are visible once the reply has
    // reloaded the tree.
    const auto key = qMakePair(target.type, int(target.id));
    if (!m_expanded.contains(key))
        m_expanded.append(key);
    sendNode(CmdMove, moveRequest(moves, target));
}

// ---------------------------------------------------------------- loading

void TeamTableModel::reloadTree()
{
    QMutexLocker locker(&treeMutex());
    // A running load is not restarted; the call is simply dropped.
    if (m_loading)
        return;
    m_refusedLoad = RefusedLoad();
    // The views keep pointing at these very nodes until the reset at the
    // end: the list is moved, never copied.
    m_previous = std::move(m_tree);
    // A moved-from list has no guaranteed content, so it is emptied explicitly before new nodes go
    // in.
    m_tree.clear();
    m_loading = true;
    m_pending = nullptr;
    m_rootPending = true;
    showWaitCursor();
    if (!requestPending()) {
        // The caller may still be connecting to our signals (a model that
        // loads from its constructor): the error follows from the event loop.
        abortLoad(tr(NoConnectionText), 0, true);
        return;
    }
    setLoadState(m_probing ? NoAnswer : Loading);
}

void TeamTableModel::emptyAndReload()
{
    forgetLostSession();
    {
        QMutexLocker locker(&treeMutex());
        // A model that never loaded anything stays empty at a new login instead of starting a load
        // nobody asked for.
        if (m_tree.isEmpty() && m_previous.isEmpty() && !m_loading)
            return;
    }
    beginResetModel();
    {
        QMutexLocker locker(&treeMutex());
        m_replyTimer.stop();
        // Must be false before reloadTree() below, which returns at once while a load is running.
        m_loading = false;
        m_pending = nullptr;
        m_rootPending = false;
        m_tree.clear();
        m_previous.clear();
    }
    endResetModel();
    reloadTree();
}

bool TeamTableModel::requestPending()
{
    // Each new node starts with a fresh count; only the repeats from timerEvent() go on counting.
    // With a limit of 3, a node gets its first request and two repeats.
    m_attempts = 0;
    return askAgain();
}

bool TeamTableModel::askAgain()
{
    if (m_attempts >= MaxAttempts)
        return false;
    int timeout = 5000;
    if (CommClientModel* comm = commClientModel())
        timeout = comm->rxTimeout->value();
    // The request is the latest this tree awaits; its reply names the node.
    m_awaited.setTimeout(timeout);
    // Without a pending node there is nothing to name, so the root is asked for.
    const bool root = m_rootPending || !m_pending;
    const bool sent = m_awaited.ask(
        [&] { return root ? sendReqChildren(QString(), 0) : sendReqChildren(m_pending->info.type, m_pending->info.id); },
        root ? RootRecord : m_pending->info.id);
    if (!sent)
        return false;
    ++m_attempts;
    // A timeout of 0 or less starts no timer, and the load then waits for its reply without limit.
    if (timeout > 0)
        m_replyTimer.start(timeout, this);
    return true;
}

void TeamTableModel::abortLoad(const QString& error, int status, bool deferSignal)
{
    {
        QMutexLocker locker(&treeMutex());
        if (!m_loading)
            return;
        m_replyTimer.stop();
        m_awaited.giveUp();
        m_loading = false;
        m_refusedLoad = RefusedLoad();
        if (status != 0) {
            m_refusedLoad.kept = true;
            // The half-built tree is moved, not copied, because the pending pointer kept beside it
            // points into it.
            m_refusedLoad.tree = std::move(m_tree);
            m_refusedLoad.pending = m_pending;
            m_refusedLoad.rootPending = m_rootPending;
        }
        m_pending = nullptr;
        m_rootPending = false;
        // The views still hold pointers to these nodes; moving the list back leaves them valid, so
        // no model reset is needed.
        m_tree = std::move(m_previous);
        m_previous.clear();
    }
    restoreCursor();
    setLoadState(status != 0 ? Refused : NoAnswer, status);
    // Only silence starts the probe. A refusal is an answer, so it ends the probing instead.
    if (status == 0)
        m_probe.start();
    else
        m_probing = false;
    if (deferSignal)
        QMetaObject::invokeMethod(this, [this, error] { emit signal_error(error); }, Qt::QueuedConnection);
    else
        emit signal_error(error);
}

void TeamTableModel::setLoadState(LoadState state, int refusal)
{
    // Listeners hear of real changes only; a second refusal with another status counts as one.
    if (state == m_loadState && refusal == m_loadRefusal)
        return;
    m_loadState = state;
    m_loadRefusal = refusal;
    emit loadStateChanged(state);
}

void TeamTableModel::timerEvent(QTimerEvent* event)
{
    // Timers that are not this model's go to the base class.
    if (event->timerId() != m_replyTimer.timerId()) {
        QAbstractItemModel::timerEvent(event);
        return;
    }
    // A basic timer keeps firing until stopped; askAgain() starts it again when it sends.
    m_replyTimer.stop();
    // A busy server or machine may answer late rather than never: the node
    // is asked again a few times before the load gives up. The request out
    // is taken for lost; a late answer still names its node.
    m_awaited.giveUp();
    if (m_loading && askAgain())
        return;
    abortLoad(serverNoAnswerText());
}

void TeamTableModel::changeModelEvent(MoxChangeModelEvent* event)
{
    // Other observed models also deliver their events here; only the receive buffer carries
    // replies.
    if (!(event->model == m_rxBuf) || !m_rxBuf)
        return;
    auto* buf = static_cast<MoxFixedBufModel*>(m_rxBuf.get());
    RxCommMsg msg(&buf->buffer());
    // The buffer is shared by all devices, so messages for others are passed over.
    if (msg.devId() != m_device)
        return;
    const int command = msg.msgId();
    TreeItem reply;
    const int status = reply.readJson(msg);
    // Another model of the device may have asked: only this model's own
    // change is this model's to say, refused or done.
    const bool ownChange = command != CmdChildrenReply && takeAwaitedReply(command);
    if (status != 0) {
        // A refused children request is said by the tree that asked, a
        // refused change by the tree that made it.
        if (command == CmdChildrenReply) {
            if (m_loading && m_awaited.takes())
                abortLoad(reply.errorText, status);
        } else if (ownChange) {
            emitChangeError(reply.errorText);
        }
        return;
    }
    if (ownChange)
        emitChangeError(QString());
    // Successful replies go on even when another model made the request, so a move or removal made
    // elsewhere on the device also reloads this tree.
    parseBufEvent(command, reply);
}

void TeamTableModel::parseBufEvent(int command, const TreeItem& reply)
{
    switch (command) {
    case CmdChildrenReply:
        handleChildren(reply);
        break;
    case CmdRemoveReply:
    case CmdMoveReply:
        reloadTree();
        break;
    default:
        break;
    }
}

void TeamTableModel::handleChildren(const TreeItem& reply)
{
    // A children reply means something only to a running load, and only
    // for the request it is waiting for; anything else (a late reply after
    // a time-out, another model's reply) would graft nodes onto a tree the
    // views already show.
    if (!m_loading && !resumeRefusedLoad(reply))
        return;
    if (!answersNode(reply, m_pending, m_rootPending))
        return;
    if (reply.info.id == 0) {
        m_rootPending = false;
        for (const TreeItem& child : reply.children)
            m_tree.append(NodeInfo(child.info, nullptr));
        // Sorted before any top node is asked for children, so no child yet points to a node that
        // changes its place.
        if (!m_tree.isEmpty())
            m_tree.sortSiblings();
    } else {
        NodeInfo* pending = m_pending;
        m_pending = nullptr;
        // A top node has depth 1. With a limit of 64, the children of a node at depth 64 are kept
        // but marked as loaded, so they are never asked for theirs.
        int depth = 1;
        for (const NodeInfo* up = pending->parent; up; up = up->parent)
            ++depth;
        // The walks over the tree are recursive: a server that nests
        // without end is not followed past MaxDepth levels.
        const bool deepest = depth >= MaxDepth;
        // Appending may move the siblings in memory, which is harmless here because none of them
        // has children pointing back yet.
        for (const TreeItem& child : reply.children) {
            NodeInfo& added = pending->children.append(NodeInfo(child.info, pending));
            added.loaded = child.info.children_count == 0 || deepest;
        }
        if (!pending->children.isEmpty())
            pending->children.sortSiblings();
        // The number received replaces the one announced, so a node that turned out empty loses
        // its expand mark.
        pending->info.children_count = pending->children.size();
        // Set for an empty reply too; otherwise the search for the next unloaded node would return
        // this one again and again.
        pending->loaded = true;
    }
    m_replyTimer.stop();
    requestNextOrFinish();
}

bool TeamTableModel::resumeRefusedLoad(const TreeItem& reply)
{
    // The refusal said answered the oldest request of the device by order,
    // perhaps another one than this load's; the children of the node the
    // load asked for are its answer whichever request they answer, and
    // they replace the refusal.
    if (!m_refusedLoad.kept || !answersNode(reply, m_refusedLoad.pending, m_refusedLoad.rootPending)
        || !m_awaited.undoesRefusal())
        return false;
    m_awaited.answered();
    {
        QMutexLocker locker(&treeMutex());
        // The views go on showing the same nodes, now as the previous tree.
        m_previous = std::move(m_tree);
        // Moving the list back keeps its nodes in place, so the saved pending pointer is valid
        // again and handleChildren() can go on with this same reply.
        m_tree = std::move(m_refusedLoad.tree);
        m_pending = m_refusedLoad.pending;
        m_rootPending = m_refusedLoad.rootPending;
        m_refusedLoad = RefusedLoad();
        m_loading = true;
    }
    showWaitCursor();
    setLoadState(Loading);
    return true;
}

// Takes the first unloaded node in tree order, so one request is out at a time. An empty root
// reply leaves nothing to ask for and finishes at once.
void TeamTableModel::requestNextOrFinish()
{
    for (NodeInfo& top : m_tree) {
        if (NodeInfo* next = top.firstNotLoaded()) {
            m_pending = next;
            if (!requestPending())
                abortLoad(tr(NoConnectionText));
            return;
        }
    }
    if (m_loading)
        finishLoad();
}

void TeamTableModel::finishLoad()
{
    beginResetModel();
    {
        QMutexLocker locker(&treeMutex());
        // This line switches the views over: from here rootItems() returns the new tree. It has to
        // lie inside the reset, as does the release of the old nodes.
        m_loading = false;
        m_awaited.end();
        m_previous.clear();
        NodeInfo::rebuildParents(m_tree);
    }
    endResetModel();
    QList<QModelIndex> expanded;
    // Collected only after the switch, because the lookup searches the tree on show. Nodes that no
    // longer exist drop out here.
    for (const NodeInfo& top : m_tree)
        expanded.append(expandedIndexes(top));
    restoreCursor();
    m_probing = false;
    setLoadState(Loaded);
    // A tree loaded anew is past whatever its last change came to.
    emitChangeError(QString());
    // The tree is announced before the indexes to expand, so listeners can take it in first.
    emit signal_loadAll(m_tree);
    if (!expanded.isEmpty())
        emit signal_listExpanded(expanded);
    qCDebug(lcTeams) << "finish to load";
}
