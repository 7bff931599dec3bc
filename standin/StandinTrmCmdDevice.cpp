/*
 * Takes an 8-byte command for one terminal from a connection, decides whether its user may send
 * it, and turns an allowed one into a log entry and a change of the terminal's state word.
 * handle() keeps a fixed order: record the command, check right and reach, write the log entry,
 * call apply(), answer. The state word belongs to the status device; apply() reads it, replaces
 * 2-bit fields and writes it back. A reboot has a second half, which a timer runs later against
 * the state found then.
 */
#include "StandinTrmCmdDevice.h"

#include "GroupTable.h"
#include "StandinConnection.h"
#include "StandinDictionaryDevices.h"
#include "StandinServer.h"
#include "StandinSessionDevices.h"
#include "StandinTerminalReach.h"
#include "StandinTrmLogDevice.h"
#include "StandinTrmStatusDevice.h"

#include <QTimer>
#include <QtEndian>

namespace {

constexpr quint8 TrmCmdDev = 5;
constexpr quint8 ReqCmd = 1;
constexpr quint8 ResCmd = 2;
constexpr int CmdBlockSize = 8;
constexpr int AnswerBlockSize = 12;
// Bounds the log of a long-running server.
constexpr int MaxLoggedCommands = 10000;

// The fields of the state word that commands change: shift of a 2-bit field.
constexpr int AntiSkimmerShift = 2;
constexpr int ShockSensorShift = 4;
constexpr int WatchDogShift = 26;
constexpr int AtmLineShift = 28;
// Card reader, check and journal printer, PIN pad, dispenser, other
// devices, depositor, display.
constexpr int DeviceLevelShifts[] = {10, 12, 14, 16, 18, 20, 22, 24};

// wdTrmCmd in the terminal rights mask of a group.
constexpr quint64 WatchdogCommandRight = quint64(1) << 3;
// Result of a command the user may not send.
constexpr qint32 Refused = 3;

constexpr int Ok = 1;
constexpr int Online = 1;
constexpr int Offline = 2;

enum Code {
    SetOnline = 20004,
    SetOffline = 20005,
    ResetDeviceErrors = 21001,
    ResetSensors = 21002,
    RebootUnit = 20018
};

// Clears the two bits at shift before setting them and masks value too, so a value above 3 cannot
// spill into the neighbouring field: state 0xF, shift 2, value 1 gives mask 0xC and result 0x7.
quint64 withField(quint64 state, int shift, int value)
{
    const quint64 mask = quint64(3) << shift;
    return (state & ~mask) | ((quint64(value) << shift) & mask);
}

int field(quint64 state, int shift)
{
    return int((state >> shift) & 3);
}

} // namespace

StandinTrmCmdDevice::StandinTrmCmdDevice()
    : StandinDevice(TrmCmdDev)
{
}

void StandinTrmCmdDevice::handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body)
{
    char block[CmdBlockSize];
    if (header.msgId != ReqCmd || !body.readData(block, CmdBlockSize)) {
        if (server())
            server()->log(QStringLiteral("#%1: device 5 ignores command %2").arg(connection->id()).arg(header.msgId));
        return;
    }
    const int trmId = qFromLittleEndian<qint32>(block);
    const int code = qFromLittleEndian<qint32>(block + 4);
    if (m_commands.size() >= MaxLoggedCommands)
        m_commands.remove(0, m_commands.size() / 2);
    // Recorded before the check, so commands() lists refused commands as well.
    m_commands.append(Command(trmId, code));
    // A terminal the user does not reach takes no command from the user.
    const bool allowed = mayCommand(connection) && StandinTerminalReach::of(server(), connection).reaches(trmId);
    if (server())
        server()->log(QStringLiteral("#%1: terminal %2 command %3%4")
                          .arg(connection->id())
                          .arg(trmId)
                          .arg(code)
                          .arg(allowed ? QString() : QStringLiteral(" refused")));
    if (allowed) {
        if (StandinTrmLogDevice* log = StandinTrmLogDevice::of(server())) {
            // An allowed command implies a server, since mayCommand() fails without one. The entry
            // must precede apply(), or it would carry the state after the command instead of the
            // one it was sent in.
            StandinAuthDevice* auth = server()->authDevice();
            log->appendCommand(trmId, code, auth ? auth->userId(connection) : 0);
        }
        apply(trmId, code);
    }
    // Silence drops just the answer; the command has been logged and applied by now.
    if (m_silent)
        return;

    char answer[4 + AnswerBlockSize];
    qToLittleEndian<qint32>(AnswerBlockSize, answer);
    qToLittleEndian<qint32>(trmId, answer + 4);
    qToLittleEndian<qint32>(code, answer + 8);
    qToLittleEndian<qint32>(allowed ? 0 : Refused, answer + 12);
    connection->send(TrmCmdDev, ResCmd, QByteArray(answer, sizeof answer));
}

bool StandinTrmCmdDevice::mayCommand(const StandinConnection* connection) const
{
    const GroupTableRow* group = server() ? standinSessionGroup(server(), server()->data(), connection) : nullptr;
    return group && (group->masks[2] & WatchdogCommandRight);
}

void StandinTrmCmdDevice::apply(int trmId, int code)
{
    StandinServer* srv = server();
    StandinTrmStatusDevice* status = StandinTrmStatusDevice::of(srv);
    bool found = false;
    const quint64 state = status ? status->state(trmId, &found) : 0;
    // found stays false without a status device too, so status is not null below this line.
    if (!found)
        return;
    quint64 next = state;
    switch (code) {
    case SetOnline:
        next = withField(state, AtmLineShift, Online);
        break;
    case SetOffline:
        next = withField(state, AtmLineShift, Offline);
        break;
    case ResetDeviceErrors:
        // Each pass builds on next, not on state, or just the last field would be reset.
        for (int shift : DeviceLevelShifts)
            next = withField(next, shift, Ok);
        break;
    case ResetSensors:
        next = withField(withField(state, AntiSkimmerShift, Ok), ShockSensorShift, Ok);
        break;
    case RebootUnit:
        next = withField(state, WatchDogShift, Offline);
        // Back ONLINE once the unit has started again, unless something
        // else has changed the link meanwhile.
        QTimer::singleShot(m_rebootTime, srv, [srv, trmId] {
            // The state is read anew, so changes made to other fields during the wait survive. The
            // device is looked up again instead of being kept as a pointer over the wait.
            StandinTrmStatusDevice* device = StandinTrmStatusDevice::of(srv);
            bool known = false;
            const quint64 now = device ? device->state(trmId, &known) : 0;
            if (known && field(now, WatchDogShift) == Offline)
                device->setState(trmId, withField(now, WatchDogShift, Online));
        });
        break;
    default:
        return;
    }
    if (next != state)
        status->setState(trmId, next);
}
