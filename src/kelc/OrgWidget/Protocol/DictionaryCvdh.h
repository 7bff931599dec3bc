#ifndef DICTIONARYCVDH_H
#define DICTIONARYCVDH_H

#include "TableRow.h"
#include "VirtualDevHandler.h"

#include <QList>

// The devices of the editable dictionaries share one set of commands. Each
// change request is answered with an int32 result code, 0 for success.
namespace DictionaryCmd {
enum : CommMsgHeader::MsgId {
    ReqAdd = 1,     // the row with id 0
    ResAdd = 2,
    ReqEdit = 3,    // the row
    ResEdit = 4,
    ReqDelete = 5,  // int32 id
    ResDelete = 6   // read by nobody: the row leaves with the table's push
};
}

// Base of the dictionary devices. No object is registered with the session:
// the senders are static, and the replies are picked out of the receive
// buffer by the dialog that waits for them.
class DictionaryCvdh : public VirtualDevHandler
{
public:
    using VirtualDevHandler::VirtualDevHandler;

    // Claims nothing, so the reply is announced in the receive buffer.
    bool recvMsg(CommTcpSocket* socket) override;

    // The replies a waiting add or edit dialog takes; either one, whatever
    // it sent.
    static QList<CommMsgHeader::MsgId> changeReplies();

protected:
    // False when there is no socket or the socket refused the message.
    static bool sendRow(CommMsgHeader::DevId devId, CommMsgHeader::MsgId msgId, const TableRow& row);
    static bool sendId(CommMsgHeader::DevId devId, CommMsgHeader::MsgId msgId, qint32 id);
};

// The three senders of one dictionary device over its row type.
template<CommMsgHeader::DevId Dev, class Row>
class DictionaryCvdhOf : public DictionaryCvdh
{
public:
    static constexpr CommMsgHeader::DevId Device = Dev;

    DictionaryCvdhOf() : DictionaryCvdh(Dev) {}

    // The server gives the id: whatever the row holds, 0 is sent.
    static bool sendReqAdd(const Row& row)
    {
        Row added(row);
        added.id = 0;
        return sendRow(Dev, DictionaryCmd::ReqAdd, added);
    }
    static bool sendReqEdit(const Row& row) { return sendRow(Dev, DictionaryCmd::ReqEdit, row); }
    static bool sendReqDelete(int id) { return sendId(Dev, DictionaryCmd::ReqDelete, id); }
};

#endif // DICTIONARYCVDH_H
