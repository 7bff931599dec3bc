#ifndef MOVEITEMS_H
#define MOVEITEMS_H

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>

class QMimeData;
class QObject;

// One object of the object trees, such as a team, a user or a project.
struct MOVE_ITEM
{
    QString type;
    qint32 id = 0;

    bool operator==(const MOVE_ITEM& other) const { return id == other.id && type == other.type; }
    bool operator!=(const MOVE_ITEM& other) const { return !(*this == other); }
};

// What first and second mean is the owning tab's business.
using MoveItemPair = QPair<MOVE_ITEM, MOVE_ITEM>;
using MoveItemList = QList<MoveItemPair>;

Q_DECLARE_METATYPE(MOVE_ITEM)
Q_DECLARE_METATYPE(MoveItemPair)
Q_DECLARE_METATYPE(MoveItemList)

// The "move_items" drag format: UTF-8 entries joined by "#", each entry
// "secondType:secondId:firstType:firstId" with unsigned decimal ids.
namespace MoveItems {

extern const char* const MimeType;

// Equal entries are written once.
QByteArray encode(const MoveItemList& moves);
// Reads up to the first zero byte; entries without exactly four fields are
// skipped, a field that is no number reads 0.
MoveItemList decode(const QByteArray& data);

// Drags between the object views stay inside the process: a drag that
// carries moves counts only when one of our views started it.
bool isOwnDragSource(const QObject* source);
bool isAcceptableDrag(const QMimeData* mime, const QObject* source);

} // namespace MoveItems

#endif // MOVEITEMS_H
