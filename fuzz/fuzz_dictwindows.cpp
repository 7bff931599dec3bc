// A hostile server answering the dictionary windows that pick ids and the
// part catalogue's cards, through the receive buffer as the socket leaves a
// reply there:
// - a branch's terminals (10/8) and users (10/12) and the answers to their
//   change (10/10, 10/14);
// - a service term's terminals (17/8) and the answer to its change (17/10);
// - a terminal's users (20/6) and the answer to their change (20/8);
// - a part type's card (21/4) and its list of models (21/2);
// - a category's editor (23/4) and the answer to its change (23/8).
// Each change is sent the way the user sends it: one id ticked or unticked
// (nothing changed, a picker sends nothing), then "&ОК". Each record of
// the input (uint8 operation, uint16 length, body) becomes one reply;
// unless the operation's high bit is set, the window's own ids are put into
// the reply so that it is taken. Nothing may crash, and no window may hold
// more ids than the replies carried.

#include "BranchorgTableCvdh.h"
#include "BranchorgTrmWidget.h"
#include "ContractTable.h"
#include "BranchorgUserWidget.h"
#include "FuzzReplies.h"
#include "FuzzTicks.h"
#include "LiabilityCvdh.h"
#include "LiabilityTables.h"
#include "LiabilityTrmWidget.h"
#include "MoxSettings.h"
#include "StaticTableModel.h"
#include "TrmTableWidget.h"
#include "TrmUserTableCvdh.h"
#include "TrmUserWidget.h"
#include "UserTableWidget.h"
#include "UserViewModel.h"
#include "ZipCatalog.h"
#include "ZipCategoryEditWidget.h"
#include "ZipTypeWidget.h"

#include <QApplication>
#include <QLineEdit>

namespace {

enum Operation {
    BranchTerminals,      // 10/8
    BranchTerminalsSent,  // "&ОК", then 10/10
    BranchUsers,          // 10/12
    BranchUsersSent,      // "&ОК", then 10/14
    TermTerminals,        // 17/8
    TermTerminalsSent,    // "&ОК", then 17/10
    TerminalUsers,        // 20/6
    TerminalUsersSent,    // "&ОК", then 20/8
    PartType,             // 21/4
    PartModels,           // 21/2
    Category,             // 23/4
    CategorySent,         // "&ОК", then 23/8
    OperationCount
};

constexpr int BranchId = 4;
constexpr int TermId = 9;
constexpr int ContractId = 2;
constexpr int OrgId = 1;
constexpr int TrmId = 1001;
constexpr int TypeId = 5;
constexpr int CategoryId = 6;
const QString TypedName = QStringLiteral("Датчики");

using fuzz::check;

// The window's id in the first word.
void patchId(QByteArray& body, qint32 id)
{
    if (body.size() >= 4)
        qToLittleEndian<qint32>(id, body.data());
}

// A terminal's users as the server answers them when nobody is bound:
// result code 0 and the terminal.
QByteArray wholeUsersReply(qint32 trmId)
{
    QByteArray body(8, '\0');
    qToLittleEndian<qint32>(trmId, body.data() + 4);
    return body;
}

qint64 idCount(const QSharedPointer<CheckIdLists>& lists)
{
    return lists ? lists->ids.size() : 0;
}

// The windows, made once and made again at the end of an input that spoke
// to them, so that every input finds them as made and no input ends with
// more allocations than it freed (see fuzz_cmdreplies.cpp).
struct Windows
{
    std::unique_ptr<BranchorgTrmWidget> branchTerminals;
    std::unique_ptr<BranchorgUserWidget> branchUsers;
    std::unique_ptr<LiabilityTrmWidget> termTerminals;
    std::unique_ptr<TrmUserWidget> terminalUsers;
    std::unique_ptr<ZipTypeWidget> partType;
    std::unique_ptr<ZipCategoryEditWidget> category;
    enum Spoken { BranchTrm = 1, BranchUser = 2, Term = 4, TrmUsers = 8, Type = 16, Cat = 32 };
    int spoken = ~0;

