/*
 * Feeds a Qt view a tree of part types, filled page by page from the server. The view's fetchMore
 * leads to askFor, which fills m_request and starts m_load; the reply comes back through m_wait to
 * readReply and recvTableDataEvent, which appends the page under its node. Each node is owned by
 * its parent's children, and model indexes carry raw node pointers, so nodes are destroyed only
 * inside a model reset or with the model. m_request, its tag and m_requestValid decide whether a
 * reply still counts.
 */
#include "ZipTypeTreeViewModel.h"

#include "ListLoad.h"
#include "RequestCookie.h"
#include "RootModel.h"
#include "ShownText.h"


namespace {

const char* const headerTexts[] = {"Наименование", "#", "Артикул", "Оригинальное наименование", "Поставщик",
                                   "Категория"};
constexpr int ColumnCount = 6;

} // namespace

// The load's function reads m_request when it is called, so askFor has to fill the request before
// it starts the load.
ZipTypeTreeViewModel::ZipTypeTreeViewModel(QObject* parent)
    : QAbstractItemModel(parent)
    , m_root(std::make_unique<ZipTypeTreeNode>())
    , m_wait(new ZipReplyWait(this))
    , m_load(new ListLoad([this] { return ZipCatalog::sendRecord(ZipTypeVD::Device, ZipCmd::ReqList, m_request); },
                          this))
    , m_newLogin([this] { emptyAndAskAgain(); })
{
    connect(m_wait, &ZipReplyWait::message, this, &ZipTypeTreeViewModel::readReply);
    // A page that comes late is still taken, until another is asked for.
    m_wait->listen();
    // The failed node is looked up by the id in the request; if the tree no longer holds that id
    // the result is null and no node is barred from fetching.
    connect(m_load, &ListLoad::stateChanged, this, [this](int state) {
        if (state == ListLoad::NoAnswer || state == ListLoad::Refused)
            m_failedNode = findNode(m_request.zipTypeId);
    });
}

bool ZipTypeTreeViewModel::isRequestPending() const
{
    return m_load->state() == ListLoad::Loading;
}

ZipTypeTreeViewModel::~ZipTypeTreeViewModel() = default;

ZipTypeTreeNode* ZipTypeTreeViewModel::nodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<ZipTypeTreeNode*>(index.internalPointer()) : m_root.get();
}

QModelIndex ZipTypeTreeViewModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    ZipTypeTreeNode* node = nodeOf(parent);
    if (row >= int(node->children.size()))
        return QModelIndex();
    // The pointer stays good while the node's children grow: the vector moves its unique_ptrs, not
    // the nodes they own.
    return createIndex(row, column, node->children[size_t(row)].get());
}

QModelIndex ZipTypeTreeViewModel::parent(const QModelIndex& index) const
{
    if (!index.isValid())
        return QModelIndex();
    return indexOfNode(nodeOf(index)->parent);
}

QModelIndex ZipTypeTreeViewModel::indexOfNode(ZipTypeTreeNode* node) const
{
    // The root has no index of its own, so the parent of a top-level type is the invalid index.
    if (!node || node == m_root.get())
        return QModelIndex();
    return createIndex(node->position, 0, node);
}

int ZipTypeTreeViewModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 has children, as Qt's tree views expect.
    if (parent.column() > 0)
        return 0;
    return int(nodeOf(parent)->children.size());
}

int ZipTypeTreeViewModel::columnCount(const QModelIndex& parent) const
{
    Q_UNUSED(parent)
    return ColumnCount;
}

bool ZipTypeTreeViewModel::hasChildren(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return false;
    // A node not yet asked shows an expander.
    const ZipTypeTreeNode* node = nodeOf(parent);
    return !node->children.empty() || !node->loaded;
}

QVariant ZipTypeTreeViewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return QVariant();
    const ZipTypeVD::Row& row = nodeOf(index)->row;
    switch (index.column()) {
    case 0:
        return ShownText::bounded(QVariant(row.name));
    case 1:
        return row.id;
    case 2:
        return ShownText::bounded(QVariant(row.article));
    case 3:
        return ShownText::bounded(QVariant(row.originalName));
    case 4:
        return ShownText::bounded(QVariant(row.vendorName));
    case 5:
        return ShownText::bounded(QVariant(row.categoryName));
    default:
        return QVariant();
    }
}

QVariant ZipTypeTreeViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal && section >= 0 && section < ColumnCount)
        return QString::fromUtf8(headerTexts[section]);
    // Rows are numbered from 1; a horizontal section outside the six columns also gets its number.
    return QString::number(section + 1);
}

Qt::ItemFlags ZipTypeTreeViewModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

bool ZipTypeTreeViewModel::canFetchMore(const QModelIndex& parent) const
{
    return !nodeOf(parent)->loaded;
}

