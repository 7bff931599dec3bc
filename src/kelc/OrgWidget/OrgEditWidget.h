#ifndef ORGEDITWIDGET_H
#define ORGEDITWIDGET_H

#include "DictionaryEditDialog.h"
#include "OrgTable.h"

#include <QPair>

#include <optional>

class QLineEdit;
class QTabWidget;
class QTextEdit;

// The organisation dialog on device 9: name and contacts on "Общее", and
// the organisation's four message templates, each on a tab of its own.
// The e-mail templates are kept as the subject, a line feed, then the text.
// Run modally.
class OrgEditWidget : public DictionaryEditDialog
{
    Q_OBJECT

public:
    enum Mode { AddMode = 1, EditMode = 2 };
    static constexpr int FieldMaxLength = 63;
    static constexpr int Width = 400;
    static constexpr int Height = 400;

    // orgId 0 adds an organisation, whatever the mode; otherwise the dialog
    // works on a copy of the organisation's replicated row, taken when it
    // comes.
    OrgEditWidget(QWidget* parent, int orgId, int mode);

    int mode() const { return m_mode; }
    QTabWidget* tabs() const { return m_tabs; }
    QLineEdit* nameField() const { return m_name; }
    QLineEdit* phoneField() const { return m_phone; }
    QLineEdit* emailField() const { return m_email; }
    QLineEdit* siteField() const { return m_site; }
    QLineEdit* newTaskSubjectField() const { return m_newTaskSubject; }
    QTextEdit* newTaskTextField() const { return m_newTaskText; }
    QLineEdit* taskStateSubjectField() const { return m_taskStateSubject; }
    QTextEdit* taskStateTextField() const { return m_taskStateText; }
    QTextEdit* newTaskSmsField() const { return m_newTaskSms; }
    QTextEdit* taskStateSmsField() const { return m_taskStateSms; }

    // (subject, text) of a stored e-mail template: the subject ends at the
    // first line feed and loses its carriage returns. A template without a
    // line feed has no subject: all of it is text.
    static QPair<QString, QString> splitTemplate(const QString& stored);
    // The subject, a line feed, the text: always with the line feed.
    static QString joinTemplate(const QString& subject, const QString& text);

public slots:
    void request() override;

private:
    static MoxTModelPtr<OrgTableModel> orgTable();
    void takeOrganisation();
    static void showTemplate(const QString& stored, QLineEdit* subject, QTextEdit* text);
    QWidget* addTemplateTab(const QString& title, QLineEdit*& subject, QTextEdit*& text);
    QTextEdit* addSmsTab(const QString& title);

    int m_orgId;
    int m_mode;
    std::optional<OrgTableRow> m_found;
    QTabWidget* m_tabs = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_phone = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_site = nullptr;
    QLineEdit* m_newTaskSubject = nullptr;
    QTextEdit* m_newTaskText = nullptr;
    QLineEdit* m_taskStateSubject = nullptr;
    QTextEdit* m_taskStateText = nullptr;
    QTextEdit* m_newTaskSms = nullptr;
    QTextEdit* m_taskStateSms = nullptr;
};

#endif // ORGEDITWIDGET_H
