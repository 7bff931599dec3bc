#ifndef ISSUEPROJECTUSERWIDGET_H
#define ISSUEPROJECTUSERWIDGET_H

#include "CheckPickerDialog.h"

// The members of one issue project: the users page as a check picker on the
// members the server names (device 26 command 10, reply 11; a refusal names
// the project after its code); "&ОК" sends who was added and who removed
// (command 12) and closes on result code 0.
class IssueProjectUserWidget : public CheckPickerDialog
{
    Q_OBJECT
public:
    IssueProjectUserWidget(QWidget* parent, int projectId);
    ~IssueProjectUserWidget() override;

    int projectId() const { return m_projectId; }

protected:
    bool sendMembersRequest() override;
    void takeMessage(RxCommMsg& msg) override;
    bool sendChanges(const CheckIdLists& checks) override;
    CommMsgHeader::DevId replyDevice() const override;
    CommMsgHeader::MsgId replyCommand() const override;

private:
    int m_projectId;
};

#endif // ISSUEPROJECTUSERWIDGET_H
