/*
 * Builds the form shared by the issue dialogs, checks and converts its input, and follows the
 * server's answers. The constructor lays out the fields, starts observing the receive buffer and
 * requests the user's projects; the derived dialog then supplies the project field and the OK
 * text. Before sending, the derived dialog runs the check methods, sets the deadline itself, lets
 * fillRow copy the other fields into a row and passes the sender's result to send. IssueChangeWait
 * then disables the dialog until the reply. Meanwhile changeModelEvent keeps the project list and
 * offers issue device messages to takeMessage.
 */
#include "IssueFormDialog.h"

#include "CommTcpSocket.h"
#include "CurrentUser.h"
#include "DragDropTextEdit.h"
#include "IssueChangeWait.h"
#include "IssueProjectTableCvdh.h"
#include "IssueProjectVD.h"
#include "IssueVocabulary.h"
#include "MoxHelpers.h"
#include "MoxSettings.h"
#include "RootModel.h"
#include "RussianDates.h"
#include "ShownTextViews.h"
#include "UserTable.h"
#include "WidgetTips.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegExpValidator>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QToolTip>

namespace {

// Hours and minutes are both optional: "12", ":30" and "2:5" match, and so does an empty text,
// while "1:75" does not.
const char* const DurationPattern = "^(\\d{1,4})?(:[0-5]?\\d)?$";

QLabel* rightLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QRegExpValidator* newDurationValidator(QObject* parent)
{
    return new QRegExpValidator(QRegExp(QLatin1String(DurationPattern), Qt::CaseSensitive), parent);
}

// The width at which a line edit shows the text whole: the text, the two
// pixels a line edit keeps on either side of it, and the style's frame.
int widthShowing(const QLineEdit* edit, const QString& text)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    // initFrom leaves the frame width at 0, and the style would then leave the frame out of the
    // size.
    option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
    const QMargins margins = edit->textMargins();
    const QSize contents(edit->fontMetrics().horizontalAdvance(text) + 2 * 2 + margins.left() + margins.right(),
                         edit->fontMetrics().height());
    return edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, contents, edit).width();
}

// The widest display text of a model's rows at every depth: a combo box
// that offers a tree measures only the rows at its root.
int widestText(const QAbstractItemModel* model, const QModelIndex& parent, const QFontMetrics& metrics)
{
    // Stays 0 for a model without rows; only column 0 is measured.
    int widest = 0;
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        widest = qMax(widest, metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()));
        if (model->hasChildren(index))
            widest = qMax(widest, widestText(model, index, metrics));
    }
    return widest;
}

// The width at which a combo box shows every one of its texts whole, as
// the combo box itself would size its contents, within a third of the
// screen: the dialog's other fields share its row.
int widthShowingAll(const QComboBox* combo)
{
    const QAbstractItemModel* model = combo->model();
    if (!model)
        return 0;
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    const QSize contents(widestText(model, QModelIndex(), combo->fontMetrics()), combo->fontMetrics().height());
    const int width = combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, combo).width();
    const QScreen* screen = combo->screen();
    // On a screen 1920 wide the cap is 640; with no screen the measured width stands.
    return screen ? qMin(width, screen->availableGeometry().width() / 3) : width;
}

} // namespace

// Keeps the order of the given list and copies just the entries whose id passes isPersonUserId.
ExecutorChoices personChoices(const ExecutorChoices& choices)
{
    ExecutorChoices people;
    for (const ExecutorChoice& choice : choices) {
        if (isPersonUserId(choice.second))
            people.append(choice);
    }
    return people;
}

