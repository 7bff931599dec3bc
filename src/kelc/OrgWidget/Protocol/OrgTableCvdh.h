#ifndef ORGTABLECVDH_H
#define ORGTABLECVDH_H

#include "DictionaryCvdh.h"
#include "OrgTable.h"

// Device 9: adds, changes and deletes organisations. Deleting one also
// takes its node out of the teams tree on the server.
class OrgTableCvdh : public DictionaryCvdhOf<KelcDev::OrgTable, OrgTableRow>
{
};

#endif // ORGTABLECVDH_H
