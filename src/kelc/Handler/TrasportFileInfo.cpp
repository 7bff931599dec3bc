/*
 * Moves a file record to and from its two wire layouts, the full description and a single data
 * chunk, and computes the chunk checksum. Each reader takes the fields in the order and width its
 * writer puts them, so a change to one side needs the same change in the other. The checksum
 * functions work apart from the record: writeChunk() and readChunk() neither compute nor compare
 * the value.
 */
#include "TrasportFileInfo.h"

#include "MoxStream.h"

void TrasportFileInfo::writeFileInfo(MoxOStream& out) const
{
    out.writeString(remoteName);
    out.writeString(sourcePath);
    out.writeString(md5);
    out.writeInt32(size);
    out.writeInt32(projectId);
    out.writeInt32(ownerId);
    out.writeInt32(status);
    out.writeInt64(id);
    out.writeInt32(created);
    out.writeInt32(modified);
}

bool TrasportFileInfo::readFileInfo(MoxIStream& in)
{
    // The chain stops at the first field that fails, so the fields before it are already
    // overwritten when this returns false.
    return in.readString(remoteName) && in.readString(sourcePath) && in.readString(md5) && in.readInt32(size)
        && in.readInt32(projectId) && in.readInt32(ownerId) && in.readInt32(status) && in.readInt64(id)
        && in.readInt32(created) && in.readInt32(modified);
}

void TrasportFileInfo::writeChunk(MoxOStream& out) const
{
    out.writeInt64(id);
    out.writeInt32(status);
    out.writeInt32(size);
    out.writeInt32(offset);
    // Sent as it stands, so the caller has to set it for the current chunk beforehand.
    out.writeInt16(checksum);
    out.writeByteArray(chunk);
}

bool TrasportFileInfo::readChunk(MoxIStream& in)
{
    return in.readInt64(id) && in.readInt32(status) && in.readInt32(size) && in.readInt32(offset)
        && in.readInt16(checksum) && in.readByteArray(chunk);
}

QString TrasportFileInfo::statusText(int status, const QString& sourcePath)
{
    switch (status) {
    case StatusNoSpace:
        return QStringLiteral("Недостаточно места для копирования файла %1").arg(sourcePath);
    case StatusCannotStore:
        return QStringLiteral("Сервер не может сохранить файл %1").arg(sourcePath);
    case StatusForbidden:
        return QStringLiteral("Файл %1 запрещен для копирования").arg(sourcePath);
    case StatusNotFound:
        return QStringLiteral("Файл %1 не найден").arg(QString(sourcePath).replace(QLatin1Char('/'), QLatin1Char('\\')));
    default:
        return QString();
    }
}

namespace {

// CRC-16/X-25 (the CRC qChecksum computes) sixteen bytes at a time: table k
// advances the register over a byte followed by k zero bytes. Every chunk of
// every transfer goes through here, so it runs at memory speed rather than
// qChecksum's byte at a time.
struct X25Tables
{
    static constexpr int Slices = 16;
    quint16 t[Slices][256];

    X25Tables()
    {
        for (int i = 0; i < 256; ++i) {
            quint16 crc = quint16(i);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 1) ? quint16((crc >> 1) ^ 0x8408) : quint16(crc >> 1);
            t[0][i] = crc;
        }
        // One more zero byte is run through the previous table's result, so table k needs table k
        // - 1 complete. For example, t[0][1] is 0x1189, so t[1][1] is 0x11 ^ t[0][0x89] = 0x11 ^
        // 0x19C9 = 0x19D8.
        for (int k = 1; k < Slices; ++k) {
            for (int i = 0; i < 256; ++i)
                t[k][i] = quint16((t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF]);
        }
    }
};

const X25Tables& x25Tables()
{
    static const X25Tables tables;
    return tables;
}

} // namespace

quint16 fileChunkChecksum(const char* data, int size)
{
    const X25Tables& tables = x25Tables();
    const auto* p = reinterpret_cast<const uchar*>(data);
    quint32 crc = 0xFFFF;
    // A negative size counts as empty, and empty input gives 0, the inverted start value 0xFFFF.
    int left = qMax(0, size);
    while (left >= X25Tables::Slices) {
        // The 16-bit register reaches only into the first two bytes, low byte first. A byte's
        // table number is the count of bytes after it in the block: 15 for the first, 0 for the
        // last. crc never exceeds 16 bits, so first >> 8 stays a valid index.
        const quint32 first = crc ^ (quint32(p[0]) | (quint32(p[1]) << 8));
        crc = tables.t[15][first & 0xFF] ^ tables.t[14][first >> 8] ^ tables.t[13][p[2]] ^ tables.t[12][p[3]]
            ^ tables.t[11][p[4]] ^ tables.t[10][p[5]] ^ tables.t[9][p[6]] ^ tables.t[8][p[7]]
            ^ tables.t[7][p[8]] ^ tables.t[6][p[9]] ^ tables.t[5][p[10]] ^ tables.t[4][p[11]]
            ^ tables.t[3][p[12]] ^ tables.t[2][p[13]] ^ tables.t[1][p[14]] ^ tables.t[0][p[15]];
        p += X25Tables::Slices;
        left -= X25Tables::Slices;
    }
    // Takes the 0 to 15 bytes left over: 35 bytes make two blocks and three single steps.
    while (left-- > 0)
        crc = (crc >> 8) ^ tables.t[0][(crc ^ *p++) & 0xFF];
    return quint16(~crc);
}

quint16 fileChunkChecksum(const QByteArray& data)
{
    return fileChunkChecksum(data.constData(), data.size());
}
