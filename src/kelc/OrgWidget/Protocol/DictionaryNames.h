#ifndef DICTIONARYNAMES_H
#define DICTIONARYNAMES_H

#include "MoxModelPtr.h"

#include <QString>

// The name of the row with the id in a replicated table, read in place: a
// view model asks for it for every cell it shows or sorts by. Empty when
// the table or the row is missing.
template<class M>
QString dictionaryName(const MoxTModelPtr<M>& model, int id)
{
    const M* typed = model.typed();
    if (!typed)
        return QString();
    const auto* row = typed->table()->rowById(id);
    return row ? QString(row->name) : QString();
}

#endif // DICTIONARYNAMES_H
