#ifndef TASKNEWWIDGET_H
#define TASKNEWWIDGET_H

#include "TaskTableRow.h"

#include <QDialog>

class LimitedTextEdit;
class QComboBox;
class QPushButton;
class ReplyWaiter;
class TableWatch;

// "Создать заявку": registers a new service request on one terminal with
// its type and description. The request always starts registered, for the
// system executor; the server fills in the creator. The terminal's line and
// the types follow their tables: opened before they came, the dialog says it
// waits and registers nothing until they do.
class TaskNewWidget : public QDialog
{
    Q_OBJECT
public:
    static constexpr int DescriptionMaxLength = 2047;

    TaskNewWidget(QWidget* parent, int trmId);

    // Plain text only; what does not fit the editor is left out.
    void setDescription(const QString& text);

    QComboBox* trmCombo() const { return m_trmCombo; }
    QComboBox* typeCombo() const { return m_typeCombo; }
    LimitedTextEdit* descriptionEditor() const { return m_description; }
    QPushButton* appendButton() const { return m_appendButton; }
    ReplyWaiter* waiter() const { return m_waiter; }
    TableWatch* tables() const { return m_tables; }
    // The record the next press sends (registered aside).
    TaskTableRow taskRecord() const;

    // "org. intnum. city, address" of a terminal; empty when the terminal,
    // its organisation or its city is unknown.
    static QString terminalText(int trmId);

public slots:
    void appendTask();

private:
    void fillFromTables();
    void endWait();

    int m_trmId;
    QComboBox* m_trmCombo;
    QComboBox* m_typeCombo;
    LimitedTextEdit* m_description;
    QPushButton* m_appendButton;
    ReplyWaiter* m_waiter;
    TableWatch* m_tables = nullptr;
};

#endif // TASKNEWWIDGET_H
