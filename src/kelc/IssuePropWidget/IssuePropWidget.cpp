/*
 * Shows one issue with its description, steps and action buttons, and sends comments and state
 * changes for it. setIssue picks the issue and asks the server; the answer arrives as a change of
 * the receive buffer, passes changeModelEvent and a read function, and fills the labels, comments
 * and buttons. Other windows hear the same replies, so flags and the awaited request decide which
 * ones are taken here. One timer limits the wait for a load or a sent step. Dialogs and menus run
 * nested event loops in which a reply may rebuild the widgets, so NestedLoop and retire put off
 * their deletion.
 */
#include "IssuePropWidget.h"

#include "CommTcpSocket.h"
#include "CurrentUser.h"
#include "DragDropTextEdit.h"
#include "InertTextDocument.h"
#include "EditIssueWidget.h"
#include "FileManagerCvdh.h"
#include "IssueStepWidget.h"
#include "IssueTableCvdh.h"
#include "IssueVocabulary.h"
#include "LinkHandler.h"
#include "MoxSettings.h"
#include "NewIssueWidget.h"
#include "ResDeleteTableRowWidget.h"
#include "RootModel.h"
#include "ShellHelpers.h"
#include "ShownText.h"
#include "TableWatch.h"
#include "StaticTableModel.h"
#include "TipLabel.h"
#include "VirtualDevHandler.h"
#include "WidgetTips.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTextDocument>
#include <QVBoxLayout>

// updateButtons walks this list, so it sets the order on screen, and a code that is missing here
// gets no button: buttonCodes also returns 1404, for which none is made.
const QList<int> IssuePropWidget::ButtonOrder = {2, 300, 401, 500, 600, 700, 800, 900, 101, 200, 1402, 1403};

namespace {

// The right to see and comment every issue.
constexpr quint64 IssueViewAllRow = 2;

const QString ValueLabelStyle = QStringLiteral("QLabel {background-color: #FFFFFF;}");

// Null stands for an id the table lacks as well as for a table that is not there yet; userLink
// turns both into an empty text.
const UserTableRow* userRow(int id)
{
    DataModel* data = dataModel();
    if (!data || !data->staticTableModel.typed())
        return nullptr;
    UserTableModel* users = data->staticTableModel.typed()->userTableModel.typed();
    return users && users->table() ? users->table()->rowById(id) : nullptr;
}

// Empty while the table is not there or does not know the code, so callers must cope with a
// missing name.
QString stateName(int code)
{
    DataModel* data = dataModel();
    if (!data || !data->staticTableModel.typed())
        return QString();
    TaskStateTableModel* states = data->staticTableModel.typed()->taskStateTableModel.typed();
    const TaskStateTableRow* row = states && states->table() ? states->table()->rowById(code) : nullptr;
    return row ? QString(row->name) : QString();
}

// "<a href='userId=N'>name</a>" for a user of the User table; empty when unknown.
QString userLink(int id)
{
    const UserTableRow* user = userRow(id);
    if (!user)
        return QString();
    // The name goes in last: a percent sign with a digit inside it is then not taken for a
    // placeholder, as no further arg call follows.
    return QStringLiteral("<a href='userId=%1'>%2</a>")
        .arg(user->id)
        .arg(ShownText::escaped(user->name, ShownText::MaxFieldLength));
}

// The carriage returns go first, so a Windows line end and a bare line feed both give a single
// break tag.
QString blockText(QString text)
{
    text.remove(QLatin1Char('\r'));
    text.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return text;
}

// Strips the breaks at both ends and leaves those between lines. Only the exact spelling below is
// recognised.
QString trimBreaks(QString text)
{
    static const QString tag = QStringLiteral("<br />");
    while (text.startsWith(tag))
        text.remove(0, tag.size());
    while (text.endsWith(tag))
        text.chop(tag.size());
    return text;
}

} // namespace

// Builds the header line (time, author, state) and the body of one step. showStep and the reply to
// an edited comment both use it, so a comment looks the same after an edit as after a reload. An
// author the User table does not know is left out of the header.
QString issueStepHtml(const IssueStepTableRow& step)
{
    QString html = QStringLiteral("<div><b><u>") + compactDateTimeText(step.time);
    const QString author = userLink(step.authorId);
    if (!author.isEmpty())
        html += QStringLiteral(" - ") + author;
    html += QStringLiteral(" - ") + stateName(step.code).toHtmlEscaped();
    if (step.isInternal() && step.code == TaskState::Comment)
        html += QObject::tr("(внутренний) ");
    // With an empty text this ends in the exact tail that fitCommentHeight looks for; a change
    // here has to be made there too.
    html += QStringLiteral("</u></b></div><div>") + blockText(step.text) + QStringLiteral("</div>");
    return html;
}

