#ifndef RECEIVETESTUTIL_H
#define RECEIVETESTUTIL_H

// Messages put straight into the client's receive buffer, for tests of the
// readers and windows without a server.

#include "CommClientModel.h"

#include <QByteArray>

namespace wire {

// A whole message, announced as the socket announces one it has read.
inline void deliver(CommClientModel* comm, const QByteArray& message)
{
    MoxFixedBuf& buf = comm->rxBuf->buffer();
    buf.data = message;
    buf.len = message.size();
    comm->rxBuf->emitChanged(nullptr);
}

// A message of dev and cmd with this body, announced as unclaimed; the
// header's length word stays 0.
inline void announceReply(CommClientModel* comm, quint8 dev, quint8 cmd, const QByteArray& body)
{
    MoxFixedBuf& buf = comm->rxBuf->buffer();
    buf.len = 0;
    const QByteArray header = QByteArray::fromHex("fe00000000000000");
    buf.append(header.constData(), header.size());
    buf.data[6] = char(dev);
    buf.data[7] = char(cmd);
    buf.append(body.constData(), body.size());
    comm->rxBuf->emitChanged(nullptr);
}

} // namespace wire

#endif // RECEIVETESTUTIL_H
