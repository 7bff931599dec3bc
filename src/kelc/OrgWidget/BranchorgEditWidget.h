#ifndef BRANCHORGEDITWIDGET_H
#define BRANCHORGEDITWIDGET_H

#include "BranchorgTable.h"
#include "DictionaryEditDialog.h"

#include <optional>

class QComboBox;
class QLineEdit;

// The branch dialog: a name and the organisation the branch belongs to,
// added or changed on device 10. Works on a copy of the branch's row, so a
// push that replaces the table while the dialog runs leaves it intact.
// Without cfgEdit or trmEdit nothing is offered to send.
class BranchorgEditWidget : public DictionaryEditDialog
{
    Q_OBJECT

public:
    enum Mode { AddMode = 1, EditMode = 2 };
    static constexpr int NameMaxLength = 63;
    static constexpr int Width = 300;

    // Branch id 0 makes an add dialog; another id edits that branch once
    // its row came.
    BranchorgEditWidget(QWidget* parent, int branchId, int mode);

    int mode() const { return m_mode; }
    const std::optional<BranchorgTableRow>& found() const { return m_found; }
    QLineEdit* nameField() const { return m_nameField; }
    QComboBox* orgField() const { return m_orgField; }

public slots:
    void request() override;

private:
    static MoxTModelPtr<BranchorgTableModel> branchTable();
    void fillFromTables();
    void fillOrganisations();

    int m_branchId;
    int m_mode;
    std::optional<BranchorgTableRow> m_found;
    QLineEdit* m_nameField = nullptr;
    QComboBox* m_orgField = nullptr;
};

#endif // BRANCHORGEDITWIDGET_H