// Built with id 0, the widget starts without an issue and Escape cancels an edit instead of
// closing it (see keyPressEvent). Built with an issue, it starts loading at once. The clock counts
// in seconds, the unit slot_editWidgetKeyPress compares in.
IssuePropWidget::IssuePropWidget(QWidget* parent, int issueId, int projectId, const QString& projectName)
    : QDialog(parent)
    , m_escapeCancelsEdit(issueId == 0)
    , m_commentNames(userLink, stateName)
    , m_clock([] { return QDateTime::currentMSecsSinceEpoch() / 1000.0; })
{
    m_pushReloads.setPushKind(RequestCoalescer::pushKind(KelcDev::IssueTable, IssueTableCvdh::PushChanged));
    m_commentArea = new QScrollArea(this);
    m_commentList = new QWidget(this);
    setObjectName(QStringLiteral("IssuePropWidget"));

    m_titleLabel = new QLabel(this);
    m_titleLabel->setAlignment(Qt::AlignHCenter);
    m_titleLabel->setWordWrap(true);
    // The subject is the user's text, never markup.
    m_titleLabel->setTextFormat(Qt::PlainText);
    QFont titleFont = m_titleLabel->font();
    titleFont.setWeight(75);
    titleFont.setPixelSize(15);
    m_titleLabel->setFont(titleFont);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto* fields = new QWidget(this);
    auto* grid = new QGridLayout(fields);
    grid->setContentsMargins(3, 3, 3, 3);
    auto valueLabel = [this, fields](Qt::TextFormat format) {
        auto* label = new QLabel(fields);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setStyleSheet(ValueLabelStyle);
        label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse
                                       | Qt::LinksAccessibleByKeyboard);
        label->setFrameShape(QFrame::Box);
        label->setTextFormat(format);
        connect(label, &QLabel::linkActivated, this, &IssuePropWidget::linkActivated);
        return label;
    };
    m_stateLabel = valueLabel(Qt::PlainText);
    m_projectLabel = valueLabel(Qt::PlainText);
    m_priorityLabel = valueLabel(Qt::PlainText);
    // The creator and the executor hold the anchor made by userLink, so these two labels need rich
    // text; the others show their text as it is.
    m_creatorLabel = valueLabel(Qt::RichText);
    m_executorLabel = valueLabel(Qt::RichText);
    m_deadlineLabel = valueLabel(Qt::PlainText);
    for (QLabel* names : {m_creatorLabel, m_executorLabel, m_projectLabel, m_stateLabel}) {
        // A name wrapped in a narrow pane grows down by the lines it needs.
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Minimum);
        policy.setHeightForWidth(true);
        names->setSizePolicy(policy);
        names->setWordWrap(true);
    }
    auto addField = [fields, grid](int row, int column, const QString& caption, QLabel* value) {
        auto* label = new QLabel(caption, fields);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(label, row, column);
        grid->addWidget(value, row, column + 1);
    };
    addField(0, 0, tr("Статус"), m_stateLabel);
    addField(0, 2, tr("Проект"), m_projectLabel);
    addField(1, 0, tr("Приоритет"), m_priorityLabel);
    addField(1, 2, tr("Назначил"), m_creatorLabel);
    addField(2, 0, tr("Исполнитель"), m_executorLabel);
    addField(2, 2, tr("Выполнить до"), m_deadlineLabel);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    m_commentArea->setContentsMargins(0, 0, 0, 0);
    m_commentArea->setWidgetResizable(true);
    m_commentList->setStyleSheet(QStringLiteral(" QWidget{ background-color: white;}"));
    m_commentArea->setWidget(m_commentList);
    splitter->addWidget(m_commentArea);
    m_commentEditor = new DragDropTextEdit(this);
    m_commentEditor->projectId = m_projectId;
    m_commentEditor->setStyleSheet(QStringLiteral("div {border:solid;}"));
    m_commentEditor->setWordWrapMode(QTextOption::WordWrap);
    m_commentEditor->setMinimumHeight(80);
    m_commentEditor->resize(m_commentEditor->width(), 80);
    splitter->addWidget(m_commentEditor);
    // The splitter treats these as weights, not pixels: the comments get most of the height and
    // the editor about one part in thirteen, but at least its minimum of 80.
    splitter->setSizes({1000, 80});

    m_buttonPanel = new QFrame(this);
    m_buttonPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // The filter watches the panel's resizes, after which the buttons may need other rows.
    m_buttonPanel->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->addWidget(m_titleLabel);
    layout->addSpacing(3);
    layout->addWidget(line);
    layout->addWidget(fields);
    layout->addWidget(splitter, 1);
    layout->addWidget(m_buttonPanel);
    m_buttonPanel->hide();

    // No minimum width of its own: one would override its layout's, and
    // the issue table's splitter would then cut the captions and values.
    m_loadTip = new TipLabel(m_commentList);
    m_loadTip->hide();
    // Gives the list its first layout, which addCommentView takes for granted.
    clearComments();

    // The card may come before the users and the states: the names follow
    // their tables.
    m_nameTables = new TableWatch({"User", "TaskState"}, [this] { showNames(); }, this);

    if (CommClientModel* comm = commClientModel())
        m_rxBuf = comm->rxBuf;
    // Server replies reach the window as change events of this buffer, handled in
    // changeModelEvent.
    attach(m_rxBuf);

    const QRect desktop = desktopRect();
    setGeometry(desktop.width() / 4, desktop.height() / 4, desktop.width() / 2, desktop.height() / 2);
    MoxUserSettings().restoreWidgetGeometry(this);

    // Comes after the labels, the editor, the tip and the attached buffer, since setIssue writes
    // to them and starts a request.
    if (issueId != 0)
        setIssue(issueId, projectId, projectId, projectName);

    connect(&m_buttonTimer, &QTimer::timeout, this, QOverload<>::of(&IssuePropWidget::updateButtons));
    connect(m_commentEditor, &QTextEdit::textChanged, this, &IssuePropWidget::slot_emptyComment);
    connect(m_commentEditor, &DragDropTextEdit::signal_eventPressKey, this, &IssuePropWidget::slot_editWidgetKeyPress);
}

// The wait cursor belongs to the whole application: a window closed while it loads has to take its
// own back, or the cursor would stay after it.
IssuePropWidget::~IssuePropWidget()
{
    MoxUserSettings().saveWidgetGeometry(this);
    stopRequestTimer();
    restoreCursor();
    detach(m_rxBuf);
}

// Guards a slot that opens a dialog or a menu. While at least one guard lives, retire hides
// widgets instead of deleting them, because the one whose signal started the slot may be among
// them.
IssuePropWidget::NestedLoop::NestedLoop(IssuePropWidget* window)
    : m_window(window)
{
    ++window->m_nestedLoops;
}

// Only the outermost guard releases the widgets: with two nested, the counter goes 2, 1, 0 and
// they are deleted at 0.
IssuePropWidget::NestedLoop::~NestedLoop()
{
    if (!m_window || --m_window->m_nestedLoops > 0)
        return;
    const QList<QPointer<QWidget>> retired = m_window->m_retired;
    m_window->m_retired.clear();
    for (const QPointer<QWidget>& widget : retired) {
        // A retired widget may have been destroyed meanwhile, for example along with its parent;
        // its pointer is null then.
        if (widget)
            widget->deleteLater();
    }
}

// Removes a widget in one of three ways. Inside a nested loop it is hidden and kept for the last
// guard: a reply that comes during a dialog rebuilds the buttons, and the one whose click opened
// the dialog is still on the call stack. A plain deleteLater would not do there, as the nested
// loop itself would carry it out. Otherwise now decides between deleting at once and deleting from
// the event loop.
void IssuePropWidget::retire(QWidget* widget, bool now)
{
    if (m_nestedLoops > 0) {
        widget->hide();
        m_retired.append(widget);
    } else if (now) {
        delete widget;
    } else {
        widget->deleteLater();
    }
}

bool IssuePropWidget::isCreator() const
{
    return m_issue.creatorId == currentUserId();
}

bool IssuePropWidget::isExecutor() const
{
    return m_issue.executorId == currentUserId();
}

