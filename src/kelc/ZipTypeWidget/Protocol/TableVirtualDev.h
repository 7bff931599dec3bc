#ifndef TABLEVIRTUALDEV_H
#define TABLEVIRTUALDEV_H

#include "CommMsg.h"
#include "CommTcpSocket.h"

// A catalogue device that serves its list on demand instead of replicating
// it: the message records of device N and the one sender that the devices
// share. Nobody claims the replies; the window that waits for one reads it
// from the receive buffer.
template<CommMsgHeader::DevId N>
class TableVirtualDev
{
public:
    static constexpr CommMsgHeader::DevId Device = N;

    // Both directions of every record: writeDataTo appends the fields in
    // wire order, readDataFrom reads them back and is true only when every
    // field was there.
    class ReqListHeaderMsgData
    {
    public:
        virtual ~ReqListHeaderMsgData() = default;
        virtual void writeDataTo(MoxOStream& out) const = 0;
        virtual bool readDataFrom(MoxIStream& in) = 0;
    };

    class ResListHeaderMsgData
    {
    public:
        virtual ~ResListHeaderMsgData() = default;
        virtual void writeDataTo(MoxOStream& out) const = 0;
        virtual bool readDataFrom(MoxIStream& in) = 0;
    };

    class RowMsgData
    {
    public:
        virtual ~RowMsgData() = default;
        virtual void writeDataTo(MoxOStream& out) const = 0;
        virtual bool readDataFrom(MoxIStream& in) = 0;
    };

    // Command 9 with the int32 id; false without a socket or when the
    // socket refused the message. The reply (10) is read by nobody.
    static bool sendReqRemove(CommTcpSocket* socket, const qint32& id)
    {
        if (!socket)
            return false;
        TxCommMsg* msg = socket->txMsg();
        msg->setMsgHeader(N, 9);
        msg->writeInt32(id);
        return socket->sendTxMsg();
    }
};

#endif // TABLEVIRTUALDEV_H
