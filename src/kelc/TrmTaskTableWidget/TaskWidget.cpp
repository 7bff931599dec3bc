/*
 * Builds the card of one request and keeps it in step with the server. The constructor lays out
 * the widgets, attaches to the shared receive buffer and sends the first log request; a reply then
 * runs through changeModelEvent and processRxBuf to parseLogReply, which replaces m_task and m_log
 * and redraws. Change notices go to m_pushReloads, which asks again without the loading tip. The
 * wait for a reply is held by m_replyTimer and m_awaited, both started in sendLogRequest. Menu
 * entries and buttons share the slot switchTask, and updateStepActions decides which of them are
 * seen.
 */
#include "TaskWidget.h"

#include "CardGeometry.h"
#include "CommClientModel.h"
#include "CurrentUser.h"
#include "IssueVocabulary.h"
#include "InertTextBrowser.h"
#include "LinkHandler.h"
#include "MoxSettings.h"
#include "MoxWidgetCreator.h"
#include "RootModel.h"
#include "ShellHelpers.h"
#include "ShownText.h"
#include "StaticTableModel.h"
#include "TableWatch.h"
#include "TaskAssignWidget.h"
#include "TaskLookups.h"
#include "TaskReadMarks.h"
#include "TaskStepWidgets.h"
#include "TaskTableCvdh.h"
#include "TaskWorkflow.h"
#include "TipLabel.h"
#include "TrmDescripWidget.h"
#include "VirtualDevHandler.h"
#include "WidgetTips.h"
#include "WindowOpeners.h"

#include <QAction>
#include <QGuiApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTimerEvent>

namespace {

// The step code and the dialog title travel as properties on the action or button, which lets one
// slot serve both kinds of sender.
const char* const ToTaskStateProperty = "toTaskState";
const char* const TitleProperty = "title";

const QList<int>& menuSteps()
{
    static const QList<int> steps{2, 200, 300, 400, 500, 600, 700, 710, 750, 800, 900};
    return steps;
}

// The menu's steps without 500 and 900, which can be started from the menu only.
const QList<int>& buttonSteps()
{
    static const QList<int> steps{2, 200, 300, 400, 600, 700, 710, 750, 800};
    return steps;
}

QString plannedText(const QDateTime& planned)
{
    return planned.isValid() ? planned.toString(QStringLiteral("yyyy.MM.dd hh:mm")) : QString();
}

// Both parts go in as ready HTML, so plain text must be escaped by the caller.
QString paragraph(const QString& head, const QString& body)
{
    return QStringLiteral("<p><b>") + head + QStringLiteral("</b><br>") + body + QStringLiteral("</p>");
}

} // namespace