    void renew()
    {
        const auto drop = [this](auto& window, Spoken which) {
            if (spoken & which)
                window.reset();
        };
        // The dialogs with a terminal list are built once per process and
        // ask anew: each terminal list built leaves some 240 bytes in Qt's
        // style-sheet caches (its status box's style sheet), and an input
        // that ended with more allocations than it freed cost libFuzzer a
        // leak scan, until it gave up leak detection after a few thousand
        // inputs.
        if ((spoken & BranchTrm) && branchTerminals)
            branchTerminals->askAnew();
        drop(branchUsers, BranchUser);
        if ((spoken & Term) && termTerminals)
            termTerminals->askAnew();
        drop(terminalUsers, TrmUsers);
        drop(partType, Type);
        drop(category, Cat);
        // The terminal lists that went asked for pages nobody answered.
        if (spoken & (BranchTrm | Term))
            fuzz::newLogin();
        BranchorgTableRow branch;
        branch.id = BranchId;
        if (!branchTerminals)
            branchTerminals = std::make_unique<BranchorgTrmWidget>(nullptr, branch);
        if (!branchUsers)
            branchUsers = std::make_unique<BranchorgUserWidget>(nullptr, branch);
        if (!termTerminals)
            termTerminals = std::make_unique<LiabilityTrmWidget>(nullptr, TermId);
        if (!terminalUsers)
            terminalUsers = std::make_unique<TrmUserWidget>(nullptr, TrmId);
        if (!partType)
            partType = std::make_unique<ZipTypeWidget>(nullptr, TypeId, QString());
        if (!category)
            category = std::make_unique<ZipCategoryEditWidget>(nullptr, CategoryId);
        spoken = 0;
    }

    template<class Window>
    Window& use(const std::unique_ptr<Window>& window, Spoken which)
    {
        spoken |= which;
        return *window;
    }

