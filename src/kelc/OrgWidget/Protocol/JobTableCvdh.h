#ifndef JOBTABLECVDH_H
#define JOBTABLECVDH_H

#include "DictionaryCvdh.h"
#include "JobTable.h"

// Device 13: adds, changes and deletes job titles.
class JobTableCvdh : public DictionaryCvdhOf<KelcDev::JobTable, JobTableRow>
{
};

#endif // JOBTABLECVDH_H
