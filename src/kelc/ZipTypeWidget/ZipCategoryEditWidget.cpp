/*
 * Edits one category name in a modal dialog and sends it as an add or a change, depending on the
 * id. For an existing category the dialog listens on the receive buffer while ListLoad requests
 * the row, and readRow() fills and enables the form. On OK, request() sends the row and hands the
 * outcome to the waiter, which looks for the add or edit reply.
 */
#include "ZipCategoryEditWidget.h"

#include "ListLoad.h"
#include "MoxWidgetCreator.h"
#include "ReplyWaiter.h"
#include "TipLabel.h"
#include "WidgetTips.h"
#include "ZipDialogParts.h"
#include "ZipCatalog.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

ZipCategoryEditWidget::ZipCategoryEditWidget(QWidget* parent, int categoryId)
    : QDialog(parent)
    , m_categoryId(categoryId)
    , m_waiter(ZipDialogParts::createChangeWaiter(this))
{
    setObjectName(QStringLiteral("ZipCategoryEditWidget"));

    MoxWidgetCreator outer(this, 0, 1);
    outer.setContentsMargins(3, 3, 3, 3);
    QGroupBox* box = outer.addGroupBox();
    MoxWidgetCreator fields(box, 0, 2);
    fields.addLabel(QStringLiteral("Название"));
    m_name = fields.create<QLineEdit>();
    outer.addHLine();
    m_ok = ZipDialogParts::addOkCancelRow(outer, this);
    connect(m_ok, &QPushButton::clicked, this, &ZipCategoryEditWidget::request);

    m_rxBuf = ZipCatalog::sessionRxBuf();
    if (m_categoryId > 0) {
        // Attached before the request goes out, so that its reply finds the dialog listening. A
        // new category has nothing to load and never listens.
        attach(m_rxBuf);
        m_rowLoad = ZipDialogParts::loadRow(
            this, m_ok, ZipCategoryVD::Device, m_categoryId,
            [this] { return ZipCatalog::sendId(ZipCategoryVD::Device, ZipCmd::ReqGet, m_categoryId); }, m_loadTip);
    }
    resize(300, 50);
}

ZipCategoryEditWidget::~ZipCategoryEditWidget() = default;

QString ZipCategoryEditWidget::loadTipText() const
{
    return TipLabel::shownText(m_loadTip);
}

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
    // For a new category the row keeps id 0 and the add command; category 7 is sent with id 7 and
    // the edit command.
    if (m_categoryId >= 1) {
        row.id = m_categoryId;
        command = ZipCmd::ReqEdit;
    }
    const bool sent = ZipCatalog::sendRow(ZipCategoryVD::Device, command, row);
    // The waiter is also told when nothing was sent, so it does not have to wait for a reply that
    // cannot come.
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
    if (ZipDialogParts::takeRowRefusal(body, m_rowLoad))
        return;
    ZipNamedRow row;
    if (!row.readFields(body))
        return;
    // Another window's category is not this one.
    if (row.id != m_categoryId)
        return;
    // The buffer is let go before the form is enabled: a later reply for the same category,
    // perhaps asked for by another window, would overwrite what the user has typed.
    stopListening();
    m_name->setText(row.name);
    ZipDialogParts::setFormEnabled(this, m_ok, true);
    m_rowLoad->answered();
}

void ZipCategoryEditWidget::stopListening()
{
    detach(m_rxBuf);
}
