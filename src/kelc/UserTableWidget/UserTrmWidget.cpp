#include "UserTrmWidget.h"

#include "CardGeometry.h"
#include "CheckIdLists.h"
#include "CommTcpSocket.h"
#include "ListLoad.h"
#include "MoxSettings.h"
#include "MoxWidgetCreator.h"
#include "ReplyWaiter.h"
#include "RootModel.h"
#include "TableView.h"
#include "TipLabel.h"
#include "TrmTableViewModel.h"
#include "TrmTableWidget.h"
#include "TrmUserTableCvdh.h"
#include "WidgetTips.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

namespace {

enum Command : CommMsgHeader::MsgId { ResTrmsOfUser = 2, ResSetTrmsOfUser = 4 };

} // namespace

const QList<int> UserTrmWidget::HiddenColumns{TrmTableViewModel::ProjectColumn, TrmTableViewModel::LiabilityColumn,
                                              TrmTableViewModel::OwnerColumn, 10};

UserTrmWidget::UserTrmWidget(QWidget* parent, int userId)
    : QDialog(parent)
    , m_userId(userId)
    , m_waiter(new ReplyWaiter(this))
{
    setObjectName(QStringLiteral("UserTrmWidget"));
    resize(600, 400);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(cardGeometry(screen->geometry()));

    MoxWidgetCreator outer(this, 0, 1);
    auto* listPlace = outer.create<QWidget>();
    listPlace->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    MoxWidgetCreator listGrid(listPlace, 0, 1);
    m_terminals = new TrmTableWidget(listPlace);
    listGrid.addWidget(m_terminals);
    auto* buttons = outer.create<QWidget>();
    MoxWidgetCreator row(buttons, 0, 10);
    row.addSpacer();
    m_okButton = row.addPushButton(tr("&ОК"));
    m_okButton->setDefault(true);
    QPushButton* close = row.addPushButton(tr("&Закрыть"));
    connect(m_okButton, &QPushButton::clicked, this, &UserTrmWidget::request);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    for (int column : HiddenColumns)
        m_terminals->view()->setColumnHidden(column, true);

    m_waiter->setResend(ReplyWaiter::Resend::RestartDeadline);
    m_waiter->setTimeoutSource(ReplyWaiter::TimeoutSource::RxTimeoutAtSend);
    connect(m_waiter, &ReplyWaiter::replied, this, &UserTrmWidget::takeResultCode);
    connect(m_waiter, &ReplyWaiter::repliedEmpty, this, &UserTrmWidget::stopWaiting);
    connect(m_waiter, &ReplyWaiter::timedOut, this, [this] {
        showErrorCodeTip(this, 2);
        stopWaiting();
    });

    m_load = new ListLoad([this] { return TrmUserTableCvdh::sendReqTrmsOfUser(m_userId); }, this);
    m_load->setReplyKind(KelcDev::TrmUserTable, ResTrmsOfUser, &AwaitedReply::codeThenRecord,
                         [this] { return m_userId; });
    TipLabel::followLoad(m_load, this, m_terminals->view(), m_loadTip);
    if (CommClientModel* comm = commClientModel()) {
        m_rxBuf = comm->rxBuf;
        m_listening = true;
        attach(m_rxBuf);
    }
    m_load->start();

    MoxUserSettings().restoreWidgetGeometry(this);
}

QString UserTrmWidget::loadTipText() const
{
    return TipLabel::shownText(m_loadTip);
}

UserTrmWidget::~UserTrmWidget()
{
    stopListening();
    MoxUserSettings().saveWidgetGeometry(this);
}

void UserTrmWidget::stopListening()
{
    if (m_listening) {
        m_listening = false;
        detach(m_rxBuf);
    }
}

void UserTrmWidget::changeModelEvent(MoxChangeModelEvent* event)
{
    if (event->type != MOX_MODEL_CHANGED || !m_listening || !(event->model == m_rxBuf))
        return;
    auto* buf = dynamic_cast<MoxFixedBufModel*>(m_rxBuf.get());
    if (!buf)
        return;
    RxCommMsg msg(&buf->buffer());
    if (msg.devId() == KelcDev::TrmUserTable && msg.msgId() == ResTrmsOfUser)
        readReply(msg);
}

void UserTrmWidget::readReply(RxCommMsg& msg)
{
    qint32 error = -1;
    qint32 userId = 0;
    if (!msg.readInt32(error))
        return;
    const bool namesUser = msg.readInt32(userId);
    if (error != 0) {
        // A refusal names no user as a rule: it is the window's whose
        // request it answers (AwaitedReply). Read on: a later list still
        // checks.
        if (m_load->takesRefusal())
            m_load->refused(error);
        return;
    }
    if (!namesUser || userId != m_userId)
        return;
    // A torn list would check the wrong terminals: it is ignored whole.
    if (msg.remaining() % 4 != 0)
        return;
    CheckIdLists lists;
    lists.off = false;
    qint32 id = 0;
    while (msg.remaining() >= 4 && msg.readInt32(id))
        lists.ids.append(id);
    m_terminals->setCheckLists(lists);
    m_loaded = true;
    m_load->answered();
    // Later answers (another window may ask for the same user) would wipe
    // what the user has ticked since.
    stopListening();
}

void UserTrmWidget::request()
{
    const CheckIdLists lists = m_terminals->checkLists();
    if (!lists.hasChanges()) {
        accept();
        return;
    }
    m_waiter->wait(TrmUserTableCvdh::sendReqSetTrmsOfUser(m_userId, lists), KelcDev::TrmUserTable,
                   {ResSetTrmsOfUser});
    setEnabled(false);
}

void UserTrmWidget::takeResultCode(int code)
{
    stopWaiting();
    if (code == 0)
        accept();
    else
        showReplyErrorTip(this, code);
}

void UserTrmWidget::stopWaiting()
{
    m_waiter->stop();
    setEnabled(true);
}
