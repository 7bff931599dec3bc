/*
 * Shows a checklist of terminals for one owner and sends back what the user changed in it. build()
 * must run before ask(), because it creates the table and the load that ask() starts. List replies
 * come in through the shared receive buffer: changeModelEvent() picks them out for readList(),
 * tick() puts a list into the table and refused() reports an error code to the load. OK goes
 * through request() to the reply waiter, whose result code either closes the dialog or leaves it
 * open.
 */
#include "TrmCheckDialog.h"

#include "AwaitedReply.h"
#include "CardGeometry.h"
#include "CommTcpSocket.h"
#include "ListLoad.h"
#include "MoxSettings.h"
#include "MoxWidgetCreator.h"
#include "ReplyWaiter.h"
#include "RootModel.h"
#include "TableView.h"
#include "TipLabel.h"
#include "TrmTableWidget.h"
#include "WidgetTips.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

TrmCheckDialog::TrmCheckDialog(QWidget* parent, int ownerId, const Commands& commands)
    : QDialog(parent)
    , m_ownerId(ownerId)
    , m_commands(commands)
    , m_waiter(new ReplyWaiter(this))
{
}

void TrmCheckDialog::build(const QString& objectName, const QSize& size, const QList<int>& hiddenColumns)
{
    setObjectName(objectName);
    resize(size);
    // With a primary screen this replaces the size just set, so the size argument counts only
    // without one.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(cardGeometry(screen->geometry()));

    MoxWidgetCreator outer(this, 0, 1);
    auto* listPlace = outer.create<QWidget>();
    listPlace->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    MoxWidgetCreator listGrid(listPlace, 0, 1);
    m_terminals = new TrmTableWidget(listPlace);
    listGrid.addWidget(m_terminals);
    for (int column : hiddenColumns)
        m_terminals->view()->setColumnHidden(column, true);

    auto* buttons = outer.create<QWidget>();
    MoxWidgetCreator row(buttons, 0, 10);
    row.addSpacer();
    m_okButton = row.addPushButton(tr("&ОК"));
    m_okButton->setDefault(true);
    QPushButton* close = row.addPushButton(tr("&Закрыть"));
    connect(m_okButton, &QPushButton::clicked, this, &TrmCheckDialog::request);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    m_waiter->setResend(ReplyWaiter::Resend::RestartDeadline);
    connect(m_waiter, &ReplyWaiter::replied, this, &TrmCheckDialog::takeResultCode);
    connect(m_waiter, &ReplyWaiter::repliedEmpty, this, &TrmCheckDialog::stopWaiting);
    // A timeout enables the dialog again with its ticks kept, so OK can be pressed once more.
    connect(m_waiter, &ReplyWaiter::timedOut, this, [this] {
        showErrorCodeTip(this, 2);
        stopWaiting();
    });

    m_load = new ListLoad([this] { return sendListRequest(); }, this);
    m_load->setReplyKind(m_commands.device, m_commands.listReply, &AwaitedReply::codeThenRecord,
                         [this] { return m_ownerId; });
    TipLabel::followLoad(m_load, this, m_terminals->view(), m_loadTip);
    if (CommClientModel* comm = commClientModel())
        m_rxBuf = comm->rxBuf;

    MoxUserSettings().restoreWidgetGeometry(this);
}

// The table is null if build() never ran, and then no geometry is saved over the user's.
TrmCheckDialog::~TrmCheckDialog()
{
    stopListening();
    if (m_terminals)
        MoxUserSettings().saveWidgetGeometry(this);
}

QString TrmCheckDialog::loadTipText() const
{
    return TipLabel::shownText(m_loadTip);
}

void TrmCheckDialog::ask()
{
    m_loaded = false;
    // The flag keeps a repeated ask() from attaching twice. Attaching comes before the start, so
    // that an early reply is not missed.
    if (!m_listening && m_rxBuf) {
        m_listening = true;
        attach(m_rxBuf);
    }
    m_load->start();
}

void TrmCheckDialog::stopListening()
{
    if (m_listening) {
        m_listening = false;
        detach(m_rxBuf);
    }
}

void TrmCheckDialog::changeModelEvent(MoxChangeModelEvent* event)
{
    if (event->type != MOX_MODEL_CHANGED || !m_listening || !(event->model == m_rxBuf))
        return;
    auto* buf = dynamic_cast<MoxFixedBufModel*>(m_rxBuf.get());
    if (!buf)
        return;
    // The buffer carries other replies too, so both device and message id must match.
    RxCommMsg msg(&buf->buffer());
    if (msg.devId() == m_commands.device && msg.msgId() == m_commands.listReply)
        readList(msg);
}

void TrmCheckDialog::refused(qint32 code)
{
    // Read on after it: a later list still ticks.
    if (code != 0 && m_load->takesRefusal())
        m_load->refused(code);
}

void TrmCheckDialog::tick(const QList<int>& ids)
{
    CheckIdLists lists;
    lists.off = false;
    lists.ids = ids;
    m_terminals->setCheckLists(lists);
    m_loaded = true;
    m_load->answered();
    // Once a list is shown, a later one must not overwrite the user's ticks.
    stopListening();
}

void TrmCheckDialog::request()
{
    if (!m_terminals || m_waiter->isWaiting())
        return;
    const CheckIdLists lists = m_terminals->checkLists();
    // With nothing changed, OK closes the dialog without sending.
    if (!lists.hasChanges()) {
        accept();
        return;
    }
    m_waiter->wait(sendChanges(lists), m_commands.device, {m_commands.changeReply});
    // Disabled until the reply or timeout, so the ticks cannot drift from what was sent.
    setEnabled(false);
}

void TrmCheckDialog::takeResultCode(int code)
{
    // Comes first, so that after a nonzero code the dialog is usable again.
    stopWaiting();
    if (code == 0)
        accept();
    else
        showReplyErrorTip(this, code);
}

void TrmCheckDialog::stopWaiting()
{
    m_waiter->stop();
    setEnabled(true);
}