TaskWidget::TaskWidget(QWidget* parent, int taskId)
    : QDialog(parent)
    , m_taskId(taskId)
    , m_awaited(KelcDev::TaskTable, TaskTableCvdh::ResLog, &AwaitedReply::codeThenRecord)
{
    m_pushReloads.setPushKind(RequestCoalescer::pushKind(KelcDev::TaskTable, TaskTableCvdh::PushChanged));
    setObjectName(QStringLiteral("TaskWidget"));
    setWindowTitle(tr("Заявка - ") + QString::number(taskId));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(cardGeometry(screen->geometry()));

    MoxWidgetCreator grid(this, 0, 1);

    auto* menuFrame = new QFrame(this);
    menuFrame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    grid.addWidget(menuFrame);
    {
        MoxWidgetCreator frame(menuFrame, 0, 1);
        auto* menuBar = frame.create<QMenuBar>();
        QMenu* file = menuBar->addMenu(tr("Файл"));
        QAction* close = file->addAction(tr("Закрыть"));
        close->setShortcut(QKeySequence(Qt::ALT + Qt::Key_F4));
        connect(close, &QAction::triggered, this, &QWidget::close);
        QMenu* action = menuBar->addMenu(tr("Действие"));
        for (int code : menuSteps()) {
            QAction* step = action->addAction(taskActionName(code));
            step->setProperty(ToTaskStateProperty, code);
            step->setProperty(TitleProperty, taskActionName(code));
            connect(step, &QAction::triggered, this, &TaskWidget::switchTask);
            // Kept by step code, so that updateStepActions can show or hide the entry later.
            m_stepActions.insert(code, step);
        }
    }

    m_descrip = new TrmDescripWidget(this, 0);
    grid.addWidget(m_descrip);

    auto* values = new QGroupBox(this);
    grid.addWidget(values);
    {
        // Two pairs a row: on one row of five the values would share what
        // the five captions leave of a card's width and show only their
        // first letters.
        MoxWidgetCreator row(values, 0, 4);
        // The label is taken by reference to the member pointer: creating the widget fills the
        // member, which is then styled.
        const auto addPair = [this, &row](const QString& caption, QLabel*& value) {
            row.addLabel(caption, 1, Qt::AlignRight | Qt::AlignVCenter);
            row.create(value);
            styleValueLabel(value);
        };
        addPair(tr("Тип"), m_typeLabel);
        addPair(tr("Статус"), m_stateLabel);
        addPair(tr("Назначил"), m_creatorLabel);
        addPair(tr("Исполнитель"), m_executorLabel);
        // The long caption over two columns, so that it widens neither.
        row.addLabel(tr("Запланированная дата"), 2, Qt::AlignRight | Qt::AlignVCenter);
        row.create(m_plannedLabel, 2);
        styleValueLabel(m_plannedLabel);
        // Only the value columns 1 and 3 stretch; the captions in 0 and 2 keep the width they
        // need.
        row.layout()->setColumnStretch(1, 1);
        row.layout()->setColumnStretch(3, 1);
    }

    m_logView = new InertTextBrowser(this);
    m_logView->setReadOnly(true);
    connect(m_logView, &QTextBrowser::anchorClicked, this, &TaskWidget::anchorClicked);
    grid.addWidget(m_logView);
    grid.addHLine();

    auto* buttonRow = grid.create<QWidget>();
    {
        MoxWidgetCreator buttons(buttonRow, 0, 20);
        for (int code : buttonSteps()) {
            QPushButton* button = buttons.addPushButton(taskActionName(code));
            button->setProperty(ToTaskStateProperty, code);
            button->setProperty(TitleProperty, taskActionName(code));
            // Push buttons in a QDialog are auto-default, so without this the Enter key could
            // start a step.
            button->setAutoDefault(false);
            connect(button, &QPushButton::clicked, this, &TaskWidget::switchTask);
            m_stepButtons.insert(code, button);
        }
        buttons.addSpacer();
    }
    grid.addHLine();

    auto* bottomRow = grid.create<QWidget>();
    {
        MoxWidgetCreator bottom(bottomRow, 0, 10);
        m_trmButton = bottom.addPushButton(tr("Карточка оборудования"));
        m_trmButton->setAutoDefault(false);
        // Until the terminal family registers its card, there is nothing to open.
        m_trmButton->setEnabled(WindowOpeners::isRegistered(WindowKind::TrmCard));
        connect(m_trmButton, &QPushButton::clicked, this, &TaskWidget::openTrm);
        bottom.addSpacer();
        QPushButton* close = bottom.addPushButton(tr("Закрыть"));
        close->setAutoDefault(false);
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
    }

    m_statusLabel = new TipLabel(m_logView);
    // The card may come before the users and the dictionaries: the names
    // follow their tables.
    m_nameTables = new TableWatch({"User", "TaskType", "TaskState", "Trm"}, [this] { showNames(); }, this);

    setTaskRead(taskId);
    // The id is known before any reply; the other fields keep their defaults until parseLogReply
    // takes a record.
    m_task.id = taskId;
    // Without a comm model m_rxBuf stays unset and no reply can come in; the timer started by
    // reqTaskLog then ends the wait.
    if (CommClientModel* comm = commClientModel()) {
        m_rxBuf = comm->rxBuf;
        attach(m_rxBuf);
    }
    // Applies the workflow to the still empty record; otherwise all the steps built above would
    // stand unfiltered until the reply.
    updateStepActions();
    reqTaskLog();
    // Comes after the geometry worked out from the screen, so that a stored one can take its
    // place.
    MoxUserSettings().restoreWidgetGeometry(this);
}

TaskWidget::~TaskWidget()
{
    MoxUserSettings().saveWidgetGeometry(this);
    killReplyTimer();
}

void TaskWidget::styleValueLabel(QLabel* label)
{
    // Server text: a long name is cut at the label's edge instead of
    // widening the card past the screen.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    label->setStyleSheet(QStringLiteral("QLabel {background-color: #FFFFFF;}"));
    // Rich text is set outright, not left to detection, so whatever is put into these labels must
    // already be escaped or be HTML made by the program.
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse
                                   | Qt::LinksAccessibleByKeyboard);
    label->setFrameShape(QFrame::Box);
    connect(label, &QLabel::linkActivated, this, &TaskWidget::linkActivated);
}

