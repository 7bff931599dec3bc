/*
 * Carries one step of a request from the form to the server's answer. A derived constructor calls
 * buildForm() first, because fields() and the comment editor do not exist before it, and then adds
 * its own cells. apply() hands over to the derived submit(), which fills m_step, sends it and
 * passes the result to waitForReply(). The dialog then stays disabled until the waiter's signal
 * reaches takeResultCode() or endWait().
 */
#include "TaskStepDialog.h"

#include "LimitedTextEdit.h"
#include "LinkHandler.h"
#include "MoxWidgetCreator.h"
#include "ReplyWaiter.h"
#include "TableWatch.h"
#include "TaskLookups.h"
#include "TaskTableCvdh.h"
#include "WidgetTips.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace {
constexpr CommMsgHeader::DevId StepTaskDev = 11;
}

TaskStepDialog::TaskStepDialog(QWidget* parent, const TaskTableRow& request, int stepCode, const QString& title,
                               CommMsgHeader::MsgId replyCommand)
    : QDialog(parent)
    , m_request(request)
    , m_title(title)
    , m_replyCommand(replyCommand)
    , m_waiter(new ReplyWaiter(this))
{
    m_step.taskId = request.id;
    // Only the starting value: a derived submit() may replace the code before sending.
    m_step.step = stepCode;
    setWindowTitle(title);
    resize(800, 600);
    m_waiter->setTimeoutSource(ReplyWaiter::TimeoutSource::RxTimeoutAtSend);
    m_waiter->setShortReply(ReplyWaiter::ShortReply::EndWait);
    connect(m_waiter, &ReplyWaiter::replied, this, &TaskStepDialog::takeResultCode);
    connect(m_waiter, &ReplyWaiter::repliedEmpty, this, &TaskStepDialog::endWait);
    connect(m_waiter, &ReplyWaiter::timedOut, this, [this] {
        showErrorCodeTip(this, 2);
        endWait();
    });
}

bool TaskStepDialog::isWaiting() const
{
    return m_waiter->isWaiting();
}

void TaskStepDialog::apply()
{
    // The disabled dialog blocks clicks during a wait, but this public slot can also be called
    // directly.
    if (!isWaiting())
        submit();
}

// Defined here because the header only declares MoxWidgetCreator, and the unique_ptr needs the
// complete type to delete it.
TaskStepDialog::~TaskStepDialog() = default;

QString TaskStepDialog::userIdList(const QList<int>& ids)
{
    QString list;
    for (int id : ids) {
        // For example, the ids 7, 0 and 12 give "7;12;".
        if (id >= 1)
            list += QString::number(id) + QLatin1Char(';');
    }
    return list;
}

QWidget* TaskStepDialog::buildForm(int fieldColumns)
{
    MoxWidgetCreator outer(this, 0, 1);
    auto* area = outer.create<QWidget>();
    // Kept as a member because derived constructors go on adding cells after this method returns;
    // the outer and button creators are needed only here.
    m_fields = std::make_unique<MoxWidgetCreator>(area, 0, fieldColumns);
    outer.addHLine();
    outer.addLabel(tr("Комментарий"));
    m_comment = new LimitedTextEdit(this, CommentMaxLength);
    outer.addWidget(m_comment);
    auto* row = outer.create<QWidget>();
    MoxWidgetCreator buttons(row, 0, 10);
    buttons.addSpacer();
    m_applyButton = buttons.addPushButton(m_title);
    m_applyButton->setDefault(true);
    m_closeButton = buttons.addPushButton(tr("&Закрыть"));
    connect(m_applyButton, &QPushButton::clicked, this, &TaskStepDialog::apply);
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);
    return area;
}

void TaskStepDialog::addInfoRows()
{
    // The pointers are taken by reference, so one lambda sets the members of both rows.
    const auto addRow = [this](const QString& caption, int userId, QLabel*& link, QCheckBox*& email,
                               QCheckBox*& sms) {
        addCaption(caption);
        link = addUserLink(userId);
        addCaption(tr("Уведомление"));
        email = addCheckBox(tr("eMail"));
        sms = addCheckBox(tr("СМС"));
        m_fields->newRow();
    };
    addRow(tr("Создал"), m_request.creatorId, m_creatorLink, m_creatorEmail, m_creatorSms);
    addRow(tr("Исполнитель"), m_request.executorId, m_executorLink, m_executorEmail, m_executorSms);
}