// The same three grounds let buttonCodes offer the comment button.
bool IssuePropWidget::mayComment() const
{
    return isCreator() || isExecutor() || (issueRights() & IssueViewAllRow);
}

// Makes an issue the current one and loads it. Nothing happens when both ids are unchanged, while
// the same issue under another project is loaded again. The two project ids serve different ends:
// projectId goes to the editor, newIssueProjectId to the window for a new issue.
void IssuePropWidget::setIssue(int issueId, int projectId, int newIssueProjectId, const QString& projectName)
{
    if (issueId == m_issueId && projectId == m_projectId)
        return;
    m_projectLabel->setText(ShownText::wrappable(projectName, ShownText::MaxFieldLength));
    // The flag is used up by the first call that gets here, even one for another issue. A skipped
    // call leaves m_projectId as it was, so repeating it with the same new project does load.
    if (m_skipNextLoad) {
        m_skipNextLoad = false;
        // Only a reload of the issue just changed is skipped: its change
        // notification loads it anyway.
        if (issueId == m_issueId)
            return;
    }
    // The chosen notification survives reloads of the same issue and falls back to the first entry
    // for another one.
    if (issueId != m_issueId)
        m_notifyChoice = 0;
    m_issueId = issueId;
    m_projectId = projectId;
    m_newIssueProjectId = newIssueProjectId;
    m_commentEditor->projectId = projectId;
    setWindowTitle(tr("Задача - ") + QString::number(issueId));
    requestIssue();
}

// Blanks the card ahead of a switch to another issue, dropping the text being written and its
// attachments. m_issueId stays, so the setIssue that follows still sees a change and loads. The
// project label is left to setIssue.
void IssuePropWidget::clearForIssue(int issueId)
{
    if (issueId == m_issueId)
        return;
    m_stateLabel->clear();
    m_creatorLabel->clear();
    m_executorLabel->clear();
    m_titleLabel->clear();
    m_priorityLabel->clear();
    m_deadlineLabel->clear();
    m_commentEditor->clear();
    m_commentEditor->forgetAttachments();
    // The steps go together with their views, or a later showComments would draw them again.
    m_steps.clear();
    clearComments();
}

// A load the user sees: wait cursor and loading tip around the same request that reloadForPush
// sends quietly.
void IssuePropWidget::requestIssue()
{
    // Override cursors are stacked, and restoreCursor takes one off. A second request during a
    // load must therefore not push another.
    if (!m_cursorPushed) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_cursorPushed = true;
    }
    reloadForPush();
    if (m_loadTip) {
        m_loadTip->setState(TipLabel::Loading);
        m_loadTip->show();
    }
}

void IssuePropWidget::reloadForPush()
{
    if (m_issueId == 0)
        return;
    // Waits for as long as the window is loading. A request that did not
    // leave is answered by nothing: the window says so at once, from the
    // event loop, as at the time-out.
    const CommClientModel* comm = commClientModel();
    // The fallback of 5000 ms applies when there is no connection model; startRequestTimer uses
    // the same value.
    const int timeout = comm ? comm->rxTimeout->value() : 5000;
    m_awaited.setTimeout(timeout);
    const bool sent = m_awaited.ask([this] { return IssueTableCvdh::sendReqGet(m_issueId); }, m_issueId);
    m_loading = true;
    attach(m_rxBuf);
    // -1 asks for the configured waiting time, 0 makes timerEvent run as soon as the event loop is
    // reached.
    startRequestTimer(sent ? -1 : 0);
}

// Starts the one deadline shared by loads and sent steps; a new one replaces the old. A negative
// argument takes the configured time, and if that is 0 or less there is no deadline at all. An
// argument of 0 is different: it expires at once.
void IssuePropWidget::startRequestTimer(int timeout)
{
    stopRequestTimer();
    if (timeout < 0) {
        const CommClientModel* comm = commClientModel();
        timeout = comm ? comm->rxTimeout->value() : 5000;
        if (timeout <= 0)
            return;
    }
    m_requestTimer = startTimer(timeout, Qt::CoarseTimer);
}

void IssuePropWidget::stopRequestTimer()
{
    if (m_requestTimer != 0) {
        killTimer(m_requestTimer);
        m_requestTimer = 0;
    }
}

// May be called any number of times; the flag makes sure that only a cursor pushed by this window
// is taken off.
void IssuePropWidget::restoreCursor()
{
    if (m_cursorPushed) {
        m_cursorPushed = false;
        QApplication::restoreOverrideCursor();
    }
}

void IssuePropWidget::hideLoadTip()
{
    if (m_loadTip)
        m_loadTip->hide();
}

// Sorts the messages of device 25 to their read functions. The buffer is shared, so every reply
// case first checks that this window is waiting; a change notification needs no request, only an
// issue to reload.
void IssuePropWidget::changeModelEvent(MoxChangeModelEvent* event)
{
    if (!(event->model == m_rxBuf))
        return;
    auto* buf = dynamic_cast<MoxFixedBufModel*>(m_rxBuf.get());
    if (!buf)
        return;
    RxCommMsg msg(&buf->buffer());
    if (msg.devId() != 25)
        return;
    switch (msg.msgId()) {
    case IssueTableCvdh::ResGet:
        // After the issue came, a request asked again may still be out:
        // its refusal is this window's to say. After a refusal said by
        // order, the issue itself is still this window's.
        if (m_loading || m_awaited.hasRequestsOut() || m_awaited.undoesRefusal())
            readGetReply(msg);
        break;
    case IssueTableCvdh::PushChanged:
        if (m_issueId != 0)
            m_pushReloads.changed();
        break;
    case IssueTableCvdh::ResStep:
    case IssueTableCvdh::ResEditComment:
        // m_stepReply holds the id of the one reply expected, so the answer to an edit is not
        // taken for that to a new step, nor the other way round.
        if (m_stepReply == msg.msgId())
            readStepReply(msg);
        break;
    case IssueTableCvdh::ResDeleteComment:
        if (m_deletingComment)
            readDeleteCommentReply(msg);
        break;
    default:
        break;
    }
}

