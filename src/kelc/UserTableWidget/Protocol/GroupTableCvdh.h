#ifndef GROUPTABLECVDH_H
#define GROUPTABLECVDH_H

#include "DictionaryCvdh.h"
#include "GroupTable.h"

// Device 12: adds, changes and deletes groups with their rights masks.
class GroupTableCvdh : public DictionaryCvdhOf<KelcDev::GroupTable, GroupTableRow>
{
};

#endif // GROUPTABLECVDH_H