void TaskStepDialog::addCaption(const QString& text)
{
    m_fields->addLabel(text, 1, Qt::AlignLeft | Qt::AlignVCenter);
}

QCheckBox* TaskStepDialog::addCheckBox(const QString& text)
{
    QCheckBox* box = nullptr;
    m_fields->create(box);
    box->setText(text);
    return box;
}

QLabel* TaskStepDialog::addUserLink(int userId)
{
    QLabel* link = nullptr;
    m_fields->create(link);
    styleInfoLabel(link);
    link->setTextFormat(Qt::RichText);
    // Appended before the watch is made, so its callback covers the first link too. The QPointer
    // turns null when the label is destroyed, and the callback then skips it.
    m_userLinks.append({link, userId});
    // One watch serves all links. Later links get their text here at once and are written again
    // whenever the callback runs.
    if (m_userTable) {
        link->setText(taskUserLink(userId));
    } else {
        m_userTable = new TableWatch({"User"}, [this] {
            for (const auto& shown : qAsConst(m_userLinks)) {
                if (shown.first)
                    shown.first->setText(taskUserLink(shown.second));
            }
        }, this);
    }
    LinkHandler::connectLinks(link, SIGNAL(linkActivated(const QString&)));
    return link;
}

void TaskStepDialog::setNotificationBoxes(QCheckBox* creatorEmail, QCheckBox* creatorSms, QCheckBox* executorEmail,
                                          QCheckBox* executorSms)
{
    // Replaces whatever addInfoRows() stored. A null pointer is allowed, as fillNotifications()
    // tests each box.
    m_creatorEmail = creatorEmail;
    m_creatorSms = creatorSms;
    m_executorEmail = executorEmail;
    m_executorSms = executorSms;
}

QString TaskStepDialog::commentText() const
{
    return m_comment->toPlainText().trimmed().left(CommentMaxLength);
}

bool TaskStepDialog::checkComment()
{
    if (!commentText().isEmpty())
        return true;
    m_comment->setFocus(Qt::OtherFocusReason);
    showRequiredFieldTip(m_comment);
    return false;
}

void TaskStepDialog::fillNotifications(int creatorId, int executorId)
{
    QList<int> email;
    QList<int> sms;
    // A missing box counts as unchecked. With creator 5 and executor 8, both e-mail boxes and the
    // executor's SMS box checked, the lists become "5;8;" and "8;". Duplicates stay: if user 5 is
    // both, the e-mail list is "5;5;".
    if (m_creatorEmail && m_creatorEmail->isChecked())
        email << creatorId;
    if (m_executorEmail && m_executorEmail->isChecked())
        email << executorId;
    if (m_creatorSms && m_creatorSms->isChecked())
        sms << creatorId;
    if (m_executorSms && m_executorSms->isChecked())
        sms << executorId;
    m_step.emailUsers = userIdList(email);
    m_step.smsUsers = userIdList(sms);
}

void TaskStepDialog::waitForReply(bool sent)
{
    // Disabled before the wait starts: should wait() report its end at once, endWait() still comes
    // last and leaves the dialog enabled.
    setEnabled(false);
    m_waiter->wait(sent, StepTaskDev, {m_replyCommand});
}

void TaskStepDialog::takeResultCode(int code)
{
    if (code == 0) {
        accept();
        return;
    }
    showReplyErrorTip(this, code);
    endWait();
}

void TaskStepDialog::endWait()
{
    setEnabled(true);
}

void TaskStepDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (QWidget* parent = parentWidget()) {
        // Centres the dialog over its parent: with the parent at x 100 and 1000 wide, a dialog 800
        // wide goes to 100 + 500 - 400 = 200.
        move(parent->pos().x() + parent->width() / 2 - width() / 2,
             parent->pos().y() + parent->height() / 2 - height() / 2);
    }
}
