#include "BranchorgTrmWidget.h"

#include "BranchorgTableCvdh.h"
#include "TableView.h"
#include "TrmTableViewModel.h"
#include "TrmTableWidget.h"

#include <QLayout>

const QList<int> BranchorgTrmWidget::HiddenColumns{TrmTableViewModel::ProjectColumn,
                                                   TrmTableViewModel::LiabilityColumn,
                                                   TrmTableViewModel::OwnerColumn, TrmTableViewModel::CityColumn};

BranchorgTrmWidget::BranchorgTrmWidget(QWidget* parent, const BranchorgTableRow& branch)
    : BranchorgBindDialog(parent, QStringLiteral("BranchorgTrmWidget"), branch,
                          {BranchorgTableCvdh::ResTrmsOfBranch, BranchorgTableCvdh::ResSetTrmsOfBranch})
{
    // The list takes the room the buttons leave.
    listPlace()->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Every terminal the user sees is offered, not only those of the
    // branch's organisation: a terminal bound elsewhere must stay visible to
    // be unticked.
    m_terminals = new TrmTableWidget(listPlace());
    listPlace()->layout()->addWidget(m_terminals);
    if (TableView* view = m_terminals->view()) {
        for (int column : HiddenColumns)
            view->setColumnHidden(column, true);
    }
    askMembers(m_terminals->view());
}

bool BranchorgTrmWidget::sendListRequest(int branchId)
{
    return BranchorgTableCvdh::sendReqTrmsOfBranch(branchId);
}

bool BranchorgTrmWidget::sendChanges(int branchId, const CheckIdLists& lists)
{
    return BranchorgTableCvdh::sendReqSetTrmsOfBranch(branchId, lists);
}

void BranchorgTrmWidget::applyCheckLists(const CheckIdLists& lists)
{
    m_terminals->setCheckLists(lists);
}

CheckIdLists BranchorgTrmWidget::checkLists() const
{
    return m_terminals->checkLists();
}
