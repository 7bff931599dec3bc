#ifndef CITYTABLECVDH_H
#define CITYTABLECVDH_H

#include "CityTable.h"
#include "DictionaryCvdh.h"

// Device 24: adds, changes and deletes cities.
class CityTableCvdh : public DictionaryCvdhOf<KelcDev::CityTable, CityTableRow>
{
};

#endif // CITYTABLECVDH_H