IssueFormDialog::IssueFormDialog(QWidget* parent, const ExecutorChoices& executors, const QString& objectName)
    : QDialog(parent)
    , m_wait(new IssueChangeWait(this))
{
    setObjectName(objectName);
    // The default size has to come before the stored geometry is restored below, or it would
    // override that geometry.
    resize(800, 600);

    auto* upper = new QWidget(this);
    m_upper = upper;
    m_panel = new QGridLayout(upper);
    m_panel->setContentsMargins(3, 3, 3, 3);

    m_executorCombo = new QComboBox(upper);
    // The user id is kept as item data, and fillRow reads it back from the current item.
    for (const ExecutorChoice& choice : personChoices(executors))
        m_executorCombo->addItem(choice.first, choice.second);
    ShownText::fitCombo(m_executorCombo);

    m_durationEdit = new QLineEdit(upper);
    m_durationValidator = newDurationValidator(m_durationEdit);
    m_durationEdit->setValidator(m_durationValidator);
    // textEdited follows the user's typing and not setText, so a duration filled in by code brings
    // up no tip.
    connect(m_durationEdit, &QLineEdit::textEdited, this, &IssueFormDialog::issueDurationEdited);
    // Room for the longest duration the validator lets through.
    m_durationEdit->setMinimumWidth(widthShowing(m_durationEdit, QStringLiteral("0000:00")));

    m_deadlineEdit = new QDateEdit(upper);
    m_deadlineEdit->setCalendarPopup(true);
    useRussianDates(m_deadlineEdit);
    // The day before today stands for "Нет", so today itself can be chosen.
    m_deadlineEdit->setMinimumDate(QDate::currentDate().addDays(-1));
    m_deadlineEdit->setSpecialValueText(tr("Нет"));
    m_deadlineEdit->setDate(m_deadlineEdit->minimumDate());

    m_notifyCombo = new QComboBox(upper);
    // The item data ends up in the row's notify byte, where -1 becomes 255 and 1 stays 1.
    m_notifyCombo->addItem(tr("Нет"), -1);
    m_notifyCombo->addItem(tr("Отправить СМС"), 1);

    m_accessCombo = new QComboBox(upper);
    m_accessCombo->addItem(issueAccessName(IssueAccesses::Public), int(IssueAccesses::Public));
    m_accessCombo->addItem(issueAccessName(IssueAccesses::Private), int(IssueAccesses::Private));
    m_accessCombo->setCurrentIndex(0);
    m_accessCombo->hide();

    m_panel->addWidget(rightLabel(tr("Проект"), upper), 0, 0);
    m_panel->addWidget(rightLabel(tr("Исполнитель"), upper), 0, 2);
    m_panel->addWidget(m_executorCombo, 0, 3);
    m_panel->addWidget(rightLabel(tr("Выполнить за") + QLatin1Char('\n') + tr("(часов:минут)"), upper), 0, 4);
    m_panel->addWidget(m_durationEdit, 0, 5);
    m_panel->addWidget(rightLabel(tr("Выполнить до"), upper), 1, 0);
    m_panel->addWidget(m_deadlineEdit, 1, 1);
    m_panel->addWidget(rightLabel(tr("Уведомление"), upper), 1, 2);
    m_panel->addWidget(m_notifyCombo, 1, 3);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto* subjectRow = new QHBoxLayout;
    subjectRow->addWidget(new QLabel(tr("Тема"), this));
    m_subjectEdit = new QLineEdit(this);
    m_subjectEdit->setMaxLength(IssueTableRow::SubjectMaxLength);
    subjectRow->addWidget(m_subjectEdit);

    m_descriptionEdit = new DragDropTextEdit(this);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_okButton = new QPushButton(this);
    m_okButton->setDefault(true);
    buttons->addWidget(m_okButton);
    auto* cancel = new QPushButton(tr("&Отмена"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
    buttons->addWidget(cancel);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->addWidget(upper, 0, 0);
    layout->addWidget(line, 1, 0);
    layout->addLayout(subjectRow, 2, 0);
    layout->addWidget(new QLabel(tr("Описание"), this), 3, 0);
    layout->addWidget(m_descriptionEdit, 4, 0);
    layout->addLayout(buttons, 5, 0);

    MoxUserSettings().restoreWidgetGeometry(this);

    // At this point the uploads have already been handed on, so the editor can let go of its
    // attachments before the dialog closes.
    connect(m_wait, &IssueChangeWait::taken, m_descriptionEdit, &DragDropTextEdit::forgetAttachments);

    if (CommClientModel* comm = commClientModel())
        m_rxBuf = comm->rxBuf;
    // Observing starts before the project request goes out, so that its reply cannot arrive
    // unseen.
    attach(m_rxBuf);
    // When the sender returns false, the flag stays down and changeModelEvent passes over project
    // replies.
    m_waitingProjects = IssueProjectTableCvdh::sendReqProjectUsers(currentUserId());
}

IssueFormDialog::~IssueFormDialog()
{
    MoxUserSettings().saveWidgetGeometry(this);
    // Undoes the constructor's attach on the same model, so a derived dialog must not point
    // m_rxBuf elsewhere in between.
    detach(m_rxBuf);
}

// The width is measured once, here: the field needs its text or items before the call, since later
// changes do not widen it. A widget of another kind is placed without a minimum width.
void IssueFormDialog::setProjectField(QWidget* field)
{
    // A project named in a read-only field shows its whole name, within a
    // third of the screen as the combo box.
    if (auto* edit = qobject_cast<QLineEdit*>(field)) {
        const QScreen* screen = edit->screen();
        const int width = widthShowing(edit, edit->text());
        edit->setMinimumWidth(screen ? qMin(width, screen->availableGeometry().width() / 3) : width);
    }
    // A project combo box shows the longest of its nested project names.
    if (auto* combo = qobject_cast<QComboBox*>(field))
        combo->setMinimumWidth(qMax(combo->minimumWidth(), widthShowingAll(combo)));
    m_panel->addWidget(field, 0, 1);
    // Room the dialog has beyond its fields goes to the project's name.
    m_panel->setColumnStretch(1, 1);
}

void IssueFormDialog::setOkButtonText(const QString& text)
{
    m_okButton->setText(text);
}

void IssueFormDialog::setFormEnabled(bool enabled)
{
    for (QWidget* part : {m_upper, static_cast<QWidget*>(m_subjectEdit), static_cast<QWidget*>(m_descriptionEdit),
                          static_cast<QWidget*>(m_okButton)})
        part->setEnabled(enabled);
}

bool IssueFormDialog::isSending() const
{
    return m_wait->isWaiting();
}

// Only a complete match counts: the field's validator lets a half-typed "12:" stand while the user
// types, but it is refused here.
bool IssueFormDialog::isDurationAcceptable(const QString& text)
{
    QRegExpValidator validator(QRegExp(QLatin1String(DurationPattern), Qt::CaseSensitive));
    QString copy = text;
    int pos = 0;
    return validator.validate(copy, pos) == QValidator::Acceptable;
}

// "2:30" gives 2 * 3600 + 30 * 60 = 9000, "3" gives 10800, and ":45" gives 2700 because the empty
// hour part converts to 0. One minute digit is taken as it stands, so "2:5" is two hours and five
// minutes. The largest acceptable text, "9999:59", gives 35999940 and fits an int.
int IssueFormDialog::durationSeconds(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    const int hours = parts.value(0).toInt();
    const int minutes = parts.size() > 1 ? parts.at(1).toInt() : 0;
    return hours * 3600 + minutes * 60;
}

// 5430 seconds are 90 whole minutes and give "1:30"; -60 gives "0:00".
QString IssueFormDialog::durationText(int seconds)
{
    // Minutes always in two digits, as the field's first text "1:00"; a
    // negative estimate from the server is no time at all.
    const int minutes = qMax(0, seconds) / 60;
    return QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// The minimum date is the day before the dialog was built and means no deadline. For a dialog
// opened on the 10th, the 9th returns a null QDateTime and the 10th returns midnight at the start
// of the 10th.
QDateTime IssueFormDialog::chosenDeadline() const
{
    if (m_deadlineEdit->date() <= m_deadlineEdit->minimumDate())
        return QDateTime();
    return QDateTime(m_deadlineEdit->date(), QTime(0, 0));
}

// The format tip stays up while the text is incomplete, as at "12:", and goes once the text
// matches again.
void IssueFormDialog::issueDurationEdited(const QString& text)
{
    if (isDurationAcceptable(text))
        QToolTip::hideText();
    else
        QToolTip::showText(m_durationEdit->mapToGlobal(QPoint(0, 0)), tr("[часы][:минуты]"), m_durationEdit);
}

// Index -1 means no choice. The edit dialog starts that way and returns to it when the loaded
// issue's executor is not among the offered people.
bool IssueFormDialog::checkExecutor()
{
    if (m_executorCombo->currentIndex() >= 0)
        return true;
    m_executorCombo->setFocus();
    showRequiredFieldTip(m_executorCombo);
    return false;
}

bool IssueFormDialog::checkSubject()
{
    if (!m_subjectEdit->text().trimmed().isEmpty())
        return true;
    m_subjectEdit->setFocus();
    showRequiredFieldTip(m_subjectEdit);
    return false;
}

// An empty text matches the pattern and would be sent as 0 seconds, so it is refused separately; a
// typed "0:00" passes.
bool IssueFormDialog::checkDuration()
{
    const QString text = m_durationEdit->text();
    if (!text.isEmpty() && isDurationAcceptable(text))
        return true;
    m_durationEdit->setFocus();
    showRequiredFieldTip(m_durationEdit);
    return false;
}

// Writes only the five members assigned here. Id, project, deadline and the rest keep what the
// caller put into the row, which is why the edit dialog starts from the loaded issue. The checks
// must have passed first: without a chosen executor the id would become 0.
void IssueFormDialog::fillRow(IssueTableRow& row) const
{
    row.estimate = durationSeconds(m_durationEdit->text());
    row.executorId = m_executorCombo->currentData().toInt();
    row.notify = quint8(m_notifyCombo->currentData().toInt());
    row.subject = IssueTableRow::userText(m_subjectEdit->text(), IssueTableRow::SubjectMaxLength);
    // Trimmed before the cut, so that leading and trailing blanks do not use up the permitted
    // length.
    const QString description = m_descriptionEdit->commentText().trimmed();
    row.description = IssueTableRow::userText(
        DragDropTextEdit::cutCommentText(description, IssueTableRow::DescriptionMaxLength));
}

// The request has already been attempted when this runs: sent is the result of its sender, and
// reply is the one message id the wait accepts. A caller must test isSending first, as editIssue
// does, so that a second change does not replace the uploads still pending.
void IssueFormDialog::send(bool sent, CommMsgHeader::MsgId reply)
{
    // Links of the whole text, also past the cut.
    m_wait->wait(sent, {reply}, m_descriptionEdit->attachedFileLinks(m_descriptionEdit->commentText()));
}

// The base form takes no issue messages; the edit dialog overrides this to receive the issue it
// loads.
bool IssueFormDialog::takeMessage(CommMsgHeader::MsgId, MoxIStream&)
{
    return false;
}

// Runs for changes of any attached model, so events from models other than the receive buffer are
// dropped first. The reply to a sent change is not handled here but by the waiter inside
// IssueChangeWait.
void IssueFormDialog::changeModelEvent(MoxChangeModelEvent* event)
{
    if (!(event->model == m_rxBuf))
        return;
    auto* buf = dynamic_cast<MoxFixedBufModel*>(m_rxBuf.get());
    if (!buf)
        return;
    RxCommMsg msg(&buf->buffer());
    if (msg.devId() == 26 && msg.msgId() == IssueProjectTableCvdh::ResProjectUsers && m_waitingProjects) {
        qint32 code = 0;
        qint32 owner = 0;
        QList<int> ids;
        // A reply that cannot be read or that belongs to another user leaves the flag up, so a
        // later matching reply can still fill the list.
        if (IssueProjectTableVD::readIdListReply(msg, code, owner, ids) && owner == currentUserId()) {
            m_userProjectIds = ids;
            m_waitingProjects = false;
        }
        return;
    }
    // msg is handed over both as the source of the id and as the stream from which the override
    // reads the body.
    if (msg.devId() == 25)
        takeMessage(msg.msgId(), msg);
}
