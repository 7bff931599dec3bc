// A hostile server answering the terminal card's log (device 6) and its
// bound users (device 20), read by the models that show them. The first
// byte picks the device; the rest are records (uint8 operation, uint16
// length, body) that become replies in the shared receive buffer. Log
// replies may get the cookie and terminal of the model's own request
// patched in, so that the model takes them and sizes its view from them;
// after every record the view must be no larger than the model allows.

#include "FuzzReplies.h"
#include "RTableView.h"
#include "StaticTableModel.h"
#include "TrmLogViewModel.h"
#include "TrmUserTableCvdh.h"
#include "UserOfTrmTableModel.h"
#include "UserViewModel.h"

#include <QApplication>
#include <QHeaderView>

namespace {

constexpr int TrmId = 1001;
// Users in the replicated table: ids 1 .. KnownUsers.
constexpr int KnownUsers = 40;
// A log row takes well over 64 bytes on the wire.
constexpr int MinLogRowBytes = 64;

enum LogOperation {
    OwnReply,     // reply 2 with this model's cookie and terminal
    RawReply,     // reply 2 as it stands
    Push,         // command 3
    VisibleRange, // two int32: the range the view reports, then a fetch
    LogOperationCount
};

using fuzz::check;

// The log's view and model live for the process and start each input
// afresh: made per input they leave timers and deferred deletions behind,
// and every such input costs libFuzzer a whole leak scan.
struct Environment : fuzz::ModelTree<QApplication>
{
    Environment()
        : ModelTree("fuzz_trmreplies")
    {
        UserTable* table = root->dataModel->staticTableModel->userTableModel->table();
        for (int id = 1; id <= KnownUsers; ++id) {
            UserTableRow row;
            row.id = id;
            row.name = QStringLiteral("Пользователь %1").arg(id);
            row.orgId = id % 3;
            table->append(row);
        }
        view.resize(400, 300);
        log = new TrmLogViewModel(&view, rootModelPtr.typed()->commClientModel, TrmId);
        view.setModel(log);
        log->resume();
        fuzz::settle();
    }

    void restart()
    {
        log->reload();
        fuzz::settle();
    }

    fuzz::Loopback session;
    RTableView view;
    TrmLogViewModel* log = nullptr;
};

void feedLog(Environment& env, fuzz::Records& replies, MoxFixedBufModel* rxBuf, size_t size)
{
    TrmLogViewModel* model = env.log;
    const RTableView& view = env.view;
    quint8 operation = 0;
    QByteArray body;
    while (replies.next(&operation, &body)) {
        switch (operation % LogOperationCount) {
        case OwnReply:
            // Length word, error, reserved, total, then the cookie and the
            // terminal of the request block.
            if (body.size() >= 24) {
                qToLittleEndian<qint32>(model->lastRequest().cookie, body.data() + 16);
                qToLittleEndian<qint32>(TrmId, body.data() + 20);
            }
            fuzz::announce(rxBuf, KelcDev::TrmLog, 2, body);
            break;
        case RawReply:
            fuzz::announce(rxBuf, KelcDev::TrmLog, 2, body);
            break;
        case Push:
            fuzz::announce(rxBuf, KelcDev::TrmLog, 3, body);
            break;
        case VisibleRange:
            if (body.size() >= 8) {
                model->setVisibleRange(qFromLittleEndian<qint32>(body.constData()),
                                       qFromLittleEndian<qint32>(body.constData() + 4));
                model->resume();
            }
            break;
        }
        check(model->rowCount() >= 0 && model->rowCount() <= TrmLogViewModel::MaxShownRows);
        check(view.verticalHeader()->count() == model->rowCount());
        check(qint64(model->loadedCount()) * MinLogRowBytes <= qint64(size));
        const int last = model->rowCount() - 1;
        if (last >= 0) {
            model->index(0, 0).data();
            model->index(last, TrmLogViewModel::ColumnCount - 1).data();
        }
    }
}

void feedUsers(fuzz::Records& replies, MoxFixedBufModel* rxBuf, size_t size)
{
    UserOfTrmTableModel users;
    UserViewModel filtered;
    filtered.setTrmFilter(TrmId);
    users.setTerminal(TrmId);
    quint8 operation = 0;
    QByteArray body;
    while (replies.next(&operation, &body)) {
        // Replies of another terminal are the rule when operation is odd.
        if (!(operation & 1) && body.size() >= 8 && qFromLittleEndian<qint32>(body.constData()) == 0)
            qToLittleEndian<qint32>(TrmId, body.data() + 4);
        fuzz::announce(rxBuf, KelcDev::TrmUserTable, TrmUserTableCvdh::ResUsersOfTrm, body);
        // Rows only for users of the table, each once at most.
        check(users.rowCount() <= KnownUsers);
        check(qint64(users.boundIds().size()) * TrmUserTableCvdh::UserRecordSize <= qint64(size));
        check(filtered.rowCount() <= KnownUsers);
        for (int row = 0; row < users.rowCount(); ++row) {
            for (int column = 0; column < UserOfTrmTableModel::ColumnCount; ++column)
                users.cellData(row, column);
        }
        if (operation & 2)
            users.reload();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Environment& env = *new Environment;
    if (size < 1 || size > (1u << 20))
        return 0;
    env.restart();
    fuzz::Records replies(data + 1, size - 1);
    MoxFixedBufModel* rxBuf = env.root->commClientModel->rxBuf.typed();
    if (data[0] & 1)
        feedUsers(replies, rxBuf, size);
    else
        feedLog(env, replies, rxBuf, size);
    // What the models sent reaches the far end and is dropped there; the
    // tables forget the observers that died with the input, and the
    // requests of the users' models that died waiting go with the
    // connection.
    fuzz::settle();
    fuzz::dropDeadObservers(env.root.get());
    fuzz::newConnection();
    return 0;
}
