#include "IssueProjectUserWidget.h"

#include "CardGeometry.h"
#include "CommTcpSocket.h"
#include "IssueProjectTableCvdh.h"
#include "IssueProjectVD.h"
#include "MoxSettings.h"
#include "MoxWidgetCreator.h"
#include "ReplyWaiter.h"
#include "RootModel.h"
#include "WidgetTips.h"
#include "WindowOpeners.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

IssueProjectUserWidget::IssueProjectUserWidget(QWidget* parent, int projectId)
    : QDialog(parent)
    , m_projectId(projectId)
    , m_waiter(new ReplyWaiter(this))
{
    setObjectName(QStringLiteral("IssueProjectUserWidget"));

    MoxWidgetCreator grid(this, 0, 1);
    // The picker is built into this place; its opener adds it to the
    // place's layout.
    m_pickerPlace = grid.create<QWidget>();
    auto* pickerGrid = new QGridLayout(m_pickerPlace);
    pickerGrid->setContentsMargins(0, 0, 0, 0);
    auto* buttons = grid.create<QWidget>();
    MoxWidgetCreator row(buttons, 0, 10);
    row.addSpacer();
    m_okButton = row.addPushButton(tr("&ОК"));
    m_okButton->setDefault(true);
    QPushButton* closeButton = row.addPushButton(tr("&Закрыть"));
    connect(m_okButton, &QPushButton::clicked, this, &IssueProjectUserWidget::request);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(cardGeometry(screen->geometry()));
    MoxUserSettings().restoreWidgetGeometry(this);

    // Sent again while waiting, the first deadline stands.
    m_waiter->setResend(ReplyWaiter::Resend::KeepDeadline);
    connect(m_waiter, &ReplyWaiter::replied, this, &IssueProjectUserWidget::takeResultCode);
    connect(m_waiter, &ReplyWaiter::repliedEmpty, this, &IssueProjectUserWidget::endWait);
    connect(m_waiter, &ReplyWaiter::timedOut, this, [this] {
        showErrorCodeTip(this, 2);
        endWait();
    });

    if (CommClientModel* comm = commClientModel())
        m_rxBuf = comm->rxBuf;
    IssueProjectTableCvdh::sendReqMembers(m_projectId);
    if (m_rxBuf) {
        m_observing = true;
        attach(m_rxBuf);
    }
}

IssueProjectUserWidget::~IssueProjectUserWidget()
{
    stopObserving();
    MoxUserSettings().saveWidgetGeometry(this);
}

bool IssueProjectUserWidget::isWaiting() const
{
    return m_waiter->isWaiting();
}

void IssueProjectUserWidget::stopObserving()
{
    if (m_observing) {
        m_observing = false;
        detach(m_rxBuf);
    }
}

void IssueProjectUserWidget::changeModelEvent(MoxChangeModelEvent* event)
{
    if (event->type != MOX_MODEL_CHANGED || !m_observing || !(event->model == m_rxBuf))
        return;
    auto* buf = dynamic_cast<MoxFixedBufModel*>(m_rxBuf.get());
    if (!buf)
        return;
    RxCommMsg msg(&buf->buffer());
    if (msg.devId() != KelcDev::IssueProjectTable || msg.msgId() != IssueProjectTableCvdh::ResMembers)
        return;
    qint32 code = 0;
    qint32 projectId = 0;
    QList<int> ids;
    if (!IssueProjectTableVD::readIdListReply(msg, code, projectId, ids) || projectId != m_projectId)
        return;
    // The members seed the picker once; a later answer would undo what
    // the user has checked meanwhile.
    stopObserving();
    m_checks.reset(new CheckIdLists);
    m_checks->off = false;
    m_checks->ids = ids;
    WindowContext context;
    context.checks = m_checks;
    WindowOpeners::open(WindowKind::UserPage, m_pickerPlace, 0, UserPageCheckMode, Qt::NonModal, context);
}

void IssueProjectUserWidget::request()
{
    if (!m_checks || !m_checks->hasChanges()) {
        accept();
        return;
    }
    setEnabled(false);
    m_waiter->wait(IssueProjectTableCvdh::sendReqSetMembers(m_projectId, *m_checks), KelcDev::IssueProjectTable,
                   {IssueProjectTableCvdh::ResSetMembers});
}

void IssueProjectUserWidget::takeResultCode(int code)
{
    if (code == 0) {
        accept();
        return;
    }
    showReplyErrorTip(this, code);
    endWait();
}

void IssueProjectUserWidget::endWait()
{
    setEnabled(true);
}
