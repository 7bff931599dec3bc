#include "TrmUserWidget.h"

#include "ListLoad.h"
#include "ReplyWaiter.h"
#include "TrmUserTableCvdh.h"

#include <QPushButton>

TrmUserWidget::TrmUserWidget(QWidget* parent, int trmId)
    : CheckPickerDialog(parent, QStringLiteral("TrmUserWidget"), BeforeLoaded::Ignore)
    , m_trmId(trmId)
{
    okButton()->setEnabled(false);
    waiter()->setTimeoutSource(ReplyWaiter::TimeoutSource::RxTimeoutAtSend);
    membersLoad()->setReplyKind(KelcDev::TrmUserTable, TrmUserTableCvdh::ResUsersOfTrm, &AwaitedReply::codeThenRecord,
                                [this] { return m_trmId; });
    askMembers();
}

TrmUserWidget::~TrmUserWidget() = default;

bool TrmUserWidget::sendMembersRequest()
{
    return TrmUserTableCvdh::sendReqUsersOfTrm(m_trmId);
}

void TrmUserWidget::takeMessage(RxCommMsg& msg)
{
    if (!TrmUserTableCvdh::isUsersReply(msg))
        return;
    TrmUsersReply reply;
    const TrmUsersReply::Status status = TrmUserTableCvdh::readUsersReply(msg, &reply);
    // A cut list is no answer: the load asks again.
    if (status == TrmUsersReply::Short || status == TrmUsersReply::NoTrm || status == TrmUsersReply::Cut)
        return;
    // An error names no terminal as a rule; one that does may be another
    // window's, as may any answer for another terminal.
    if (reply.trmId != m_trmId && (status != TrmUsersReply::Error || reply.trmId != 0))
        return;
    if (status == TrmUsersReply::Error) {
        // Read on: a later list still seeds the picker.
        membersRefused(reply.error);
        return;
    }
    // Only the first list counts: a later one (another window asking for
    // the same terminal) would reset what the user has checked meanwhile.
    stopObserving();
    showPicker(reply.userIds());
}

void TrmUserWidget::pickerShown()
{
    okButton()->setEnabled(true);
}

bool TrmUserWidget::sendChanges(const CheckIdLists& checks)
{
    return TrmUserTableCvdh::sendReqSetUsersOfTrm(m_trmId, checks);
}

CommMsgHeader::DevId TrmUserWidget::replyDevice() const
{
    return KelcDev::TrmUserTable;
}

CommMsgHeader::MsgId TrmUserWidget::replyCommand() const
{
    return TrmUserTableCvdh::ResSetUsersOfTrm;
}
