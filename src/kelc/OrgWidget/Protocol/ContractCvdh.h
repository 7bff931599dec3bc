#ifndef CONTRACTCVDH_H
#define CONTRACTCVDH_H

#include "ContractTable.h"
#include "DictionaryCvdh.h"

// Device 15: adds, changes and deletes service contracts.
class ContractCvdh : public DictionaryCvdhOf<KelcDev::Contract, ContractTableRow>
{
};

#endif // CONTRACTCVDH_H
