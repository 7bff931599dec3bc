#ifndef BRANCHORGTABLECVDH_H
#define BRANCHORGTABLECVDH_H

#include "BranchorgTable.h"
#include "DictionaryCvdh.h"

#include <QList>

class MoxIStream;
struct CheckIdLists;

// Device 10: the branches of the organisations (1, 3, 5 as every
// dictionary) and the terminals and users bound to each branch. Every
// sender returns false, sending nothing, when there is no socket.
class BranchorgTableCvdh : public DictionaryCvdhOf<KelcDev::BranchorgTable, BranchorgTableRow>
{
public:
    enum Command : CommMsgHeader::MsgId {
        ReqTrmsOfBranch = 7,       // int32 branch id
        ResTrmsOfBranch = 8,       // int32 code, int32 branch id, terminal ids to the end
        ReqSetTrmsOfBranch = 9,    // branch id, removed ids, 0, added ids to the end
        ResSetTrmsOfBranch = 10,   // int32 code
        ReqUsersOfBranch = 11,
        ResUsersOfBranch = 12,
        ReqSetUsersOfBranch = 13,
        ResSetUsersOfBranch = 14
    };

    // What a reply 8 or 12 turned out to be.
    enum class MembersStatus {
        Members,      // code 0, this branch, whole ids: *ids holds them
        Refused,      // no code, or a code other than 0
        OtherBranch,  // no branch id, or another branch's
        Torn          // one to three bytes where an id should be
    };

    static bool sendReqTrmsOfBranch(int branchId);
    static bool sendReqUsersOfBranch(int branchId);
    // The removed ids end with int32 0; the added ids run to the end of the
    // message, with nothing after them.
    static bool sendReqSetTrmsOfBranch(int branchId, const CheckIdLists& lists);
    static bool sendReqSetUsersOfBranch(int branchId, const CheckIdLists& lists);

    // Reads the body of reply 8 or 12 meant for the branch. The ids are
    // bounded by the body, never by a count the server sends. *code gets
    // the result code read, 0 when there was none.
    static MembersStatus readMembersReply(MoxIStream& body, int branchId, QList<int>* ids,
                                          qint32* code = nullptr);
};

#endif // BRANCHORGTABLECVDH_H
