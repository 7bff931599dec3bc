/*
 * Writes pairs of typed ids as drag text, reads them back, and decides which drags may be
 * accepted. encode and decode mirror each other: both put the second item of a pair before the
 * first.
 */
#include "MoveItems.h"

#include "DropTreeView.h"
#include "TableView.h"
#include "TreeView.h"

#include <QMimeData>
#include <QStringList>

namespace MoveItems {

const char* const MimeType = "move_items";

namespace {

// Nothing escapes the separators, so a type must contain neither of them.
const QChar EntrySeparator = QLatin1Char('#');
const QChar FieldSeparator = QLatin1Char(':');

qint32 idFromText(const QString& text)
{
    // Written unsigned, so negative ids come back too.
    bool ok = false;
    // "4294967291" is read as unsigned and becomes -5; "-5" fails here and is read as signed
    // below; "abc" fails both and gives 0.
    const uint unsignedId = text.toUInt(&ok);
    if (ok)
        return qint32(unsignedId);
    const int id = text.toInt(&ok);
    return ok ? id : 0;
}

} // namespace

QByteArray encode(const MoveItemList& moves)
{
    QStringList entries;
    for (const MoveItemPair& move : moves) {
        // A first item user 7 with a second item team -1 gives "team:4294967295:user:7".
        const QString entry = QStringList{move.second.type, QString::number(quint32(move.second.id)),
                                          move.first.type, QString::number(quint32(move.first.id))}
                                  .join(FieldSeparator);
        if (!entries.contains(entry))
            entries.append(entry);
    }
    return entries.join(EntrySeparator).toUtf8();
}

MoveItemList decode(const QByteArray& data)
{
    const int end = data.indexOf('\0');
    const QString text = QString::fromUtf8(end < 0 ? data : data.left(end));
    MoveItemList moves;
    // Empty text splits into one empty entry, which has a single field and is skipped, so the
    // result is an empty list.
    const QStringList entries = text.split(EntrySeparator, Qt::KeepEmptyParts);
    for (const QString& entry : entries) {
        const QStringList fields = entry.split(FieldSeparator, Qt::KeepEmptyParts);
        if (fields.size() != 4)
            continue;
        MOVE_ITEM first;
        first.type = fields.at(2);
        first.id = idFromText(fields.at(3));
        MOVE_ITEM second;
        second.type = fields.at(0);
        second.id = idFromText(fields.at(1));
        moves.append(MoveItemPair(first, second));
    }
    return moves;
}

bool isOwnDragSource(const QObject* source)
{
    // A null source fails all three casts and so does not count as an own view.
    return qobject_cast<const DropTreeView*>(source) || qobject_cast<const TableView*>(source)
           || qobject_cast<const TreeView*>(source);
}

bool isAcceptableDrag(const QMimeData* mime, const QObject* source)
{
    // Only drags in the move format depend on their source; other drags, and a null mime, are
    // accepted.
    if (mime && mime->hasFormat(QLatin1String(MimeType)))
        return isOwnDragSource(source);
    return true;
}

} // namespace MoveItems
