#include "TrmUserWidget.h"

#include "CardGeometry.h"
#include "CommTcpSocket.h"
#include "MoxSettings.h"
#include "MoxWidgetCreator.h"
#include "ReplyWaiter.h"
#include "RootModel.h"
#include "TrmUserTableCvdh.h"
#include "WidgetTips.h"
#include "WindowOpeners.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

TrmUserWidget::TrmUserWidget(QWidget* parent, int trmId)
    : QDialog(parent)
    , m_trmId(trmId)
    , m_waiter(new ReplyWaiter(this))
{
    setObjectName(QStringLiteral("TrmUserWidget"));
    resize(600, 400);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(cardGeometry(screen->geometry()));

    MoxWidgetCreator grid(this, 0, 1);
    // The picker is built into this place; its opener adds it to the
    // place's layout.
    m_pickerPlace = grid.create<QWidget>();
    auto* pickerGrid = new QGridLayout(m_pickerPlace);
    pickerGrid->setContentsMargins(0, 0, 0, 0);

    auto* buttons = grid.create<QWidget>();
    MoxWidgetCreator row(buttons, 0, 10);
    row.addSpacer();
    m_okButton = row.create<QPushButton>();
    m_okButton->setText(tr("&ОК"));
    m_okButton->setDefault(true);
    m_okButton->setEnabled(false);
    m_closeButton = row.create<QPushButton>();
    m_closeButton->setText(tr("&Закрыть"));
    connect(m_okButton, &QPushButton::clicked, this, &TrmUserWidget::request);
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::close);

    m_waiter->setTimeoutSource(ReplyWaiter::TimeoutSource::RxTimeoutAtSend);
    connect(m_waiter, &ReplyWaiter::replied, this, &TrmUserWidget::takeResultCode);
    connect(m_waiter, &ReplyWaiter::repliedEmpty, this, &TrmUserWidget::endWait);
    connect(m_waiter, &ReplyWaiter::timedOut, this, [this] {
        showErrorCodeTip(this, 2);
        endWait();
    });

    m_loadTimer.setSingleShot(true);
    connect(&m_loadTimer, &QTimer::timeout, this, &TrmUserWidget::loadTimedOut);
    CommClientModel* comm = commClientModel();
    if (comm)
        m_rxBuf = comm->rxBuf;
    const bool sent = TrmUserTableCvdh::sendReqUsersOfTrm(m_trmId);
    if (m_rxBuf) {
        m_observing = true;
        attach(m_rxBuf);
    }
    const int timeout = comm ? comm->rxTimeout->value() : ReplyWaiter::FixedTimeout;
    // Nothing went out: nothing will come, and the user hears so at once.
    m_loadTimer.start(sent && timeout > 0 ? timeout : 0);

    MoxUserSettings().restoreWidgetGeometry(this);
}

TrmUserWidget::~TrmUserWidget()
{
    stopLoading();
    MoxUserSettings().saveWidgetGeometry(this);
}

bool TrmUserWidget::isWaiting() const
{
    return m_waiter->isWaiting();
}

void TrmUserWidget::stopLoading()
{
    m_loadTimer.stop();
    if (m_observing) {
        m_observing = false;
        detach(m_rxBuf);
    }
}

void TrmUserWidget::loadTimedOut()
{
    stopLoading();
    showErrorCodeTip(this, 2);
}

void TrmUserWidget::changeModelEvent(MoxChangeModelEvent* event)
{
    if (event->type == MOX_MODEL_CHANGED && m_observing && event->model == m_rxBuf)
        takeUsersReply();
}

void TrmUserWidget::takeUsersReply()
{
    auto* buf = dynamic_cast<MoxFixedBufModel*>(m_rxBuf.get());
    if (!buf)
        return;
    RxCommMsg msg(&buf->buffer());
    if (msg.devId() != KelcDev::TrmUserTable || msg.msgId() != TrmUserTableCvdh::ResUsersOfTrm)
        return;
    TrmUsersReply reply;
    const TrmUsersReply::Status status = TrmUserTableCvdh::readUsersReply(msg, &reply);
    switch (status) {
    case TrmUsersReply::Short:
    case TrmUsersReply::NoTrm:
        return;
    case TrmUsersReply::Error:
        // An error names no terminal as a rule; one that does may be
        // another window's.
        if (reply.trmId != 0 && reply.trmId != m_trmId)
            return;
        stopLoading();
        showReplyErrorTip(this, reply.error);
        return;
    case TrmUsersReply::Cut:
    case TrmUsersReply::Whole:
        break;
    }
    if (reply.trmId != m_trmId)
        return;
    // Only the first answer counts: a later one (another window asking for
    // the same terminal) would reset what the user has checked meanwhile.
    stopLoading();
    if (status == TrmUsersReply::Cut) {
        showErrorCodeTip(this, 2);
        return;
    }
    m_checks.reset(new CheckIdLists);
    m_checks->off = false;
    m_checks->ids = reply.userIds();
    WindowContext context;
    context.checks = m_checks;
    WindowOpeners::open(WindowKind::UserPage, m_pickerPlace, 0, UserPageCheckMode, Qt::NonModal, context);
    m_okButton->setEnabled(true);
}

void TrmUserWidget::request()
{
    if (!m_checks || isWaiting())
        return;
    if (!m_checks->hasChanges()) {
        accept();
        return;
    }
    setEnabled(false);
    m_waiter->wait(TrmUserTableCvdh::sendReqSetUsersOfTrm(m_trmId, *m_checks), KelcDev::TrmUserTable,
                   {TrmUserTableCvdh::ResSetUsersOfTrm});
}

void TrmUserWidget::takeResultCode(int code)
{
    if (code == 0) {
        accept();
        return;
    }
    showReplyErrorTip(this, code);
    endWait();
}

void TrmUserWidget::endWait()
{
    setEnabled(true);
}
