/*
 * Implements three step dialogs on top of TaskStepDialog: a general step, an agreement with a
 * planned date, and a suspension with a date and a type. Each constructor calls buildForm() before
 * adding fields, and each submit() fills m_step, sends it with sendReqStep() and passes the result
 * to waitForReply(). The agreement sends its date as the second argument, whereas the suspension
 * writes its date and chosen code into m_step. The user's rights decide which types are offered.
 */
#include "TaskStepWidgets.h"

#include "CalendarRange.h"
#include "CurrentUser.h"
#include "IssueVocabulary.h"
#include "LimitedTextEdit.h"
#include "MoxWidgetCreator.h"
#include "RussianDates.h"
#include "ShownTextViews.h"
#include "TaskLookups.h"
#include "TaskTableCvdh.h"
#include "TaskWorkflow.h"
#include "WidgetTips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>

namespace {

bool isInternalUser()
{
    return hasRight(generalRights(), InternalUserRight);
}

QDateTimeEdit* addDateEdit(MoxWidgetCreator& fields, const QString& caption, int columnSpan)
{
    fields.addLabel(caption, 1, Qt::AlignLeft | Qt::AlignVCenter);
    QDateTimeEdit* edit = nullptr;
    fields.create(edit, columnSpan);
    edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    edit->setCalendarPopup(true);
    useRussianDates(edit);
    // The dialogs bound the dates: the pop-up shows which days it takes.
    markDaysOutOfRange(edit);
    return edit;
}

} // namespace

TaskStepWidget::TaskStepWidget(QWidget* parent, const TaskTableRow& request, int stepCode, const QString& title)
    : TaskStepDialog(parent, request, stepCode, title, TaskTableCvdh::ResStep)
{
    setObjectName(QStringLiteral("TaskStepWidget"));
    buildForm(20);
    addInfoRows();
    m_typeLabel = fields().addLabel(tr("Тип"), 1, Qt::AlignLeft | Qt::AlignVCenter);
    fields().create(m_typeCombo, 4);
    m_typeCombo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_typeCombo->addItem(tr("Открытый"), false);
    m_typeCombo->addItem(tr("Внутренний"), true);
    // Nothing is preselected, so whoever sees the combo must choose between open and internal
    // before submit() goes on.
    m_typeCombo->setCurrentIndex(-1);
    // Only an internal user writing a comment gets the choice. Otherwise the combo is hidden, and
    // submit() takes a hidden combo to mean an open step.
    const bool chooseType = stepCode == TaskState::Comment && isInternalUser();
    m_typeLabel->setVisible(chooseType);
    m_typeCombo->setVisible(chooseType);
    fields().newRow();
    fields().addSpacerRow();

    // Must follow addInfoRows(), which creates the box; before that the accessor gives null.
    creatorEmailBox()->setChecked(stepCode == TaskState::Done || stepCode == TaskState::Cancelled);
    if (stepCode == TaskState::Comment && chooseType)
        m_typeCombo->setFocus();
    else
        commentEditor()->setFocus();
}

bool TaskStepWidget::needsComment(int stepCode)
{
    return stepCode == TaskState::Comment || stepCode == TaskState::WorksDone || stepCode == TaskState::PartsUsed
           || stepCode == TaskState::Cancelled;
}

void TaskStepWidget::submit()
{
    // isHidden() reports the explicit setVisible(false) from the constructor. isVisible() would
    // also be false while the dialog itself is not shown, and the check would then be skipped.
    if (!m_typeCombo->isHidden() && !requireChosen(m_typeCombo))
        return;
    // Other steps, such as Done, may go with an empty text.
    if (needsComment(m_step.step) && !checkComment())
        return;
    m_step.text = commentText();
    const bool internal = !m_typeCombo->isHidden() && m_typeCombo->currentData().toBool();
    m_step.flags = internal ? TaskLogTableRow::InternalStep : TaskLogTableRow::OpenStep;
    fillNotifications(m_request.creatorId, m_request.executorId);
    waitForReply(TaskTableCvdh::sendReqStep(m_step, QDateTime()));
}

void TaskStepWidget::taskToUserWidgetChanged(int index)
{
    Q_UNUSED(index)
}

void TaskStepWidget::taskStateWidgetChanged(int index)
{
    Q_UNUSED(index)
}