void IssuePropWidget::readGetReply(RxCommMsg& reply)
{
    // Every window hears every reply 14: another window, or the issues
    // tab's pane while it is off, may have asked for its own issue just
    // before this one did. Taking that reply would end this window's wait
    // with nothing shown, and its own reply would then go unread.
    RxCommMsg peek = reply;
    // Code and id are read from the copy, so readIssueReply still finds them at the start of the
    // reply.
    qint32 code = 0;
    // No code: nobody's answer, the request's deadline stands.
    if (!peek.readInt32(code))
        return;
    if (code != 0) {
        // A refusal names no issue: this window's when it answers this
        // window's request by order (AwaitedReply). The issue shown stays;
        // the refusal is said over it.
        if (!m_awaited.takes())
            return;
        m_loading = false;
        stopRequestTimer();
        restoreCursor();
        if (m_loadTip)
            m_loadTip->showText(TipLabel::refusalText(code));
        m_pushReloads.idle();
        return;
    }
    // Done loading: the issue shown is as the server has it. A refusal
    // said by order may have been another window's request's: the issue
    // named then replaces it.
    if (!m_loading && !m_awaited.undoesRefusal())
        return;
    qint32 id = 0;
    if (!peek.readInt32(id) || id != m_issueId)
        return;
    // The issue is this window's to show when the reply answers its own
    // request for it (another card of the issue may have asked first), and
    // its latest: the answer to that comes after a late one.
    if (!m_awaited.answered())
        return;
    m_loading = false;
    stopRequestTimer();
    restoreCursor();
    readIssueReply(reply);
    m_pushReloads.idle();
}

// Fills the card from a reply already known to be this window's. The old comments go first, so a
// body that cannot be read leaves the list empty.
void IssuePropWidget::readIssueReply(MoxIStream& body)
{
    clearComments();
    qint32 code = 0;
    IssueTableRow row;
    QList<IssueStepTableRow> steps;
    if (!IssueTableVD::readIssueWithSteps(body, code, row, steps) || row.id != m_issueId)
        return;
    // Bytes left over mean that the steps were not read to the end. What was read is still shown,
    // but the buttons are not rebuilt and the tip stays.
    const bool stepsComplete = body.remaining() == 0;
    m_issue = row;

    // Needs m_issue to be set: showNames draws nothing until its id equals m_issueId.
    showNames();
    // Backslashes are left out of the title only; the issue keeps its subject.
    QString subject = m_issue.subject;
    subject.remove(QLatin1Char('\\'));
    m_titleLabel->setText(QStringLiteral("№ ") + QString::number(m_issue.id) + QLatin1Char('\n')
                          + ShownText::wrappable(subject, ShownText::MaxFieldLength));
    fillIssuePriorityNames();
    m_priorityLabel->setText(issuePriorityNames.value(m_issue.priority));
    if (m_issue.deadline.isValid())
        m_deadlineLabel->setText(shortDateText(m_issue.deadline));
    else
        m_deadlineLabel->clear();

    m_steps = steps;
    m_stepsComplete = stepsComplete;
    showComments();
    // Holds the text of every comment, not just the user's own. The menu narrows it down, as only
    // views of own comments carry a positive id. The text is kept as it was sent, for the editor
    // to start from.
    m_ownComments.clear();
    for (const IssueStepTableRow& step : qAsConst(steps)) {
        if (step.code == TaskState::Comment)
            m_ownComments.insert(step.id, step.text);
    }
    if (!stepsComplete)
        return;
    m_editedCommentId = 0;
    updateButtons(true);
    // Scrolled once the new blocks are laid out, outside the socket's read.
    QTimer::singleShot(0, this, [this] {
        m_commentArea->verticalScrollBar()->setValue(m_commentArea->verticalScrollBar()->maximum());
    });
    hideLoadTip();
}

// Draws the list anew from m_issue and m_steps, without asking the server. On the way it notes
// which users and states the headers name, so that showNames can tell whether a table change
// touches them.
void IssuePropWidget::showComments()
{
    clearComments();
    m_commentNames.clear();
    m_commentNames.addUser(m_issue.creatorId);
    showDescription();
    for (const IssueStepTableRow& step : qAsConst(m_steps)) {
        showStep(step);
        m_commentNames.addUser(step.authorId);
        m_commentNames.addState(step.code);
    }
    m_commentNames.rendered();
    if (!m_stepsComplete)
        return;
    // The stretch takes the spare height, which keeps a few short comments at the top.
    if (auto* list = qobject_cast<QVBoxLayout*>(m_commentList->layout()))
        list->addStretch(100);
    m_commentList->adjustSize();
}

// Runs after a reply and again whenever the User or TaskState table changes, so the names fill in
// no matter which arrives first.
void IssuePropWidget::showNames()
{
    // Before the issue came there is nobody to name.
    if (m_issue.id == 0 || m_issue.id != m_issueId)
        return;
    // The comments' headers name users and steps: they follow their tables.
    if (m_commentNames.changed())
        showComments();
    m_stateLabel->setText(m_nameTables->orWait(ShownText::wrappable(stateName(m_issue.state), ShownText::MaxFieldLength)));
    m_creatorLabel->setText(m_nameTables->orWait(userLink(m_issue.creatorId)));
    const QString executor = userLink(m_issue.executorId);
    m_executorLabel->setText(m_nameTables->orWait(executor));
    // An executor the User table does not know leaves the previous value in place.
    // slot_createNewIssue passes it to the window for a new issue.
    if (!executor.isEmpty())
        m_executorId = m_issue.executorId;
}

// The description is drawn as the first block of the comment list, under a header with the
// creation time and the creator.
void IssuePropWidget::showDescription()
{
    QString html = QStringLiteral("<div><b><u>") + compactDateTimeText(m_issue.created);
    const QString creator = userLink(m_issue.creatorId);
    if (!creator.isEmpty())
        html += QStringLiteral(" - ") + creator;
    QString description = m_issue.description;
    description.replace(QLatin1Char('\''), QLatin1Char('"'));
    description.remove(QLatin1Char('\r'));
    description.replace(QLatin1Char('\n'), QLatin1String("\n<br>"));
    html += QStringLiteral("</u></b></div><div>") + description + QStringLiteral("</div>");
    // -1 marks the description, for which the context menu offers neither editing nor removal.
    addCommentView(html, -1);
}

// Only the user's own comments pass their id on. State changes and other people's comments get 0,
// which leaves their menu without the two extra entries.
void IssuePropWidget::showStep(const IssueStepTableRow& step)
{
    const bool own = step.authorId == currentUserId() && step.code == TaskState::Comment;
    addCommentView(issueStepHtml(step), own ? step.id : 0);
}