void ZipTypeTreeViewModel::fetchMore(const QModelIndex& parent)
{
    ZipTypeTreeNode* node = nodeOf(parent);
    // A fetch turned away here is not queued; the node stays unloaded, so canFetchMore keeps
    // saying true and the view can ask again later.
    if (node->loaded || node == m_failedNode || !isCommConnected() || appState() <= APPSTATE_NOT_AUTHORISE
        || isRequestPending())
        return;
    askFor(node);
}

void ZipTypeTreeViewModel::emptyAndAskAgain()
{
    beginResetModel();
    m_root = std::make_unique<ZipTypeTreeNode>();
    // This pointed into the tree just destroyed, so it must not outlive it.
    m_failedNode = nullptr;
    // A late reply to the old request is now dropped instead of landing in the new tree.
    m_requestValid = false;
    endResetModel();
    // A request of the lost session is never answered: the root is asked
    // for now rather than after its deadline.
    if (isCommConnected())
        askFor(m_root.get());
}

void ZipTypeTreeViewModel::askFor(ZipTypeTreeNode* node)
{
    m_request = ZipTypeVD::ReqListHeader();
    // A fresh tag for each page tells its reply from those to earlier requests.
    m_request.tag = nextRequestCookie();
    // The children held so far give the next offset: with 50 loaded, the request is for rows 50 to
    // 99.
    m_request.offset = int(node->children.size());
    m_request.count = PageSize;
    m_request.zipTypeId = node->row.id;
    m_requestValid = true;
    m_load->start();
}

ZipTypeTreeNode* ZipTypeTreeViewModel::findNode(int id) const
{
    if (id == 0)
        return m_root.get();
    // An explicit stack: the depth is the server's to choose.
    std::vector<ZipTypeTreeNode*> stack;
    // Pushed last to first, so the first child is popped first; its own children then go on top of
    // its siblings and are visited before them.
    for (auto it = m_root->children.rbegin(); it != m_root->children.rend(); ++it)
        stack.push_back(it->get());
    while (!stack.empty()) {
        ZipTypeTreeNode* node = stack.back();
        stack.pop_back();
        if (node->row.id == id)
            return node;
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            stack.push_back(it->get());
    }
    return nullptr;
}

void ZipTypeTreeViewModel::readReply()
{
    MoxFixedBuf* buf = ZipCatalog::messageOf(m_wait->rxBuf(), ZipTypeVD::Device);
    if (!buf)
        return;
    RxCommMsg body(buf);
    if (body.msgId() == ZipCmd::ResList)
        recvTableDataEvent(body);
}

void ZipTypeTreeViewModel::recvTableDataEvent(RxCommMsg& body)
{
    ZipTypeVD::ResListHeader head;
    if (!head.readDataFrom(body) || !m_requestValid || head.request.tag != m_request.tag)
        return;
    if (m_request.zipTypeId > 0 && head.request.zipTypeId != m_request.zipTypeId)
        return;
    // The request is spent: a second reply with the same tag is ignored.
    m_requestValid = false;
    // Cleared before the refusal below, whose state change can mark the node as failed again.
    m_failedNode = nullptr;
    if (head.error != 0) {
        m_load->refused(head.error);
        return;
    }
    m_load->answered();
    ZipTypeTreeNode* node = findNode(head.request.zipTypeId);
    const qint32 offset = head.request.offset;
    const qint32 count = head.request.count;
    // Children are taken only where the node's end is and no more than were
    // asked for: anything else is not the answer to this request.
    if (!node || node->loaded || offset != int(node->children.size()) || count < 0 || count > m_request.count)
        return;
    if (count == 0) {
        // No rows are inserted, yet hasChildren turns false; the layout signals make the view look
        // again and drop the expander.
        emit layoutAboutToBeChanged();
        node->loaded = true;
        emit layoutChanged();
        return;
    }
    // The page is read aside first, so a message that breaks off midway leaves the tree as it was.
    std::vector<std::unique_ptr<ZipTypeTreeNode>> added;
    added.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        auto child = std::make_unique<ZipTypeTreeNode>();
        if (!child->row.readDataFrom(body))
            return;
        child->parent = node;
        child->position = offset + i;
        added.push_back(std::move(child));
    }
    const int end = offset + count;
    // The last row is inclusive: offset 50 with 20 rows inserts 50 to 69.
    beginInsertRows(indexOfNode(node), offset, end - 1);
    for (auto& child : added)
        node->children.push_back(std::move(child));
    // With end at 70, a total of 70 completes the node and a total of 120 leaves it open for
    // another page. Set before endInsertRows, so views reacting to the new rows see the final
    // state.
    node->loaded = end >= head.total;
    endInsertRows();
}
