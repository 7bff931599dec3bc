#ifndef STANDINDISTINCT_H
#define STANDINDISTINCT_H

#include <QSet>

// A request that lists objects costs about its distinct objects, whatever
// a client repeats: every list a request carries (ids, tree nodes, pairs)
// is folded once, as it is read, before anything is done per object. Keeps
// the first of each, in the order given; linear in the list.
template<class List>
void foldRepeats(List& items)
{
    using Item = typename List::value_type;
    QSet<Item> seen;
    seen.reserve(items.size());
    int kept = 0;
    for (int i = 0; i < items.size(); ++i) {
        if (seen.contains(items.at(i)))
            continue;
        seen.insert(items.at(i));
        if (kept != i)
            items[kept] = items.at(i);
        ++kept;
    }
    items.erase(items.begin() + kept, items.end());
}

#endif // STANDINDISTINCT_H
