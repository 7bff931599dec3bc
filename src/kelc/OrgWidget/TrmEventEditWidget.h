#ifndef TRMEVENTEDITWIDGET_H
#define TRMEVENTEDITWIDGET_H

#include "DictionaryEditDialog.h"
#include "TrmEventTable.h"

#include <optional>

class QCheckBox;
class QLineEdit;
class QTabWidget;
class QTextEdit;
class TetmaskComboBoxWidget;
class TrmStateMaskWidget;

// The terminal event dialog: texts, code, type, switches and state mask of
// one event, added or changed on device 18. An existing event opened without
// editing is locked: the description tab alone, read-only, no "&ОК";
// "&Править" (for trmEdit) unlocks and locks it again. Run modally; keeps
// its geometry and its tab.
class TrmEventEditWidget : public DictionaryEditDialog
{
    Q_OBJECT

public:
    static const QString ObjectName;  // "TrmEventEditWidget"
    static constexpr int Size = 480;
    // The switch bytes as the dialog writes them.
    static constexpr qint8 SmsOn = 1;
    static constexpr qint8 SmsOff = qint8(0xFF);
    static constexpr qint8 TaskOn = 1;
    static constexpr qint8 TaskOff = 0;

    // A null row adds a new event. The row is copied at once: the table it
    // comes from may change while the dialog runs.
    TrmEventEditWidget(QWidget* parent, const TrmEventTableRow* row, bool editing);
    ~TrmEventEditWidget() override;

    bool editing() const { return m_editing; }
    // An existing event shown without editing.
    bool isLocked() const { return m_found && !m_editing; }

    QTabWidget* tabs() const { return m_tabs; }
    QWidget* descriptionPage() const { return m_descriptionPage; }
    QWidget* parametersPage() const { return m_parametersPage; }
    QWidget* maskPage() const { return m_maskPage; }
    QLineEdit* nameField() const { return m_nameField; }
    QTextEdit* descriptionField() const { return m_descriptionField; }
    QTextEdit* descripEnField() const { return m_descripEnField; }
    QLineEdit* codeField() const { return m_codeField; }
    TetmaskComboBoxWidget* typeField() const { return m_typeField; }
    QCheckBox* autotaskBox() const { return m_autotaskBox; }
    QCheckBox* sendsmsBox() const { return m_sendsmsBox; }
    TrmStateMaskWidget* maskField() const { return m_maskField; }
    QPushButton* editButton() const { return m_editButton; }

    // The row "&ОК" sends, from the fields as they are.
    TrmEventTableRow collectRow() const;

public slots:
    void request() override;
    // Shows the mode; from "&Править" it flips editing first.
    void updateViewMode();

private:
    std::optional<TrmEventTableRow> m_found;
    bool m_editing;
    QTabWidget* m_tabs = nullptr;
    QWidget* m_descriptionPage = nullptr;
    QWidget* m_parametersPage = nullptr;
    QWidget* m_maskPage = nullptr;
    QLineEdit* m_nameField = nullptr;
    QTextEdit* m_descriptionField = nullptr;
    QTextEdit* m_descripEnField = nullptr;
    QLineEdit* m_codeField = nullptr;
    TetmaskComboBoxWidget* m_typeField = nullptr;
    QCheckBox* m_autotaskBox = nullptr;
    QCheckBox* m_sendsmsBox = nullptr;
    TrmStateMaskWidget* m_maskField = nullptr;
    QPushButton* m_editButton = nullptr;
};

#endif // TRMEVENTEDITWIDGET_H