// Takes the list apart and leaves it with a new, empty layout. Deleting a layout does not delete
// the widgets in it, so the views are retired one by one, and an item from takeAt belongs to the
// caller. The old layout has to go before the new one is made, since a widget holds just one.
void IssuePropWidget::clearComments()
{
    if (QLayout* old = m_commentList->layout()) {
        while (QLayoutItem* item = old->takeAt(0)) {
            if (QWidget* widget = item->widget())
                retire(widget, true);
            delete item;
        }
        delete old;
    }
    auto* layout = new QVBoxLayout(m_commentList);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The views are gone or about to go, so their pointers must not outlive this call in the list.
    m_commentViews.clear();
}

// Adds one block to the list. The id is -1 for the description, 0 for a step the user may not edit
// here, and the step's own id for one of his comments; the menu and the edit and delete replies
// find the view by it.
void IssuePropWidget::addCommentView(const QString& html, int id)
{
    if (html.isEmpty())
        return;
    auto* view = new DragDropTextEdit(this);
    view->setFrameStyle(QFrame::NoFrame);
    view->setProperty("raw", html);
    view->setProperty("id", id);
    QString shown = html;
    // Written-out line feeds and tabs, a backslash with a letter, become spaces before the other
    // backslashes are dropped. The other way round a stray n or t would remain. A path such as
    // C:\dir is shown as C:dir.
    shown.replace(QLatin1String("\\n"), QLatin1String(" "));
    shown.replace(QLatin1String("\\t"), QLatin1String(" "));
    shown.remove(QLatin1Char('\\'));
    // The whole text stays in "raw" for editing and copying.
    view->append(ShownText::wrappableHtml(shown));
    view->setReadOnly(true);
    // Clicks are reported and handed to the link handler; the view itself
    // never follows a link.
    view->setOpenExternalLinks(false);
    view->setOpenLinks(false);
    view->setStyleSheet(QStringLiteral("div {border:solid;}"));
    view->setWordWrapMode(QTextOption::WordWrap);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // Switches off the view's link search and drops the connections the view has to itself. The
    // two connections made next lead to this window and are not affected.
    view->linkSearchTimer()->stop();
    disconnect(view, nullptr, view, nullptr);
    disconnect(view->linkSearchTimer(), nullptr, view, nullptr);
    connect(view, &QTextBrowser::anchorClicked, this, &IssuePropWidget::anchorClicked);
    connect(view, &QWidget::customContextMenuRequested, this, &IssuePropWidget::slot_commentContextMenu);
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
    view->verticalScrollBar()->setStyleSheet(QStringLiteral("QScrollBar:vertical { width: 1px; }"));
    m_commentList->layout()->addWidget(view);
    fitCommentHeight(view);
    m_commentViews.append(view);
}

// Sets a fixed height from the text, measured at the width of the list. It has to run again when
// the width changes, which updateButtons sees to.
void IssuePropWidget::fitCommentHeight(DragDropTextEdit* view)
{
    view->setMaximumHeight(MaxCommentHeight);
    const QString raw = view->property("raw").toString();
    // A step without text has this exact ending and needs room for its header only.
    if (raw.endsWith(QLatin1String("</u></b></div><div></div>"))) {
        view->setFixedHeight(EmptyCommentHeight);
        return;
    }
    // The stored text is only measured, yet parsing it loads what it names.
    InertTextDocument rich;
    rich.setHtml(ShownText::wrappableHtml(raw));
    // Measures the plain text alone, without margins, so the result is an estimate that the steps
    // below correct.
    QTextDocument doc;
    doc.setDocumentMargin(0);
    doc.setPlainText(rich.toPlainText());
    doc.setTextWidth(m_commentList->width());
    int h = int(doc.size().height());
    // Anything of 16 pixels or more gets 30 extra: a measured 40 becomes 70, while 15 stays 15.
    if (h >= 16)
        h += 30;
    view->setFixedHeight(h);
    // Grows while it still scrolls, but never past the largest height.
    while (view->verticalScrollBar()->isVisible() && view->height() + 25 <= MaxCommentHeight) {
        view->setFixedHeight(view->height() + 25);
        // Delivers the pending layout request now, so that the scroll bar's range already belongs
        // to the new height when it is tested.
        QCoreApplication::sendPostedEvents(view, QEvent::LayoutRequest);
        if (view->verticalScrollBar()->maximum() == 0)
            break;
    }
}

// Lists the codes open to the user in a state; c, e and r say whether he is the creator, the
// executor or holds the right to all issues. State 0 means no issue and gives nothing, and an edit
// leaves the comment code alone. An executor who is neither of the others gets 2, 500, 600, 700,
// 900, 200 and 1404 in state 401.
QList<int> IssuePropWidget::buttonCodes(int state, bool c, bool e, bool r, bool editing)
{
    if (state == 0)
        return {};
    if (editing)
        return {2};
    const bool m = c || e || r;
    const int s = state;
    QList<int> codes;
    if (m)
        codes << 2;
    if (e && s <= 299)
        codes << 300;
    if (e && s <= 799 && s != 401)
        codes << 401;
    if (m && s >= 101 && s <= 599 && s != 500)
        codes << 500;
    if (e && s <= 599)
        codes << 600;
    if (e && s >= 401 && s <= 799)
        codes << 700;
    if (c && s != 800)
        codes << 800;
    if ((c || e) && s >= 101 && s <= 599)
        codes << 900;
    if ((c || r) && s >= 600)
        codes << 101;
    if (m && s <= 599)
        codes << 200;
    if (c)
        codes << 1402 << 1403;
    codes << 1404;
    return codes;
}

// Fills rows from the left and returns the index that starts each. A panel of 330 leaves 300, so
// four widths of 100 give the starts 0 and 3. A width beyond the available one still gets a row:
// the remainder turns negative and the next widget starts another.
QList<int> IssuePropWidget::rowStarts(const QList<int>& widths, int panelWidth)
{
    const int available = panelWidth - 30;
    int remaining = 0;
    QList<int> starts;
    for (int i = 0; i < widths.size(); ++i) {
        if (widths.at(i) > remaining) {
            starts << i;
            remaining = available;
        }
        remaining -= widths.at(i);
    }
    return starts;
}

void IssuePropWidget::updateButtons()
{
    updateButtons(false);
}

