/*
 * Reads and writes the JSON records of the tree devices, and keeps, searches, sorts and prunes the
 * node trees built on the same record. A reply goes from readJson through TreeItem::fromJson,
 * which calls itself for each child, to ItemInfo::fromJson, which checks and converts the fields;
 * writing goes one level deep only. NodeInfo and NodeInfoList contain each other: a list owns its
 * nodes and a node owns the list of its children, so copying or destroying one runs through the
 * whole subtree. Parent pointers and rows are plain data beside that ownership, and rebuildParents
 * must run after pruning before they are relied on.
 */
#include "TreeItem.h"

#include "JsonHandler.h"
#include "Permission.h"
#include "ShownText.h"

#include <QJsonArray>
#include <QObject>

#include <algorithm>
#include <cmath>
#include <climits>

namespace {

// JSON numbers are doubles; out-of-range values saturate instead of
// converting with undefined behaviour.
qint32 toInt32(double value)
{
    // NaN fails both range comparisons below and would reach the cast, so it is taken out first.
    if (std::isnan(value))
        return 0;
    if (value >= double(INT_MAX))
        return INT_MAX;
    if (value <= double(INT_MIN))
        return INT_MIN;
    // The cast drops the fraction towards zero: 2.9 gives 2, -2.9 gives -2.
    return qint32(value);
}

// Rights words use the whole 64 bits: values of 2^63 and above keep their
// top bit, negative ones are read as their two's complement.
quint64 toUInt64(double value)
{
    constexpr double two63 = 9223372036854775808.0;
    if (std::isnan(value))
        return 0;
    // toJson sends the word as a double, and a word with all 64 bits set rounds up to 2^64 there.
    // Saturating here turns it back into all bits set.
    if (value >= 2 * two63)
        return ~quint64(0);
    // A qint64 cannot hold this range, so 2^63 is taken off before the cast and put back as a bit:
    // 2^63 + 2048 becomes 2048 with bit 63 set.
    if (value >= two63)
        return quint64(value - two63) | (quint64(1) << 63);
    if (value <= -two63)
        return quint64(1) << 63;
    // The detour through qint64 is needed because casting a negative double straight to an
    // unsigned type is undefined; -1 comes out as all 64 bits set.
    return quint64(qint64(value));
}

int typeRank(const QString& type)
{
    if (type == QLatin1String("all_objects"))
        return 0;
    if (type == QLatin1String("org"))
        return 1;
    if (type == QLatin1String("team"))
        return 2;
    return 3;
}

bool siblingLess(const std::unique_ptr<NodeInfo>& a, const std::unique_ptr<NodeInfo>& b)
{
    const int ra = typeRank(a->info.type);
    const int rb = typeRank(b->info.type);
    if (ra != rb)
        return ra < rb;
    // Only types of rank 3 can differ here, since ranks 0 to 2 stand for one type each. A "team"
    // thus comes before a "project" by rank, although its name sorts later.
    if (a->info.type != b->info.type)
        return a->info.type < b->info.type;
    // UTF-16 code units, not the locale, of the titles' sort keys.
    return ShownText::keyLess(a->info.title, b->info.title);
}

} // namespace

// ---------------------------------------------------------------- ItemInfo

QJsonObject TreeItem::ItemInfo::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), id);
    object.insert(QStringLiteral("owner_id"), owner_id);
    object.insert(QStringLiteral("title"), title);
    object.insert(QStringLiteral("desc"), desc);
    object.insert(QStringLiteral("type"), type);
    object.insert(QStringLiteral("owner_name"), owner_name);
    object.insert(QStringLiteral("permission"), double(permission));
    object.insert(QStringLiteral("children_count"), children_count);
    return object;
}

