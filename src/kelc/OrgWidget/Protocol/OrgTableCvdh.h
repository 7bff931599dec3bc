#ifndef ORGTABLECVDH_H
#define ORGTABLECVDH_H

#include "DictionaryCvdh.h"
#include "OrgTable.h"

// Device 9: adds, changes and deletes organisations, and lists them with
// what the replicated table lacks: each one's creator and the session
// user's rights word on it. Deleting one also takes its node out of the
// teams tree on the server.
class OrgTableCvdh : public DictionaryCvdhOf<KelcDev::OrgTable, OrgTableRow>
{
public:
    enum Command : CommMsgHeader::MsgId {
        ReqList = 7,  // header only
        ResList = 8   // JSON {"status", "data": [organisation objects]}
    };

    // False, sending nothing, when there is no socket.
    static bool sendReqList();
};

#endif // ORGTABLECVDH_H
