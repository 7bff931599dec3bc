#ifndef LIABILITYEDITWIDGET_H
#define LIABILITYEDITWIDGET_H

#include "DictionaryEditDialog.h"
#include "LiabilityTables.h"

#include <optional>

class QComboBox;
class QSpinBox;

// The service-level term dialog on device 17: the organisation chooses the
// contracts offered, then the type, the week days, the daily service window
// (whole hours, sent as from × 100 + to), the reaction minutes and the
// completion hours. Run modally.
class LiabilityEditWidget : public DictionaryEditDialog
{
    Q_OBJECT

public:
    static constexpr int Width = 300;
    static constexpr int MaxWeekDays = 7;
    static constexpr int MaxHour = 24;
    // A month of minutes.
    static constexpr int MaxTime = 44640;

    // liabilityId 0 adds a term; otherwise the dialog works on a copy of the
    // term's replicated row, taken when it comes. orgId above 0 chooses and locks the
    // organisation.
    LiabilityEditWidget(QWidget* parent, int liabilityId, int orgId);

    bool isAdding() const { return m_liabilityId == 0; }
    QComboBox* orgField() const { return m_org; }
    QComboBox* contractField() const { return m_contract; }
    QComboBox* typeField() const { return m_type; }
    QSpinBox* weekDaysField() const { return m_weekDays; }
    QSpinBox* serviceFromField() const { return m_serviceFrom; }
    QSpinBox* serviceToField() const { return m_serviceTo; }
    QSpinBox* reactionField() const { return m_reaction; }
    QSpinBox* completionField() const { return m_completion; }

    // The contracts of the organisation; the term's own one current when
    // it is among them, otherwise none.
    void fillContracts(int orgId);

public slots:
    void request() override;
    void widgetChanged();

private:
    static MoxTModelPtr<LiabilityTableModel> liabilityTable();
    void fillFromTables();

    int m_liabilityId;
    int m_orgId;
    std::optional<LiabilityTableRow> m_found;
    QComboBox* m_org = nullptr;
    QComboBox* m_contract = nullptr;
    QComboBox* m_type = nullptr;
    QSpinBox* m_weekDays = nullptr;
    QSpinBox* m_serviceFrom = nullptr;
    QSpinBox* m_serviceTo = nullptr;
    QSpinBox* m_reaction = nullptr;
    QSpinBox* m_completion = nullptr;
};

#endif // LIABILITYEDITWIDGET_H