bool TreeItem::ItemInfo::fromJson(QString& errorText, const QJsonObject& object, ItemInfo& out)
{
    struct Check
    {
        const char* key;
        bool number;
        const char* error;
    };
    // The row order is both the order in which errors are reported and the index into values
    // below. A new or moved row needs the array size, the loop bound and the reads from values
    // changed with it. The texts are only marked for translation here; tr() looks them up when a
    // check fails.
    static const Check checks[] = {
        {"id", true, QT_TRANSLATE_NOOP("QObject", "not set id")},
        {"permission", true, QT_TRANSLATE_NOOP("QObject", "not set permission")},
        {"owner_id", true, QT_TRANSLATE_NOOP("QObject", "not set owner_id")},
        {"children_count", true, QT_TRANSLATE_NOOP("QObject", "not set children_count")},
        {"title", false, QT_TRANSLATE_NOOP("QObject", "not set title")},
        {"owner_name", false, QT_TRANSLATE_NOOP("QObject", "not set owner_name")},
        {"desc", false, QT_TRANSLATE_NOOP("QObject", "not set desc")},
        {"type", false, QT_TRANSLATE_NOOP("QObject", "not set type")},
    };
    QJsonValue values[8];
    for (int i = 0; i < 8; ++i) {
        const Check& check = checks[i];
        values[i] = object.value(QLatin1String(check.key));
        // A missing key yields an undefined value, which is neither a number nor a string, so it
        // fails just as a null or a wrong kind does.
        if (check.number ? !values[i].isDouble() : !values[i].isString()) {
            errorText = QObject::tr(check.error);
            return false;
        }
    }
    ItemInfo info;
    info.id = toInt32(values[0].toDouble());
    info.permission = toUInt64(values[1].toDouble());
    info.owner_id = toInt32(values[2].toDouble());
    info.children_count = toInt32(values[3].toDouble());
    info.title = values[4].toString();
    info.owner_name = values[5].toString();
    info.desc = values[6].toString();
    info.type = values[7].toString();
    out = info;
    return true;
}

// ---------------------------------------------------------------- TreeItem

bool TreeItem::fromJson(QString& errorText, TreeItem& node, const QJsonValue& value)
{
    if (!value.isObject())
        return false;
    const QJsonObject object = value.toObject();
    ItemInfo info;
    if (!ItemInfo::fromJson(errorText, object, info))
        return false;
    node.info = info;
    const QJsonValue children = object.value(QLatin1String("children"));
    if (children.isArray()) {
        const QJsonArray array = children.toArray();
        for (const QJsonValue& element : array) {
            // Each element gets its own child, so one that fails is dropped with its subtree while
            // its siblings are still read.
            TreeItem child;
            if (fromJson(errorText, child, element))
                node.children.append(child);
        }
    }
    return true;
}

int TreeItem::readJson(MoxIStream message)
{
    QJsonValue data;
    const int status = JsonHandler::parseReply(errorText, message, data);
    // Both statuses let the data be read, and the one received is returned at the end, so a caller
    // has to accept either as success.
    if (status != 0 && status != JsonHandler::StatusNoEnvelope)
        return status;
    if (!data.isObject()) {
        errorText = QObject::tr("incorrect format data");
        return JsonHandler::StatusBadFormat;
    }
    // fromJson appends to the children it finds, so a second read into the same object would
    // otherwise add to those of the first.
    children.clear();
    if (!fromJson(errorText, *this, data))
        return JsonHandler::StatusBadFormat;
    return status;
}

QJsonObject TreeItem::toJsonWithChildren() const
{
    QJsonObject object = info.toJson();
    QJsonArray array;
    for (const TreeItem& child : children) {
        // Only the child's own record goes out, not its children. A count already set is kept: a
        // child with count 0 and two children in hand is sent with 2, one with count 5 stays at 5.
        QJsonObject childObject = child.info.toJson();
        // A child sent with its children in hand carries their number.
        if (child.info.children_count == 0)
            childObject.insert(QStringLiteral("children_count"), child.children.size());
        array.append(childObject);
    }
    object.insert(QStringLiteral("children"), array);
    return object;
}

void TreeItem::writeJson(MoxOStream& out) const
{
    JsonHandler::writeJson(out, toJsonWithChildren());
}

bool TreeItem::appendChild(const ItemInfo& child)
{
    children.append(TreeItem(child));
    return true;
}

// ---------------------------------------------------------------- NodeInfoList

