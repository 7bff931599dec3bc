/*
 * Builds the form for a request on one terminal, checks it and sends it. The constructor makes the
 * widgets first and then the table watch, whose callback fillFromTables() writes to the combos.
 * appendTask() checks the fields, sends the record from taskRecord() and leaves the rest to the
 * waiter. Its signals either accept the dialog or lead to endWait(), which lets the user try again
 * with the text still in place.
 */
#include "TaskNewWidget.h"

#include "LimitedTextEdit.h"
#include "ReplyWaiter.h"
#include "ShownTextViews.h"
#include "StaticTableModel.h"
#include "TableWatch.h"
#include "TaskLookups.h"
#include "TaskTableCvdh.h"
#include "WidgetTips.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {
constexpr CommMsgHeader::DevId TaskDev = 11;
// A type the dictionary keeps for the system's own requests.
constexpr int SystemTaskType = 1;
// The system account that a new request waits with until it is assigned.
constexpr int SystemExecutorId = 1;
}

TaskNewWidget::TaskNewWidget(QWidget* parent, int trmId)
    : QDialog(parent)
    , m_trmId(trmId)
    , m_waiter(new ReplyWaiter(this))
{
    setObjectName(QStringLiteral("TaskNewWidget"));
    setWindowTitle(tr("Создать заявку"));
    resize(800, 600);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("Банкомат"), this), 0, 0);
    m_trmCombo = new QComboBox(this);
    grid->addWidget(m_trmCombo, 0, 1, 1, 5);
    grid->addWidget(new QLabel(tr("Тип"), this), 1, 0);
    m_typeCombo = new QComboBox(this);
    grid->addWidget(m_typeCombo, 1, 1, 1, 5);
    grid->addWidget(new QLabel(tr("Описание"), this), 2, 0, 1, 6);
    m_description = new LimitedTextEdit(this, DescriptionMaxLength);
    grid->addWidget(m_description, 3, 0, 1, 6);
    auto* box = new QDialogButtonBox(Qt::Horizontal, this);
    m_appendButton = box->addButton(tr("Создать заявку"), QDialogButtonBox::ActionRole);
    m_appendButton->setDefault(true);
    QPushButton* close = box->addButton(tr("&Закрыть"), QDialogButtonBox::RejectRole);
    close->setAutoDefault(false);
    grid->addWidget(box, 4, 0, 1, 6);
    connect(m_appendButton, &QPushButton::clicked, this, &TaskNewWidget::appendTask);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The terminal's whole description, up to the bound; the box takes the
    // dialog's width instead of the description's.
    m_trmCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_trmCombo->setMinimumContentsLength(ShownText::ComboContentsLength);
    // Opened before the tables came, the dialog fills once they do and
    // registers nothing until then.
    m_tables = new TableWatch({"Trm", "org", "City", "TaskType"}, [this] { fillFromTables(); }, this);
    m_tables->sayOn(this);
    // Ties the button to the waiter as well as to the tables. A change in the waiter is not a
    // table change, so appendTask() and endWait() call refill() to have this condition looked at
    // again.
    m_tables->holdBack(m_appendButton, [this] { return !m_waiter->isWaiting(); });
    if (trmId >= 0)
        m_typeCombo->setFocus();

    m_waiter->setTimeoutSource(ReplyWaiter::TimeoutSource::RxTimeoutAtSend);
    m_waiter->setShortReply(ReplyWaiter::ShortReply::EndWait);
    connect(m_waiter, &ReplyWaiter::replied, this, [this](int code) {
        // Only code 0 closes the dialog; any other code shows its tip and keeps the form open.
        if (code == 0) {
            accept();
            return;
        }
        showReplyErrorTip(this, code);
        endWait();
    });
    connect(m_waiter, &ReplyWaiter::repliedEmpty, this, &TaskNewWidget::endWait);
    connect(m_waiter, &ReplyWaiter::timedOut, this, [this] {
        showErrorCodeTip(this, 2);
        endWait();
    });
}