// Rebuilds the panel from the issue's state and the user's part in it. Without force a rebuild may
// be skipped, so callers that changed the state or the edit must pass true.
void IssuePropWidget::updateButtons(bool force)
{
    // The comments are refitted on their own terms, before the test that may end the call: a width
    // change of more than 15 pixels is enough.
    if (qAbs(width() - m_dialogWidth) > 15) {
        m_dialogWidth = width();
        for (DragDropTextEdit* view : qAsConst(m_commentViews))
            fitCommentHeight(view);
    }
    // The call that starts the timer rebuilds in any case. While it runs, small changes are
    // ignored: a panel laid out for 600 is left alone at 639 and rebuilt at 640.
    if (!m_buttonTimer.isActive()) {
        m_buttonTimer.start(1000);
    } else if (!force && qAbs(buttonPanelSpan() - m_buttonPanelWidth) <= 39) {
        return;
    }
    m_buttonPanelWidth = buttonPanelSpan();

    // The selector is retired with the old row, so the pointer is cleared first. The choice itself
    // lives on in m_notifyChoice.
    m_notifySelector = nullptr;
    if (QLayout* old = m_buttonPanel->layout()) {
        while (QLayoutItem* item = old->takeAt(0)) {
            if (QLayout* row = item->layout()) {
                // The buttons sit one level down, in the row layouts. Deleting a row would leave
                // them on screen, so they are retired one by one.
                while (QLayoutItem* rowItem = row->takeAt(0)) {
                    if (QWidget* widget = rowItem->widget())
                        retire(widget, false);
                    delete rowItem;
                }
            }
            delete item;
        }
        // The panel must be without a layout by the time setLayout is called below, as Qt ignores
        // that call on a widget that already has one.
        delete old;
    }
    // A panel without a button takes no room: the comments get it.
    if (m_issue.state == 0) {
        m_buttonPanel->hide();
        return;
    }

    const bool editing = m_editedCommentId != 0;
    const QList<int> codes =
        buttonCodes(m_issue.state, isCreator(), isExecutor(), issueRights() & IssueViewAllRow, editing);
    for (QAction* action : qAsConst(m_commandActions))
        action->setVisible(false);

    QList<QWidget*> widgets;
    QList<int> widths;
    for (int code : ButtonOrder) {
        if (!codes.contains(code))
            continue;
        // During an edit the comment button changes its caption only; sendStep tells an edit from
        // a new comment by m_editedCommentId.
        const QString caption = code == TaskState::Comment && editing ? tr("Редактировать") : issueActionName(code);
        auto* button = new QPushButton(caption, this);
        // An explicit hide keeps the layout from showing the button as soon as it is added; the
        // loop at the end shows all of them together.
        button->hide();
        button->setFixedWidth(ButtonWidth);
        // toTaskStateSlot reads code and caption back from the button that was clicked.
        button->setProperty("toTaskState", code);
        button->setProperty("title", caption);
        connect(button, &QPushButton::clicked, this, &IssuePropWidget::toTaskStateSlot);
        widgets << button;
        widths << ButtonWidth;
        // The button for a new issue comes with the comment button, right behind it, and so is
        // there during an edit too.
        if (code == TaskState::Comment) {
            auto* create = new QPushButton(tr("Создать задачу"), this);
            create->hide();
            create->setFixedWidth(ButtonWidth);
            connect(create, &QPushButton::clicked, this, &IssuePropWidget::slot_createNewIssue);
            widgets << create;
            widths << ButtonWidth;
        }
    }
    if (codes.contains(TaskState::Comment)) {
        auto* frame = new QFrame;
        frame->hide();
        auto* frameLayout = new QHBoxLayout(frame);
        frameLayout->setContentsMargins(0, 0, 0, 0);
        frameLayout->addWidget(new QLabel(tr("Уведомление:"), frame));
        m_notifySelector = new QComboBox(frame);
        m_notifySelector->addItem(tr("Нет"), -1);
        m_notifySelector->addItem(tr("Отправить СМС"), 1);
        m_notifySelector->setFixedWidth(ButtonWidth);
        // Set before the signal is connected, so restoring the choice does not report it as a new
        // one.
        m_notifySelector->setCurrentIndex(m_notifyChoice);
        // A combo box without a current entry reports -1; the stored index stays at 0 or above.
        connect(m_notifySelector, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                [this](int index) { m_notifyChoice = qMax(0, index); });
        frameLayout->addWidget(m_notifySelector);
        frame->setMaximumWidth(SelectorWidth);
        widgets << frame;
        widths << SelectorWidth;
    }

    const QList<int> starts = rowStarts(widths, m_buttonPanelWidth);
    auto* rows = new QVBoxLayout;
    for (int r = 0; r < starts.size(); ++r) {
        auto* row = new QHBoxLayout;
        row->setSpacing(3);
        row->setContentsMargins(0, 0, 0, 0);
        // A row ends where the next begins, the last one at the end of the list.
        const int end = r + 1 < starts.size() ? starts.at(r + 1) : widgets.size();
        for (int i = starts.at(r); i < end; ++i)
            row->addWidget(widgets.at(i));
        row->addStretch();
        rows->addLayout(row);
    }
    m_buttonPanel->setLayout(rows);
    for (QWidget* widget : qAsConst(widgets))
        widget->show();
    m_buttonPanel->setVisible(!widgets.isEmpty());
}

int IssuePropWidget::buttonPanelSpan() const
{
    // A hidden panel keeps its last width; shown, the window's layout
    // gives it the whole width inside the margins.
    if (m_buttonPanel->isHidden() && layout()) {
        const QMargins margins = layout()->contentsMargins();
        return contentsRect().width() - margins.left() - margins.right();
    }
    return m_buttonPanel->width();
}

void IssuePropWidget::appendTask()
{
}

void IssuePropWidget::taskToUserWidgetChanged(int)
{
}

// Runs the action of the clicked button: assigning, editing and deleting open windows, any other
// code is sent as a step with the editor's text. Code and caption are read beforehand, because the
// buttons may be replaced while a window is open.
void IssuePropWidget::toTaskStateSlot()
{
    const int code = sender() ? sender()->property("toTaskState").toInt() : 0;
    if (code == 0)
        return;
    const QString title = sender()->property("title").toString();
    NestedLoop loop(this);
    switch (code) {
    case TaskState::Assigned:
        if (m_stepDialogRunner) {
            m_stepDialogRunner(this, code, title);
        } else {
            IssueStepWidget dialog(this, executorCandidates, m_issue, code, title);
            dialog.exec();
        }
        break;
    case TaskState::EditIssueAction: {
        EditIssueWidget dialog(this, m_issue.id, m_projectLabel->text(), executorCandidates);
        dialog.exec();
        break;
    }
    case TaskState::DeleteIssueAction:
        // The window closes only after the server has confirmed the removal.
        if (deleteIssue(this, m_issue))
            close();
        break;
    default:
        sendStep(code);
        break;
    }
}

