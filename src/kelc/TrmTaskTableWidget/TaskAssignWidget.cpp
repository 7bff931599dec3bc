/*
 * Builds the dialog step that hands a request to an executor. The form is laid out first, and a
 * table watch then fills the executor list from the user, group and city tables, filling it anew
 * as they change. The list is worked out by a static function that depends only on the tables,
 * rights and user id passed to it. On submit the chosen user, the comment and the notification
 * choices go into the step record, which is sent as the assignment command, and the dialog waits
 * for the reply.
 */
#include "TaskAssignWidget.h"

#include "CurrentUser.h"
#include "IssueVocabulary.h"
#include "LimitedTextEdit.h"
#include "MoxWidgetCreator.h"
#include "ShownTextViews.h"
#include "StaticTableModel.h"
#include "TableWatch.h"
#include "TaskLookups.h"
#include "TaskTableCvdh.h"
#include "TaskWorkflow.h"
#include "UserTable.h"
#include "WidgetTips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

namespace {
// Index into a group's masks array of the mask that is tested for the right to receive requests.
constexpr int TaskMask = 3;
}

TaskAssignWidget::TaskAssignWidget(QWidget* parent, const TaskTableRow& request, const QString& title)
    : TaskStepDialog(parent, request, TaskState::Assigned, title, TaskTableCvdh::ResAssign)
{
    setObjectName(QStringLiteral("TaskAssignWidget"));
    buildForm(20);
    MoxWidgetCreator& f = fields();
    addCaption(tr("Создал"));
    m_creatorLink = addUserLink(request.creatorId);
    addCaption(tr("Уведомление"));
    QCheckBox* creatorSms = addCheckBox(tr("СМС"));
    QCheckBox* creatorEmail = addCheckBox(tr("eMail"));
    f.newRow();
    addCaption(tr("Исполнитель"));
    f.create(m_executorCombo);
    m_executorCombo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    addCaption(tr("Уведомление"));
    QCheckBox* executorEmail = addCheckBox(tr("eMail"));
    QCheckBox* executorSms = addCheckBox(tr("СМС"));
    f.newRow();
    f.addSpacerRow();
    // The creator's boxes are made SMS first and the executor's eMail first, yet both pairs are
    // passed eMail first; keep the argument order when the layout changes.
    setNotificationBoxes(creatorEmail, creatorSms, executorEmail, executorSms);
    creatorEmail->setChecked(true);
    executorEmail->setChecked(true);
    executorSms->setChecked(true);

    connect(m_executorCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TaskAssignWidget::taskToUserWidgetChanged);
    m_executorCombo->setFocus();
    // The card's step may come before the users and groups did: the
    // choices follow their tables, and nothing is assigned until they came.
    m_tables = new TableWatch({"User", "Group", "City"}, [this] { fillFromTables(); }, this);
    m_tables->sayOn(this);
    m_tables->holdBack(applyButton());
}

void TaskAssignWidget::fillFromTables()
{
    // The link text is built again on each fill, since the creator's name comes from tables that
    // may arrive after the form was built.
    m_creatorLink->setText(taskUserLink(request().creatorId));
    // The executor chosen stays chosen while he is offered; else the
    // request's own.
    const int chosen =
        m_executorCombo->currentIndex() >= 0 ? m_executorCombo->currentData().toInt() : request().executorId;
    // Clearing and refilling move the current index several times; the blocker keeps those steps
    // from being signalled as choices.
    const QSignalBlocker blocker(m_executorCombo);
    m_executorCombo->clear();
    for (const Choice& choice : executorChoices(taskTables(), taskRights(), currentUserId()))
        m_executorCombo->addItem(choice.first, choice.second);
    ShownText::fitCombo(m_executorCombo);
    // A sole choice is selected at once. With more, a chosen id that is no longer offered gives
    // -1, so nobody is selected and submit() asks for an executor.
    m_executorCombo->setCurrentIndex(m_executorCombo->count() == 1 ? 0 : m_executorCombo->findData(chosen));
}

QList<TaskAssignWidget::Choice> TaskAssignWidget::executorChoices(const StaticTableModel* tables, quint64 rights,
                                                                  int selfId)
{
    // The list stays empty until both users and groups are there; a missing city table only drops
    // the city from the text.
    QList<Choice> choices;
    if (!tables || !tables->userTableModel || !tables->groupTableModel)
        return choices;
    // The Assign right lifts the limit even for a user who also holds AssignSelf.
    const bool onlySelf = !hasRight(rights, TaskRight::Assign) && hasRight(rights, TaskRight::AssignSelf);
    const CityTable* cities = tables->cityTableModel ? tables->cityTableModel->table() : nullptr;
    for (const UserTableRow* user : tables->userTableModel->table()->rows()) {
        if (!isPersonUserId(user->id) || user->extraFlag != 0)
            continue;
        if (onlySelf && user->id != selfId)
            continue;
        // The user's extraInt is looked up as the group id; a user whose group is not in the table
        // is left out.
        const GroupTableRow* group = tables->groupTableModel->table()->rowById(user->extraInt);
        if (!group || !hasRight(group->masks[TaskMask], TaskRight::Recept))
            continue;
        QString text = user->name;
        if (const CityTableRow* city = cities ? cities->rowById(user->city_id) : nullptr)
            text += QStringLiteral(" (") + city->name + QLatin1Char(')');
        choices << Choice(text, user->id);
    }
    return choices;
}

void TaskAssignWidget::submit()
{
    // An index of -1 means no executor: the field gets the focus and a tip, and nothing is sent.
    if (m_executorCombo->currentIndex() < 0) {
        m_executorCombo->setFocus(Qt::OtherFocusReason);
        showRequiredFieldTip(m_executorCombo);
        return;
    }
    const int executor = m_executorCombo->currentData().toInt();
    m_step.flags = TaskLogTableRow::OpenStep;
    // The log text takes the executor as shown in the list, city included, on a line of its own
    // above the comment.
    m_step.text = tr("Исполнитель: ") + m_executorCombo->currentText() + QLatin1Char('\n') + commentText();
    fillNotifications(m_request.creatorId, executor);
    // The step must be complete by now, because the command is built from m_step as it stands.
    waitForReply(TaskTableCvdh::sendReqAssign(m_step, executor));
}

void TaskAssignWidget::taskToUserWidgetChanged(int index)
{
    Q_UNUSED(index)
}

void TaskAssignWidget::taskStateWidgetChanged(int index)
{
    Q_UNUSED(index)
}
