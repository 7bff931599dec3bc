#ifndef ISSUEFORMDIALOG_H
#define ISSUEFORMDIALOG_H

#include "CommMsg.h"
#include "IssueTable.h"
#include "MoxModel.h"
#include "TrasportFileInfo.h"

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QPair>

class DragDropTextEdit;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QRegExpValidator;
class IssueChangeWait;

// An executor offered by the issue windows: {name, user id}, in the order shown.
typedef QPair<QString, int> ExecutorChoice;
typedef QList<ExecutorChoice> ExecutorChoices;

// The choices that name a person: the system's own accounts never take an
// issue (the server refuses them), so no executor list offers them.
ExecutorChoices personChoices(const ExecutorChoices& choices);

// What the new-issue and the issue edit dialogs share: executor, planned
// duration, deadline, notification, subject and description fields, the
// request sent with its wait, and the user's project list of device 26.
// A failed send (error code or no answer) gives the form back with a tip,
// so the user's input is never lost to a refusal.
class IssueFormDialog : public QDialog, public MoxHandler
{
    Q_OBJECT
public:
    ~IssueFormDialog() override;

    // "[часы][:минуты]": hours of up to four digits, minutes up to 59.
    static bool isDurationAcceptable(const QString& text);
    // Seconds of an acceptable duration text.
    static int durationSeconds(const QString& text);
    // "h:m" without padding, the seconds below a minute dropped.
    static QString durationText(int seconds);

    QComboBox* executorCombo() const { return m_executorCombo; }
    QLineEdit* durationEdit() const { return m_durationEdit; }
    QDateEdit* deadlineEdit() const { return m_deadlineEdit; }
    QComboBox* notifyCombo() const { return m_notifyCombo; }
    QLineEdit* subjectEdit() const { return m_subjectEdit; }
    DragDropTextEdit* descriptionEdit() const { return m_descriptionEdit; }
    QPushButton* okButton() const { return m_okButton; }
    // Ids of reply 26/15: the projects the user takes part in.
    const QList<int>& userProjectIds() const { return m_userProjectIds; }
    bool isSending() const;

    // The deadline the user chose; null for "Нет".
    QDateTime chosenDeadline() const;

public slots:
    void issueDurationEdited(const QString& text);

protected:
    IssueFormDialog(QWidget* parent, const ExecutorChoices& executors, const QString& objectName);

    // The upper panel's first cell, the project field.
    void setProjectField(QWidget* field);
    void setOkButtonText(const QString& text);
    // Gives the fields and the OK button input, or takes it from them; the
    // dialog itself keeps it, so that Escape and "Отмена" close it while
    // it waits or after its load failed.
    void setFormEnabled(bool enabled);
    // Executor chosen, subject not blank and duration acceptable, in the
    // order the dialog asks; false with the focus and a tip at the field.
    bool checkExecutor();
    bool checkSubject();
    bool checkDuration();
    // The fields of the form written into the row.
    void fillRow(IssueTableRow& row) const;
    // Sends the row with the command's sender and waits for the reply.
    void send(bool sent, CommMsgHeader::MsgId reply);
    // Messages of the dialog's own: true when taken.
    virtual bool takeMessage(CommMsgHeader::MsgId msgId, MoxIStream& body);

    void changeModelEvent(MoxChangeModelEvent* event) override;

    MoxModelPtr m_rxBuf;

private:
    QWidget* m_upper;
    QGridLayout* m_panel;
    QComboBox* m_executorCombo;
    QLineEdit* m_durationEdit;
    QRegExpValidator* m_durationValidator;
    QDateEdit* m_deadlineEdit;
    QComboBox* m_notifyCombo;
    QComboBox* m_accessCombo;
    QLineEdit* m_subjectEdit;
    DragDropTextEdit* m_descriptionEdit;
    QPushButton* m_okButton;
    // Uploads the files attached in the description once the server took the text.
    IssueChangeWait* m_wait;
    QList<int> m_userProjectIds;
    bool m_waitingProjects = false;
};

#endif // ISSUEFORMDIALOG_H
