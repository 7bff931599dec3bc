#ifndef USERTABLECVDH_H
#define USERTABLECVDH_H

#include "DictionaryCvdh.h"
#include "UserTable.h"

// Device 8: the users. The list (1 → 2) is asked for by the user view model;
// every change is answered with an int32 result code, 0 for success. The
// passwords are passed straight to the socket and kept nowhere.
class UserTableCvdh : public DictionaryCvdh
{
public:
    static constexpr CommMsgHeader::DevId Device = KelcDev::UserTable;

    enum Command : CommMsgHeader::MsgId {
        ReqList = 1,        // header only
        ResList = 2,        // JSON {"status", "data": [user objects]}
        ReqAdd = 3,         // the row with id 0, then the password
        ResAdd = 4,
        ReqEdit = 5,        // the row
        ResEdit = 6,
        ReqRemove = 7,      // int32 id
        ResRemove = 8,      // read by nobody
        ReqSetPassword = 9, // int32 id, an empty text, the new password
        ResSetPassword = 10,
        ReqChangeOwnPassword = 11, // int32 id, the old password, the new one
        ResChangeOwnPassword = 12
    };

    UserTableCvdh() : DictionaryCvdh(Device) {}

    // Each returns false, sending nothing, when there is no socket.
    static bool sendReqList();
    static bool sendReqAdd(const UserTableRow& row, const QString& password);
    static bool sendReqEdit(const UserTableRow& row);
    static bool sendReqRemove(int id);
    static bool sendReqSetPassword(int id, const QString& empty, const QString& newPassword);
    static bool sendReqChangeOwnPassword(int id, const QString& oldPassword, const QString& newPassword);

    // The replies a waiting user dialog takes, whatever it sent.
    static QList<CommMsgHeader::MsgId> changeReplies();

private:
    static bool sendIdAndTexts(CommMsgHeader::MsgId msgId, int id, const QString& first, const QString& second);
};

#endif // USERTABLECVDH_H
