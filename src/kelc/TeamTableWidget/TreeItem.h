#ifndef TREEITEM_H
#define TREEITEM_H

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>

#include <functional>
#include <iterator>
#include <memory>
#include <vector>

class MoxIStream;
class MoxOStream;

// One object of the server's object trees in its JSON form: the record, its
// children, and the error text of the last read. Every request and reply of
// the tree devices carries exactly one.
class TreeItem
{
public:
    struct ItemInfo
    {
        qint32 id = 0;
        QString title;
        QString desc;
        qint32 owner_id = 0;
        QString owner_name;
        quint64 permission = 0;
        qint32 children_count = 0;
        QString type;
        // Kept by the rights tree only; never part of the JSON form.
        QString parents;

        // The eight keys; "parents" is not written.
        QJsonObject toJson() const;
        // Checks the keys in a fixed order; the first one missing or of the
        // wrong kind ends the read with its text and leaves out untouched.
        static bool fromJson(QString& errorText, const QJsonObject& object, ItemInfo& out);
    };

    TreeItem() = default;
    explicit TreeItem(const ItemInfo& info) : info(info) {}
    // A copy starts without an error text.
    TreeItem(const TreeItem& other) : info(other.info), children(other.children) {}
    TreeItem& operator=(const TreeItem& other)
    {
        info = other.info;
        children = other.children;
        return *this;
    }

    // The record of an object read into a fresh record; children that fail
    // their read are left out, their error kept in errorText.
    static bool fromJson(QString& errorText, TreeItem& node, const QJsonValue& value);

    // Reads one reply body ({"status", "data"} holding one node). Returns the
    // envelope's status when it is neither 0 nor 1000, 3000 when the data is
    // no node, else the status.
    int readJson(MoxIStream message);
    // The node and its direct children, without the envelope.
    void writeJson(MoxOStream& out) const;
    QJsonObject toJsonWithChildren() const;

    bool appendChild(const ItemInfo& child);

    QString errorText;
    ItemInfo info;
    QList<TreeItem> children;
};

class NodeInfo;

// An ordered list of nodes that owns them through pointers, so a node keeps
// its address however the list grows, is sorted or moved; the item models
// hand those addresses to their views. Copies are deep.
class NodeInfoList
{
public:
    template<class Node, class Iter>
    class Iterator
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = NodeInfo;
        using difference_type = std::ptrdiff_t;
        using pointer = Node*;
        using reference = Node&;

        explicit Iterator(Iter it) : m_it(it) {}
        reference operator*() const { return **m_it; }
        pointer operator->() const { return m_it->get(); }
        Iterator& operator++() { ++m_it; return *this; }
        Iterator operator++(int) { Iterator old = *this; ++m_it; return old; }
        Iterator& operator--() { --m_it; return *this; }
        Iterator& operator+=(difference_type n) { m_it += n; return *this; }
        Iterator operator+(difference_type n) const { return Iterator(m_it + n); }
        difference_type operator-(const Iterator& other) const { return m_it - other.m_it; }
        bool operator==(const Iterator& other) const { return m_it == other.m_it; }
        bool operator!=(const Iterator& other) const { return m_it != other.m_it; }

