#ifndef ZIPTYPETREEVIEWMODEL_H
#define ZIPTYPETREEVIEWMODEL_H

#include "NewLogin.h"
#include "ZipCatalog.h"
#include "ZipReplyWait.h"

class ListLoad;

#include <QAbstractItemModel>

#include <memory>
#include <vector>

// One type of the tree; the root holds none (id 0).
struct ZipTypeTreeNode
{
    ZipTypeTreeNode* parent = nullptr;
    // Position among the parent's children; children only ever grow at the end.
    int position = 0;
    std::vector<std::unique_ptr<ZipTypeTreeNode>> children;
    bool loaded = false;
    ZipTypeVD::Row row;
};

// The part types as the hierarchy of device 21: each node's children come
// in pages of 50 when the view expands or scrolls to it. One request is
// under way at a time, for whichever node asked first; one not answered in
// time is made again, three times in all, then the load says NoAnswer and
// that node is not asked for again until the tree is opened anew.
class ZipTypeTreeViewModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    static constexpr int PageSize = 50;

    explicit ZipTypeTreeViewModel(QObject* parent = nullptr);
    ~ZipTypeTreeViewModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // The index's node; the root for an invalid index.
    ZipTypeTreeNode* nodeOf(const QModelIndex& index) const;
    // Depth first, each child before its own children; the root for 0,
    // null when no node has the id.
    ZipTypeTreeNode* findNode(int id) const;
    const ZipTypeVD::ReqListHeader& request() const { return m_request; }
    bool isRequestPending() const;
    ListLoad* load() const { return m_load; }

private:
    void readReply();
    // Asks for the node's next page, in place of any request out.
    void askFor(ZipTypeTreeNode* node);
    // A new login: the previous login's types go, and the root is asked.
    void emptyAndAskAgain();
    void recvTableDataEvent(RxCommMsg& body);
    QModelIndex indexOfNode(ZipTypeTreeNode* node) const;

    std::unique_ptr<ZipTypeTreeNode> m_root;
    ZipReplyWait* m_wait;
    ListLoad* m_load;
    // The node whose load ended without its page: the view's own fetches
    // would ask for it again at every layout.
    const ZipTypeTreeNode* m_failedNode = nullptr;
    ZipTypeVD::ReqListHeader m_request;
    // The newest request may still be answered (also after its time-out,
    // until another is sent).
    bool m_requestValid = false;
    NewLogin m_newLogin;
};

#endif // ZIPTYPETREEVIEWMODEL_H
