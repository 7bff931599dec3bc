#ifndef GROUPEDITWIDGET_H
#define GROUPEDITWIDGET_H

#include "DictionaryEditDialog.h"
#include "GroupTable.h"

#include <optional>

class QLineEdit;
class QTableWidget;

// The group dialog: a name and the 30 rights of the dialog's key table,
// added, changed or viewed on device 12. Groups with ids below 10 belong to
// the system and are not changed here. Run modally; keeps its geometry.
class GroupEditWidget : public DictionaryEditDialog
{
    Q_OBJECT

public:
    enum Mode { AddMode = 1, EditMode = 2, ViewMode = 3 };
    enum Column { CategoryColumn = 0, CaptionColumn = 1, ValueColumn = 2 };
    static constexpr int NameMaxLength = 63;
    static constexpr int Size = 600;
    static constexpr int RowHeight = 18;
    static constexpr int ColumnWidth = 512;
    // The first id the dialog may change.
    static constexpr int FirstEditableId = FirstEditableConfigId;

    // Without cfgEdit every mode becomes ViewMode.
    GroupEditWidget(QWidget* parent, int groupId, int mode);

    int mode() const { return m_mode; }
    QLineEdit* nameField() const { return m_nameField; }
    QTableWidget* rightsTable() const { return m_rightsTable; }

    // Shows the rights of the group: check boxes to edit, "X" marks to view.
    void fillRightsTable(const GroupTableRow& group);
    // Sets or clears the bit of each of the 30 rows and sets bit 0 of mask 1;
    // every other bit of the group keeps its value.
    void collectRights(GroupTableRow& group) const;

public slots:
    void request() override;

private:
    // The system's own groups are only ever viewed.
    bool looksUpGroup() const { return looksUpConfigRow(m_groupId, m_mode == ViewMode); }
    void takeGroup();

    int m_groupId;
    int m_mode;
    std::optional<GroupTableRow> m_found;
    QLineEdit* m_nameField = nullptr;
    QTableWidget* m_rightsTable = nullptr;
};

#endif // GROUPEDITWIDGET_H
