// A hostile server feeding the loading object-tree models: each record of
// the input (uint8 command, uint16 length, the JSON text) becomes one reply
// in the shared receive buffer, for the project tree (device 30), the team
// tree (31) and the rights tree (32) in turn. Afterwards each whole model is
// walked the way a view walks it, so that a node freed or misplaced shows up.
// The projects tree goes on to the terminal lists' project filter, as
// TerminalProjects hands it to them.

#include "CommMsg.h"
#include "CompoBoxTreeModel.h"
#include "PermTableModel.h"
#include "RootModel.h"
#include "TeamTableModel.h"
#include "TerminalProjects.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

class HostileServerModel : public TeamTableModel
{
public:
    explicit HostileServerModel(int device) : TeamTableModel(nullptr, device) {}

protected:
    // Every request "goes out"; the input decides what comes back.
    bool sendReqChildren(const QString&, int) override { return true; }
};

class HostileRightsModel : public PermTableModel
{
public:
    HostileRightsModel() : PermTableModel(nullptr, 12, QStringLiteral("user"), false) {}

protected:
    bool sendReqChildren(const QString&, int) override { return true; }
};

int walk(const QAbstractItemModel& model, const QModelIndex& parent, int depth)
{
    int n = 0;
    const int rows = model.rowCount(parent);
    for (int r = 0; r < rows && n < 100000; ++r) {
        const QModelIndex index = model.index(r, 0, parent);
        n += model.data(index).toString().size() + int(model.parent(index) == parent);
        for (int role = TeamTableModel::IdRole; role <= TeamTableModel::PermissionRole; ++role)
            n += model.data(index, role).isValid();
        if (depth < 200)
            n += walk(model, index, depth + 1);
    }
    return n;
}

struct Environment
{
    Environment()
    {
        static int argc = 1;
        static char name[] = "fuzz_treereplies";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
        root = std::make_unique<RootModel>();
        rootModelPtr = root.get();
    }
    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<RootModel> root;
};

void feed(TeamTableModel& model, int device, MoxFixedBufModel* rxBuf, const uint8_t* data, size_t size)
{
    model.reloadTree();
    size_t pos = 0;
    for (int message = 0; message < 200 && pos + 3 <= size; ++message) {
        const quint8 command = data[pos];
        quint16 length = 0;
        std::memcpy(&length, data + pos + 1, 2);
        pos += 3;
        const size_t take = qMin<size_t>(length, size - pos);
        MoxFixedBuf& buf = rxBuf->buffer();
        buf.len = 0;
        TxCommMsg msg(&buf);
        msg.setMsgHeader(CommMsgHeader::DevId(device), command);
        msg.writeData(data + pos, int(take));
        pos += take;
        rxBuf->emitChanged(nullptr);
        walk(model, QModelIndex(), 0);
        if (!model.isLoading() && message % 7 == 3)
            model.reloadTree();
    }
    NodeInfoList copy = model.rootItems();
    for (NodeInfo& top : copy) {
        top.keepType(QStringLiteral("project"));
        top.listOfType(QStringLiteral("org"));
        top.pruneByRight(8);
    }
    walk(model, QModelIndex(), 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Environment env;
    if (size > (1u << 20))
        return 0;
    MoxFixedBufModel* rxBuf = env.root->commClientModel->rxBuf.typed();
    {
        HostileServerModel projects(30);
        feed(projects, 30, rxBuf, data, size);
        TerminalProjects* known = TerminalProjects::current();
        known->takeTree(projects.rootItems());
        CompoBoxTreeModel filter(nullptr, known->filterTree(), true);
        walk(filter, QModelIndex(), 0);
    }
    {
        HostileServerModel teams(31);
        feed(teams, 31, rxBuf, data, size);
    }
    HostileRightsModel rights;
    feed(rights, 32, rxBuf, data, size);
    rights.slot_findParents();
    for (int filter = PermTableModel::FilterAll; filter <= PermTableModel::FilterDirect; ++filter) {
        rights.slot_setFilter(PermTableModel::FilterType(filter));
        walk(rights, QModelIndex(), 0);
    }
    return 0;
}