NodeInfoList::NodeInfoList() = default;
// The destructor and the moves are defined here because the header declares the list while
// NodeInfo is still incomplete, and unique_ptr needs the full type to delete a node.
NodeInfoList::~NodeInfoList() = default;
NodeInfoList::NodeInfoList(NodeInfoList&& other) noexcept = default;
NodeInfoList& NodeInfoList::operator=(NodeInfoList&& other) noexcept = default;

NodeInfoList::NodeInfoList(const NodeInfoList& other)
{
    m_nodes.reserve(other.m_nodes.size());
    for (const auto& node : other.m_nodes)
        m_nodes.push_back(std::make_unique<NodeInfo>(*node));
}

NodeInfoList& NodeInfoList::operator=(const NodeInfoList& other)
{
    if (this != &other) {
        // The copy is finished before the old nodes are destroyed, so the source may be a list
        // lying deeper inside this one.
        NodeInfoList copy(other);
        *this = std::move(copy);
    }
    return *this;
}

NodeInfo& NodeInfoList::append(const NodeInfo& node)
{
    m_nodes.push_back(std::make_unique<NodeInfo>(node));
    // The row is set here but the parent pointer is not: it stays whatever the given node carried.
    m_nodes.back()->m_row = size() - 1;
    return *m_nodes.back();
}

NodeInfo& NodeInfoList::append(NodeInfo&& node)
{
    m_nodes.push_back(std::make_unique<NodeInfo>(std::move(node)));
    m_nodes.back()->m_row = size() - 1;
    return *m_nodes.back();
}

void NodeInfoList::append(const NodeInfoList& nodes)
{
    for (const NodeInfo& node : nodes)
        append(node);
}

void NodeInfoList::append(NodeInfoList&& nodes)
{
    // The pointers change hands, not the nodes, so addresses and the parent pointers below them
    // stay valid. The size before the push is the new row: appended to three nodes, the first gets
    // row 3.
    for (auto& node : nodes.m_nodes) {
        node->m_row = size();
        m_nodes.push_back(std::move(node));
    }
    // The moves leave null pointers behind, which any access to the source list would dereference.
    nodes.m_nodes.clear();
}

void NodeInfoList::removeAt(int i)
{
    if (i < 0 || i >= size())
        return;
    m_nodes.erase(m_nodes.begin() + i);
    // Only the nodes after the gap have moved up; the rows before it are still right.
    for (int r = i; r < size(); ++r)
        m_nodes[size_t(r)]->m_row = r;
}

void NodeInfoList::sortSiblings()
{
    std::stable_sort(m_nodes.begin(), m_nodes.end(), siblingLess);
    for (int r = 0; r < size(); ++r)
        m_nodes[size_t(r)]->m_row = r;
}

// ---------------------------------------------------------------- NodeInfo

NodeInfo::NodeInfo(const NodeInfo& other)
    : info(other.info)
    , loaded(other.loaded)
    , children(other.children)
    , parent(other.parent)
    , m_row(other.m_row)
{
    // The copied children still point at the original node. One level is enough, because each
    // child's own copy has already done the same for its children.
    for (NodeInfo& child : children)
        child.parent = this;
}

NodeInfo& NodeInfo::operator=(const NodeInfo& other)
{
    if (this != &other) {
        info = other.info;
        loaded = other.loaded;
        children = other.children;
        parent = other.parent;
        m_row = other.m_row;
        for (NodeInfo& child : children)
            child.parent = this;
    }
    return *this;
}

NodeInfo::NodeInfo(NodeInfo&& other) noexcept
    : info(std::move(other.info))
    , loaded(other.loaded)
    , children(std::move(other.children))
    , parent(other.parent)
    , m_row(other.m_row)
{
    // The children keep their addresses in a move, but their parent now lives at a new one.
    // Grandchildren need nothing, as their parents did not move.
    for (NodeInfo& child : children)
        child.parent = this;
}

NodeInfo& NodeInfo::operator=(NodeInfo&& other) noexcept
{
    if (this != &other) {
        info = std::move(other.info);
        loaded = other.loaded;
        children = std::move(other.children);
        parent = other.parent;
        m_row = other.m_row;
        for (NodeInfo& child : children)
            child.parent = this;
    }
    return *this;
}

