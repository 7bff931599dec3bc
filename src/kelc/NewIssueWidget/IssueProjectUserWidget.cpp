#include "IssueProjectUserWidget.h"

#include "IssueProjectTableCvdh.h"
#include "IssueProjectVD.h"
#include "ListLoad.h"
#include "ReplyWaiter.h"

IssueProjectUserWidget::IssueProjectUserWidget(QWidget* parent, int projectId)
    : CheckPickerDialog(parent, QStringLiteral("IssueProjectUserWidget"), BeforeLoaded::Accept)
    , m_projectId(projectId)
{
    // Sent again while waiting, the first deadline stands.
    waiter()->setResend(ReplyWaiter::Resend::KeepDeadline);
    membersLoad()->setReplyKind(KelcDev::IssueProjectTable, IssueProjectTableCvdh::ResMembers,
                                &AwaitedReply::codeThenRecord, [this] { return m_projectId; });
    askMembers();
}

IssueProjectUserWidget::~IssueProjectUserWidget() = default;

bool IssueProjectUserWidget::sendMembersRequest()
{
    return IssueProjectTableCvdh::sendReqMembers(m_projectId);
}

void IssueProjectUserWidget::takeMessage(RxCommMsg& msg)
{
    if (msg.devId() != KelcDev::IssueProjectTable || msg.msgId() != IssueProjectTableCvdh::ResMembers)
        return;
    qint32 code = 0;
    qint32 projectId = 0;
    QList<int> ids;
    if (!IssueProjectTableVD::readIdListReply(msg, code, projectId, ids)) {
        // Read on: a later list still seeds the picker. A refusal is the
        // dialog's when it answers its own request (by the project it
        // names, or else by order).
        if (code != 0)
            membersRefused(code);
        return;
    }
    if (projectId != m_projectId)
        return;
    // The members seed the picker once; a later answer would undo what the
    // user has checked meanwhile.
    stopObserving();
    showPicker(ids);
}

bool IssueProjectUserWidget::sendChanges(const CheckIdLists& checks)
{
    return IssueProjectTableCvdh::sendReqSetMembers(m_projectId, checks);
}

CommMsgHeader::DevId IssueProjectUserWidget::replyDevice() const
{
    return KelcDev::IssueProjectTable;
}

CommMsgHeader::MsgId IssueProjectUserWidget::replyCommand() const
{
    return IssueProjectTableCvdh::ResSetMembers;
}
