#ifndef SHAREDDEVHANDLERS_H
#define SHAREDDEVHANDLERS_H

#include <QList>

class VirtualDevHandler;

// Device handlers that live longer than one session (the file manager keeps
// its queues across re-logins). Every session controller offers them the
// messages its own handlers leave unclaimed; it neither owns nor deletes them.
class SharedDevHandlers
{
public:
    // Not owned. A handler that is destroyed drops out by itself.
    static void add(VirtualDevHandler* handler);
    static void remove(VirtualDevHandler* handler);
    static QList<VirtualDevHandler*> list();
};

#endif // SHAREDDEVHANDLERS_H