bool TaskWidget::isCreator() const
{
    return m_task.creatorId == currentUserId();
}

bool TaskWidget::isExecutor() const
{
    return m_task.executorId == currentUserId();
}

void TaskWidget::updateStepActions()
{
    TaskRole role;
    role.creator = isCreator();
    role.executor = isExecutor();
    // m_worksDone comes from the log, not from the request's record, so it has to be brought up to
    // date before this call.
    const QSet<int> allowed = allowedTaskSteps(m_task.state, role, taskRights(), m_worksDone);
    // Steps not allowed are hidden, not greyed out. Menu and buttons follow the same set: if 900
    // is allowed, it shows in the menu alone, as no button has that code.
    for (auto it = m_stepActions.cbegin(); it != m_stepActions.cend(); ++it)
        it.value()->setVisible(allowed.contains(it.key()));
    for (auto it = m_stepButtons.cbegin(); it != m_stepButtons.cend(); ++it)
        it.value()->setVisible(allowed.contains(it.key()));
}

void TaskWidget::switchTask()
{
    // A direct call of this public slot has no sender and does nothing.
    QObject* source = sender();
    if (!source)
        return;
    // A sender without the step property gives code 0, for which openStepDialog opens nothing.
    openStepDialog(source->property(ToTaskStateProperty).toInt(), source->property(TitleProperty).toString());
}

QDialog* TaskWidget::openStepDialog(int code, const QString& title)
{
    QDialog* dialog = nullptr;
    switch (code) {
    case 0:
        return nullptr;
    case TaskState::Assigned:
        dialog = new TaskAssignWidget(this, m_task, title);
        break;
    case TaskState::Agreed:
        dialog = new TaskStepAgreementWidget(this, m_task, title);
        break;
    case TaskState::Suspended:
        dialog = new TaskStepSuspendWidget(this, m_task, code, title);
        break;
    // Any code without a dialog of its own lands here, so a new step needs a case only when it
    // asks for more than the common dialog.
    default:
        dialog = new TaskStepWidget(this, m_task, code, title);
        break;
    }
    // The card learns of the step from the server's change notice.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Returns at once, so the card goes on taking replies and notices while the dialog is up.
    dialog->open();
    return dialog;
}

void TaskWidget::reqTaskLog()
{
    sendLogRequest(false);
}

void TaskWidget::sendLogRequest(bool quiet)
{
    // Waits for as long as the reply timer runs.
    CommClientModel* comm = commClientModel();
    // Five seconds stand in when there is no comm model or no timeout value.
    const int timeout = comm && comm->rxTimeout ? comm->rxTimeout->value() : 5000;
    // The lower bound of 1 ms keeps a zero or negative setting from reaching the timers.
    m_awaited.setTimeout(qMax(1, timeout));
    // A failed send is not reported at this point: the timer below starts all the same, and the
    // tip turns to NoAnswer when it runs out.
    m_awaited.ask([this] { return TaskTableCvdh::sendReqLog(m_taskId); }, m_taskId);
    attach(m_rxBuf);
    // The old timer must go before its id is overwritten; otherwise it would keep firing with an
    // id that timerEvent no longer knows.
    killReplyTimer();
    m_replyTimer = startTimer(qMax(1, timeout));
    // A reload after a change notice is quiet and leaves the tip alone, so the log on show is not
    // covered each time.
    if (m_statusLabel && !quiet)
        m_statusLabel->setState(TipLabel::Loading);
}

// An id of 0 means that no request is out. The busy check of m_pushReloads reads the same field,
// so it has to return to 0 whenever a wait ends.
void TaskWidget::killReplyTimer()
{
    if (m_replyTimer != 0) {
        killTimer(m_replyTimer);
        m_replyTimer = 0;
    }
}

void TaskWidget::timerEvent(QTimerEvent* event)
{
    // Timers other than the reply timer belong to the base class.
    if (event->timerId() != m_replyTimer || m_replyTimer == 0) {
        QDialog::timerEvent(event);
        return;
    }
    // QObject timers repeat; killing this one at its first tick makes it a single deadline.
    killReplyTimer();
    m_awaited.giveUp();
    if (m_statusLabel)
        m_statusLabel->setState(TipLabel::NoAnswer);
    // Told only after the timer id is back to 0, so that the coalescer's busy check reads free and
    // a notice held back can be followed up.
    m_pushReloads.idle();
}

