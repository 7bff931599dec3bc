#include "TrmUserWidget.h"

#include "CommTcpSocket.h"
#include "ReplyWaiter.h"
#include "RootModel.h"
#include "TrmUserTableCvdh.h"
#include "WidgetTips.h"

#include <QPushButton>

TrmUserWidget::TrmUserWidget(QWidget* parent, int trmId)
    : CheckPickerDialog(parent, QStringLiteral("TrmUserWidget"), BeforeLoaded::Ignore)
    , m_trmId(trmId)
{
    okButton()->setEnabled(false);
    waiter()->setTimeoutSource(ReplyWaiter::TimeoutSource::RxTimeoutAtSend);

    m_loadTimer.setSingleShot(true);
    connect(&m_loadTimer, &QTimer::timeout, this, [this] {
        stopLoading();
        showErrorCodeTip(this, 2);
    });
    const bool sent = TrmUserTableCvdh::sendReqUsersOfTrm(m_trmId);
    observeReplies();
    const CommClientModel* comm = commClientModel();
    const int timeout = comm ? comm->rxTimeout->value() : ReplyWaiter::FixedTimeout;
    // Nothing went out: nothing will come, and the user hears so at once.
    m_loadTimer.start(sent && timeout > 0 ? timeout : 0);
}

TrmUserWidget::~TrmUserWidget() = default;

void TrmUserWidget::stopLoading()
{
    m_loadTimer.stop();
    stopObserving();
}

void TrmUserWidget::takeMessage(RxCommMsg& msg)
{
    if (!TrmUserTableCvdh::isUsersReply(msg))
        return;
    TrmUsersReply reply;
    const TrmUsersReply::Status status = TrmUserTableCvdh::readUsersReply(msg, &reply);
    if (status == TrmUsersReply::Short || status == TrmUsersReply::NoTrm)
        return;
    // An error names no terminal as a rule; one that does may be another
    // window's, as may any answer for another terminal.
    if (reply.trmId != m_trmId && (status != TrmUsersReply::Error || reply.trmId != 0))
        return;
    // Only the first answer counts: a later one (another window asking for
    // the same terminal) would reset what the user has checked meanwhile.
    stopLoading();
    switch (status) {
    case TrmUsersReply::Error:
        showReplyErrorTip(this, reply.error);
        return;
    case TrmUsersReply::Cut:
        showErrorCodeTip(this, 2);
        return;
    default:
        break;
    }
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
