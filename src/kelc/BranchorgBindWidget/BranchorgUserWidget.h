#ifndef BRANCHORGUSERWIDGET_H
#define BRANCHORGUSERWIDGET_H

#include "BranchorgBindDialog.h"

class UserTableWidget;

// "Пользователи" of a branch: the users page in check mode, the users
// bound to the branch ticked (device 10, commands 11 to 14).
class BranchorgUserWidget : public BranchorgBindDialog
{
    Q_OBJECT

public:
    BranchorgUserWidget(QWidget* parent, const BranchorgTableRow& branch);

    UserTableWidget* userTable() const { return m_userTable; }

protected:
    bool sendListRequest(int branchId) override;
    bool sendChanges(int branchId, const CheckIdLists& lists) override;
    void applyCheckLists(const CheckIdLists& lists) override;
    CheckIdLists checkLists() const override;

private:
    UserTableWidget* m_userTable = nullptr;
};

#endif // BRANCHORGUSERWIDGET_H
