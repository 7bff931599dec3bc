/*
 * Fills a terminal check list with the terminals of one user and sends back the changes.
 * TrmCheckDialog runs the exchange; this class supplies the two requests and reads the list reply,
 * which carries an error code, the user's id and then the terminal ids.
 */
#include "UserTrmWidget.h"

#include "CheckIdLists.h"
#include "CommMsg.h"
#include "ReplyWaiter.h"
#include "TrmTableViewModel.h"
#include "TrmUserTableCvdh.h"
#include "VirtualDevHandler.h"

#include <QSize>

namespace {

enum Command : CommMsgHeader::MsgId { ResTrmsOfUser = 2, ResSetTrmsOfUser = 4 };

} // namespace

const QList<int> UserTrmWidget::HiddenColumns{TrmTableViewModel::ProjectColumn, TrmTableViewModel::LiabilityColumn,
                                              TrmTableViewModel::OwnerColumn, 10};

UserTrmWidget::UserTrmWidget(QWidget* parent, int userId)
    : TrmCheckDialog(parent, userId, {KelcDev::TrmUserTable, ResTrmsOfUser, ResSetTrmsOfUser})
{
    build(QStringLiteral("UserTrmWidget"), QSize(600, 400), HiddenColumns);
    waiter()->setTimeoutSource(ReplyWaiter::TimeoutSource::RxTimeoutAtSend);
    // Asked here and not in the base constructor, where a virtual call would not yet reach this
    // class's sendListRequest.
    ask();
}

bool UserTrmWidget::sendListRequest()
{
    return TrmUserTableCvdh::sendReqTrmsOfUser(userId());
}

bool UserTrmWidget::sendChanges(const CheckIdLists& lists)
{
    return TrmUserTableCvdh::sendReqSetTrmsOfUser(userId(), lists);
}

void UserTrmWidget::readList(RxCommMsg& msg)
{
    qint32 error = -1;
    qint32 namedUser = 0;
    if (!msg.readInt32(error))
        return;
    const bool namesUser = msg.readInt32(namedUser);
    if (error != 0) {
        // A refusal names no user as a rule.
        refused(error);
        return;
    }
    if (!namesUser || namedUser != userId())
        return;
    // A torn list would check the wrong terminals: it is ignored whole.
    if (msg.remaining() % 4 != 0)
        return;
    QList<int> ids;
    qint32 id = 0;
    while (msg.remaining() >= 4 && msg.readInt32(id))
        ids.append(id);
    tick(ids);
}
