// A hostile server answering the list replies the dictionary windows read:
// the JSON lists of users (8/2), organisations (9/8) and settlement lines
// (34/8) through their view models, and the id lists of a branch's
// terminals (10/8) and users (10/12) and of a service term's terminals
// (17/8) through their readers into the check lists of the terminal and
// user lists. Each record of the input (uint8 operation, uint16 length,
// body) becomes one reply in the shared receive buffer. Nothing may crash,
// and no model may hold more rows than the replies could carry.

#include "BranchorgTableCvdh.h"
#include "CheckIdLists.h"
#include "FuzzReplies.h"
#include "LiabilityCvdh.h"
#include "OrgViewModel.h"
#include "SettlementsViewModel.h"
#include "StaticTableModel.h"
#include "TrmTableViewModel.h"
#include "UserViewModel.h"

#include <QApplication>

namespace {

enum Operation {
    Users,              // 8/2
    Orgs,               // 9/8
    Settlements,        // 34/8
    BranchTerminals,    // 10/8
    BranchUsers,        // 10/12
    TermTerminals,      // 17/8
    OperationCount
};

constexpr int BranchId = 7;
constexpr int TermId = 9;
// A JSON list element takes at least "{}" and a comma.
constexpr int MinElementBytes = 3;

using fuzz::check;

// The id lists carry the code and the owner first; the owner is patched in
// unless the operation's high bit says to leave the body as it is.
QList<int> readIds(Operation operation, QByteArray& body, bool patch)
{
    if (patch && body.size() >= 8)
        qToLittleEndian<qint32>(operation == TermTerminals ? TermId : BranchId, body.data() + 4);
    MoxFixedBuf buf;
    buf.data = body;
    buf.len = body.size();
    MoxIStream in(&buf, 0);
    QList<int> ids;
    if (operation == TermTerminals)
        LiabilityCvdh::readTrmsOfLiability(in, TermId, &ids);
    else
        BranchorgTableCvdh::readMembersReply(in, BranchId, &ids);
    check(in.pos() >= 0 && in.pos() <= buf.len);
    check(qint64(ids.size()) * 4 <= body.size());
    return ids;
}

void readAll(const QAbstractItemModel& model)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        for (int column = 0; column < model.columnCount(); ++column)
            model.index(row, column).data();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static auto& env = *new fuzz::ModelTree<QApplication>("fuzz_listreplies");
    if (size > (1u << 20))
        return 0;
    MoxFixedBufModel* rxBuf = env.root->commClientModel->rxBuf.typed();
    {
        UserViewModel users;
        OrgViewModel orgs;
        SettlementsViewModel settlements;
        TrmTableViewModel terminals;

        fuzz::Records records(data, size);
        quint8 operation = 0;
        QByteArray body;
        while (records.next(&operation, &body)) {
            const bool patch = !(operation & 0x80);
            switch (Operation((operation & 0x7F) % OperationCount)) {
            case Users:
                fuzz::announce(rxBuf, KelcDev::UserTable, 2, body);
                break;
            case Orgs:
                fuzz::announce(rxBuf, KelcDev::OrgTable, 8, body);
                break;
            case Settlements:
                fuzz::announce(rxBuf, KelcDev::SettlementsTable, 8, body);
                break;
            case BranchTerminals:
            case TermTerminals: {
                CheckIdLists lists;
                lists.off = false;
                lists.ids = readIds(Operation((operation & 0x7F) % OperationCount), body, patch);
                terminals.setCheckLists(lists);
                break;
            }
            case BranchUsers: {
                CheckIdLists lists;
                lists.off = false;
                lists.ids = readIds(BranchUsers, body, patch);
                users.setCheckLists(lists);
                break;
            }
            case OperationCount:
                break;
            }
            check(qint64(users.rowCount()) * MinElementBytes <= qint64(size) + 2);
            check(qint64(orgs.rowCount()) * MinElementBytes <= qint64(size) + 2);
            check(qint64(settlements.rowCount()) * MinElementBytes <= qint64(size) + 2);
            readAll(users);
            readAll(orgs);
            readAll(settlements);
            readAll(terminals);
        }
    }
    // The models went with the input, but what they observed keeps their
    // entries until it next speaks: the application state, which this
    // target never changes, one for each model's new-login watch. Dropped
    // here, so that every input ends with as many allocations as it freed:
    // each one that does not costs libFuzzer a leak scan, and after a
    // thousand of them it gives up its leak checks for the rest of the run.
    fuzz::settle();
    fuzz::dropDeadObservers(env.root.get());
    fuzz::dropDeadReceivers(rxBuf);
    fuzz::settle();
    return 0;
}
