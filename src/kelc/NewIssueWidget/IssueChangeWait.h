#ifndef ISSUECHANGEWAIT_H
#define ISSUECHANGEWAIT_H

#include "CommMsg.h"
#include "TrasportFileInfo.h"

#include <QList>
#include <QObject>

class QDialog;
class ReplyWaiter;

// A dialog's wait for the result code of the issue change it sent on the
// issue device. Meanwhile the dialog shows the wait label and takes no
// input. A refusal or no answer gives the input back with a tip; a change
// the server took has the files its text links to uploaded, then the
// dialog accepted.
class IssueChangeWait : public QObject
{
    Q_OBJECT
public:
    explicit IssueChangeWait(QDialog* dialog);

    bool isWaiting() const;
    // Waits for one of the replies; uploads are the files to send once the
    // server has taken the text.
    void wait(bool sent, const QList<CommMsgHeader::MsgId>& replies, const QList<TrasportFileInfo>& uploads);

signals:
    // The change was taken and its files handed on; the dialog closes next.
    void taken();

private:
    void replied(int code);
    void failed(const QString& tip);

    QDialog* m_dialog;
    ReplyWaiter* m_waiter;
    QList<TrasportFileInfo> m_pendingUploads;
};

#endif // ISSUECHANGEWAIT_H
