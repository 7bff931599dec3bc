/*
 * Turns a terminal's ids and live readings into the values a table cell shows. Names are found by
 * id in the dictionary tables, and state, last connection and temperature are read from the
 * terminal's live model in the list. The overloads taking a row only pick out its ids and pass
 * them to the overloads that do the work. An invalid QVariant is the common answer for "nothing to
 * show", so callers need no special texts.
 */
#include "TrmCellValues.h"

#include "ShellHelpers.h"
#include "StaticTableModel.h"
#include "TrmListModel.h"
#include "TrmStateText.h"
#include "TrmTable.h"

#include <QColor>

namespace {

// Seconds since the epoch up to which a connection time means "never".
constexpr qint64 NoConnectionBefore = 10000;
// The live model marks a missing reading with -100.
constexpr int MinTemperature = -99;
constexpr int MaxTemperature = 119;

template<class TableModelType>
auto* tableOf(const MoxTModelPtr<TableModelType>& model)
{
    TableModelType* m = model.typed();
    return m ? m->table() : nullptr;
}

} // namespace

namespace TrmCells {

QVariant dictionaryName(StaticTableModel* tables, const TrmTableRow& row, Name name)
{
    switch (name) {
    case Name::Org:
        return dictionaryName(tables, row.orgId, name);
    case Name::TrmType:
        return dictionaryName(tables, row.trmTypeId, name);
    // The region too is asked for by the city id; the overload below goes on from the city to its
    // region.
    case Name::Region:
    case Name::City:
        return dictionaryName(tables, row.cityId, name);
    }
    return QVariant();
}

QVariant dictionaryName(StaticTableModel* tables, int id, Name name)
{
    if (!tables)
        return QVariant();
    switch (name) {
    case Name::Org:
        if (const OrgTableRow* org = tableOf(tables->orgTableModel)->rowById(id))
            return org->name;
        return QVariant();
    case Name::TrmType:
        if (const TrmTypeTableRow* type = tableOf(tables->trmTypeTableModel)->rowById(id))
            return type->name;
        return QVariant();
    case Name::Region:
    case Name::City: {
        const CityTableRow* city = tableOf(tables->cityTableModel)->rowById(id);
        if (!city)
            return QVariant();
        if (name == Name::City)
            return city->name;
        // Two steps: the id names a city, and the city's row names the region.
        if (const RegionTableRow* region = tableOf(tables->regionTableModel)->rowById(city->region))
            return region->name;
        return QVariant();
    }
    }
    return QVariant();
}

QVariant liveValue(TrmListModel* list, const TrmTableRow& row, Live live, int role, const QString& lastConnectFormat)
{
    return liveValue(list, row.id, row.wdha, live, role, lastConnectFormat);
}

QVariant liveValue(TrmListModel* list, int trmId, int wdha, Live live, int role, const QString& lastConnectFormat)
{
    // Only the state has a colour; a background asked for any other live value ends at the next
    // test.
    const bool background = role == Qt::BackgroundRole && live == Live::State;
    if (role != Qt::DisplayRole && !background)
        return QVariant();
    // findOrCreateTrm may add a model to the list, so it comes after the role test: tooltip, font
    // and other roles never reach it.
    TrmModel* trm = list ? list->findOrCreateTrm(trmId).typed() : nullptr;
    if (!trm)
        return QVariant();

    switch (live) {
    case Live::State: {
        const TrmStateModel* state = trm->trmState.typed();
        if (wdha <= 0 || !state)
            return QVariant();
        if (background)
            return QColor::fromRgba(trmStateColor(state->value()));
        return trmStateText(state->value());
    }
    case Live::LastConnect: {
        const MoxDateTimeModel* lastConnect = trm->lastConnect.typed();
        if (!lastConnect)
            return QVariant();
        const QDateTime& time = lastConnect->value();
        // An invalid time counts as 0 and so falls under the same limit as a very early one. With
        // the limit at 10000, 10000 seconds still shows nothing and 10001 is shown.
        const qint64 seconds = time.isValid() ? time.toSecsSinceEpoch() : 0;
        if (seconds <= NoConnectionBefore)
            return QVariant();
        return lastConnectFormat.isEmpty() ? dateTimeText(time) : time.toString(lastConnectFormat);
    }
    case Live::Temperature: {
        const MoxIntModel* temperature = trm->temperature.typed();
        // Both limits are themselves shown: -99 and 119 give text, -100 and 120 give no value.
        if (!temperature || temperature->value() < MinTemperature || temperature->value() > MaxTemperature)
            return QVariant();
        return QString::number(temperature->value());
    }
    }
    return QVariant();
}

} // namespace TrmCells
