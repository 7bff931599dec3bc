#ifndef JOBEDITWIDGET_H
#define JOBEDITWIDGET_H

#include "DictionaryEditDialog.h"
#include "JobTable.h"

#include <optional>

class QLineEdit;

// The job title dialog: one name, added, changed or viewed on device 13.
// Titles with ids below 10 belong to the system and are not changed here.
// Run modally; keeps its geometry.
class JobEditWidget : public DictionaryEditDialog
{
    Q_OBJECT

public:
    enum Mode { AddMode = 1, EditMode = 2, ViewMode = 3 };
    static constexpr int NameMaxLength = 63;
    static constexpr int Width = 400;
    // The first id the page may change.
    static constexpr int FirstEditableId = FirstEditableConfigId;

    // Without cfgEdit every mode becomes ViewMode.
    JobEditWidget(QWidget* parent, int jobId, int mode);

    int mode() const { return m_mode; }
    QLineEdit* nameField() const { return m_nameField; }

public slots:
    void request() override;

private:
    // The system's own titles are only ever viewed.
    bool looksUpJob() const { return looksUpConfigRow(m_jobId, m_mode == ViewMode); }
    void takeJob();

    int m_jobId;
    int m_mode;
    std::optional<JobTableRow> m_found;
    QLineEdit* m_nameField = nullptr;
};

#endif // JOBEDITWIDGET_H
