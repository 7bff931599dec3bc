#ifndef LIABILITYCVDH_H
#define LIABILITYCVDH_H

#include "CheckIdLists.h"
#include "DictionaryCvdh.h"
#include "LiabilityTables.h"

#include <QList>

class MoxIStream;

// Device 17: adds, changes and deletes service-level terms, and reads and
// sets the terminals a term covers.
class LiabilityCvdh : public DictionaryCvdhOf<KelcDev::Liability, LiabilityTableRow>
{
public:
    enum Command : CommMsgHeader::MsgId {
        ReqTrmsOfLiability = 7,     // int32 term id
        ResTrmsOfLiability = 8,     // int32 error, int32 term id, int32 terminal ids to the end
        ReqSetTrmsOfLiability = 9,  // int32 term id, removed ids then 0, added ids then 0
        ResSetTrmsOfLiability = 10  // int32 result code
    };

    // Each returns false, sending nothing, when there is no socket.
    static bool sendReqTrmsOfLiability(int liabilityId);
    // Only the differences go: the removed ids, then the added ones.
    static bool sendReqSetTrmsOfLiability(int liabilityId, const CheckIdLists& lists);

    // The body of an answer 8 for the term: the covered terminal ids. False
    // (ids untouched) for an error, another term, a short body or stray
    // bytes after the last whole id. *refusal gets the non-zero result code
    // of an answer that names this term or none, else 0.
    static bool readTrmsOfLiability(MoxIStream& body, int liabilityId, QList<int>* ids,
                                    qint32* refusal = nullptr);
};

#endif // LIABILITYCVDH_H
