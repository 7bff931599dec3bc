#ifndef TASKSTEPWIDGETS_H
#define TASKSTEPWIDGETS_H

#include "TaskStepDialog.h"

#include <QDateTime>

class QComboBox;
class QDateTimeEdit;
class QLabel;

// A step with a comment and notifications: the comment itself (2, which an
// internal user may mark internal), acceptance, completion, the report
// steps, closing and cancelling.
class TaskStepWidget : public TaskStepDialog
{
    Q_OBJECT
public:
    TaskStepWidget(QWidget* parent, const TaskTableRow& request, int stepCode, const QString& title);

    QComboBox* typeCombo() const { return m_typeCombo; }
    QLabel* typeLabel() const { return m_typeLabel; }

    // Steps that cannot go without a comment.
    static bool needsComment(int stepCode);

protected:
    void submit() override;

public slots:
    // Kept for the form's signals; they change nothing.
    void taskToUserWidgetChanged(int index);
    void taskStateWidgetChanged(int index);

private:
    QLabel* m_typeLabel = nullptr;
    QComboBox* m_typeCombo = nullptr;
};

// Agreement (400): the planned date of the works.
class TaskStepAgreementWidget : public TaskStepDialog
{
    Q_OBJECT
public:
    TaskStepAgreementWidget(QWidget* parent, const TaskTableRow& request, const QString& title);

    QDateTimeEdit* dateEdit() const { return m_dateEdit; }
    // The next full hour after now, milliseconds kept.
    static QDateTime nextFullHour(const QDateTime& now);

protected:
    void submit() override;

public slots:

private:
    QDateTimeEdit* m_dateEdit = nullptr;
};

// Suspension: its date and its type among the suspension states the state
// dictionary holds (the service's own types for internal users only).
class TaskStepSuspendWidget : public TaskStepDialog
{
    Q_OBJECT
public:
    TaskStepSuspendWidget(QWidget* parent, const TaskTableRow& request, int stepCode, const QString& title);

    QDateTimeEdit* dateEdit() const { return m_dateEdit; }
    QComboBox* typeCombo() const { return m_typeCombo; }

    // Open (1) or internal (2) for a suspension code.
    static quint64 flagsOf(int code);

protected:
    void submit() override;

public slots:

private:
    QDateTimeEdit* m_dateEdit = nullptr;
    QComboBox* m_typeCombo = nullptr;
};

#endif // TASKSTEPWIDGETS_H
