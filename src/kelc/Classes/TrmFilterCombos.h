#ifndef TRMFILTERCOMBOS_H
#define TRMFILTERCOMBOS_H

#include <QList>

class FilterComboBox;
class MoxWidgetCreator;
class StaticTableModel;

// The filters by a terminal's dictionaries that the terminal list and the
// request list both offer: organisation, region, city, model and liability
// type, each a FilterComboBox over its dictionary's names. Both pages build
// them alike, under the same labels and object names (their settings keys),
// and fill their pop-ups from what the page's list holds.
struct TrmFilterCombos
{
    FilterComboBox* org = nullptr;
    FilterComboBox* region = nullptr;
    FilterComboBox* city = nullptr;
    FilterComboBox* trmType = nullptr;
    FilterComboBox* liabilityType = nullptr;

    // The five, each under its label, as the creator's next rows; without
    // the tables their lists stay empty.
    void create(MoxWidgetCreator& creator, StaticTableModel* tables);
    // In the order they stand.
    QList<FilterComboBox*> all() const { return {org, region, city, trmType, liabilityType}; }
    // Each pop-up offers the ids of the rows the list holds.
    void setPresentIds(const QList<int>& orgs, const QList<int>& regions, const QList<int>& cities,
                       const QList<int>& trmTypes, const QList<int>& liabilityTypes);
};

#endif // TRMFILTERCOMBOS_H