void TaskWidget::changeModelEvent(MoxChangeModelEvent* event)
{
    if (event->model == m_rxBuf)
        processRxBuf();
}

void TaskWidget::processRxBuf()
{
    MoxFixedBufModel* model = m_rxBuf.typed();
    if (!model)
        return;
    MoxFixedBuf* buf = &model->buffer();
    CommMsgHeader::MsgId command = 0;
    // The buffer is shared by all devices, so messages that are not for device 11 are passed over.
    if (!TaskTableCvdh::isTaskMessage(buf, &command))
        return;
    if (command == TaskTableCvdh::ResLog) {
        RxCommMsg in(buf);
        parseLogReply(in);
        // Called whether or not the reply was taken. If it was another card's, m_replyTimer still
        // runs and the busy check keeps a second request from going out.
        m_pushReloads.idle();
    } else if (command == TaskTableCvdh::PushChanged) {
        // The body of the notice is not read here, so the card asks again whichever request the
        // change was about.
        m_pushReloads.changed();
    }
}

void TaskWidget::parseLogReply(MoxIStream& in)
{
    // No code: nobody's answer, the request's deadline stands.
    if (in.remaining() < 4)
        return;
    qint32 code = 0;
    // Parsing goes into local objects, so a reply that is foreign or cut short leaves the record
    // and the log on show untouched.
    TaskTableRow scratch;
    QList<TaskLogTableRow> log;
    bool logWhole = false;
    const bool whole = TaskTableVD::readLogReply(in, code, scratch, log, &logWhole);
    // Tested before whole, because a refusal that holds nothing but its code also makes
    // readLogReply return false.
    if (code != 0) {
        // A refusal names no request: this card's when it answers this
        // card's request by order (AwaitedReply). The log shown stays; the
        // refusal is said over it.
        if (!m_awaited.takes())
            return;
        // The wait ends, but m_task, m_log and the steps stay as the last accepted reply left
        // them.
        killReplyTimer();
        if (m_statusLabel)
            m_statusLabel->showText(TipLabel::refusalText(code));
        return;
    }
    // A late answer for a card closed earlier, or a head cut short.
    if (!whole || scratch.id != m_taskId)
        return;
    // The log is this card's when the reply answers its own request for it
    // (another card of the request may have asked first), and its latest.
    if (!m_awaited.answered())
        return;
    // Stopped only after the reply is known to be this card's; an answer for another card must not
    // end this wait.
    killReplyTimer();

    m_task = scratch;
    // Must be set before showNames, which returns at once while it is false.
    m_taskCame = true;
    m_log = log;
    m_plannedLabel->setText(plannedText(m_task.planned));
    showNames();
    // Called even though showNames may have rendered already: that one redraws the log only when a
    // name has changed, not when entries are new.
    showLog();
    // The whole log is searched, since other steps may have followed the finished works. The
    // result feeds allowedTaskSteps.
    for (const TaskLogTableRow& entry : log) {
        if (entry.step == TaskState::WorksDone)
            m_worksDone = true;
    }
    // A record cut short: what came before it stays, the steps wait for a
    // whole log.
    if (!logWhole)
        return;
    // Reached only with a whole log, because a missing record could hide the finished works and so
    // yield the wrong steps. After a cut log the tip also stays as it was.
    updateStepActions();
    if (m_statusLabel)
        m_statusLabel->hide();
}

void TaskWidget::showLog()
{
    // The list of names is rebuilt with each rendering, so that it holds just the users and states
    // now in the text.
    m_logNames.clear();
    m_logView->clear();
    const QString creator = taskUserLink(m_task.creatorId);
    m_logNames.addUser(m_task.creatorId);
    // The first paragraph is made from the request's own record, its registration date and
    // description; the log entries follow it.
    QString head = dateTimeText(m_task.registered).toHtmlEscaped() + tr(" : Зарегистрирована");
    // An empty creator link drops the separator as well, so the line does not end in a dangling
    // colon.
    if (!creator.isEmpty())
        head += QStringLiteral(" : ") + creator;
    m_logView->append(ShownText::wrappableHtml(paragraph(head, bodyHtml(m_task.description))));
    for (const TaskLogTableRow& entry : qAsConst(m_log)) {
        appendLogEntry(entry);
        m_logNames.addUser(entry.authorId);
        m_logNames.addState(entry.step);
    }
    // Closes the list once all names are in; showNames later asks it whether one of them reads
    // differently.
    m_logNames.rendered();
}

