#include "ZipCategoryEditWidget.h"

#include "MoxWidgetCreator.h"
#include "ReplyWaiter.h"
#include "WidgetTips.h"
#include "ZipCatalog.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

ZipCategoryEditWidget::ZipCategoryEditWidget(QWidget* parent, int categoryId)
    : QDialog(parent)
    , m_categoryId(categoryId)
    , m_waiter(new ReplyWaiter(this))
{
    setObjectName(QStringLiteral("ZipCategoryEditWidget"));
    m_waiter->setTimeoutSource(ReplyWaiter::TimeoutSource::Fixed);
    m_waiter->setShortReply(ReplyWaiter::ShortReply::KeepWaiting);
    connect(m_waiter, &ReplyWaiter::replied, this, &ZipCategoryEditWidget::takeResultCode);
    connect(m_waiter, &ReplyWaiter::timedOut, this, [this] { showNoReplyTip(this); });

    MoxWidgetCreator outer(this, 0, 1);
    outer.setContentsMargins(3, 3, 3, 3);
    QGroupBox* box = outer.addGroupBox();
    MoxWidgetCreator fields(box, 0, 2);
    fields.addLabel(QStringLiteral("Название"));
    m_name = fields.create<QLineEdit>();
    outer.addHLine();
    auto* row = outer.create<QWidget>();
    MoxWidgetCreator buttons(row, 0, 10);
    buttons.addSpacer();
    m_ok = buttons.addPushButton(QStringLiteral("&ОК"));
    QPushButton* cancel = buttons.addPushButton(QStringLiteral("&Отмена"));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &ZipCategoryEditWidget::request);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    m_rxBuf = ZipCatalog::sessionRxBuf();
    if (m_categoryId > 0) {
        attach(m_rxBuf);
        ZipCatalog::sendId(ZipCategoryVD::Device, ZipCmd::ReqGet, m_categoryId);
        setEnabled(false);
    }
    resize(300, 50);
}

ZipCategoryEditWidget::~ZipCategoryEditWidget() = default;

void ZipCategoryEditWidget::request()
{
    // Blanks are a name as far as the server is concerned.
    if (m_name->text().isEmpty()) {
        m_name->setFocus(Qt::OtherFocusReason);
        showRequiredFieldTip(m_name);
        return;
    }
    ZipNamedRow row;
    row.name = m_name->text();
    CommMsgHeader::MsgId command = ZipCmd::ReqAdd;
    if (m_categoryId >= 1) {
        row.id = m_categoryId;
        command = ZipCmd::ReqEdit;
    }
    const bool sent = ZipCatalog::sendRow(ZipCategoryVD::Device, command, row);
    m_waiter->wait(sent, ZipCategoryVD::Device, ZipCatalog::changeReplies());
}

void ZipCategoryEditWidget::changeModelEvent(MoxChangeModelEvent* event)
{
    if (!(event->model == m_rxBuf))
        return;
    MoxFixedBuf* buf = ZipCatalog::messageOf(m_rxBuf, ZipCategoryVD::Device);
    if (!buf)
        return;
    RxCommMsg body(buf);
    if (body.msgId() == ZipCmd::ResGet)
        readRow(body);
}

void ZipCategoryEditWidget::readRow(RxCommMsg& body)
{
    ZipNamedRow row;
    if (!row.readFields(body))
        return;
    // Another window's category is not this one.
    if (row.id != m_categoryId)
        return;
    stopListening();
    m_name->setText(row.name);
    setEnabled(true);
}

void ZipCategoryEditWidget::stopListening()
{
    detach(m_rxBuf);
}

void ZipCategoryEditWidget::takeResultCode(int code)
{
    if (code == 0)
        accept();
    else
        showReplyErrorTip(this, code);
}
