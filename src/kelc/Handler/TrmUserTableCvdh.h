#ifndef TRMUSERTABLECVDH_H
#define TRMUSERTABLECVDH_H

#include "Tetmask.h"
#include "VirtualDevHandler.h"

#include <QList>
#include <QVector>

class MoxIStream;
class RxCommMsg;
struct CheckIdLists;

// One user bound to a terminal, with the event types announced to the user.
struct TrmUserBinding
{
    qint32 userId = 0;
    Tetmask sms;
    Tetmask email;

    bool operator==(const TrmUserBinding& o) const
    {
        return userId == o.userId && sms == o.sms && email == o.email;
    }
};

// The users bound to one terminal as reply 6 carries them: error, then (for
// error 0) the terminal id and one 20-byte record per user.
struct TrmUsersReply
{
    // How much of the body could be read.
    enum Status {
        Short,   // not even the error word
        Error,   // a non-zero error; trmId when it followed, else 0
        NoTrm,   // error 0 without a terminal id
        Cut,     // a record cut short: the bindings are not to be used
        Whole    // every record read
    };

    qint32 error = 0;
    qint32 trmId = 0;
    QVector<TrmUserBinding> users;

    QList<int> userIds() const;
};

// Device 20: which users are bound to which terminals. No handler object is
// registered for it: the static senders send, and the waiting window reads
// its reply from rxBuf. Every sender returns false, sending nothing, when
// there is no socket. Id lists end with int32 0.
class TrmUserTableCvdh : public VirtualDevHandler
{
    Q_OBJECT
public:
    enum Command : CommMsgHeader::MsgId {
        ReqTrmsOfUser = 1,
        ResTrmsOfUser = 2,
        ReqSetTrmsOfUser = 3,
        ResSetTrmsOfUser = 4,
        ReqUsersOfTrm = 5,
        ResUsersOfTrm = 6,
        ReqSetUsersOfTrm = 7,
        ResSetUsersOfTrm = 8,
        ReqSetSmsRules = 9,
        ResSetSmsRules = 10
    };

    // Size of one record of reply 6.
    static constexpr int UserRecordSize = 4 + 2 * Tetmask::Size;

    TrmUserTableCvdh();

    // Claims nothing.
    bool recvMsg(CommTcpSocket* socket) override;

    static bool sendReqTrmsOfUser(int userId);
    // The removed terminal ids, then the added ones.
    static bool sendReqSetTrmsOfUser(int userId, const CheckIdLists& lists);
    static bool sendReqUsersOfTrm(int trmId);
    // The removed user ids, then the added ones.
    static bool sendReqSetUsersOfTrm(int trmId, const CheckIdLists& lists);
    static bool sendReqSetSmsRules(int trmId, const QList<int>& userIds, const Tetmask& mask);

    // True for reply 6 (device 20, command 6).
    static bool isUsersReply(const RxCommMsg& msg);
    // Reads the body of reply 6 into reply without sizing anything from the
    // server's words: records are read while 20 bytes remain.
    static TrmUsersReply::Status readUsersReply(MoxIStream& body, TrmUsersReply* reply);
};

#endif // TRMUSERTABLECVDH_H
