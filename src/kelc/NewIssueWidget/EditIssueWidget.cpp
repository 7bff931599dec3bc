#include "EditIssueWidget.h"

#include "DragDropTextEdit.h"
#include "IssueProjectWidget.h"
#include "IssueTableCvdh.h"
#include "MoxHelpers.h"
#include "RootModel.h"
#include "ShownText.h"
#include "WidgetTips.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

EditIssueWidget::EditIssueWidget(QWidget* parent, int issueId, const QString& projectName,
                                 const ExecutorChoices& executors)
    : IssueFormDialog(parent, executors, QStringLiteral("EditIssueWidget"))
{
    m_issue.id = issueId;
    setWindowTitle(tr("Изменить задачу"));
    setOkButtonText(tr("&Изменить задачу"));
    connect(okButton(), &QPushButton::clicked, this, &EditIssueWidget::editIssue);

    m_projectField = new QLineEdit(ShownText::bounded(projectName), this);
    m_projectField->setReadOnly(true);
    setProjectField(m_projectField);

    executorCombo()->setCurrentIndex(-1);
    connect(executorCombo(), QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &EditIssueWidget::toUserWidgetCurrentIndexChanged);
    connect(deadlineEdit(), &QDateEdit::dateChanged, this, [this] {
        if (m_loaded)
            m_deadlineChanged = true;
    });

    // Nothing can be changed before the issue is here. The load gives up
    // after the usual reply time; the form then stays disabled, and the
    // dialog, which keeps its input all along, can be closed.
    m_loadTimer.setSingleShot(true);
    connect(&m_loadTimer, &QTimer::timeout, this, [this] { loadFailed(serverNoAnswerText()); });
    setFormEnabled(false);
    if (issueId > 0 && IssueTableCvdh::sendReqGetForEdit(issueId)) {
        m_loadPending = true;
        const CommClientModel* comm = commClientModel();
        const int timeout = comm ? comm->rxTimeout->value() : 5000;
        if (timeout > 0)
            m_loadTimer.start(timeout);
    }
}

EditIssueWidget::~EditIssueWidget() = default;

void EditIssueWidget::issueProjectWidgetButtonClicked()
{
    // No control of the dialog leads here: projects are managed in the
    // projects tab.
    IssueProjectWidget window(this);
    window.exec();
}

void EditIssueWidget::toUserWidgetCurrentIndexChanged(int)
{
    // Changing the executor leaves the notification as the user chose it.
}

bool EditIssueWidget::takeMessage(CommMsgHeader::MsgId msgId, MoxIStream& body)
{
    if (msgId != IssueTableCvdh::ResGetForEdit || !m_loadPending)
        return false;
    qint32 code = 0;
    IssueTableRow row;
    if (!IssueTableVD::readIssueReply(body, code, row)) {
        // A refusal carries no issue: it is the answer to the load that
        // waits, said at once.
        if (code == 0)
            return false;
        loadFailed(replyErrorText(code));
        return true;
    }
    if (row.id != m_issue.id)
        return false;
    m_loadTimer.stop();
    m_loadPending = false;
    m_issue = row;
    fill();
    return true;
}

void EditIssueWidget::fill()
{
    int executor = -1;
    for (int i = 0; i < executorCombo()->count(); ++i) {
        if (executorCombo()->itemData(i).toInt() == m_issue.executorId) {
            executor = i;
            break;
        }
    }
    executorCombo()->setCurrentIndex(executor);
    durationEdit()->setText(durationText(m_issue.estimate));
    if (m_issue.deadline.isValid() && m_issue.deadline.date() > deadlineEdit()->minimumDate())
        deadlineEdit()->setDate(m_issue.deadline.date());
    else
        deadlineEdit()->setDate(deadlineEdit()->minimumDate());
    subjectEdit()->setText(m_issue.subject);
    m_issue.description.replace(QLatin1Char('\''), QLatin1Char('"'));
    QString shown = m_issue.description;
    shown.replace(QLatin1Char('\n'), QLatin1String("<br />"));
    descriptionEdit()->projectId = m_issue.projectId;
    descriptionEdit()->setCommentHtml(shown);
    m_loaded = true;
    m_deadlineChanged = false;
    setFormEnabled(true);
}

void EditIssueWidget::loadFailed(const QString& text)
{
    m_loadTimer.stop();
    m_loadPending = false;
    showMessageLabel(this, text);
}

void EditIssueWidget::editIssue()
{
    if (!m_loaded || isSending() || !checkExecutor() || !checkDuration() || !checkSubject())
        return;
    IssueTableRow row = m_issue;
    // A deadline the date field cannot show (today or earlier) stays as
    // loaded unless the user picked another.
    if (m_deadlineChanged)
        row.deadline = chosenDeadline();
    fillRow(row);
    send(IssueTableCvdh::sendReqEdit(row), IssueTableCvdh::ResEdit);
}
