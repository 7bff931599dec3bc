#ifndef EDITISSUEWIDGET_H
#define EDITISSUEWIDGET_H

#include "IssueFormDialog.h"

#include <QString>
#include <QTimer>

class QLineEdit;

// "Изменить задачу": loads one issue (device 25, command 11), lets the user
// change executor, duration, deadline, notification, subject and
// description, and sends it back (command 5). Everything else is sent as
// loaded.
class EditIssueWidget : public IssueFormDialog
{
    Q_OBJECT
public:
    EditIssueWidget(QWidget* parent, int issueId, const QString& projectName, const ExecutorChoices& executors);
    ~EditIssueWidget() override;

    const IssueTableRow& issue() const { return m_issue; }
    bool isLoaded() const { return m_loaded; }
    QLineEdit* projectField() const { return m_projectField; }

public slots:
    void issueProjectWidgetButtonClicked();
    void toUserWidgetCurrentIndexChanged(int index);
    void editIssue();

protected:
    bool takeMessage(CommMsgHeader::MsgId msgId, MoxIStream& body) override;

private:
    void fill();
    // The load refused or unanswered: said over the form, which stays disabled.
    void loadFailed(const QString& text);

    IssueTableRow m_issue;
    QLineEdit* m_projectField;
    QTimer m_loadTimer;
    bool m_loadPending = false;
    bool m_loaded = false;
    bool m_deadlineChanged = false;
};

#endif // EDITISSUEWIDGET_H
