// A hostile server answering the small replies of the session and of two
// dialogs: the server's error text (1/14) and the keepalive (1/11) read by
// the system handler, a watchdog command's answer (5/2), the terminals of a
// user read by the user's terminal dialog (20/2), and the vendors (22/2),
// categories (23/2) and the edited type (21/4) read by the part type editor.
// Each record of the input (uint8 operation, uint16 length, body) becomes
// one message; some operations put the dialog's own user or type into the
// reply so that it is taken. Nothing may crash, and nothing may hold more
// than the replies carried. (The JSON slices of a user's objects have their
// own target: JSON replies need full unwinding for the leak checks, which
// would slow these down tenfold.)

#include "FuzzReplies.h"
#include "MoxSettings.h"
#include "SessionUi.h"
#include "SystemCvdh.h"
#include "TrmCmdCvdh.h"
#include "TrmTableWidget.h"
#include "UserTrmWidget.h"
#include "ZipTypeEditWidget.h"

#include <QApplication>
#include <QComboBox>

namespace {

enum Operation {
    ServerError,  // 1/14
    Keepalive,    // 1/11
    CmdAnswer,    // 5/2
    UserTrms,     // 20/2, with error 0 and the dialog's user unless the high bit is set
    Vendors,      // 22/2
    Categories,   // 23/2
    EditedType,   // 21/4, with the edited type's id unless the high bit is set
    OperationCount
};

constexpr int UserId = 10;
constexpr int TypeId = 5;
// A named row takes at least its id and a string length.
constexpr int MinNamedRowBytes = 8;

using fuzz::check;

// The error box: the text comes from the body, two bytes a character.
class CheckingSessionUi : public SessionUi
{
public:
    qint64 limit = 0;
    void showServerError(const QString& text) override { check(qint64(text.size()) * 2 <= limit); }
    bool askForUpdate() override { return false; }
    void openUrl(const QUrl&) override {}
};

// The dialogs, made once and made again at the end of an input that spoke
// to them, so that every input finds them as made. A dialog made inside one
// input and freed in another leaves that input with more allocations than
// it freed, which costs libFuzzer a whole leak scan, and after a few such
// scans it gives up its leak checks altogether; one made again inside the
// input that changed it frees about what it takes. The terminal list of the
// first takes some 30 ms to build: it is made again only when a reply
// changed it.
struct Dialogs
{
    std::unique_ptr<UserTrmWidget> userTrms;
    std::unique_ptr<ZipTypeEditWidget> typeEditor;
    bool editorSpoken = false;

    void renew()
    {
        if (!userTrms || userTrms->isLoaded()) {
            userTrms.reset();
            // Its terminal list asked for a page that nobody answered.
            fuzz::newLogin();
            userTrms = std::make_unique<UserTrmWidget>(nullptr, UserId);
        }
        if (!typeEditor || editorSpoken) {
            typeEditor.reset();
            typeEditor = std::make_unique<ZipTypeEditWidget>(nullptr, TypeId);
        }
        editorSpoken = false;
    }

    UserTrmWidget& users() { return *userTrms; }
    ZipTypeEditWidget& editor()
    {
        editorSpoken = true;
        return *typeEditor;
    }

    void checkBounds(qint64 size) const
    {
        if (userTrms)
            check(qint64(userTrms->terminalList()->checkLists().ids.size()) * 4 <= size);
        if (typeEditor) {
            check(qint64(typeEditor->vendorField()->count()) * MinNamedRowBytes <= size);
            check(qint64(typeEditor->categoryField()->count()) * MinNamedRowBytes <= size);
        }
    }
};

struct Environment : fuzz::ModelTree<QApplication>
{
    Environment()
        : ModelTree("fuzz_cmdreplies")
    {
        SessionUi::setInstance(&ui);
        // Fonts, styles and settings are set up on first use and kept for
        // the process: once here, not inside the first run that makes a
        // dialog.
        dialogs.renew();
        fuzz::settle();
    }
    fuzz::Loopback session;
    CheckingSessionUi ui;
    // Held open, so that the dialogs do not read the file again each time.
    MoxUserSettings settings;
    SystemCvdh system;
    TrmCmdCvdh command;
    Dialogs dialogs;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Environment& env = *new Environment;
    if (size > (1u << 20))
        return 0;
    env.ui.limit = qint64(size);
    CommTcpSocket* socket = env.session.socket.get();
    MoxFixedBufModel* rxBuf = env.root->commClientModel->rxBuf.typed();
    Dialogs& dialogs = env.dialogs;
    fuzz::Records records(data, size);
    quint8 operation = 0;
    QByteArray body;
    while (records.next(&operation, &body)) {
        const bool patch = !(operation & 0x80);
        switch ((operation & 0x7F) % OperationCount) {
        case ServerError:
            fuzz::putMessage(*socket->rxBuf(), KelcDev::System, SystemCvdh::ServerError, body);
            env.system.recvMsg(socket);
            break;
        case Keepalive: {
            const uint before = env.root->commClientModel->pingCount->value();
            fuzz::putMessage(*socket->rxBuf(), KelcDev::System, SystemCvdh::ResKeepalive, body);
            check(env.system.recvMsg(socket));
            check(env.root->commClientModel->pingCount->value() == before + 1);
            break;
        }
        case CmdAnswer:
            fuzz::putMessage(*socket->rxBuf(), KelcDev::TrmCmd, TrmCmdCvdh::ResCmd, body);
            env.command.recvMsg(socket);
            break;
        case UserTrms:
            dialogs.users();
            if (patch && body.size() >= 8) {
                qToLittleEndian<qint32>(0, body.data());
                qToLittleEndian<qint32>(UserId, body.data() + 4);
            }
            fuzz::announce(rxBuf, KelcDev::TrmUserTable, 2, body);
            break;
        case Vendors:
            dialogs.editor();
            fuzz::announce(rxBuf, KelcDev::ZipVendor, 2, body);
            break;
        case Categories:
            dialogs.editor();
            fuzz::announce(rxBuf, KelcDev::ZipCategory, 2, body);
            break;
        case EditedType:
            dialogs.editor();
            if (patch && body.size() >= 4)
                qToLittleEndian<qint32>(TypeId, body.data());
            fuzz::announce(rxBuf, KelcDev::ZipType, 4, body);
            break;
        }
        dialogs.checkBounds(qint64(size));
    }
    // The dialogs are ready for the next input.
    fuzz::endRun(env.root.get(), [&] { dialogs.renew(); });
    return 0;
}
