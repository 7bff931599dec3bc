// A hostile server answering the object tree's node editor: the answers to
// a node's edit (26/4) and creation (26/7), JSON texts, through the receive
// buffer as the socket leaves a reply there. Unless the operation's high
// bit is set, "OK" is pressed first, so that the dialog waits and takes the
// answer; with it set, the answer to a creation comes unasked. Each record
// of the input (uint8 operation, uint16 length, body) becomes one reply.
// Nothing may crash, and the error the dialog shows comes from what the
// replies carried.
//
// The windows of the issue family have their own target; this one stands
// apart because a JSON reply needs full unwinding for the leak checks (see
// tests/lsan.supp), which would slow those windows down fourfold.

#include "FuzzReplies.h"
#include "IssueProjectEditDialog.h"
#include "MoxSettings.h"
#include "VirtualDevHandler.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int ProjectId = 3;

using fuzz::check;

// The dialog, made once and made again at the end of an input that spoke
// to it, so that every input finds it as made and no input ends with more
// allocations than it freed.
struct Dialog
{
    std::unique_ptr<IssueProjectEditDialog> editor;
    bool spoken = true;

    void renew()
    {
        if (!spoken)
            return;
        editor.reset();
        TreeItem::ItemInfo record;
        record.id = ProjectId;
        record.title = QStringLiteral("Проект");
        record.type = QStringLiteral("project");
        editor = std::make_unique<IssueProjectEditDialog>(record, nullptr, KelcDev::IssueProjectTable);
        spoken = false;
    }
};

struct Environment : fuzz::ModelTree<QApplication>
{
    Environment()
        : ModelTree("fuzz_projectreplies")
    {
        // Fonts, styles and settings are set up on first use and kept for
        // the process: once here, not inside the first run.
        dialog.renew();
        fuzz::settle();
    }
    fuzz::Loopback session;
    // Held open, so that the dialog does not read the file again each time.
    MoxUserSettings settings;
    Dialog dialog;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Environment& env = *new Environment;
    if (size > (1u << 20))
        return 0;
    MoxFixedBufModel* rxBuf = env.root->commClientModel->rxBuf.typed();
    Dialog& dialog = env.dialog;
    fuzz::Records records(data, size);
    quint8 operation = 0;
    QByteArray body;
    while (records.next(&operation, &body)) {
        dialog.spoken = true;
        IssueProjectEditDialog& editor = *dialog.editor;
        const bool asked = !(operation & 0x80);
        if (asked)
            editor.buttonBox()->button(QDialogButtonBox::Ok)->click();
        fuzz::announce(rxBuf, KelcDev::IssueProjectTable,
                       asked ? IssueProjectEditDialog::CmdEditReply : IssueProjectEditDialog::CmdCreateReply, body);
        // The error shown comes from the body, each character escaped to
        // at most a few, in markup of its own.
        check(qint64(editor.errorLabel()->text().size()) <= 8 * qint64(size) + 256);
    }
    fuzz::endRun(env.root.get(), [&] { dialog.renew(); });
    return 0;
}
