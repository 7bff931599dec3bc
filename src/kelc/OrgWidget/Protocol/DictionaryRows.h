#ifndef DICTIONARYROWS_H
#define DICTIONARYROWS_H

#include "RootModel.h"
#include "StaticTableModel.h"

#include <optional>

// Rows of the replicated tables belong to their table and go with its next
// change, which a push may bring while a dialog runs. Windows therefore keep
// copies (or ids they look up again), never pointers across an event loop.
namespace DictionaryRows {

// The program's replicated tables; null while there is no model tree.
inline StaticTableModel* programTables()
{
    DataModel* data = dataModel();
    return data ? data->staticTableModel.typed() : nullptr;
}

// The program's table model of the member, e.g. &StaticTableModel::cityTableModel.
template<class M>
MoxTModelPtr<M> tableModel(MoxTModelPtr<M> StaticTableModel::*member)
{
    StaticTableModel* tables = programTables();
    return tables ? tables->*member : MoxTModelPtr<M>();
}

// A copy of the row with the id; none when the table or the row is missing.
template<class M>
std::optional<typename M::TableType::RowType> copyById(const MoxTModelPtr<M>& model, int id)
{
    const M* table = model.typed();
    if (!table)
        return std::nullopt;
    if (const auto* row = table->table()->rowById(id))
        return *row;
    return std::nullopt;
}

} // namespace DictionaryRows

#endif // DICTIONARYROWS_H
