#ifndef FUZZTICKS_H
#define FUZZTICKS_H

// What a user ticks before a picker's "&ОК". A picker with nothing changed
// sends nothing and closes, so the answer to its change would only ever
// come unasked: the targets tick one id first, so that the change is sent
// and its answer awaited.

#include "CheckIdLists.h"

#include <QSharedPointer>

namespace fuzz {

// Unticks the first id held, or, with none held, ticks one; lists that
// already carry a change stay as they are.
inline void tickOne(CheckIdLists& lists)
{
    if (lists.hasChanges())
        return;
    const int id = lists.ids.isEmpty() ? 1 : lists.ids.first();
    lists.setChecked(id, !lists.isChecked(id));
}

// A check picker's lists, shared with its page; null until its ids came.
inline void tickOne(const QSharedPointer<CheckIdLists>& lists)
{
    if (lists)
        tickOne(*lists);
}

// A list that hands out copies of its check state.
template<class List>
void tickOneIn(List* list)
{
    if (!list)
        return;
    CheckIdLists lists = list->checkLists();
    if (lists.hasChanges())
        return;
    tickOne(lists);
    list->setCheckLists(lists);
}

} // namespace fuzz

#endif // FUZZTICKS_H
