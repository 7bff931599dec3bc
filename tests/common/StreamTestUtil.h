#ifndef STREAMTESTUTIL_H
#define STREAMTESTUTIL_H

// The library's streams from and into plain bytes, for tests that compare
// what a record writes with bytes built by hand (WireTestUtil.h) and feed
// readers short or hostile bodies.

#include "MoxStream.h"

#include <QByteArray>

namespace wire {

// What a stream holds so far.
inline QByteArray bytesOf(const MoxOStream& out)
{
    return QByteArray(out.buffer()->constData(), out.buffer()->len);
}

// What write(MoxOStream&) puts into a fresh stream.
template<class Writer>
QByteArray written(Writer write)
{
    MoxOStream out;
    write(out);
    return bytesOf(out);
}

// A buffer holding a copy of the bytes, as a received body does.
inline MoxFixedBuf bufferOf(const QByteArray& bytes)
{
    MoxFixedBuf buf;
    buf.data = bytes;
    buf.len = bytes.size();
    return buf;
}

// A reading stream over a copy of the bytes.
struct Reader
{
    explicit Reader(const QByteArray& bytes)
        : buf(bufferOf(bytes))
    {
    }
    MoxFixedBuf buf;
    MoxIStream in{&buf, 0};
};

} // namespace wire

#endif // STREAMTESTUTIL_H
