// A hostile server answering the whole-file downloads of device 27 and the
// wait for a delete's answer, through the receive buffer as the socket
// leaves a reply there:
// - the download without a window (FileTransfer) and the download panel of
//   the "Загрузки" window (FileTransferWidget): the answers to the open
//   (27/6), the check (27/10) and the reads (27/12);
// - the wait for an issue's deletion (25/4).
// Each record of the input (uint8 operation, uint16 length, body) starts a
// download or becomes one reply; unless the operation's high bit is set,
// the newest download's requester or handle is put into the reply so that
// it is taken. Nothing may crash, no local file may grow larger than the
// input, no panel may show more than 100 %, and the delete wait ends
// accepted, says the server's answer or goes on waiting for its timer.

#include "FileTransfer.h"
#include "FileTransferRequests.h"
#include "FileTransferWidget.h"
#include "FuzzReplies.h"
#include "IssueTableCvdh.h"
#include "MoxSettings.h"
#include "ResDeleteTableRowWidget.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>

namespace {

enum Operation {
    Download,      // a download without a window
    Panel,         // a download in a panel of the "Загрузки" window
    Open,          // 27/6
    Check,         // 27/10
    Read,          // 27/12
    Delete,        // the wait for a deletion, then 25/4
    OperationCount
};

// At most this many downloads of each kind in one input.
constexpr int MaxDownloads = 4;

using fuzz::check;

struct Environment : fuzz::ModelTree<QApplication>
{
    Environment()
        : ModelTree("fuzz_filetransfers")
        , folder(QDir::tempPath() + QStringLiteral("/downloads"))
    {
        check(QDir().mkpath(folder));
        // Fonts, styles and settings are set up on first use and kept for
        // the process: once here, not inside the first run.
        delete new FileTransfer(nullptr, QStringLiteral("license.txt"), localPath(0));
        delete new FileTransferWidget(nullptr, QStringLiteral("license.txt"), localPath(0));
        delete new ResDeleteTableRowWidget(nullptr, KelcDev::IssueTable, IssueTableCvdh::ResDelete);
        endRun();
    }

    QString localPath(int number) const { return folder + QStringLiteral("/file-%1.txt").arg(number); }

    // What an input made goes, and with it the "Загрузки" window and the
    // files written.
    void endRun()
    {
        fuzz::endRun(root.get(), [this] {
            qDeleteAll(FileTransferContainer::instance()->transfers());
            if (!panels.isEmpty())
                delete FileTransferListWidget::instance();
            for (const QPointer<FileTransferWidget>& panel : panels)
                delete panel.data();
            panels.clear();
            waiter.reset();
            const QDir dir(folder);
            for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
                QFile::remove(dir.filePath(name));
        });
    }

    void checkFiles(qint64 limit) const
    {
        const QDir dir(folder);
        for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden))
            check(info.size() <= limit);
        for (const QPointer<FileTransferWidget>& panel : panels) {
            if (panel)
                check(panel->progress() >= 0 && panel->progress() <= 100);
        }
    }

    QString folder;
    fuzz::Loopback session;
    // Held open, so that the window does not read the file again each time.
    MoxUserSettings settings;
    QList<QPointer<FileTransferWidget>> panels;
    std::unique_ptr<ResDeleteTableRowWidget> waiter;
};

// The requester and handle of the newest download, panel or not; -1 when
// none runs.
struct Newest
{
    qint32 requester = -1;
    qint32 handle = -1;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Environment& env = *new Environment;
    if (size > (1u << 20))
        return 0;
    MoxFixedBufModel* rxBuf = env.root->commClientModel->rxBuf.typed();
    fuzz::Records records(data, size);
    quint8 operation = 0;
    QByteArray body;
    int transfers = 0;
    FileTransfer* transfer = nullptr;
    FileTransferWidget* panel = nullptr;
    bool lastWasPanel = false;
    while (records.next(&operation, &body)) {
        const bool patch = !(operation & 0x80);
        Newest newest;
        if (lastWasPanel && panel) {
            newest.requester = panel->requester();
            newest.handle = panel->handle();
        } else if (transfer) {
            newest.requester = transfer->requester();
            newest.handle = transfer->handle();
        }
        switch ((operation & 0x7F) % OperationCount) {
        case Download:
            if (transfers < 2 * MaxDownloads) {
                transfer = new FileTransfer(nullptr, QStringLiteral("license.txt"), env.localPath(transfers++));
                // One whose local file would not open is kept by nobody.
                if (transfer->parent() == nullptr) {
                    delete transfer;
                    transfer = nullptr;
                }
                lastWasPanel = false;
            }
            break;
        case Panel:
            if (transfers < 2 * MaxDownloads) {
                panel = new FileTransferWidget(nullptr, QStringLiteral("license.txt"), env.localPath(transfers++));
                env.panels.append(panel);
                lastWasPanel = true;
            }
            break;
        case Open:
            if (patch)
                fuzz::patchFileHead(body, newest.requester);
            fuzz::announce(rxBuf, KelcDev::FileTransfer, FileOpenReply::Cmd, body);
            break;
        case Check:
            if (patch)
                fuzz::patchFileHead(body, newest.handle);
            fuzz::announce(rxBuf, KelcDev::FileTransfer, FileCheckReply::Cmd, body);
            break;
        case Read:
            if (patch)
                fuzz::patchFileHead(body, newest.handle);
            fuzz::announce(rxBuf, KelcDev::FileTransfer, FileReadReply::Cmd, body);
            break;
        case Delete:
            if (!env.waiter) {
                env.waiter = std::make_unique<ResDeleteTableRowWidget>(nullptr, KelcDev::IssueTable,
                                                                       IssueTableCvdh::ResDelete);
                env.waiter->startWaiting();
            }
            fuzz::announce(rxBuf, KelcDev::IssueTable, IssueTableCvdh::ResDelete, body);
            check(env.waiter->result() == QDialog::Accepted || !env.waiter->closeButton()->isHidden()
                  || env.waiter->waiting());
            break;
        }
        env.checkFiles(qint64(size));
    }
    env.endRun();
    return 0;
}
