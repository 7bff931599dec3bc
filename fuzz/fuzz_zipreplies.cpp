// A hostile server answering the spare-part catalogue: part types (device
// 21) for the paged type table and the type tree, and the named rows of
// vendors (22) and categories (23). Each record of the input (uint8
// operation, uint16 length, body) becomes one reply in the shared receive
// buffer; the operation picks the device and whether the reply gets the
// tag of the model's own request patched in, so that the models take it.
// After every reply the models are read the way their views read them.

#include "FuzzReplies.h"
#include "ZipCategoryTableViewModel.h"
#include "ZipTypeTableViewModel.h"
#include "ZipTypeTreeViewModel.h"

#include <QCoreApplication>

namespace {

enum Operation {
    TablePage,    // 21/2 with the type table's tag and offset
    TreePage,     // 21/2 with the tree's tag, offset and parent
    RawTypes,     // 21/2 as it stands
    Categories,   // 23/2
    Vendors,      // 22/2, read by nobody but the edit dialog
    Fetch,        // the views ask for more: the table, the tree's first unloaded node
    OperationCount
};

// A part type row takes at least 28 bytes, a named row 8.
constexpr int MinTypeRowBytes = 28;
constexpr int MinNamedRowBytes = 8;

using fuzz::check;

struct Environment : fuzz::ModelTree<QCoreApplication>
{
    Environment()
        : ModelTree("fuzz_zipreplies")
    {
    }
    fuzz::Loopback session;
};

// Error and total, then the echoed request: tag, offset, count, sort and
// the parent type.
void patchRequest(QByteArray& body, const ZipTypeVD::ReqListHeader& request, bool withParent)
{
    if (body.size() < 16)
        return;
    qToLittleEndian<qint32>(request.tag, body.data() + 8);
    qToLittleEndian<qint32>(request.offset, body.data() + 12);
    if (withParent && body.size() >= 22 + 4)
        qToLittleEndian<qint32>(request.zipTypeId, body.data() + 22);
}

// The first node whose children are not all loaded, breadth first.
QModelIndex unloaded(ZipTypeTreeViewModel& tree)
{
    QList<QModelIndex> queue{QModelIndex()};
    for (int seen = 0; !queue.isEmpty() && seen < 10000; ++seen) {
        const QModelIndex index = queue.takeFirst();
        if (tree.canFetchMore(index))
            return index;
        for (int row = 0; row < tree.rowCount(index); ++row)
            queue.append(tree.index(row, 0, index));
    }
    return QModelIndex();
}

int walk(const QAbstractItemModel& model, const QModelIndex& parent, int depth)
{
    int n = 0;
    const int rows = model.rowCount(parent);
    for (int row = 0; row < rows && n < 100000; ++row) {
        for (int column = 0; column < model.columnCount(parent); ++column)
            n += model.data(model.index(row, column, parent)).toString().size();
        const QModelIndex child = model.index(row, 0, parent);
        check(model.parent(child) == parent);
        if (depth < 100)
            n += walk(model, child, depth + 1);
    }
    return n;
}

int nodes(const ZipTypeTreeNode& node)
{
    int n = 0;
    std::vector<const ZipTypeTreeNode*> stack{&node};
    while (!stack.empty()) {
        const ZipTypeTreeNode* top = stack.back();
        stack.pop_back();
        for (const auto& child : top->children) {
            ++n;
            stack.push_back(child.get());
        }
    }
    return n;
}

void feed(MoxFixedBufModel* rxBuf, const uint8_t* data, size_t size)
{
    ZipTypeTableViewModel table;
    ZipTypeTreeViewModel tree;
    ZipCategoryTableViewModel categories;
    table.fetchMore(QModelIndex());
    categories.fetchMore(QModelIndex());
    tree.fetchMore(QModelIndex());

    fuzz::Records records(data, size);
    quint8 operation = 0;
    QByteArray body;
    while (records.next(&operation, &body)) {
        switch (operation % OperationCount) {
        case TablePage: {
            ZipTypeVD::ReqListHeader request;
            request.tag = table.requestCookie();
            request.offset = table.rowCount();
            patchRequest(body, request, false);
            fuzz::announce(rxBuf, ZipTypeVD::Device, ZipCmd::ResList, body);
            break;
        }
        case TreePage:
            patchRequest(body, tree.request(), true);
            fuzz::announce(rxBuf, ZipTypeVD::Device, ZipCmd::ResList, body);
            break;
        case RawTypes:
            fuzz::announce(rxBuf, ZipTypeVD::Device, ZipCmd::ResList, body);
            break;
        case Categories:
            fuzz::announce(rxBuf, ZipCategoryVD::Device, ZipCmd::ResList, body);
            break;
        case Vendors: {
            MoxFixedBuf buf;
            buf.data = body;
            buf.len = body.size();
            MoxIStream in(&buf, 0);
            check(qint64(ZipCatalog::readNamedRows(in).size()) * MinNamedRowBytes <= body.size());
            break;
        }
        case Fetch:
            // The tree asks for the first node it has not loaded whole.
            if (table.canFetchMore(QModelIndex()))
                table.fetchMore(QModelIndex());
            if (!tree.isRequestPending())
                tree.fetchMore(unloaded(tree));
            if (categories.canFetchMore(QModelIndex()))
                categories.fetchMore(QModelIndex());
            break;
        }
        check(qint64(table.rowCount()) * MinTypeRowBytes <= qint64(size));
        check(qint64(nodes(*tree.nodeOf(QModelIndex()))) * MinTypeRowBytes <= qint64(size));
        // "Все" heads the categories.
        check(qint64(categories.rowCount() - 1) * MinNamedRowBytes <= qint64(size));
        walk(table, QModelIndex(), 0);
        walk(categories, QModelIndex(), 0);
    }
    walk(tree, QModelIndex(), 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Environment& env = *new Environment;
    if (size > (1u << 20))
        return 0;
    MoxFixedBufModel* rxBuf = env.root->commClientModel->rxBuf.typed();
    feed(rxBuf, data, size);
    // What the models sent reaches the far end and is dropped there, and
    // what they left to deleteLater() goes with them, as do their entries
    // in the receive buffer's list: an input that ends with more
    // allocations than it freed costs a whole leak scan, and after a
    // thousand such scans libFuzzer gives its leak checks up.
    fuzz::settle();
    fuzz::dropDeadObservers(env.root.get());
    fuzz::dropDeadReceivers(rxBuf);
    fuzz::settle();
    return 0;
}