// Sends the editor's text as a new step, or as the new text of the comment being edited. While an
// answer is outstanding further calls do nothing, so pressing twice does not send twice.
void IssuePropWidget::sendStep(int code)
{
    if (m_issueId == 0 || m_stepReply != 0)
        return;
    const QString original = m_commentEditor->commentText();
    const QString text = trimBreaks(original);
    // These codes need a comment; the others are sent with an empty text as well.
    static const QList<int> needText = {2, 500, 700, 710, 900};
    if (needText.contains(code) && isBlankComment(text)) {
        m_commentEditor->setFocus();
        showWidgetTip(m_commentEditor, tr("Комментарий пустой"));
        return;
    }
    // Works on a copy: the card keeps the old state until the issue comes back from the server.
    IssueTableRow row = m_issue;
    row.commentId = m_editedCommentId;
    // The edit is closed here but remembered, so that a refusal or a time-out can open it again.
    m_sentCommentId = m_editedCommentId;
    m_editedCommentId = 0;
    row.state = code;
    // Without a notification the value is -1, which becomes 255 in the unsigned byte.
    row.notify = quint8(m_notifySelector ? m_notifySelector->currentData().toInt() : -1);
    row.description = IssueTableRow::userText(isBlankComment(text) ? QString() : text);
    m_sentText = original;
    // The files are only noted here; readStepReply uploads them once the server has taken the
    // text.
    m_pendingUploads = m_commentEditor->attachedFileLinks(original);
    m_skipNextLoad = true;
    IssueTableCvdh::sendReqStep(row);
    // An id of 0 means a new step, and the two kinds are answered by different messages.
    m_stepReply = row.commentId != 0 ? IssueTableCvdh::ResEditComment : IssueTableCvdh::ResStep;
    attach(m_rxBuf);
    startRequestTimer();
    if (m_loadTip) {
        m_loadTip->setState(TipLabel::Loading);
        m_loadTip->show();
    }
}

// Ends the wait begun by sendStep. After success the files are uploaded and the editor emptied,
// and an edited comment is replaced in place. A new step is not drawn here; it comes with the
// reload after the change notification.
void IssuePropWidget::readStepReply(MoxIStream& body)
{
    const CommMsgHeader::MsgId reply = m_stepReply;
    // Cleared first, which lets sendStep work again whatever the answer was.
    m_stepReply = 0;
    stopRequestTimer();
    qint32 code = -1;
    IssueStepTableRow step;
    bool accepted = false;
    if (reply == IssueTableCvdh::ResEditComment)
        accepted = IssueTableVD::readCommentReply(body, code, step);
    else
        accepted = IssueTableVD::readCode(body, code) && code == 0;

    if (!accepted) {
        // The text stays in the editor, and an edit stays an edit.
        m_skipNextLoad = false;
        m_pendingUploads.clear();
        hideLoadTip();
        if (m_sentCommentId != 0) {
            m_editedCommentId = m_sentCommentId;
            updateButtons(true);
        }
        // -1 is the starting value and means that no code could be read, so there is no error to
        // name.
        if (code != -1)
            showWidgetTip(m_commentEditor, replyErrorText(code));
        return;
    }
    if (!m_pendingUploads.isEmpty())
        FileManagerCvdh::instance()->upload(m_pendingUploads);
    m_pendingUploads.clear();
    m_commentEditor->clear();
    m_commentEditor->forgetAttachments();
    if (reply == IssueTableCvdh::ResEditComment) {
        for (DragDropTextEdit* view : qAsConst(m_commentViews)) {
            if (view->property("id").toInt() != step.id)
                continue;
            // The stored step changes along with the view, or the next showComments would bring
            // the old text back.
            for (IssueStepTableRow& shown : m_steps) {
                if (shown.id == step.id)
                    shown = step;
            }
            const QString html = issueStepHtml(step);
            view->setCommentHtml(html);
            m_ownComments.insert(step.id, step.text);
            view->setProperty("raw", html);
            break;
        }
        updateButtons(true);
    }
    hideLoadTip();
}

// Takes the comment's view off the screen. An unreadable reply, an error code or a comment id of 0
// leaves the list as it is, and only a positive code is put into words.
void IssuePropWidget::readDeleteCommentReply(MoxIStream& body)
{
    m_deletingComment = false;
    stopRequestTimer();
    qint32 code = -1;
    qint32 commentId = 0;
    if (!IssueTableVD::readDeleteCommentReply(body, code, commentId) || code != 0 || commentId == 0) {
        if (code > 0)
            showWidgetTip(this, replyErrorText(code));
        return;
    }
    for (int i = 0; i < m_commentViews.size(); ++i) {
        if (m_commentViews.at(i)->property("id").toInt() == commentId) {
            m_commentViews.at(i)->hide();
            // The hidden view remains in the layout until clearComments retires it.
            m_commentViews.removeAt(i);
            break;
        }
    }
    hideLoadTip();
}

// Two presses of Return in quick succession send the comment. The time is stored at every press,
// so slow presses never add up.
void IssuePropWidget::slot_editWidgetKeyPress(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return;
    const double t = m_clock();
    if (t - m_lastEnterTime < DoubleReturnSeconds)
        sendStep(TaskState::Comment);
    m_lastEnterTime = t;
}

// Emptying the editor gives up an edit: the buttons return to normal and the comment on the server
// stays as it was.
void IssuePropWidget::slot_emptyComment()
{
    if (m_editedCommentId == 0)
        return;
    if (isBlankComment(m_commentEditor->commentText())) {
        m_editedCommentId = 0;
        updateButtons(true);
    }
}

void IssuePropWidget::cancelEdit()
{
    // Reset before the editor is cleared: the change signal then finds no edit in
    // slot_emptyComment and does not rebuild the buttons a second time.
    m_editedCommentId = 0;
    updateButtons(true);
    m_commentEditor->clear();
}

