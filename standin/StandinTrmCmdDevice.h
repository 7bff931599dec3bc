#ifndef STANDINTRMCMDDEVICE_H
#define STANDINTRMCMDDEVICE_H

#include "StandinDevice.h"

#include <QPair>
#include <QVector>

// Device 5: watchdog commands. Logs each (terminal, code), answers with a
// 12-byte block (terminal id, code, result 0) and shows what a command did
// in the terminal's live state (status device): 20005 and 20004 set the
// terminal link OFFLINE and ONLINE, 21001 sets the eight device levels to
// OK, 21002 the anti-skimmer and the shock sensor, and 20018 (unit reboot)
// takes the watchdog OFFLINE for a few seconds. Only users whose group may
// send watchdog commands (wdTrmCmd) change anything, and only on terminals
// they reach (a terminal without a row nobody reaches); the others get
// result 3 and the terminal stays as it was.
class StandinTrmCmdDevice : public StandinDevice
{
public:
    using Command = QPair<int, int>; // terminal id, code

    static constexpr int DefaultRebootTime = 5000;

    StandinTrmCmdDevice();

    void handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body) override;

    const QVector<Command>& commands() const { return m_commands; }
    // Tests: commands are logged but not answered.
    void setSilent(bool on) { m_silent = on; }
    // How long a rebooting unit stays OFFLINE, in ms.
    void setRebootTime(int ms) { m_rebootTime = qMax(0, ms); }

private:
    bool mayCommand(const StandinConnection* connection) const;
    void apply(int trmId, int code);

    QVector<Command> m_commands;
    bool m_silent = false;
    int m_rebootTime = DefaultRebootTime;
};

#endif // STANDINTRMCMDDEVICE_H
