#ifndef CONTRACTWIDGET_H
#define CONTRACTWIDGET_H

#include "ContractTable.h"
#include "OrgDictionaryPage.h"

#include <optional>

class ContractViewModel;

// The contract page "Договоры": every contract (organisation 0), or the
// contracts of one organisation on its card.
class ContractWidget : public OrgDictionaryPage
{
    Q_OBJECT

public:
    static const QString ObjectName;   // "ContractWidget"
    static const QString WindowTitle;  // "Договоры"
    static const QString ViewName;     // "ContractTableView"

    explicit ContractWidget(QWidget* parent = nullptr, int orgId = 0);

    ContractViewModel* viewModel() const { return m_model; }

    std::optional<ContractTableRow> rowAt(const QModelIndex& index) const;

protected:
    int rowIdAt(const QModelIndex& index) const override;
    void runEditDialog(int id) override;
    void sendDelete(int id) override;

private:
    ContractViewModel* m_model = nullptr;
};

#endif // CONTRACTWIDGET_H