TaskStepAgreementWidget::TaskStepAgreementWidget(QWidget* parent, const TaskTableRow& request, const QString& title)
    : TaskStepDialog(parent, request, TaskState::Agreed, title, TaskTableCvdh::ResStep)
{
    setObjectName(QStringLiteral("TaskStepAgreementWidget"));
    buildForm(20);
    addInfoRows();
    m_dateEdit = addDateEdit(fields(), tr("Запланированная дата проведения работ"), 4);
    fields().newRow();
    fields().addSpacerRow();
    if (request.registered.isValid())
        m_dateEdit->setMinimumDateTime(request.registered);
    // Qt keeps the value within the range, so if the registration time is later than the suggested
    // hour, the edit shows the registration time.
    m_dateEdit->setDateTime(nextFullHour(QDateTime::currentDateTime()));
    creatorEmailBox()->setChecked(true);
    m_dateEdit->setFocus();
}

QDateTime TaskStepAgreementWidget::nextFullHour(const QDateTime& now)
{
    const QTime t = now.time();
    // Adds what is left of the hour: at 14:25:10 that is 3600 - 1500 - 10 = 2090 seconds, giving
    // 15:00:00. At exactly 14:00:00 a whole hour is added, and after 23:00 the date moves on to
    // the next day.
    return now.addSecs(3600 - t.minute() * 60 - t.second());
}

void TaskStepAgreementWidget::submit()
{
    // The comment is optional here, so checkComment() is not called.
    m_step.text = commentText();
    m_step.flags = TaskLogTableRow::OpenStep;
    fillNotifications(m_request.creatorId, m_request.executorId);
    waitForReply(TaskTableCvdh::sendReqStep(m_step, m_dateEdit->dateTime()));
}

TaskStepSuspendWidget::TaskStepSuspendWidget(QWidget* parent, const TaskTableRow& request, int stepCode,
                                             const QString& title)
    : TaskStepDialog(parent, request, stepCode, title, TaskTableCvdh::ResStep)
{
    setObjectName(QStringLiteral("TaskStepSuspendWidget"));
    buildForm(2);
    // Taken once, so that the upper bound and the starting value are the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    m_dateEdit = addDateEdit(fields(), tr("Дата"), 1);
    if (request.registered.isValid())
        m_dateEdit->setMinimumDateTime(request.registered);
    // Set after the minimum on purpose of order: if the registration time is later than now, Qt
    // lowers the minimum to this maximum, and the range stays valid.
    m_dateEdit->setMaximumDateTime(now);
    m_dateEdit->setDateTime(now);
    fields().addLabel(tr("Тип"), 1, Qt::AlignLeft | Qt::AlignVCenter);
    fields().create(m_typeCombo);
    m_typeCombo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QList<int> codes;
    if (isInternalUser())
        codes << TaskState::Suspended << TaskState::SuspendedByService << TaskState::SuspendedForParts;
    codes << TaskState::SuspendedByClient;
    for (int code : codes) {
        // A code the dictionary lacks would have an empty name, so it is left out. If no code is
        // found, the combo stays empty and there is nothing to choose.
        if (hasTaskState(code))
            m_typeCombo->addItem(taskStateText(code), code);
    }
    // The states' names are the server's.
    ShownText::fitCombo(m_typeCombo);
    m_typeCombo->setCurrentIndex(-1);
    fields().addSpacerRow();
    m_typeCombo->setFocus();
}

quint64 TaskStepSuspendWidget::flagsOf(int code)
{
    return isInternalSuspendStep(code) ? TaskLogTableRow::InternalStep : TaskLogTableRow::OpenStep;
}

void TaskStepSuspendWidget::submit()
{
    if (!requireChosen(m_typeCombo) || !checkComment())
        return;
    m_step.time = m_dateEdit->dateTime();
    // The chosen type is itself the step code and replaces the one given to the constructor, so
    // the flags must be worked out after this line.
    m_step.step = m_typeCombo->currentData().toInt();
    m_step.text = commentText();
    m_step.flags = flagsOf(m_step.step);
    // This form has no info rows and so no notification boxes, which is why fillNotifications() is
    // not called.
    waitForReply(TaskTableCvdh::sendReqStep(m_step, QDateTime()));
}
