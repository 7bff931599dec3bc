#ifndef TRMCMDCVDH_H
#define TRMCMDCVDH_H

#include "VirtualDevHandler.h"

#include <QVector>

// Command code for a terminal's watchdog unit (KMX).
using TrmCmdCode = qint32;

// One watchdog command as the terminal card offers it. The caption is the
// untranslated text; the card passes it through tr().
struct TrmCmdItem
{
    enum Group {
        OnlineFlag,
        CommonAcLine,
        MainAcLine,
        SecondaryAcLine,
        GuardAndAlarm,
        Resets,
        Unit
    };

    Group group;
    const char* caption;
    TrmCmdCode code;
};

// Device 5: commands to the watchdog unit of one terminal. The client does
// not wait for the answer; whatever a command changes comes back with the
// live status.
class TrmCmdCvdh : public VirtualDevHandler
{
    Q_OBJECT
public:
    enum Command : CommMsgHeader::MsgId {
        ReqCmd = 1,
        ResCmd = 2
    };

    // Length of the block the server answers a command with.
    static constexpr int AnswerSize = 12;

    TrmCmdCvdh();

    // Claims command 2 when it carries a 12-byte block.
    bool recvMsg(CommTcpSocket* socket) override;

    // Needs no handler object; false without a socket.
    static bool sendTrmCmd(int trmId, TrmCmdCode code);

    // The twenty commands in menu order; a separator goes between groups.
    static const QVector<TrmCmdItem>& items();

private:
    bool recvCmdAnswer(CommTcpSocket* socket);
};

#endif // TRMCMDCVDH_H
