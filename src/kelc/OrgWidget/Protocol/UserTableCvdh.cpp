/*
 * Sends the user commands, each as one message begun, filled in the order the command expects and
 * sent in the same call. Edits and removals go through the base helpers, while the two password
 * commands share a helper of their own.
 */
#include "UserTableCvdh.h"

#include "CommTcpSocket.h"

bool UserTableCvdh::sendReqList()
{
    if (!beginCommRequest(Device, ReqList))
        return false;
    return sendCommRequest();
}

bool UserTableCvdh::sendReqAdd(const UserTableRow& row, const QString& password)
{
    TxCommMsg* msg = beginCommRequest(Device, ReqAdd);
    if (!msg)
        return false;
    // The server gives the id; the copy never carries the password further.
    UserTableRow added(row);
    added.id = 0;
    added.password.clear();
    // The row comes first and the real password follows it as a separate string.
    added.writeDataTo(*msg);
    msg->writeString(password);
    return sendCommRequest();
}

bool UserTableCvdh::sendReqEdit(const UserTableRow& row)
{
    return sendRow(Device, ReqEdit, row);
}

bool UserTableCvdh::sendReqRemove(int id)
{
    return sendId(Device, ReqRemove, id);
}

bool UserTableCvdh::sendReqSetPassword(int id, const QString& empty, const QString& newPassword)
{
    return sendIdAndTexts(ReqSetPassword, id, empty, newPassword);
}

bool UserTableCvdh::sendReqChangeOwnPassword(int id, const QString& oldPassword, const QString& newPassword)
{
    return sendIdAndTexts(ReqChangeOwnPassword, id, oldPassword, newPassword);
}

// Hides the base's list, whose numbers differ in meaning here: 2 is the user list and 4 answers an
// add.
QList<CommMsgHeader::MsgId> UserTableCvdh::changeReplies()
{
    return {ResAdd, ResEdit, ResSetPassword};
}

// The texts go out in the order given, so the caller decides which place holds the new password.
bool UserTableCvdh::sendIdAndTexts(CommMsgHeader::MsgId msgId, int id, const QString& first, const QString& second)
{
    TxCommMsg* msg = beginCommRequest(Device, msgId);
    if (!msg)
        return false;
    msg->writeInt32(qint32(id));
    msg->writeString(first);
    msg->writeString(second);
    return sendCommRequest();
}
