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

quint16 fileChunkChecksum(const char* data, int size)
{
    return qChecksum(data, uint(qMax(0, size)));
}

quint16 fileChunkChecksum(const QByteArray& data)
{
    return fileChunkChecksum(data.constData(), data.size());
}