void IssuePropWidget::slot_commentContextMenu(const QPoint& pos)
{
    // Tracked pointers, because view and menu can both be destroyed while the menu runs its own
    // event loop.
    QPointer<DragDropTextEdit> view = qobject_cast<DragDropTextEdit*>(sender());
    if (!view)
        return;
    NestedLoop loop(this);
    // A link that decodes to a file gets the link menu in place of the text menu.
    if (hrefToFileInfo(view->anchorAt(pos)).created != 0) {
        view->showLinkMenu(pos);
        return;
    }
    const int id = view->property("id").toInt();
    QPointer<QMenu> menu = view->createStandardContextMenu(pos);
    menu->setStyleSheet(QStringLiteral("background-color: rgb(235,235,235);}"));
    QAction* edit = nullptr;
    QAction* remove = nullptr;
    if (id == -1) {
        menu->addSeparator();
    } else if (id != 0) {
        menu->addSeparator();
        edit = menu->addAction(tr("Редактировать"));
        remove = menu->addAction(tr("Удалить"));
    }
    QAction* chosen = m_menuChooser ? m_menuChooser(menu, pos) : menu->exec(view->mapToGlobal(pos));
    // If the menu was destroyed while open, its actions went with it, and chosen must not be used.
    if (!menu)
        return;
    // The added actions die with the menu; from here on chosen is only compared, not followed.
    delete menu;
    if (!chosen)
        return;
    if (chosen == edit && m_ownComments.contains(id)) {
        // The editor starts from the stored text, not from the shown one, which has lost its
        // backslashes. The id is set after the text, so a change signal on the way cannot end the
        // new edit.
        m_commentEditor->setCommentHtml(m_ownComments.value(id));
        m_editedCommentId = id;
        updateButtons(true);
        m_commentEditor->moveCursor(QTextCursor::End);
        m_commentEditor->setFocus();
    } else if (chosen == remove) {
        const QString text = tr("Комментарий будет удалён.\n                Вы уверены?");
        bool confirmed = false;
        if (m_asker) {
            confirmed = m_asker(text);
        } else {
            QMessageBox box(QMessageBox::Warning, tr("Предупреждение"), text, QMessageBox::Ok | QMessageBox::Cancel,
                            this);
            box.setDefaultButton(QMessageBox::Ok);
            confirmed = box.exec() == QMessageBox::Ok;
        }
        // The reply is awaited only if the request has left.
        if (confirmed && IssueTableCvdh::sendReqDeleteComment(id))
            m_deletingComment = true;
    }
}

// Asks the user, sends the request and waits in a window for the answer of device 25. True means
// the server removed the issue; a cancelled question, a refusal or an issue without a positive id
// gives false.
bool IssuePropWidget::deleteIssue(QWidget* parent, const IssueTableRow& issue)
{
    if (issue.id <= 0)
        return false;
    QMessageBox box(QMessageBox::Question, tr("Предупреждение"),
                    tr("Вы хотите удалить\n") + QLatin1Char('"') + ShownText::wrappable(issue.subject)
                        + QLatin1Char('"'),
                    QMessageBox::Ok | QMessageBox::Cancel, parent);
    // The subject is the user's text and must not be read as markup, which the box would otherwise
    // try to detect.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Cancel);
    if (box.exec() != QMessageBox::Ok)
        return false;
    IssueTableCvdh::sendReqDelete(issue);
    ResDeleteTableRowWidget waiter(parent, 25, IssueTableCvdh::ResDelete);
    return waiter.waitResult() == QDialog::Accepted;
}

void IssuePropWidget::slot_createNewIssue()
{
    {
        // The inner block ends the guard as soon as the dialog closes. The signal follows half a
        // second later, whether or not an issue was created.
        NestedLoop loop(this);
        NewIssueWidget dialog(this, projectNodes, m_newIssueProjectId, executorCandidates, m_executorId);
        dialog.exec();
    }
    QTimer::singleShot(500, this, [this] { emit signal_addTask(); });
}

void IssuePropWidget::cmdSlot()
{
    NestedLoop loop(this);
    if (sender() && sender()->property("cmd").toInt() == 0xFF05 && deleteIssue(this, m_issue))
        close();
}

void IssuePropWidget::linkActivated(const QString& link)
{
    // Following a link may open a window, so the guard keeps the clicked label or view alive until
    // that returns.
    NestedLoop loop(this);
    LinkHandler::decodeLink(this, link);
}

void IssuePropWidget::anchorClicked(const QUrl& url)
{
    NestedLoop loop(this);
    LinkHandler::decodeLink(this, url.toString());
}

// Centres a window of its own on the primary screen at every show, which leaves the saved geometry
// only its size. Embedded as a pane, it stays where its parent put it. On a screen 1920 wide a
// window of 960 starts at 959 - 479 = 480.
void IssuePropWidget::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!isWindow())
        return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect s = screen->geometry();
    const QRect own = geometry();
    move((s.left() + s.right()) / 2 - (own.right() - own.left()) / 2,
         (s.top() + s.bottom()) / 2 - (own.bottom() - own.top()) / 2);
}

bool IssuePropWidget::eventFilter(QObject* watched, QEvent* event)
{
    // Put off to the event loop, since a rebuild replaces the panel's layout and must not happen
    // inside its own resize. A width of 0 means no buttons were laid out yet.
    if (watched == m_buttonPanel && event->type() == QEvent::Resize && m_buttonPanelWidth != 0)
        QTimer::singleShot(0, this, [this] { updateButtons(false); });
    return QDialog::eventFilter(watched, event);
}

// The deadline has passed, or a request never left. The wait is ended for a load and a step alike,
// and the tip says that no answer came. Timers other than the request's go to the base class.
void IssuePropWidget::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_requestTimer) {
        QDialog::timerEvent(event);
        return;
    }
    stopRequestTimer();
    restoreCursor();
    m_loading = false;
    m_awaited.giveUp();
    if (m_stepReply != 0) {
        // No answer to a sent text: it stays in the editor.
        m_stepReply = 0;
        m_skipNextLoad = false;
        m_pendingUploads.clear();
        // The interrupted edit is opened again, so sending once more changes the same comment and
        // does not add a new one.
        if (m_sentCommentId != 0) {
            m_editedCommentId = m_sentCommentId;
            updateButtons(true);
        }
    }
    if (m_loadTip) {
        m_loadTip->setState(TipLabel::NoAnswer);
        m_loadTip->show();
    }
    m_pushReloads.idle();
}

// In a widget built without an issue Escape is swallowed even when nothing is being edited,
// because QDialog would hide the pane.
void IssuePropWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && m_escapeCancelsEdit) {
        if (m_editedCommentId != 0)
            cancelEdit();
        return;
    }
    QDialog::keyPressEvent(event);
}