NodeInfo* NodeInfo::find(const QString& type, int id)
{
    // Casting const away is sound because this overload is called on a non-const node, and the
    // result is that node or one below it.
    return const_cast<NodeInfo*>(static_cast<const NodeInfo*>(this)->find(type, id));
}

const NodeInfo* NodeInfo::find(const QString& type, int id) const
{
    if (info.id == id && info.type == type)
        return this;
    for (const NodeInfo& child : children) {
        if (const NodeInfo* found = child.find(type, id))
            return found;
    }
    return nullptr;
}

NodeInfo* NodeInfo::firstNotLoaded()
{
    // A node is reported before its children are looked at, so null means that this node and its
    // whole subtree are loaded.
    if (!loaded)
        return this;
    for (NodeInfo& child : children) {
        if (NodeInfo* found = child.firstNotLoaded())
            return found;
    }
    return nullptr;
}

bool NodeInfo::keepType(const QString& type)
{
    // Runs backwards so that a removal shifts only the children already checked. A matching node
    // below a dropped one is lost with it, whereas pruneByType would bring it up.
    for (int i = children.size() - 1; i >= 0; --i) {
        if (children[i].info.type != type)
            children.removeAt(i);
    }
    for (NodeInfo& child : children)
        child.keepType(type);
    info.children_count = children.size();
    return info.type == type;
}

QList<QPair<int, QString>> NodeInfo::listOfType(const QString& type) const
{
    QList<QPair<int, QString>> result;
    if (info.type == type)
        result.append(qMakePair(int(info.id), info.title));
    for (const NodeInfo& child : children)
        result.append(child.listOfType(type));
    return result;
}

QList<QPair<int, QString>> NodeInfo::listOfType(const NodeInfoList& nodes, const QString& type, int right)
{
    QList<QPair<int, QString>> result;
    // The walk calls itself, which needs a named std::function. A node that fails the test is
    // still descended into, so a project with the right is found below an organisation without it.
    const std::function<void(const NodeInfo&)> walk = [&](const NodeInfo& node) {
        if (node.info.type == type && Permission(node.info.permission).has(right))
            result.append(qMakePair(int(node.info.id), node.info.title));
        for (const NodeInfo& child : node.children)
            walk(child);
    };
    for (const NodeInfo& node : nodes)
        walk(node);
    return result;
}

NodeInfoList NodeInfo::pruneByRight(quint64 right)
{
    return prune([right](const NodeInfo& node) { return Permission(node.info.permission).has(int(right)); });
}

NodeInfoList NodeInfo::pruneByType(const QString& type)
{
    return prune([&type](const NodeInfo& node) { return node.info.type == type; });
}

// Works from the bottom up: the children are pruned first, then the node decides about itself. If
// kept, it returns a copy of itself with the pruned children; if not, it returns those children,
// and the caller's append puts them in its place. A team that fails the test with two passing
// projects returns the two projects, in their order. The node itself is changed either way.
NodeInfoList NodeInfo::prune(const std::function<bool(const NodeInfo&)>& keep)
{
    NodeInfoList kept;
    for (NodeInfo& child : children)
        kept.append(child.prune(keep));
    children = std::move(kept);
    info.children_count = children.size();
    NodeInfoList result;
    if (keep(*this)) {
        result.append(*this);
        return result;
    }
    return children;
}

void NodeInfo::rebuildParents()
{
    int row = 0;
    for (NodeInfo& child : children) {
        child.parent = this;
        child.m_row = row++;
        child.rebuildParents();
    }
}

void NodeInfo::rebuildParents(NodeInfoList& nodes)
{
    int row = 0;
    for (NodeInfo& node : nodes) {
        // Nodes of the outermost list have no parent; a pruned node brought up to this level may
        // still point at its former one.
        node.parent = nullptr;
        node.m_row = row++;
        node.rebuildParents();
    }
}

QList<QPair<int, QString>> terminalProjectsOf(const NodeInfoList& nodes)
{
    return NodeInfo::listOfType(nodes, QStringLiteral("project"), Permission::Create);
}

QString noTerminalProjectText()
{
    // The Russian text is also the lookup key in the QObject context, so rewording it detaches
    // existing translations.
    return QObject::tr("Нет проекта, в который вам разрешено поместить оборудование");
}
