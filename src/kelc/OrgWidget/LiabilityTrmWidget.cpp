#include "LiabilityTrmWidget.h"

#include "CardGeometry.h"
#include "CheckIdLists.h"
#include "CommMsg.h"
#include "DictionaryRows.h"
#include "LiabilityCvdh.h"
#include "ReplyWaiter.h"
#include "RootModel.h"
#include "TrmTableViewModel.h"
#include "TrmTableWidget.h"
#include "VirtualDevHandler.h"

#include <QSize>

const QList<int> LiabilityTrmWidget::HiddenColumns{TrmTableViewModel::WdhaColumn, TrmTableViewModel::StateColumn,
                                                   TrmTableViewModel::LastConnectColumn,
                                                   TrmTableViewModel::TemperatureColumn};

namespace {

// The organisation whose terminals a term may cover: the one of its
// contract; 0 when the term, its contract or the organisation is unknown.
int organisationOfTerm(int liabilityId)
{
    const auto term =
        DictionaryRows::copyById(DictionaryRows::tableModel(&StaticTableModel::liabilityTableModel), liabilityId);
    if (!term)
        return 0;
    const auto contract =
        DictionaryRows::copyById(DictionaryRows::tableModel(&StaticTableModel::contractTableModel), term->contractId);
    if (!contract || contract->orgId < 1)
        return 0;
    return contract->orgId;
}

} // namespace

LiabilityTrmWidget::LiabilityTrmWidget(QWidget* parent, int liabilityId)
    : TrmCheckDialog(parent, liabilityId,
                     {KelcDev::Liability, LiabilityCvdh::ResTrmsOfLiability, LiabilityCvdh::ResSetTrmsOfLiability})
{
    m_orgId = organisationOfTerm(liabilityId);
    if (m_orgId < 1)
        return;
    build(QStringLiteral("LiabilityTrmWidget"), QSize(CardMaxWidth, CardMaxHeight), HiddenColumns);
    terminalList()->setOrgFilter(m_orgId);
    waiter()->setTimeoutSource(ReplyWaiter::TimeoutSource::Fixed);
    // Any answer 10 ends the wait, even one too short to say how it went.
    waiter()->setShortReply(ReplyWaiter::ShortReply::EndWait);
    askAnew();
}

void LiabilityTrmWidget::askAnew()
{
    if (!terminalList())
        return;
    stopWaiting();
    // Check mode from the start, nothing ticked until the answer comes.
    CheckIdLists lists;
    lists.off = false;
    terminalList()->setCheckLists(lists);
    ask();
}

bool LiabilityTrmWidget::sendListRequest()
{
    return LiabilityCvdh::sendReqTrmsOfLiability(liabilityId());
}

bool LiabilityTrmWidget::sendChanges(const CheckIdLists& lists)
{
    return LiabilityCvdh::sendReqSetTrmsOfLiability(liabilityId(), lists);
}

void LiabilityTrmWidget::readList(RxCommMsg& msg)
{
    QList<int> ids;
    qint32 refusal = 0;
    if (LiabilityCvdh::readTrmsOfLiability(msg, liabilityId(), &ids, &refusal))
        tick(ids);
    else
        refused(refusal);
}