void TaskWidget::showNames()
{
    // Before the request came there is nothing to name.
    if (!m_taskCame)
        return;
    // The log names users and steps: it follows their tables.
    if (m_logNames.changed())
        showLog();
    // The type text is plain and is escaped and shortened for the rich-text label. The user links
    // below are already HTML and go in as they are.
    m_typeLabel->setText(m_nameTables->orWait(ShownText::escaped(taskTypeText(m_task.type), ShownText::MaxFieldLength)));
    m_stateLabel->setText(
        m_nameTables->orWait(ShownText::escaped(taskStateText(m_task.state), ShownText::MaxFieldLength)));
    m_creatorLabel->setText(m_nameTables->orWait(taskUserLink(m_task.creatorId)));
    m_executorLabel->setText(m_nameTables->orWait(taskUserLink(m_task.executorId)));
    // A request the user made or works on may stand on a terminal the user
    // does not reach: the server sends no row of it, only its number here.
    // Until the terminal table came nobody knows.
    const bool outOfReach = m_task.trmId > 0 && !TrmDescripWidget::isReachable(m_task.trmId)
                            && TableWatch::tableState("Trm") == TableWatch::Loaded;
    // Set first, so that the out-of-reach text, when needed, replaces what the description shows
    // for this number.
    m_descrip->setTrmId(m_task.trmId);
    if (outOfReach)
        m_descrip->showOutOfReach(m_task.trmId);
    // The empty text matters: it clears an earlier notice once the terminal can be reached.
    m_trmButton->setToolTip(outOfReach ? TrmDescripWidget::outOfReachText() : QString());
}

QString TaskWidget::bodyHtml(const QString& text)
{
    QString body = text.toHtmlEscaped();
    // With the carriage returns gone, a Windows line end counts as one break. The breaks are put
    // in after the escaping, which would otherwise turn them into visible text.
    body.remove(QLatin1Char('\r'));
    body.replace(QLatin1Char('\n'), QStringLiteral("\n<br>"));
    return body;
}

QString TaskWidget::logEntryHtml(const TaskLogTableRow& entry)
{
    QString head = dateTimeText(entry.time).toHtmlEscaped() + QStringLiteral(" : ")
                   + taskStateText(entry.step).toHtmlEscaped();
    // Only a comment gets the mark; other steps carrying the internal flag are shown without it.
    if ((entry.flags & TaskLogTableRow::InternalStep) && entry.step == TaskState::Comment)
        head += tr("(внутренний) ");
    head += QStringLiteral(" : ") + taskUserLink(entry.authorId);
    QString text = entry.text;
    // The planned date becomes the first line of the entry. It is added as plain text with a line
    // end, which bodyHtml turns into a break.
    if (entry.step == TaskState::Agreed)
        text = tr("Запланированная дата проведения работ: ") + plannedText(entry.planned) + QStringLiteral("\r\n") + text;
    return paragraph(head, bodyHtml(text));
}

void TaskWidget::appendLogEntry(const TaskLogTableRow& entry)
{
    m_logView->append(ShownText::wrappableHtml(logEntryHtml(entry)));
}

void TaskWidget::linkActivated(const QString& link)
{
    LinkHandler::decodeLink(this, link);
}

// The log view reports links as QUrl and the labels as QString; both slots end in the same
// decoder.
void TaskWidget::anchorClicked(const QUrl& link)
{
    LinkHandler::decodeLink(this, link.toString());
}

void TaskWidget::openTrm()
{
    // Numbers below 1 stand for no terminal, which is also the case until the first reply has
    // come.
    if (m_task.trmId < 1)
        return;
    const int trmId = m_task.trmId;
    // The card of a terminal the user does not reach would be empty: the
    // request card stays and says why.
    if (!TrmDescripWidget::isReachable(trmId)) {
        showWidgetTip(m_trmButton, TrmDescripWidget::outOfReachText());
        return;
    }
    // The parent is fetched and the number copied before close(), so nothing is read from the card
    // afterwards. The terminal card hangs on the parent because this window is going away.
    QWidget* parent = parentWidget();
    close();
    WindowOpeners::open(WindowKind::TrmCard, parent, trmId, 0, Qt::WindowModal);
}
