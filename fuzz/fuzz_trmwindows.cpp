// A hostile server answering what the terminal list and the terminals' live
// state are fed by: the list's JSON pages (7/10) through the reply queue
// that hands them to the model that asked, the replicated terminal table
// (7/8, page after page, and its change notice 7/11) and the terminal
// states (3/4, 3/5) through their handlers, as the socket hands a message
// to them; and a terminal's command words as their model reads them (no
// reply carries them yet). Each record of the input (uint8 operation, uint16 length, body)
// becomes one message. Nothing may crash, and no model may hold more rows
// than the replies carried.
//
// The handlers work on a data model of the input's own, so that terminals
// do not pile up over the runs; the list model is made per input too, and
// what it and the handlers left behind is dropped before the input ends,
// so that no input ends with more allocations than it freed.

#include "FuzzReplies.h"
#include "TrmListModel.h"
#include "TrmStatusCvdh.h"
#include "TrmTable.h"
#include "TrmTableCvdh.h"
#include "TrmTableViewModel.h"

#include <QApplication>

namespace {

enum Operation {
    Page,         // 7/10 into the receive buffer, for the list's oldest request
    Ask,          // the list loads again (a refresh)
    TablePage,    // 7/8 to the table's handler
    TableNotice,  // 7/11 to the table's handler
    States,       // 3/4 to the status handler, 3/5 when the high bit is set
    Command,      // a terminal's command words, as its model reads them
    OperationCount
};

// A JSON element takes at least "{}" and a comma; a row of the table well
// over 40 bytes on the wire.
constexpr int MinElementBytes = 3;
constexpr int MinTableRowBytes = 40;

using fuzz::check;

struct Environment : fuzz::ModelTree<QApplication>
{
    Environment()
        : ModelTree("fuzz_trmwindows")
    {
    }

    fuzz::Loopback session;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Environment& env = *new Environment;
    if (size > (1u << 20))
        return 0;
    CommTcpSocket* socket = env.session.socket.get();
    MoxFixedBufModel* rxBuf = env.root->commClientModel->rxBuf.typed();
    {
        MoxRootModel root;
        MoxTModelPtr<DataModel> dataModel(&root, QStringLiteral("dataModel"));
        TrmTableModel* tableModel = dataModel->staticTableModel->trmTableModel.typed();
        TrmListModel* liveList = dataModel->trmListModelPtr.typed();
        TrmTableCvdh table(dataModel->staticTableModel->trmTableModel);
        TrmStatusCvdh states(dataModel);
        MoxTModelPtr<TrmCmdModel> command(&root, QStringLiteral("trmCmd"));
        TrmTableViewModel terminals;
        terminals.setFilter(TrmTableFilter());

        fuzz::Records records(data, size);
        quint8 operation = 0;
        QByteArray body;
        while (records.next(&operation, &body)) {
            switch ((operation & 0x7F) % OperationCount) {
            case Page:
                fuzz::announce(rxBuf, KelcDev::TrmTable, TrmTableCvdh::ResPage, body);
                break;
            case Ask:
                terminals.requestPage(true);
                break;
            case TablePage:
                fuzz::putMessage(*socket->rxBuf(), KelcDev::TrmTable, TrmTableCvdh::ResTable, body);
                check(table.recvMsg(socket));
                break;
            case TableNotice:
                fuzz::putMessage(*socket->rxBuf(), KelcDev::TrmTable, TrmTableCvdh::PushChanged, body);
                table.recvMsg(socket);
                break;
            case States:
                fuzz::putMessage(*socket->rxBuf(), KelcDev::TrmStatus,
                                 operation & 0x80 ? TrmStatusCvdh::PushStates : TrmStatusCvdh::ResStates, body);
                states.recvMsg(socket);
                break;
            case Command: {
                MoxFixedBuf buf;
                buf.data = body;
                buf.len = body.size();
                MoxIStream in(&buf, 0);
                while (command->readFromStream(in, nullptr))
                    check(in.pos() <= buf.len);
                check(in.pos() >= 0 && in.pos() <= buf.len && in.remaining() < 8);
                command->fromBytes(body, nullptr);
                break;
            }
            }
            check(qint64(terminals.rowCount()) * MinElementBytes <= qint64(size) + 2);
            check(qint64(tableModel->table()->size()) * MinTableRowBytes <= qint64(size));
            check(states.heldCount() <= TrmStatusCvdh::HeldLimit);
            // Live models only for terminals the table listed.
            check(qint64(liveList->terminals().size()) * MinTableRowBytes <= qint64(size));
            fuzz::readAll(terminals);
        }
    }
    // What was sent reaches the far end and is dropped there; the dead
    // models' entries go with them, and the list's requests with a new
    // login, so that the next input starts with none outstanding.
    fuzz::settle();
    fuzz::newLogin();
    fuzz::dropDeadObservers(env.root.get());
    fuzz::dropDeadReceivers(rxBuf);
    fuzz::settle();
    return 0;
}
