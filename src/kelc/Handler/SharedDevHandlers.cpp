/*
 * Keeps one registry of handlers for the whole process without owning them; add() ignores null and
 * handlers already listed.
 */
#include "SharedDevHandlers.h"

#include "VirtualDevHandler.h"

#include <QPointer>

namespace {

QList<QPointer<VirtualDevHandler>>& registry()
{
    static QList<QPointer<VirtualDevHandler>> handlers;
    return handlers;
}

} // namespace

void SharedDevHandlers::add(VirtualDevHandler* handler)
{
    if (handler && !list().contains(handler))
        registry().append(handler);
}

void SharedDevHandlers::remove(VirtualDevHandler* handler)
{
    registry().removeAll(handler);
}

QList<VirtualDevHandler*> SharedDevHandlers::list()
{
    QList<VirtualDevHandler*> live;
    for (const QPointer<VirtualDevHandler>& handler : registry()) {
        // The entry of a destroyed handler turns null by itself; it is passed over here, not
        // erased.
        if (handler)
            live.append(handler.data());
    }
    return live;
}
