/*
 * Loads the ids bound to a branch into a deriving dialog's list and sends back what the user
 * changed. askMembers() attaches to the receive buffer and starts the load; each buffer change
 * comes through changeModelEvent() to readReply(), which hands the first good list to
 * applyCheckLists(). request() sends the difference, starts a timer and disables the dialog, and
 * the change reply or the timer ends that wait through stopWaiting(). A nonzero m_timerId marks a
 * wait under way, m_reading an observation.
 */
#include "BranchorgBindDialog.h"

#include "BranchorgTableCvdh.h"
#include "CardGeometry.h"
#include "CommTcpSocket.h"
#include "ListLoad.h"
#include "MoxSettings.h"
#include "MoxWidgetCreator.h"
#include "ReplyWaiter.h"
#include "RootModel.h"
#include "TipLabel.h"
#include "WidgetTips.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimerEvent>

// The load's callback calls the pure virtual sendListRequest(), so nothing may start the load from
// this constructor; the deriving constructor does it through askMembers() once its list exists.
BranchorgBindDialog::BranchorgBindDialog(QWidget* parent, const QString& objectName, const BranchorgTableRow& branch,
                                         const Commands& commands)
    : QDialog(parent)
    , m_branch(branch)
    , m_commands(commands)
    , m_membersLoad(new ListLoad([this] { return sendListRequest(m_branch.id); }, this))
{
    // Set before the geometry is restored below, as that is stored under this name.
    setObjectName(objectName);
    m_membersLoad->setReplyKind(KelcDev::BranchorgTable, m_commands.listReply, &AwaitedReply::codeThenRecord,
                                [this] { return m_branch.id; });
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(cardGeometry(screen->geometry()));

    MoxWidgetCreator outer(this, 0, 1);
    m_listPlace = outer.create<QWidget>();
    auto* listGrid = new QGridLayout(m_listPlace);
    listGrid->setContentsMargins(0, 0, 0, 0);
    auto* buttons = outer.create<QWidget>();
    MoxWidgetCreator row(buttons, 0, 10);
    row.addSpacer();
    m_okButton = row.addPushButton(tr("&ОК"));
    m_okButton->setDefault(true);
    m_closeButton = row.addPushButton(tr("&Закрыть"));
    connect(m_okButton, &QPushButton::clicked, this, &BranchorgBindDialog::request);
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::close);

    if (CommClientModel* comm = commClientModel())
        m_rxBuf = comm->rxBuf;
    MoxUserSettings().restoreWidgetGeometry(this);
}

BranchorgBindDialog::~BranchorgBindDialog()
{
    if (m_timerId)
        killTimer(m_timerId);
    stopReading();
    MoxUserSettings().saveWidgetGeometry(this);
}

QString BranchorgBindDialog::loadTipText() const
{
    return TipLabel::shownText(m_loadTip);
}

void BranchorgBindDialog::askMembers(QWidget* listView)
{
    // The tip is placed once, so askAnew() can come here again without adding a second one.
    if (!m_loadSaid) {
        m_loadSaid = true;
        TipLabel::followLoad(m_membersLoad, this, listView ? listView : m_listPlace, m_loadTip);
    }
    startReading();
    m_membersLoad->start();
}

void BranchorgBindDialog::askAnew()
{
    // Drops a pending change and the observation first; clearing m_haveMembers lets readReply()
    // take a list again, and askMembers() attaches once more.
    stopWaiting();
    m_haveMembers = false;
    applyCheckLists(CheckIdLists());
    askMembers();
}

void BranchorgBindDialog::startReading()
{
    // The flag pairs each attach with one detach, and without a receive buffer nothing is
    // observed.
    if (!m_reading && m_rxBuf) {
        m_reading = true;
        attach(m_rxBuf);
    }
}

void BranchorgBindDialog::stopReading()
{
    if (m_reading) {
        m_reading = false;
        detach(m_rxBuf);
    }
}

void BranchorgBindDialog::request()
{
    if (isWaiting())
        return;
    const CheckIdLists lists = checkLists();
    if (!lists.hasChanges()) {
        accept();
        return;
    }
    const bool sent = sendChanges(m_branch.id, lists);
    startReading();
    const CommClientModel* comm = commClientModel();
    const int timeout = comm ? comm->rxTimeout->value() : ReplyWaiter::FixedTimeout;
    // A request that never left fails at once rather than after the wait.
    m_timerId = startTimer(sent && timeout > 0 ? timeout : 0, Qt::CoarseTimer);
    setEnabled(false);
}

void BranchorgBindDialog::stopWaiting()
{
    if (m_timerId) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
    stopReading();
    setEnabled(true);
}

void BranchorgBindDialog::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId || !m_timerId) {
        QDialog::timerEvent(event);
        return;
    }
    // The timer repeats until it is killed, so stopWaiting() must follow the tip.
    showErrorCodeTip(this, 2);
    stopWaiting();
}

void BranchorgBindDialog::changeModelEvent(MoxChangeModelEvent* event)
{
    if (event->type != MOX_MODEL_CHANGED || !m_reading || !(event->model == m_rxBuf))
        return;
    if (auto* buf = dynamic_cast<MoxFixedBufModel*>(m_rxBuf.get())) {
        RxCommMsg msg(&buf->buffer());
        readReply(msg);
    }
}

void BranchorgBindDialog::readReply(RxCommMsg& msg)
{
    if (msg.devId() != KelcDev::BranchorgTable)
        return;
    if (msg.msgId() == m_commands.listReply) {
        // The first answer fills the ticks; a later one would undo what the
        // user has ticked since.
        if (m_haveMembers)
            return;
        QList<int> ids;
        qint32 code = 0;
        const BranchorgTableCvdh::MembersStatus status =
            BranchorgTableCvdh::readMembersReply(msg, m_branch.id, &ids, &code);
        // A refusal names no branch: the dialog's whose request it answers.
        // Read on, as a later list still ticks.
        if (status == BranchorgTableCvdh::MembersStatus::Refused && code != 0 && m_membersLoad->takesRefusal())
            m_membersLoad->refused(code);
        // A list for another branch or with broken ids is dropped here, and the load is not marked
        // as answered.
        if (status != BranchorgTableCvdh::MembersStatus::Members)
            return;
        m_haveMembers = true;
        m_membersLoad->answered();
        CheckIdLists lists;
        lists.off = false;
        lists.ids = ids;
        applyCheckLists(lists);
        return;
    }
    // A change reply counts only during a wait: one that comes after the time-out is ignored.
    if (msg.msgId() != m_commands.changeReply || !isWaiting())
        return;
    qint32 code = 0;
    // Code 0 closes the dialog, another code shows its tip, and a reply whose code cannot be read
    // ends the wait without a tip.
    if (msg.readInt32(code)) {
        if (code == 0) {
            stopWaiting();
            accept();
            return;
        }
        showReplyErrorTip(this, code);
    }
    stopWaiting();
}
