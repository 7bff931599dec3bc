// The object-tree model against Qt's own tree model: a 10,000-node projects
// tree (100 programmes of 99 sub-projects) loaded by replaying the server's
// recorded replies into TeamTableModel, then a walk of index, parent,
// rowCount and data over every node; QStandardItemModel is built from the
// same nodes and walked the same way.

#include "CommMsg.h"
#include "MoxValueModels.h"
#include "RootModel.h"
#include "TeamTableModel.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardItemModel>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using Key = QPair<QString, int>;

// Builds the replies for a whole tree once, then measures loading them into the tree model,
// building a standard model from the same nodes, and walking both. A ReplayModel notes the request
// it would have sent, and load() keeps delivering the matching reply until handling one brings no
// further request. The shared Fixture holds the replies and the root model whose receive buffer
// carries them, so it must outlive every ReplayModel. For the standard model, the nodes come
// either from a loaded ReplayModel through fill() or straight from the replies' JSON.
constexpr int Programmes = 100;
constexpr int PerProgramme = 99;

// The count is given apart from the children themselves: a programme announces 99 before its own
// reply is asked for, and a sub-project announces 0 and has no recorded reply.
QJsonObject nodeJson(int id, const QString& type, const QString& title, int childrenCount)
{
    return QJsonObject{{"id", id}, {"permission", 30}, {"owner_id", 1}, {"children_count", childrenCount},
                       {"title", title}, {"owner_name", "Демидов Олег Павлович"}, {"desc", ""}, {"type", type}};
}

// The messages device 30 sends for the tree, keyed by the node asked for.
struct RecordedTree
{
    QHash<Key, MoxFixedBuf> replies;
    int nodes = 0;

    RecordedTree()
    {
        // Stores one full message: header, then the JSON envelope as a byte array.
        // BM_StandardItemModel_FromReplies reads it back in the same layout, so the two must
        // change together.
        auto record = [this](const Key& parent, const QJsonObject& node, const QJsonArray& children) {
            QJsonObject data = node;
            data.insert("children", children);
            QJsonObject envelope{{"status", 0}, {"data", data}};
            MoxFixedBuf buf;
            TxCommMsg msg(&buf);
            msg.setMsgHeader(30, 2);
            msg.writeByteArray(QJsonDocument(envelope).toJson(QJsonDocument::Compact));
            replies.insert(parent, buf);
        };
        QJsonArray top{nodeJson(1, "org", "ООО «Ульмар Сервис»", Programmes)};
        record(Key(QString(), 0), nodeJson(0, QString(), QString(), 1), top);
        QJsonArray programmes;
        // Ids run on through each programme and its sub-projects: programme 2 gets 100200 and its
        // children 100201 to 100299. BM_StandardItemModel_FromReplies works out the programme ids
        // from this numbering.
        int id = 100000;
        for (int p = 0; p < Programmes; ++p) {
            const int programmeId = id++;
            programmes.append(nodeJson(programmeId, "project", QStringLiteral("Программа %1").arg(p), PerProgramme));
            QJsonArray subs;
            for (int s = 0; s < PerProgramme; ++s)
                subs.append(nodeJson(id++, "project", QStringLiteral("Подпроект %1.%2").arg(p).arg(s), 0));
            record(Key("project", programmeId), nodeJson(programmeId, "project", QString(), PerProgramme), subs);
        }
        // Recorded after the loop because only then does the list hold all programmes; replies are
        // looked up by key, so the order of recording does not matter.
        record(Key("org", 1), nodeJson(1, "org", QString(), Programmes), programmes);
        // The organisation plus 100 x (1 + 99) gives 10,001; the unnamed root with id 0 is not
        // counted.
        nodes = 1 + Programmes * (1 + PerProgramme);
    }
};

// Answers every children request at once with its recorded reply, through
// the shared receive buffer as the socket would.
class ReplayModel : public TeamTableModel
{
public:
    // Keeps a reference to the tree and a plain pointer to the buffer, and owns neither.
    ReplayModel(const RecordedTree& tree, MoxFixedBufModel* rxBuf)
        : TeamTableModel(nullptr, 30), m_tree(tree), m_rxBuf(rxBuf) {}

    bool replayNext()
    {
        if (!m_asked)
            return false;
        // Cleared before the reply is announced, because handling it can ask for the next node and
        // set the flag again. Clearing it afterwards would lose that request and end the load
        // early.
        m_asked = false;
        // As the socket does: the buffer is filled in place, then announced.
        m_rxBuf->buffer() = m_tree.replies.value(m_next);
        m_rxBuf->emitChanged(this);
        return true;
    }

protected:
    // Only notes the request; replayNext() delivers the reply once this call has returned, so the
    // model is not re-entered while asking. There is one slot, and a second request before the
    // delivery would replace the first.
    bool sendReqChildren(const QString& type, int id) override
    {
        m_next = Key(type, id);
        m_asked = true;
        return true;
    }

private:
    const RecordedTree& m_tree;
    MoxFixedBufModel* m_rxBuf;
    Key m_next;
    bool m_asked = false;
};

// Members are destroyed in reverse order, so the application, declared first, outlives the root
// model.
struct Fixture
{
    Fixture()
    {
        // QCoreApplication keeps references to argc and argv, so these must last as long as it
        // does.
        static int argc = 1;
        static char name[] = "bench_treemodel";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            app = std::make_unique<QCoreApplication>(argc, argv);
        root = std::make_unique<RootModel>();
        rootModelPtr = root.get();
        comm = root->commClientModel.typed();
    }

    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<RootModel> root;
    CommClientModel* comm = nullptr;
    RecordedTree tree;
};

