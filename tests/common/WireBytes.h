#ifndef WIREBYTES_H
#define WIREBYTES_H

// Fields and frames built by hand, so that protocol tests do not lean on
// the stream and framing code they test. No network code: record tests of
// libraries without sockets use it too.

#include <QByteArray>
#include <QString>
#include <QtEndian>

namespace wire {

// Hex with any spacing: "fe 1a 00 00".
inline QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

inline QByteArray le32(qint32 v)
{
    QByteArray out(4, '\0');
    qToLittleEndian<qint32>(v, out.data());
    return out;
}

inline QByteArray le64(qint64 v)
{
    QByteArray out(8, '\0');
    qToLittleEndian<qint64>(v, out.data());
    return out;
}

// A name or byte array field: int32 count, then the bytes.
inline QByteArray bytes(const QByteArray& b)
{
    return le32(b.size()) + b;
}

// A text field: int32 byte count, then UTF-16LE.
inline QByteArray text(const QString& s)
{
    QByteArray units(s.size() * 2, '\0');
    qToLittleEndian<quint16>(s.utf16(), s.size(), units.data());
    return bytes(units);
}

inline QByteArray frame(quint8 dev, quint8 cmd, const QByteArray& body = QByteArray(), quint8 flags = 0)
{
    QByteArray out(8, '\0');
    out[0] = char(0xfe);
    qToLittleEndian<quint32>(quint32(8 + body.size()), out.data() + 1);
    out[5] = char(flags);
    out[6] = char(dev);
    out[7] = char(cmd);
    return out + body;
}

} // namespace wire

#endif // WIREBYTES_H
