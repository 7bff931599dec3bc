#ifndef STATUSSETBYTES_H
#define STATUSSETBYTES_H

// Terminal status sets as the server sends them, for the benchmarks of the
// status reader and of the views that follow the live state.

#include "MoxStream.h"

#include <QByteArray>

// The body of a set of count records for the ids firstId, firstId + idStep,
// ...; variant flips the values, so that consecutive sets change every
// field they carry.
inline QByteArray statusSetBytes(int variant, int count, qint32 firstId, int idStep)
{
    MoxOStream out;
    out.writeInt32(qint32(1600000000 + variant));
    for (int r = 0; r < count; ++r) {
        out.writeInt32(firstId + r * idStep);
        out.writeInt32(quint32(1600000000 + variant * 10 + r));
        out.writeInt8(qint8(10 + variant + r % 20));
        out.writeInt64(quint64(0x0555555554ull) ^ (quint64(variant & 1) << 10));
        for (int i = 0; i < 14; ++i)
            out.writeInt32(quint32(1500000000 + variant + i));
    }
    return QByteArray(out.buffer()->constData(), out.buffer()->len);
}

// A buffer holding bytes, to read them with MoxIStream.
inline MoxFixedBuf bufferOf(const QByteArray& bytes)
{
    MoxFixedBuf buf;
    buf.data = bytes;
    buf.len = bytes.size();
    return buf;
}

#endif // STATUSSETBYTES_H
