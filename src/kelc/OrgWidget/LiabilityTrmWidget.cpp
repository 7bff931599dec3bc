#include "LiabilityTrmWidget.h"

#include "CardGeometry.h"
#include "CheckIdLists.h"
#include "CommTcpSocket.h"
#include "DictionaryRows.h"
#include "LiabilityCvdh.h"
#include "ListLoad.h"
#include "MoxSettings.h"
#include "MoxWidgetCreator.h"
#include "ReplyWaiter.h"
#include "RootModel.h"
#include "TableView.h"
#include "TipLabel.h"
#include "TrmTableViewModel.h"
#include "TrmTableWidget.h"
#include "WidgetTips.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

const QList<int> LiabilityTrmWidget::HiddenColumns{TrmTableViewModel::WdhaColumn, TrmTableViewModel::StateColumn,
                                                   TrmTableViewModel::LastConnectColumn,
                                                   TrmTableViewModel::TemperatureColumn};

namespace {

// The organisation whose terminals a term may cover: the one of its
// contract; 0 when the term, its contract or the organisation is unknown.
int organisationOfTerm(int liabilityId)
{
    const auto term =
        DictionaryRows::copyById(DictionaryRows::tableModel(&StaticTableModel::liabilityTableModel), liabilityId);
    if (!term)
        return 0;
    const auto contract =
        DictionaryRows::copyById(DictionaryRows::tableModel(&StaticTableModel::contractTableModel), term->contractId);
    if (!contract || contract->orgId < 1)
        return 0;
    return contract->orgId;
}

} // namespace

LiabilityTrmWidget::LiabilityTrmWidget(QWidget* parent, int liabilityId)
    : QDialog(parent)
    , m_liabilityId(liabilityId)
    , m_waiter(new ReplyWaiter(this))
{
    m_orgId = organisationOfTerm(liabilityId);
    if (m_orgId < 1)
        return;

    setObjectName(QStringLiteral("LiabilityTrmWidget"));
    resize(CardMaxWidth, CardMaxHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(cardGeometry(screen->geometry()));

    MoxWidgetCreator outer(this, 0, 1);
    auto* listPlace = outer.create<QWidget>();
    listPlace->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    MoxWidgetCreator listGrid(listPlace, 0, 1);
    m_terminals = new TrmTableWidget(listPlace);
    listGrid.addWidget(m_terminals);
    for (int column : HiddenColumns)
        m_terminals->view()->setColumnHidden(column, true);
    m_terminals->setOrgFilter(m_orgId);

    auto* buttons = outer.create<QWidget>();
    MoxWidgetCreator row(buttons, 0, 10);
    row.addSpacer();
    m_okButton = row.addPushButton(tr("&ОК"));
    m_okButton->setDefault(true);
    QPushButton* close = row.addPushButton(tr("&Закрыть"));
    connect(m_okButton, &QPushButton::clicked, this, &LiabilityTrmWidget::request);
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    m_waiter->setTimeoutSource(ReplyWaiter::TimeoutSource::Fixed);
    m_waiter->setResend(ReplyWaiter::Resend::RestartDeadline);
    // Any answer 10 ends the wait, even one too short to say how it went.
    m_waiter->setShortReply(ReplyWaiter::ShortReply::EndWait);
    connect(m_waiter, &ReplyWaiter::replied, this, &LiabilityTrmWidget::takeResultCode);
    connect(m_waiter, &ReplyWaiter::repliedEmpty, this, &LiabilityTrmWidget::stopWaiting);
    connect(m_waiter, &ReplyWaiter::timedOut, this, [this] {
        showErrorCodeTip(this, 2);
        stopWaiting();
    });

    m_load = new ListLoad([this] { return LiabilityCvdh::sendReqTrmsOfLiability(m_liabilityId); }, this);
    m_load->setReplyKind(KelcDev::Liability, LiabilityCvdh::ResTrmsOfLiability, &AwaitedReply::codeThenRecord,
                         [this] { return m_liabilityId; });
    TipLabel::followLoad(m_load, this, m_terminals->view(), m_loadTip);
    if (CommClientModel* comm = commClientModel())
        m_rxBuf = comm->rxBuf;

    MoxUserSettings().restoreWidgetGeometry(this);

    askAnew();
}

void LiabilityTrmWidget::askAnew()
{
    if (!m_terminals)
        return;
    stopWaiting();
    // Check mode from the start, nothing ticked until the answer comes.
    CheckIdLists lists;
    lists.off = false;
    m_terminals->setCheckLists(lists);
    m_loaded = false;
    if (!m_listening && m_rxBuf) {
        m_listening = true;
        attach(m_rxBuf);
    }
    m_load->start();
}

QString LiabilityTrmWidget::loadTipText() const
{
    return TipLabel::shownText(m_loadTip);
}

LiabilityTrmWidget::~LiabilityTrmWidget()
{
    stopListening();
    if (m_orgId > 0)
        MoxUserSettings().saveWidgetGeometry(this);
}

void LiabilityTrmWidget::stopListening()
{
    if (m_listening) {
        m_listening = false;
        detach(m_rxBuf);
    }
}

void LiabilityTrmWidget::changeModelEvent(MoxChangeModelEvent* event)
{
    if (event->type != MOX_MODEL_CHANGED || !m_listening || !(event->model == m_rxBuf))
        return;
    auto* buf = dynamic_cast<MoxFixedBufModel*>(m_rxBuf.get());
    if (!buf)
        return;
    RxCommMsg msg(&buf->buffer());
    if (msg.devId() == KelcDev::Liability && msg.msgId() == LiabilityCvdh::ResTrmsOfLiability)
        readCovered(msg);
}

void LiabilityTrmWidget::readCovered(RxCommMsg& msg)
{
    QList<int> ids;
    qint32 refusal = 0;
    if (!LiabilityCvdh::readTrmsOfLiability(msg, m_liabilityId, &ids, &refusal)) {
        // A refusal is the window's whose request it answers, by the term
        // it names or else by order (AwaitedReply). Read on: a later list
        // still ticks.
        if (refusal != 0 && m_load->takesRefusal())
            m_load->refused(refusal);
        return;
    }
    CheckIdLists lists;
    lists.off = false;
    lists.ids = ids;
    m_terminals->setCheckLists(lists);
    m_loaded = true;
    m_load->answered();
    // Only the first answer counts: a later one (another window asking for
    // the same term) would wipe what the user has ticked since.
    stopListening();
}

void LiabilityTrmWidget::request()
{
    if (!m_terminals || m_waiter->isWaiting())
        return;
    const CheckIdLists lists = m_terminals->checkLists();
    if (!lists.hasChanges()) {
        accept();
        return;
    }
    m_waiter->wait(LiabilityCvdh::sendReqSetTrmsOfLiability(m_liabilityId, lists), KelcDev::Liability,
                   {LiabilityCvdh::ResSetTrmsOfLiability});
    setEnabled(false);
}

void LiabilityTrmWidget::takeResultCode(int code)
{
    stopWaiting();
    if (code == 0)
        accept();
    else
        showReplyErrorTip(this, code);
}

void LiabilityTrmWidget::stopWaiting()
{
    m_waiter->stop();
    setEnabled(true);
}
