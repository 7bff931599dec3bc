/*
 * Builds a dialog that gathers the details of one state change and sends them as a step. The
 * constructor copies the issue into m_stepRow, creates the fields and hides those its code does
 * not use; apply() then checks what is required, completes m_stepRow and passes the outcome of the
 * send to m_wait. Which fields are hidden is itself state: apply() asks for an executor just when
 * the list is not hidden.
 */
#include "IssueStepWidget.h"

#include "DragDropTextEdit.h"
#include "IssueChangeWait.h"
#include "IssueTableCvdh.h"
#include "MoxHelpers.h"
#include "MoxSettings.h"
#include "RussianDates.h"
#include "ShownText.h"
#include "ShownTextViews.h"
#include "WidgetTips.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// False for the four codes whose dialog hides the comment editor. The constructor and the
// destructor both ask here, so a dialog that did not take the stored geometry does not overwrite
// it either.
bool keepsGeometry(int code)
{
    return code != 200 && code != 300 && code != 401 && code != 600;
}

bool needsText(int code)
{
    return code == 2 || code == 700 || code == 710 || code == 900;
}

} // namespace

// Just one spelling of the line break is removed; any other tag counts as text. Two breaks with
// blanks between them leave an empty string and so are blank, while a single letter among them is
// not.
bool isBlankComment(const QString& text)
{
    QString rest = text;
    rest.remove(QStringLiteral("<br />"));
    return rest.simplified().isEmpty();
}

