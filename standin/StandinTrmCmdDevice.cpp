#include "StandinTrmCmdDevice.h"

#include "StandinConnection.h"
#include "StandinServer.h"

#include <QtEndian>

namespace {

constexpr quint8 TrmCmdDev = 5;
constexpr quint8 ReqCmd = 1;
constexpr quint8 ResCmd = 2;
constexpr int CmdBlockSize = 8;
constexpr int AnswerBlockSize = 12;
// Bounds the log of a long-running server.
constexpr int MaxLoggedCommands = 10000;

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
    m_commands.append(Command(trmId, code));
    if (server())
        server()->log(QStringLiteral("#%1: terminal %2 command %3").arg(connection->id()).arg(trmId).arg(code));
    if (m_effect)
        m_effect(trmId, code);
    if (m_silent)
        return;

    char answer[4 + AnswerBlockSize];
    qToLittleEndian<qint32>(AnswerBlockSize, answer);
    qToLittleEndian<qint32>(trmId, answer + 4);
    qToLittleEndian<qint32>(code, answer + 8);
    qToLittleEndian<qint32>(0, answer + 12);
    connection->send(TrmCmdDev, ResCmd, QByteArray(answer, sizeof answer));
}