    private:
        Iter m_it;
    };
    using iterator = Iterator<NodeInfo, std::vector<std::unique_ptr<NodeInfo>>::iterator>;
    using const_iterator = Iterator<const NodeInfo, std::vector<std::unique_ptr<NodeInfo>>::const_iterator>;

    NodeInfoList();
    ~NodeInfoList();
    NodeInfoList(const NodeInfoList& other);
    NodeInfoList& operator=(const NodeInfoList& other);
    NodeInfoList(NodeInfoList&& other) noexcept;
    NodeInfoList& operator=(NodeInfoList&& other) noexcept;

    int size() const { return int(m_nodes.size()); }
    int count() const { return size(); }
    bool isEmpty() const { return m_nodes.empty(); }
    NodeInfo& operator[](int i) { return *m_nodes[size_t(i)]; }
    const NodeInfo& operator[](int i) const { return *m_nodes[size_t(i)]; }
    NodeInfo& at(int i) { return *m_nodes[size_t(i)]; }
    const NodeInfo& at(int i) const { return *m_nodes[size_t(i)]; }
    NodeInfo& first() { return at(0); }
    const NodeInfo& first() const { return at(0); }
    NodeInfo& last() { return at(size() - 1); }
    const NodeInfo& last() const { return at(size() - 1); }

    iterator begin() { return iterator(m_nodes.begin()); }
    iterator end() { return iterator(m_nodes.end()); }
    const_iterator begin() const { return const_iterator(m_nodes.begin()); }
    const_iterator end() const { return const_iterator(m_nodes.end()); }

    // Returns the node in its place.
    NodeInfo& append(const NodeInfo& node);
    NodeInfo& append(NodeInfo&& node);
    void append(const NodeInfoList& nodes);
    void append(NodeInfoList&& nodes);
    void removeAt(int i);
    void clear() { m_nodes.clear(); }
    void reserve(int n) { m_nodes.reserve(size_t(qMax(0, n))); }

    // Sibling order: "all_objects", organisations, teams, then the rest by
    // type name; within one type by title in UTF-16 code units. Stable.
    void sortSiblings();

private:
    std::vector<std::unique_ptr<NodeInfo>> m_nodes;
};

// A node as the tree models keep it: the record, whether its children were
// fetched, its children and the node whose list holds it.
class NodeInfo
{
public:
    NodeInfo() = default;
    NodeInfo(const TreeItem::ItemInfo& info, NodeInfo* parent) : info(info), parent(parent) {}
    // Deep copy; the copy's children point at the copy, its own parent
    // pointer is taken over as it is.
    NodeInfo(const NodeInfo& other);
    NodeInfo& operator=(const NodeInfo& other);
    NodeInfo(NodeInfo&& other) noexcept;
    NodeInfo& operator=(NodeInfo&& other) noexcept;

    // Depth first, this node first; null when none matches.
    NodeInfo* find(const QString& type, int id);
    const NodeInfo* find(const QString& type, int id) const;
    // This node when not loaded, else the first not-loaded node below it.
    NodeInfo* firstNotLoaded();
    // Drops every child of another type with its subtree; true when this
    // node has the type.
    bool keepType(const QString& type);
    // (id, title) of every node of the type, pre-order.
    QList<QPair<int, QString>> listOfType(const QString& type) const;
    // The same over a whole tree, keeping only the nodes whose rights word
    // has the right (the owner has every right but lock).
    static QList<QPair<int, QString>> listOfType(const NodeInfoList& nodes, const QString& type, int right);
    // Replaces every node without the right by the nodes kept below it;
    // parent pointers are left for the caller to rebuild.
    NodeInfoList pruneByRight(quint64 right);
    // The same for every node of another type: nodes of the type nested in
    // organisations or teams come up in their place.
    NodeInfoList pruneByType(const QString& type);

    // Row among the siblings, set when the parent pointers are rebuilt.
    int row() const { return m_row; }

    // Makes this node the parent of each child, recursively.
    void rebuildParents();
    static void rebuildParents(NodeInfoList& nodes);

    TreeItem::ItemInfo info;
    bool loaded = false;
    NodeInfoList children;
    NodeInfo* parent = nullptr;

private:
    friend class NodeInfoList;
    NodeInfoList prune(const std::function<bool(const NodeInfo&)>& keep);

    int m_row = 0;
};

Q_DECLARE_METATYPE(TreeItem::ItemInfo)
Q_DECLARE_METATYPE(NodeInfoList)

// The projects of a projects tree a user may put a terminal in, pre-order:
// those the user may create in, as for issues. The server takes no other.
QList<QPair<int, QString>> terminalProjectsOf(const NodeInfoList& nodes);
// Why a terminal can be put in no project: the tree has none of those.
QString noTerminalProjectText();

#endif // TREEITEM_H