IssueStepWidget::IssueStepWidget(QWidget* parent, const ExecutorChoices& candidates, const IssueTableRow& issue,
                                 int code, const QString& title)
    : QDialog(parent)
    , m_candidates(personChoices(candidates))
    , m_issue(issue)
    , m_title(title)
    , m_stepRow(issue)
    , m_code(code)
    , m_wait(new IssueChangeWait(this))
{
    m_stepRow.state = code;
    setAcceptDrops(true);
    setObjectName(QStringLiteral("IssueStepWidget"));
    setWindowTitle(title);

    auto* fields = new QWidget(this);
    auto* grid = new QGridLayout(fields);
    grid->setContentsMargins(3, 3, 3, 3);

    auto* dateCaption = new QLabel(tr("Дата"), fields);
    m_stepDateEdit = new QDateTimeEdit(fields);
    m_stepDateEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_stepDateEdit->setCalendarPopup(true);
    useRussianDates(m_stepDateEdit);
    const QDateTime now = QDateTime::currentDateTime();
    m_stepDateEdit->setDateTime(now);
    if (issue.created.isValid())
        m_stepDateEdit->setMinimumDateTime(issue.created);
    m_stepDateEdit->setMaximumDateTime(now);
    // Hidden for every code, but apply() still reads the value: the step carries the moment the
    // dialog was built, not the moment of the button press.
    dateCaption->hide();
    m_stepDateEdit->hide();
    grid->addWidget(dateCaption, 0, 0);
    grid->addWidget(m_stepDateEdit, 0, 1);

    m_candidateList = new QListWidget(fields);
    m_candidateList->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_candidateList->setItemDelegate(new ShownTextDelegate(m_candidateList));
    for (const ExecutorChoice& candidate : qAsConst(m_candidates)) {
        // As long as a name in a combo box: the list is as wide as its
        // widest name.
        auto* item = new QListWidgetItem(ShownText::bounded(candidate.first, ShownText::MaxLineLength), m_candidateList);
        item->setData(Qt::UserRole, candidate.second);
    }
    if (m_candidates.size() == 1)
        m_candidateList->setCurrentRow(0);
    m_candidateList->setHidden(code != 200);
    // The list has no caption: it takes the whole width, and at least the
    // width of its longest name with a scroll bar beside it.
    m_candidateList->setMinimumWidth(m_candidateList->sizeHintForColumn(0) + 2 * m_candidateList->frameWidth()
                                     + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_candidateList));
    grid->addWidget(m_candidateList, 1, 0, 1, 3);

    auto* notifyCaption = new QLabel(tr("Уведомление"), fields);
    notifyCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_stepNotifySelector = new QComboBox(fields);
    m_stepNotifySelector->addItem(tr("Нет"), -1);
    m_stepNotifySelector->addItem(tr("Отправить СМС"), 1);
    // The SMS is preselected just for codes 600 and 200, and not when the creator is also the
    // present executor. The new executor is not known yet at this point.
    const bool smsFirst = (code == 600 || code == 200) && issue.creatorId != issue.executorId;
    m_stepNotifySelector->setCurrentIndex(smsFirst ? 1 : 0);
    grid->addWidget(notifyCaption, 2, 0);
    grid->addWidget(m_stepNotifySelector, 2, 1);
    grid->setColumnStretch(2, 1);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    m_stepEditor = new DragDropTextEdit(this);
    m_stepEditor->projectId = issue.projectId;
    m_stepEditor->setHidden(code == 200);

    if (code == 300 || code == 401 || code == 600) {
        m_candidateList->hide();
        m_stepEditor->hide();
        m_stepDateEdit->hide();
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_confirm = new QPushButton(title, this);
    m_confirm->setDefault(true);
    connect(m_confirm, &QPushButton::clicked, this, &IssueStepWidget::apply);
    buttons->addWidget(m_confirm);
    auto* cancel = new QPushButton(tr("&Отмена"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->addWidget(fields);
    layout->addWidget(line);
    layout->addWidget(m_stepEditor, 1);
    layout->addLayout(buttons);

    if (code == 200)
        m_candidateList->setFocus();
    else if (!QList<int>({300, 400, 500, 600, 700, 800, 900}).contains(code))
        m_stepEditor->setFocus();

    if (keepsGeometry(code)) {
        // The default size comes first; after the restore it would overwrite the restored one.
        resize(800, 600);
        MoxUserSettings().restoreWidgetGeometry(this);
    }
}

IssueStepWidget::~IssueStepWidget()
{
    if (keepsGeometry(m_code))
        MoxUserSettings().saveWidgetGeometry(this);
}

// Centres the dialog on its parent at each show, so of a restored geometry just the size lasts. A
// parent at x 100 and 1000 wide puts an 800 wide dialog at 100 + 500 - 400 = 200.
void IssueStepWidget::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (QWidget* parent = parentWidget()) {
        const QPoint at = parent->mapToGlobal(QPoint(0, 0));
        move(at.x() + parent->width() / 2 - width() / 2, at.y() + parent->height() / 2 - height() / 2);
    }
}

void IssueStepWidget::apply()
{
    // While m_wait is waiting a further press sends nothing, so one step is not sent twice.
    if (m_wait->isWaiting())
        return;
    if (!m_candidateList->isHidden()) {
        QListWidgetItem* chosen = m_candidateList->currentItem();
        // An item can stay current after it was deselected, so both are tested.
        if (!chosen || !chosen->isSelected()) {
            m_candidateList->setFocus();
            showRequiredFieldTip(m_candidateList);
            return;
        }
        m_stepRow.executorId = chosen->data(Qt::UserRole).toInt();
    }
    const QString text = m_stepEditor->commentText();
    if (needsText(m_code) && isBlankComment(text)) {
        m_stepEditor->setFocus();
        showRequiredFieldTip(m_stepEditor);
        return;
    }
    m_stepRow.created = m_stepDateEdit->dateTime();
    // The entry for no SMS holds -1, which the cast turns into 255; the other entry stays 1.
    m_stepRow.notify = quint8(m_stepNotifySelector->currentData().toInt());
    m_stepRow.description = IssueTableRow::userText(
        DragDropTextEdit::cutCommentText(text.trimmed(), IssueTableRow::DescriptionMaxLength));
    QList<TrasportFileInfo> uploads;
    // The typed text is replaced for this code. currentItem() cannot be null here, as the list is
    // shown for code 200 and the check above has returned otherwise.
    if (m_code == 200) {
        // The name lands in the rich text of the issue's history.
        m_stepRow.description = tr("Назначена на ") + m_candidateList->currentItem()->text().toHtmlEscaped();
    } else {
        // Takes the whole text, not the trimmed and shortened description, so links past the cut
        // are searched too.
        uploads = m_stepEditor->attachedFileLinks(text);
    }
    const bool sent = IssueTableCvdh::sendReqStep(m_stepRow);
    // Runs whether or not the send succeeded, since the flag goes along. A row with a commentId
    // waits for the reply to an edited comment, any other for the reply to a step.
    m_wait->wait(sent, {m_stepRow.commentId != 0 ? IssueTableCvdh::ResEditComment : IssueTableCvdh::ResStep},
                 uploads);
}
