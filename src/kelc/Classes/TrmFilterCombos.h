#ifndef TRMFILTERCOMBOS_H
#define TRMFILTERCOMBOS_H

#include "FilterComboBox.h"
#include "MoxModelPtr.h"
#include "MoxWidgetCreator.h"

#include <QLatin1String>
#include <QList>
#include <QString>

class StaticTableModel;

// A filter combo box under its label as the creator's next row: named (the
// name keys its saved text) and listing the names of the table's rows.
template<class ListModel, class Table>
void addFilterCombo(MoxWidgetCreator& creator, const QString& label, const char* name, FilterComboBox*& combo,
                    const MoxTModelPtr<Table>& table)
{
    creator.addLabel(label);
    creator.create(combo);
    combo->setObjectName(QLatin1String(name));
    combo->setModel(new ListModel(combo, table));
}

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