// Built at the first call, which each benchmark makes before its loop, so recording the replies is
// not timed.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

void load(ReplayModel& model)
{
    model.reloadTree();
    while (model.replayNext()) {
    }
}

// Goes depth first through column 0 and adds to nodes without resetting it. The sum takes in each
// title's length and 1 for each parent() that leads back correctly, so that the calls have a
// result that is used.
qint64 walk(const QAbstractItemModel& model, const QModelIndex& parent, int& nodes)
{
    qint64 sum = 0;
    const int rows = model.rowCount(parent);
    for (int r = 0; r < rows; ++r) {
        const QModelIndex index = model.index(r, 0, parent);
        sum += model.data(index).toString().size();
        sum += model.parent(index) == parent;
        ++nodes;
        sum += walk(model, index, nodes);
    }
    return sum;
}

void fill(QStandardItem* parent, const NodeInfoList& nodes)
{
    for (const NodeInfo& node : nodes) {
        auto* item = new QStandardItem(node.info.title);
        item->setData(uint(node.info.id), TeamTableModel::IdRole);
        item->setData(node.info.type, TeamTableModel::TypeRole);
        // The parent item takes ownership, so destroying the model frees the whole tree.
        parent->appendRow(item);
        fill(item, node.children);
    }
}

void BM_TeamTableModel_Load(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        // Made anew for each iteration, so its construction and destruction are part of the
        // figure.
        ReplayModel model(f.tree, f.comm->rxBuf.typed());
        load(model);
        // Replies that run out before the tree is complete would otherwise pass for a fast load.
        if (model.isLoading())
            state.SkipWithError("load did not finish");
    }
    state.SetItemsProcessed(state.iterations() * f.tree.nodes);
}

void BM_StandardItemModel_Build(benchmark::State& state)
{
    Fixture& f = fixture();
    // Loaded once before the loop; only the copying into standard items is timed.
    ReplayModel source(f.tree, f.comm->rxBuf.typed());
    load(source);
    for (auto _ : state) {
        QStandardItemModel model;
        fill(model.invisibleRootItem(), source.rootItems());
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.SetItemsProcessed(state.iterations() * f.tree.nodes);
}

// The same replies decoded into a QStandardItemModel, without the model's
// one-request-at-a-time conversation, checks or sorting: the cost of the
// JSON alone.
void BM_StandardItemModel_FromReplies(benchmark::State& state)
{
    Fixture& f = fixture();
    // Parents must come before their children: each parent's item is looked up in items, which has
    // it only after the reply naming it was decoded.
    QList<Key> order{Key(QString(), 0), Key("org", 1)};
    // Programme 2 gives 100000 + 2 x 100 = 100200, the id RecordedTree gave it.
    for (int p = 0; p < Programmes; ++p)
        order.append(Key("project", 100000 + p * (PerProgramme + 1)));
    for (auto _ : state) {
        QStandardItemModel model;
        QHash<Key, QStandardItem*> items;
        // The first reply's children become the model's top-level rows.
        items.insert(order.first(), model.invisibleRootItem());
        for (const Key& parent : order) {
            MoxFixedBuf buf = f.tree.replies.value(parent);
            // Reading starts past the message header, at the byte array.
            MoxIStream in(&buf, CommMsgHeader::Size);
            QByteArray text;
            in.readByteArray(text);
            const QJsonObject data = QJsonDocument::fromJson(text).object().value("data").toObject();
            QStandardItem* into = items.value(parent);
            for (const QJsonValue& v : data.value("children").toArray()) {
                const QJsonObject o = v.toObject();
                auto* item = new QStandardItem(o.value("title").toString());
                item->setData(o.value("id").toInt(), TeamTableModel::IdRole);
                item->setData(o.value("type").toString(), TeamTableModel::TypeRole);
                into->appendRow(item);
                items.insert(Key(o.value("type").toString(), o.value("id").toInt()), item);
            }
        }
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.SetItemsProcessed(state.iterations() * f.tree.nodes);
}

// Walks the whole model in every iteration; a walk must reach every node.
void measureWalks(benchmark::State& state, const QAbstractItemModel& model, int expectedNodes)
{
    int nodes = 0;
    for (auto _ : state) {
        // The walk only adds, so without this a second pass would end at 20,002 and fail the check
        // below.
        nodes = 0;
        benchmark::DoNotOptimize(walk(model, QModelIndex(), nodes));
    }
    if (nodes != expectedNodes)
        state.SkipWithError("walk missed nodes");
    state.SetItemsProcessed(state.iterations() * nodes);
}

void BM_TeamTableModel_Walk(benchmark::State& state)
{
    Fixture& f = fixture();
    ReplayModel model(f.tree, f.comm->rxBuf.typed());
    load(model);
    measureWalks(state, model, f.tree.nodes);
}

void BM_StandardItemModel_Walk(benchmark::State& state)
{
    Fixture& f = fixture();
    ReplayModel source(f.tree, f.comm->rxBuf.typed());
    load(source);
    QStandardItemModel model;
    fill(model.invisibleRootItem(), source.rootItems());
    measureWalks(state, model, f.tree.nodes);
}

} // namespace

BENCHMARK(BM_TeamTableModel_Load)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StandardItemModel_Build)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StandardItemModel_FromReplies)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TeamTableModel_Walk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StandardItemModel_Walk)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
