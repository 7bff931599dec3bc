/*
 * Catalogue bytes are joined from little-endian fields: the output of typeRows goes into
 * typeListReply, which puts it behind the list header in a whole 21/2 frame. Pairs from numbered
 * suit namedRows, whose result has no frame header yet.
 */
#ifndef ZIPWIRE_H
#define ZIPWIRE_H

// Spare-part catalogue messages built by hand, field by field.

#include "WireBytes.h"

#include <QStringList>

namespace ZipWire {

inline QByteArray le16(quint16 v)
{
    QByteArray out(2, '\0');
    qToLittleEndian<quint16>(v, out.data());
    return out;
}

// The wire order differs from the parameters: name goes after both vendor and category, just
// before originalName.
inline QByteArray typeRow(qint32 id, const QString& name, qint32 vendorId = 1, const QString& vendorName = QString(),
                          qint32 categoryId = 2, const QString& categoryName = QString(),
                          const QString& originalName = QStringLiteral("Original"),
                          const QString& article = QStringLiteral("A-1"))
{
    return wire::le32(id) + wire::le32(vendorId) + wire::text(vendorName) + wire::le32(categoryId)
           + wire::text(categoryName) + wire::text(name) + wire::text(originalName) + wire::text(article);
}

// Rows first .. first + count - 1, named after their ids.
inline QByteArray typeRows(int first, int count)
{
    QByteArray out;
    // Positions count from 0 but ids from 1: first 0, count 2 gives ids 1 and 2.
    for (int i = first; i < first + count; ++i)
        out += typeRow(i + 1, QStringLiteral("Тип %1").arg(i + 1));
    return out;
}

inline QByteArray typeListReply(qint32 error, qint32 total, qint32 tag, qint32 offset, qint32 count,
                                const QByteArray& rows, qint32 parent = 0, qint32 category = 0,
                                const QString& find = QString(), quint16 sort = 0x40)
{
    // count is written as given, not taken from rows, so the caller keeps them in step. The 16-bit
    // sort sits between count and parent, though it is the last parameter.
    const QByteArray body = wire::le32(error) + wire::le32(total) + wire::le32(tag) + wire::le32(offset)
                            + wire::le32(count) + le16(sort) + wire::le32(parent) + wire::le32(category)
                            + wire::text(find) + rows;
    return wire::frame(21, 2, body);
}

// A vendor or category list: the rows one after another.
inline QByteArray namedRows(const QList<QPair<qint32, QString>>& rows)
{
    // No row count goes in front; an empty list gives empty bytes.
    QByteArray out;
    for (const auto& row : rows)
        out += wire::le32(row.first) + wire::text(row.second);
    return out;
}

inline QList<QPair<qint32, QString>> numbered(int count, const QString& prefix)
{
    QList<QPair<qint32, QString>> rows;
    for (int i = 1; i <= count; ++i)
        rows.append({i, prefix + QString::number(i)});
    return rows;
}

} // namespace ZipWire

#endif // ZIPWIRE_H
