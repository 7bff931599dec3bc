// A hostile server answering the dialog of a user's available objects: the
// JSON slices (32/14) it asks for one after the other and shows as five
// rights trees. Each record of the input (uint8 operation, uint16 length,
// body) becomes one reply of the device with command 14, or with the
// operation as the command when its high bit is set. Nothing may crash, and
// no tree may hold more nodes than the replies carried.

#include "EnableObjectModel.h"
#include "EnableObjectWidget.h"
#include "FuzzReplies.h"
#include "MoxSettings.h"
#include "VirtualDevHandler.h"

#include <QApplication>

namespace {

// A node takes at least "{}".
constexpr int MinNodeBytes = 2;
constexpr int UserId = 10;
// Still as made: the first slice asked for, the other four pending.
constexpr int PendingWhenMade = EnableObjectWidget::TabCount - 1;

using fuzz::check;

int treeRows(const QAbstractItemModel& model, const QModelIndex& parent, int depth)
{
    int n = 0;
    const int rows = model.rowCount(parent);
    for (int row = 0; row < rows && n < 100000; ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        for (int column = 0; column < model.columnCount(parent); ++column)
            model.data(model.index(row, column, parent));
        ++n;
        if (depth < 100)
            n += treeRows(model, index, depth + 1);
    }
    return n;
}

// The dialog's five styled trees take some 30 ms to build, and under the
// full unwinding this target runs with (see scripts/fuzz.sh) about a
// second: built per input, they held the target to one input a second.
// Yet any reply while the dialog waits changes it for good (a broken one
// ends its chain), so at the end of an input that spoke to it the dialog
// asks anew: its trees emptied, its chain from the first slice, as made.
// The nodes an input made are so freed within that input, which ends with
// as many allocations as it freed.
struct Environment : fuzz::ModelTree<QApplication>
{
    Environment()
        : ModelTree("fuzz_slicereplies")
    {
        renew();
        fuzz::settle();
    }

    void renew()
    {
        if (!slices)
            slices = std::make_unique<EnableObjectWidget>(QStringLiteral("demo"), UserId);
        else if (spoken)
            slices->askAnew();
        spoken = false;
    }

    fuzz::Loopback session;
    // Held open, so that the dialog does not read the file again each time.
    MoxUserSettings settings;
    std::unique_ptr<EnableObjectWidget> slices;
    bool spoken = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Environment& env = *new Environment;
    if (size > (1u << 20))
        return 0;
    MoxFixedBufModel* rxBuf = env.root->commClientModel->rxBuf.typed();
    EnableObjectWidget& dialog = *env.slices;

    fuzz::Records records(data, size);
    quint8 operation = 0;
    QByteArray body;
    while (records.next(&operation, &body)) {
        env.spoken = true;
        const quint8 command = (operation & 0x80) ? (operation & 0x7F) : EnableObjectWidget::CmdSliceReply;
        fuzz::announce(rxBuf, KelcDev::Rights, command, body);
        check(dialog.pendingSlices().size() <= PendingWhenMade);
        for (int tab = 0; tab < EnableObjectWidget::TabCount; ++tab) {
            const EnableObjectModel* model = dialog.model(EnableObjectWidget::Tab(tab));
            check(qint64(treeRows(*model, QModelIndex(), 0)) * MinNodeBytes <= qint64(size));
        }
    }
    // What the dialog sent reaches the far end and is dropped there; a
    // dialog spoken to asks anew.
    fuzz::endRun(env.root.get(), [&] { env.renew(); });
    return 0;
}
