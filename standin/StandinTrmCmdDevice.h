#ifndef STANDINTRMCMDDEVICE_H
#define STANDINTRMCMDDEVICE_H

#include "StandinDevice.h"

#include <QPair>
#include <QVector>

#include <functional>

// Device 5: watchdog commands. Logs each (terminal, code), answers with a
// 12-byte block (terminal id, code, result 0) and lets the live state of
// the terminal show what the command did.
class StandinTrmCmdDevice : public StandinDevice
{
public:
    using Command = QPair<int, int>; // terminal id, code
    // Applies a command to the live state of a terminal.
    using Effect = std::function<void(int trmId, int code)>;

    StandinTrmCmdDevice();

    void handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body) override;

    const QVector<Command>& commands() const { return m_commands; }
    void setEffect(Effect effect) { m_effect = std::move(effect); }
    // Tests: commands are logged but not answered.
    void setSilent(bool on) { m_silent = on; }

private:
    QVector<Command> m_commands;
    Effect m_effect;
    bool m_silent = false;
};

#endif // STANDINTRMCMDDEVICE_H
