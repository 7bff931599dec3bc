// A hostile server feeding a loading object-tree model: each record of the
// input (uint8 command, uint16 length, the JSON text) becomes one device-30
// reply in the shared receive buffer. Afterwards the whole model is walked
// the way a view walks it, so that a node freed or misplaced shows up.

#include "CommMsg.h"
#include "RootModel.h"
#include "TeamTableModel.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

class HostileServerModel : public TeamTableModel
{
public:
    HostileServerModel() : TeamTableModel(nullptr, 30) {}

protected:
    // Every request "goes out"; the input decides what comes back.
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Environment env;
    if (size > (1u << 20))
        return 0;
    MoxFixedBufModel* rxBuf = env.root->commClientModel->rxBuf.typed();
    HostileServerModel model;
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
        msg.setMsgHeader(30, command);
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
    return walk(model, QModelIndex(), 0) < 0;
}
