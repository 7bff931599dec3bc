#ifndef TASKSTEPDIALOG_H
#define TASKSTEPDIALOG_H

#include "CommMsg.h"
#include "TaskTableRow.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <QPointer>

#include <memory>

class LimitedTextEdit;
class MoxWidgetCreator;
class QCheckBox;
class QLabel;
class QPushButton;
class ReplyWaiter;
class TableWatch;

// What the dialogs that take one step of a service request share: the copy
// of the request, the step record they fill and send, the form frame (a
// field area, the comment editor, the apply and close buttons), the two
// info rows with their notification boxes, and the wait for the server's
// result code. Code 0 closes the dialog; a refusal or no answer shows its
// tip and gives the dialog back as it was, typed text included. Nothing
// can be sent twice while a reply is awaited.
class TaskStepDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int CommentMaxLength = 511;

    const TaskTableRow& request() const { return m_request; }
    const TaskLogTableRow& stepRow() const { return m_step; }
    LimitedTextEdit* commentEditor() const { return m_comment; }
    QPushButton* applyButton() const { return m_applyButton; }
    QPushButton* closeButton() const { return m_closeButton; }
    ReplyWaiter* waiter() const { return m_waiter; }
    bool isWaiting() const;

    // Null where the dialog has no info rows.
    QCheckBox* creatorEmailBox() const { return m_creatorEmail; }
    QCheckBox* creatorSmsBox() const { return m_creatorSms; }
    QCheckBox* executorEmailBox() const { return m_executorEmail; }
    QCheckBox* executorSmsBox() const { return m_executorSms; }
    QLabel* creatorLink() const { return m_creatorLink; }
    QLabel* executorLink() const { return m_executorLink; }

    // Each id in decimal followed by ";"; ids below 1 name nobody and are
    // left out.
    static QString userIdList(const QList<int>& ids);

public slots:
    // Checks the fields, sends the step and waits; nothing while a reply
    // is awaited.
    void apply();

protected:
    TaskStepDialog(QWidget* parent, const TaskTableRow& request, int stepCode, const QString& title,
                   CommMsgHeader::MsgId replyCommand);
    ~TaskStepDialog() override;

    // The dialog's own checks and filling, then the sender and
    // waitForReply().
    virtual void submit() = 0;

    // The field area of the form (its own grid of the given columns), then
    // the line, the comment editor and the button row.
    QWidget* buildForm(int fieldColumns);
    MoxWidgetCreator& fields() { return *m_fields; }
    // "Создал" and "Исполнитель" with their user links and notification
    // boxes, one row each.
    void addInfoRows();
    // A user link in the next cell of the field area.
    QLabel* addUserLink(int userId);
    // A left-aligned caption, and a check box, in the next cell.
    void addCaption(const QString& text);
    QCheckBox* addCheckBox(const QString& text);
    void setNotificationBoxes(QCheckBox* creatorEmail, QCheckBox* creatorSms, QCheckBox* executorEmail,
                              QCheckBox* executorSms);

    // The comment trimmed of surrounding blanks.
    QString commentText() const;
    // The trimmed comment must hold something; otherwise the focus and the
    // required-field tip go to the editor.
    bool checkComment();
    // Fills the notification lists from the checked boxes: creator e-mail,
    // executor e-mail, then creator SMS, executor SMS.
    void fillNotifications(int creatorId, int executorId);

    // Call right after the sender with its result.
    void waitForReply(bool sent);

    void showEvent(QShowEvent* event) override;

    TaskTableRow m_request;
    TaskLogTableRow m_step;
    QString m_title;

private:
    void takeResultCode(int code);
    void endWait();

    CommMsgHeader::MsgId m_replyCommand;
    ReplyWaiter* m_waiter;
    std::unique_ptr<MoxWidgetCreator> m_fields;
    LimitedTextEdit* m_comment = nullptr;
    QPushButton* m_applyButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    QCheckBox* m_creatorEmail = nullptr;
    QCheckBox* m_creatorSms = nullptr;
    QCheckBox* m_executorEmail = nullptr;
    QCheckBox* m_executorSms = nullptr;
    QLabel* m_creatorLink = nullptr;
    QLabel* m_executorLink = nullptr;
    // The user links follow the users table: the dialog may open before it came.
    QList<QPair<QPointer<QLabel>, int>> m_userLinks;
    TableWatch* m_userTable = nullptr;
};

#endif // TASKSTEPDIALOG_H
