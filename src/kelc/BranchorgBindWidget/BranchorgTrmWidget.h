#ifndef BRANCHORGTRMWIDGET_H
#define BRANCHORGTRMWIDGET_H

#include "BranchorgBindDialog.h"

#include <QList>

class TrmTableWidget;

// "Оборудование" of a branch: the terminal list in check mode, the
// terminals bound to the branch ticked (device 10, commands 7 to 10).
class BranchorgTrmWidget : public BranchorgBindDialog
{
    Q_OBJECT

public:
    // Columns of the terminal list the dialog leaves out: "Проект", "УВР",
    // "Создатель" and "Город".
    static const QList<int> HiddenColumns;

    BranchorgTrmWidget(QWidget* parent, const BranchorgTableRow& branch);

    TrmTableWidget* terminalTable() const { return m_terminals; }

protected:
    bool sendListRequest(int branchId) override;
    bool sendChanges(int branchId, const CheckIdLists& lists) override;
    void applyCheckLists(const CheckIdLists& lists) override;
    CheckIdLists checkLists() const override;

private:
    TrmTableWidget* m_terminals = nullptr;
};

#endif // BRANCHORGTRMWIDGET_H
