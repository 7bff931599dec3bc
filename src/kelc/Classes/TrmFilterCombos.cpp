/*
 * Builds five dictionary filters through one template, addFilterCombo, and later tells their
 * models which ids are present. create() has to come first, because setPresentIds() goes through
 * the five pointers without a null test.
 */
#include "TrmFilterCombos.h"

#include "FilterComboBox.h"
#include "FilterListModels.h"
#include "FilterPageParts.h"
#include "StaticTableModel.h"

#include <QObject>
#include <QString>

void TrmFilterCombos::create(MoxWidgetCreator& creator, StaticTableModel* tables)
{
    // The calls run in the order the rows stand, and all() lists the members in that same order,
    // so a move here needs one there. Without tables a default-constructed pointer is passed, its
    // type spelled out to match the other branch of the conditional.
    addFilterCombo<OrgListViewModel>(creator, QObject::tr("Организация"), "_orgWidget", org,
                               tables ? tables->orgTableModel : MoxTModelPtr<OrgTableModel>());
    addFilterCombo<RegionListViewModel>(creator, QObject::tr("Область"), "_regionWidget", region,
                                  tables ? tables->regionTableModel : MoxTModelPtr<RegionTableModel>());
    addFilterCombo<CityListViewModel>(creator, QObject::tr("Город"), "_cityWidget", city,
                                tables ? tables->cityTableModel : MoxTModelPtr<CityTableModel>());
    addFilterCombo<TrmTypeListViewModel>(creator, QObject::tr("Модель"), "_trmTypeWidget", trmType,
                                   tables ? tables->trmTypeTableModel : MoxTModelPtr<TrmTypeTableModel>());
    addFilterCombo<LiabilityTypeListViewModel>(
        creator, QObject::tr("УВР"), "_liabilityTypeWidget", liabilityType,
        tables ? tables->liabilityTypeTableModel : MoxTModelPtr<LiabilityTypeTableModel>());
}

void TrmFilterCombos::setPresentIds(const QList<int>& orgs, const QList<int>& regions, const QList<int>& cities,
                                    const QList<int>& trmTypes, const QList<int>& liabilityTypes)
{
    // The five parameters share one type, so the compiler does not notice two lists swapped by a
    // caller.
    org->model()->setPresentIds(orgs);
    region->model()->setPresentIds(regions);
    city->model()->setPresentIds(cities);
    trmType->model()->setPresentIds(trmTypes);
    liabilityType->model()->setPresentIds(liabilityTypes);
}