    void checkBounds(qint64 size) const
    {
        // The lists are built once the window has what they show.
        if (branchTerminals->terminalTable())
            check(qint64(branchTerminals->terminalTable()->checkLists().ids.size()) * 4 <= size);
        if (branchUsers->userTable())
            check(idCount(branchUsers->userTable()->sharedChecks()) * 4 <= size);
        if (termTerminals->terminalList())
            check(qint64(termTerminals->terminalList()->checkLists().ids.size()) * 4 <= size);
        check(idCount(terminalUsers->checks()) * 4 <= size);
        // A name comes from the body, two bytes a character, or is the one
        // the input's "&ОК" typed.
        check(qint64(category->nameField()->text().size()) * 2 <= size + 2 * TypedName.size());
    }
};

struct Environment : fuzz::ModelTree<QApplication>
{
    Environment()
        : ModelTree("fuzz_dictwindows")
    {
        // The term's dialog shows the terminals of the term's organisation:
        // the term and its contract as the replicated tables hold them.
        StaticTableModel* tables = root->dataModel->staticTableModel.typed();
        ContractTableRow contract;
        contract.id = ContractId;
        contract.orgId = OrgId;
        tables->contractTableModel->table()->append(contract);
        LiabilityTableRow term;
        term.id = TermId;
        term.contractId = ContractId;
        tables->liabilityTableModel->table()->append(term);
        // Fonts, styles and settings are set up on first use and kept for
        // the process: once here, not inside the first run.
        windows.renew();
        fuzz::settle();
    }
    fuzz::Loopback session;
    // Held open, so that the windows do not read the file again each time.
    MoxUserSettings settings;
    Windows windows;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Environment& env = *new Environment;
    if (size > (1u << 20))
        return 0;
    MoxFixedBufModel* rxBuf = env.root->commClientModel->rxBuf.typed();
    Windows& w = env.windows;
    fuzz::Records records(data, size);
    quint8 operation = 0;
    QByteArray body;
    while (records.next(&operation, &body)) {
        const bool patch = !(operation & 0x80);
        switch ((operation & 0x7F) % OperationCount) {
        case BranchTerminals:
            w.use(w.branchTerminals, Windows::BranchTrm);
            if (patch)
                fuzz::patchHead(body, BranchId);
            fuzz::announce(rxBuf, KelcDev::BranchorgTable, BranchorgTableCvdh::ResTrmsOfBranch, body);
            break;
        case BranchTerminalsSent:
            if (patch) {
                BranchorgTrmWidget& dialog = w.use(w.branchTerminals, Windows::BranchTrm);
                fuzz::tickOneIn(dialog.terminalTable());
                dialog.request();
            }
            fuzz::announce(rxBuf, KelcDev::BranchorgTable, BranchorgTableCvdh::ResSetTrmsOfBranch, body);
            break;
        case BranchUsers:
            w.use(w.branchUsers, Windows::BranchUser);
            if (patch)
                fuzz::patchHead(body, BranchId);
            fuzz::announce(rxBuf, KelcDev::BranchorgTable, BranchorgTableCvdh::ResUsersOfBranch, body);
            break;
        case BranchUsersSent:
            if (patch) {
                BranchorgUserWidget& dialog = w.use(w.branchUsers, Windows::BranchUser);
                if (dialog.userTable())
                    fuzz::tickOneIn(dialog.userTable()->viewModel());
                dialog.request();
            }
            fuzz::announce(rxBuf, KelcDev::BranchorgTable, BranchorgTableCvdh::ResSetUsersOfBranch, body);
            break;
        case TermTerminals:
            w.use(w.termTerminals, Windows::Term);
            if (patch)
                fuzz::patchHead(body, TermId);
            fuzz::announce(rxBuf, KelcDev::Liability, LiabilityCvdh::ResTrmsOfLiability, body);
            break;
        case TermTerminalsSent:
            if (patch) {
                LiabilityTrmWidget& dialog = w.use(w.termTerminals, Windows::Term);
                fuzz::tickOneIn(dialog.terminalList());
                dialog.request();
            }
            fuzz::announce(rxBuf, KelcDev::Liability, LiabilityCvdh::ResSetTrmsOfLiability, body);
            break;
        case TerminalUsers:
            w.use(w.terminalUsers, Windows::TrmUsers);
            if (patch)
                fuzz::patchHead(body, TrmId);
            fuzz::announce(rxBuf, KelcDev::TrmUserTable, TrmUserTableCvdh::ResUsersOfTrm, body);
            // The picker is built from the event loop.
            fuzz::settle();
            break;
        case TerminalUsersSent: {
            // Sent whatever the high bit says: the answer names no terminal,
            // so there is nothing to put in, and an answer comes unasked
            // whenever the change is still waiting for the last one.
            TrmUserWidget& dialog = w.use(w.terminalUsers, Windows::TrmUsers);
            // Nothing can be sent before the bound users came, and a mutated
            // 20/6 is seldom whole: the picker gets an empty list first, so
            // that the inputs reach the change.
            if (!dialog.checks()) {
                fuzz::announce(rxBuf, KelcDev::TrmUserTable, TrmUserTableCvdh::ResUsersOfTrm, wholeUsersReply(TrmId));
                fuzz::settle();
            }
            fuzz::tickOne(dialog.checks());
            dialog.request();
            fuzz::announce(rxBuf, KelcDev::TrmUserTable, TrmUserTableCvdh::ResSetUsersOfTrm, body);
            break;
        }
        case PartType:
            w.use(w.partType, Windows::Type);
            if (patch)
                patchId(body, TypeId);
            fuzz::announce(rxBuf, KelcDev::ZipType, ZipCmd::ResGet, body);
            break;
        case PartModels:
            w.use(w.partType, Windows::Type);
            fuzz::announce(rxBuf, KelcDev::ZipType, ZipCmd::ResList, body);
            break;
        case Category:
            w.use(w.category, Windows::Cat);
            if (patch)
                patchId(body, CategoryId);
            fuzz::announce(rxBuf, KelcDev::ZipCategory, ZipCmd::ResGet, body);
            break;
        case CategorySent:
            if (patch) {
                ZipCategoryEditWidget& editor = w.use(w.category, Windows::Cat);
                if (editor.nameField()->text().isEmpty())
                    editor.nameField()->setText(TypedName);
                editor.request();
            }
            fuzz::announce(rxBuf, KelcDev::ZipCategory, ZipCmd::ResEdit, body);
            break;
        }
        w.checkBounds(qint64(size));
    }
    fuzz::endRun(env.root.get(), [&] { w.renew(); });
    return 0;
}