void TaskNewWidget::fillFromTables()
{
    // The callback can run more than once, so the old line goes first; otherwise the terminal
    // would be listed twice.
    m_trmCombo->clear();
    const QString terminal = terminalText(m_trmId);
    if (!terminal.isEmpty())
        m_trmCombo->addItem(ShownText::bounded(terminal), m_trmId);
    // With an unknown terminal the combo stays empty and the index is -1.
    m_trmCombo->setCurrentIndex(m_trmCombo->count() > 0 ? 0 : -1);

    // A type chosen stays chosen while it is in the dictionary.
    const QVariant chosen = m_typeCombo->currentIndex() >= 0 ? m_typeCombo->currentData() : QVariant();
    m_typeCombo->clear();
    StaticTableModel* tables = taskTables();
    if (const TaskTypeTableModel* types = tables ? tables->taskTypeTableModel.typed() : nullptr) {
        for (const TaskTypeTableRow* type : types->table()->rows()) {
            if (type->id != SystemTaskType)
                m_typeCombo->addItem(type->name, type->id);
        }
    }
    ShownText::fitCombo(m_typeCombo);
    // Rows may have moved, so the type is found again by its id and not by its old index.
    // findData() gives -1 for a type that has left the dictionary; the combo then shows no choice
    // and appendTask() asks for one.
    m_typeCombo->setCurrentIndex(chosen.isValid() ? m_typeCombo->findData(chosen) : -1);
}

QString TaskNewWidget::terminalText(int trmId)
{
    StaticTableModel* tables = taskTables();
    const TrmTableModel* terminals = tables ? tables->trmTableModel.typed() : nullptr;
    const TrmTableRow* trm = terminals ? terminals->table()->rowById(trmId) : nullptr;
    if (!trm)
        return QString();
    // The tables pointer cannot be null here, since the terminal's row was reached through it. The
    // organisation and city models are still tested one by one, as either may be absent.
    const OrgTableRow* org = tables->orgTableModel ? tables->orgTableModel->table()->rowById(trm->orgId) : nullptr;
    const CityTableRow* city = tables->cityTableModel ? tables->cityTableModel->table()->rowById(trm->cityId) : nullptr;
    if (!org || !city)
        return QString();
    return org->name + QStringLiteral(". ") + trm->intnum + QStringLiteral(". ") + city->name + QStringLiteral(", ")
           + trm->cityAddr;
}

void TaskNewWidget::setDescription(const QString& text)
{
    m_description->setPlainTextLimited(text);
}

TaskTableRow TaskNewWidget::taskRecord() const
{
    TaskTableRow task;
    task.id = 0;
    task.type = m_typeCombo->currentData().toInt();
    task.state = 100;
    task.creatorId = 0;
    task.executorId = SystemExecutorId;
    task.trmId = m_trmId;
    // Trimmed before it is cut, so blanks in front do not use up the limit: 2050 characters with 5
    // leading blanks become 2045 and are kept whole.
    task.description = m_description->toPlainText().trimmed().left(DescriptionMaxLength);
    return task;
}

void TaskNewWidget::appendTask()
{
    // This is a public slot and can be called without the button, so the button's own state is not
    // enough to stop a second request during a wait.
    if (m_waiter->isWaiting())
        return;
    // Checked one field at a time, type first, so only the first gap gets the focus and a tip.
    if (m_typeCombo->currentIndex() < 0) {
        m_typeCombo->setFocus(Qt::OtherFocusReason);
        showRequiredFieldTip(m_typeCombo);
        return;
    }
    TaskTableRow task = taskRecord();
    if (task.description.isEmpty()) {
        m_description->setFocus(Qt::OtherFocusReason);
        showRequiredFieldTip(m_description);
        return;
    }
    // Stamped after the checks, so the record carries the time of the accepted press by the
    // client's clock, not the time the dialog was opened.
    task.registered = QDateTime::currentDateTime();
    m_waiter->wait(TaskTableCvdh::sendReqAdd(task), TaskDev, {TaskTableCvdh::ResAdd});
    m_tables->refill();
}

void TaskNewWidget::endWait()
{
    // The button says again what the tables allow.
    m_tables->refill();
}
