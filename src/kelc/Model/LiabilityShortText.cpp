/*
 * Finds a term's short text by fetching both replicated tables from the model tree and handing
 * them to the table overload, once both are there.
 */
#include "LiabilityShortText.h"

#include "RootModel.h"

QString liabilityShortText(int id)
{
    DataModel* data = dataModel();
    StaticTableModel* tables = data ? data->staticTableModel.typed() : nullptr;
    LiabilityTableModel* terms = tables ? tables->liabilityTableModel.typed() : nullptr;
    LiabilityTypeTableModel* types = tables ? tables->liabilityTypeTableModel.typed() : nullptr;
    if (!terms || !types)
        return QString();
    return liabilityShortText(*terms->table(), *types->table(), id);
}
