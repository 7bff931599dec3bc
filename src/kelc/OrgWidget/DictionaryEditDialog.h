#ifndef DICTIONARYEDITDIALOG_H
#define DICTIONARYEDITDIALOG_H

#include "CommMsg.h"

#include <QDialog>
#include <QList>

class MoxWidgetCreator;
class QComboBox;
class QLineEdit;
class QPushButton;
class ReplyWaiter;

// The edit dialog of a dictionary: the "&ОК" and "&Закрыть" row, the field
// checks, and the wait for the result code of the add or edit request that
// "&ОК" sends. Code 0 accepts the dialog; another code and a missing reply
// are shown as tips, and the dialog stays open to be sent again. Nothing is
// disabled while it waits: another "&ОК" sends again under the first
// deadline.
class DictionaryEditDialog : public QDialog
{
    Q_OBJECT

public:
    // How the dialog says that no reply came in time.
    enum class NoReplyTip {
        ServerSilent,  // "Сервер не отвечает" at the top-left corner
        ErrorCode      // "Error code: 2" at the point (10, 10)
    };

    ReplyWaiter* waiter() const { return m_waiter; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* closeButton() const { return m_closeButton; }

public slots:
    // "&ОК": checks the fields, sends and waits.
    virtual void request() = 0;

protected:
    DictionaryEditDialog(QWidget* parent, const QString& objectName, CommMsgHeader::DevId devId, NoReplyTip tip);

    // Adds the button row (a spacer, "&ОК" as the default button,
    // "&Закрыть") as the next cell of the outer grid.
    void addButtonRow(MoxWidgetCreator& outer);
    // The same with a button of the dialog's own between the spacer and
    // "&ОК"; returns that button.
    QPushButton* addButtonRow(MoxWidgetCreator& outer, const QString& leadingText);

    // Call right after the sender with its result.
    void waitForReply(bool sent);
    // Devices whose change requests are answered by other commands than the
    // dictionaries' 2 and 4 name theirs here; any of them is taken.
    void setAwaitedReplies(const QList<CommMsgHeader::MsgId>& replies) { m_replies = replies; }

    // A required field that is shown but holds nothing (blanks count as
    // nothing) or has no choice gets the focus and the required-field tip;
    // false then.
    static bool checkFilled(QLineEdit* field);
    static bool checkChosen(QComboBox* field);

    // The result code of the awaited reply: 0 accepts, another is shown.
    virtual void takeResultCode(int code);

private:
    void fillButtonRow(MoxWidgetCreator& outer, const QString* leadingText, QPushButton** leading);
    void showNoReply();

    CommMsgHeader::DevId m_devId;
    QList<CommMsgHeader::MsgId> m_replies;
    NoReplyTip m_noReplyTip;
    ReplyWaiter* m_waiter;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_closeButton = nullptr;
};

#endif // DICTIONARYEDITDIALOG_H
