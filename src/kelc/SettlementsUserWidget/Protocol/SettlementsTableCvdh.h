#ifndef SETTLEMENTSTABLECVDH_H
#define SETTLEMENTSTABLECVDH_H

#include "DictionaryCvdh.h"
#include "SettlementsTable.h"

// Device 34: the settlement lines. Besides the dictionary changes (1, 3, 5,
// whose answers nobody reads) the device lists every line as JSON (7 → 8);
// the settlements view model takes each list that reaches the receive
// buffer, whoever asked for it.
class SettlementsTableCvdh : public DictionaryCvdhOf<KelcDev::SettlementsTable, SettlementsTableRow>
{
public:
    enum Command : CommMsgHeader::MsgId {
        ReqList = 7,  // header only
        ResList = 8   // JSON {"status", "data": [line objects]}
    };

    // False, sending nothing, when there is no socket.
    static bool sendReqList();
};

#endif // SETTLEMENTSTABLECVDH_H
