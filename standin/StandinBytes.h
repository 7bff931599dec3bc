#ifndef STANDINBYTES_H
#define STANDINBYTES_H

#include "MoxStream.h"

#include <QByteArray>

// What the stream holds so far: a message body, a row or a record as the
// stand-in sends it.
inline QByteArray bytesOf(const MoxOStream& out)
{
    return QByteArray(out.buffer()->constData(), out.buffer()->len);
}

#endif // STANDINBYTES_H
