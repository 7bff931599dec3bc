/*
 * Holds a dialog disabled behind a wait label while a ReplyWaiter listens for the result code of a
 * change. Code 0 starts the pending uploads, emits taken and accepts the dialog; the other
 * outcomes end in failed, which drops the uploads and enables the dialog again.
 */
#include "IssueChangeWait.h"

#include "FileManagerCvdh.h"
#include "MoxHelpers.h"
#include "ReplyWaiter.h"
#include "WidgetTips.h"

#include <QDialog>
#include <QLabel>

IssueChangeWait::IssueChangeWait(QDialog* dialog)
    : QObject(dialog)
    , m_dialog(dialog)
    , m_waiter(new ReplyWaiter(this))
{
    connect(m_waiter, &ReplyWaiter::replied, this, &IssueChangeWait::replied);
    // An empty reply passes no text, so the dialog gets its input back without a tip.
    connect(m_waiter, &ReplyWaiter::repliedEmpty, this, [this] { failed(QString()); });
    connect(m_waiter, &ReplyWaiter::timedOut, this, [this] { failed(serverNoAnswerText()); });
}

bool IssueChangeWait::isWaiting() const
{
    return m_waiter->isWaiting();
}

void IssueChangeWait::wait(bool sent, const QList<CommMsgHeader::MsgId>& replies,
                           const QList<TrasportFileInfo>& uploads)
{
    m_pendingUploads = uploads;
    m_waiter->wait(sent, 25, replies);
    showMessageLabel(m_dialog, pleaseWaitText());
    m_dialog->setEnabled(false);
}

void IssueChangeWait::replied(int code)
{
    if (code != 0) {
        failed(replyErrorText(code));
        return;
    }
    if (!m_pendingUploads.isEmpty())
        FileManagerCvdh::instance()->upload(m_pendingUploads);
    m_pendingUploads.clear();
    // Comes before accept, so that listeners run while the dialog is still open.
    emit taken();
    m_dialog->accept();
}

void IssueChangeWait::failed(const QString& tip)
{
    m_pendingUploads.clear();
    if (QLabel* label = m_dialog->findChild<QLabel*>(QStringLiteral("MessageLabel")))
        label->hide();
    m_dialog->setEnabled(true);
    if (!tip.isEmpty())
        showWidgetTip(m_dialog, tip);
}
