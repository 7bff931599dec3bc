#ifndef TRMUSERWIDGET_H
#define TRMUSERWIDGET_H

#include "CheckPickerDialog.h"
#include "ListLoad.h"

// Chooses the users bound to one terminal: the users page as a check picker
// on the users now bound (device 20 reply 6); "&ОК" sends only what changed
// since the dialog opened (command 7) and closes on result code 0.
//
// Nothing can be confirmed before the bound users have arrived: "&ОК" stays
// disabled, and a refused or missing answer is said over the picker's place,
// so that the caller never reloads as if something had been saved.
class TrmUserWidget : public CheckPickerDialog
{
    Q_OBJECT
public:
    TrmUserWidget(QWidget* parent, int trmId);
    ~TrmUserWidget() override;

    int trmId() const { return m_trmId; }
    bool isLoading() const { return membersLoad()->state() == ListLoad::Loading; }

protected:
    bool sendMembersRequest() override;
    void takeMessage(RxCommMsg& msg) override;
    void pickerShown() override;
    bool sendChanges(const CheckIdLists& checks) override;
    CommMsgHeader::DevId replyDevice() const override;
    CommMsgHeader::MsgId replyCommand() const override;

private:
    int m_trmId;
};

#endif // TRMUSERWIDGET_H
