#ifndef CONTRACTEDITWIDGET_H
#define CONTRACTEDITWIDGET_H

#include "ContractTable.h"
#include "DictionaryEditDialog.h"

#include <optional>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QTextEdit;

// The contract dialog on device 15: date, organisation, number, end date as
// free text and a note. The organisation is fixed once the contract exists
// and when the dialog is opened for one organisation. Run modally.
class ContractEditWidget : public DictionaryEditDialog
{
    Q_OBJECT

public:
    static constexpr int Width = 600;

    // contractId 0 adds a contract; otherwise the dialog works on a copy of
    // the contract's replicated row, taken when it comes. orgId above 0 chooses and locks the
    // organisation of a new contract.
    ContractEditWidget(QWidget* parent, int contractId, int orgId);

    bool isAdding() const { return m_contractId == 0; }
    QDateEdit* dateField() const { return m_date; }
    QComboBox* orgField() const { return m_org; }
    QLineEdit* numberField() const { return m_number; }
    QLineEdit* endDateField() const { return m_endDate; }
    QTextEdit* noteField() const { return m_note; }

public slots:
    void request() override;
    // Nothing to follow: kept for the forms that connect it.
    void widgetChanged() {}

private:
    static MoxTModelPtr<ContractTableModel> contractTable();
    void fillFromTables();

    int m_contractId;
    int m_orgId;
    std::optional<ContractTableRow> m_found;
    QDateEdit* m_date = nullptr;
    QComboBox* m_org = nullptr;
    QLineEdit* m_number = nullptr;
    QLineEdit* m_endDate = nullptr;
    QTextEdit* m_note = nullptr;
};

#endif // CONTRACTEDITWIDGET_H
