#ifndef ISSUESTEPWIDGET_H
#define ISSUESTEPWIDGET_H

#include "IssueFormDialog.h"
#include "IssueTable.h"

#include <QDialog>

class DragDropTextEdit;
class QComboBox;
class QDateTimeEdit;
class QListWidget;
class QPushButton;
class IssueChangeWait;

// A comment of nothing but blanks and line breaks is no comment.
bool isBlankComment(const QString& text);

// Confirms one change of an issue's state with its details (the new
// executor, the SMS notification, a comment) and sends it as a step.
class IssueStepWidget : public QDialog
{
    Q_OBJECT
public:
    IssueStepWidget(QWidget* parent, const ExecutorChoices& candidates, const IssueTableRow& issue, int code,
                    const QString& title);
    ~IssueStepWidget() override;

    QListWidget* candidateList() const { return m_candidateList; }
    DragDropTextEdit* stepEditor() const { return m_stepEditor; }
    QComboBox* notifySelector() const { return m_stepNotifySelector; }
    QPushButton* confirmButton() const { return m_confirm; }
    const IssueTableRow& stepRow() const { return m_stepRow; }

public slots:
    void apply();

protected:
    void showEvent(QShowEvent* event) override;

private:
    ExecutorChoices m_candidates;
    IssueTableRow m_issue;
    QString m_title;
    IssueTableRow m_stepRow;
    int m_code;
    QListWidget* m_candidateList;
    DragDropTextEdit* m_stepEditor;
    QDateTimeEdit* m_stepDateEdit;
    QComboBox* m_stepNotifySelector;
    QPushButton* m_confirm;
    IssueChangeWait* m_wait;
};

#endif // ISSUESTEPWIDGET_H
