#include "DictionaryEditDialog.h"

#include "DictionaryCvdh.h"
#include "MoxWidgetCreator.h"
#include "ReplyWaiter.h"
#include "WidgetTips.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

DictionaryEditDialog::DictionaryEditDialog(QWidget* parent, const QString& objectName, CommMsgHeader::DevId devId,
                                           NoReplyTip tip)
    : QDialog(parent)
    , m_devId(devId)
    , m_replies(DictionaryCvdh::changeReplies())
    , m_noReplyTip(tip)
    , m_waiter(new ReplyWaiter(this))
{
    setObjectName(objectName);
    m_waiter->setResend(ReplyWaiter::Resend::KeepDeadline);
    connect(m_waiter, &ReplyWaiter::replied, this, &DictionaryEditDialog::takeResultCode);
    connect(m_waiter, &ReplyWaiter::timedOut, this, &DictionaryEditDialog::showNoReply);
}

void DictionaryEditDialog::addButtonRow(MoxWidgetCreator& outer)
{
    fillButtonRow(outer, nullptr, nullptr);
}

QPushButton* DictionaryEditDialog::addButtonRow(MoxWidgetCreator& outer, const QString& leadingText)
{
    QPushButton* leading = nullptr;
    fillButtonRow(outer, &leadingText, &leading);
    return leading;
}

void DictionaryEditDialog::fillButtonRow(MoxWidgetCreator& outer, const QString* leadingText, QPushButton** leading)
{
    auto* row = outer.create<QWidget>();
    MoxWidgetCreator buttons(row, 0, 10);
    buttons.addSpacer();
    if (leadingText)
        *leading = buttons.addPushButton(*leadingText);
    m_okButton = buttons.addPushButton(tr("&ОК"));
    m_closeButton = buttons.addPushButton(tr("&Закрыть"));
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, [this] { request(); });
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

void DictionaryEditDialog::waitForReply(bool sent)
{
    m_waiter->wait(sent, m_devId, m_replies);
}

bool DictionaryEditDialog::checkFilled(QLineEdit* field)
{
    return requireFilled(field);
}

bool DictionaryEditDialog::checkChosen(QComboBox* field)
{
    return requireChosen(field);
}

void DictionaryEditDialog::takeResultCode(int code)
{
    if (code == 0)
        accept();
    else
        showReplyErrorTip(this, code);
}

void DictionaryEditDialog::showNoReply()
{
    if (m_noReplyTip == NoReplyTip::ErrorCode)
        showErrorCodeTip(this, 2);
    else
        showNoReplyTip(this);
}
