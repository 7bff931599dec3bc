/*
 * Supplies the user half of the branch dialog: the base class drives the exchange and calls back
 * here to send the user commands and to fill or read the ticks kept by the table's view model.
 */
#include "BranchorgUserWidget.h"

#include "BranchorgTableCvdh.h"
#include "DropTableView.h"
#include "UserTableWidget.h"
#include "UserViewModel.h"

#include <QLayout>

BranchorgUserWidget::BranchorgUserWidget(QWidget* parent, const BranchorgTableRow& branch)
    : BranchorgBindDialog(parent, QStringLiteral("BranchorgUserWidget"), branch,
                          {BranchorgTableCvdh::ResUsersOfBranch, BranchorgTableCvdh::ResSetUsersOfBranch})
{
    m_userTable = new UserTableWidget(listPlace(), Qt::WindowFlags());
    listPlace()->layout()->addWidget(m_userTable);
    // Comes last, as the answer to this question ends in applyCheckLists(), which needs
    // m_userTable set.
    askMembers(m_userTable->view());
}

bool BranchorgUserWidget::sendListRequest(int branchId)
{
    return BranchorgTableCvdh::sendReqUsersOfBranch(branchId);
}

bool BranchorgUserWidget::sendChanges(int branchId, const CheckIdLists& lists)
{
    return BranchorgTableCvdh::sendReqSetUsersOfBranch(branchId, lists);
}

void BranchorgUserWidget::applyCheckLists(const CheckIdLists& lists)
{
    m_userTable->viewModel()->setCheckLists(lists);
}

CheckIdLists BranchorgUserWidget::checkLists() const
{
    return m_userTable->viewModel()->checkLists();
}
