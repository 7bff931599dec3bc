#ifndef ISSUEPROJECTEDITWIDGET_H
#define ISSUEPROJECTEDITWIDGET_H

#include "DictionaryEditDialog.h"
#include "IssueProjectTable.h"

#include <optional>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

// One issue project added, changed or shown on device 26 (commands 1 and
// 3). Projects with ids below 10 belong to the system: only viewed. The
// description is plain text both ways.
class IssueProjectEditWidget : public DictionaryEditDialog
{
    Q_OBJECT
public:
    enum Mode { AddMode = 1, EditMode = 2, ViewMode = 3 };
    static constexpr int NameMaxLength = 63;
    static constexpr int Width = 400;
    static constexpr int FirstEditableId = FirstEditableConfigId;

    // Without cfgEdit every mode becomes ViewMode.
    IssueProjectEditWidget(QWidget* parent, int projectId, int mode);

    int mode() const { return m_mode; }
    bool hasProject() const { return m_found.has_value(); }
    QCheckBox* privateBox() const { return m_privateBox; }
    QCheckBox* inactiveBox() const { return m_inactiveBox; }
    QLineEdit* nameField() const { return m_nameField; }
    QPlainTextEdit* descriptionField() const { return m_descriptionField; }

public slots:
    void request() override;

private:
    // The system's own projects are only ever viewed.
    bool looksUpProject() const { return looksUpConfigRow(m_projectId, m_mode == ViewMode); }
    static MoxTModelPtr<IssueProjectTableModel> projectTable();
    void takeProject();

    int m_projectId;
    int m_mode;
    std::optional<IssueProjectTableRow> m_found;
    QCheckBox* m_privateBox = nullptr;
    QCheckBox* m_inactiveBox = nullptr;
    QLineEdit* m_nameField = nullptr;
    QPlainTextEdit* m_descriptionField = nullptr;
};

#endif // ISSUEPROJECTEDITWIDGET_H
