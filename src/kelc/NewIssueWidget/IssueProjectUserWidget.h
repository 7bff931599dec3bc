#ifndef ISSUEPROJECTUSERWIDGET_H
#define ISSUEPROJECTUSERWIDGET_H

#include "CheckIdLists.h"
#include "MoxModel.h"

#include <QDialog>
#include <QSharedPointer>

class QPushButton;
class ReplyWaiter;

// The members of one issue project: the users page as a check picker on the
// members the server names (device 26 command 10, reply 11); "&ОК" sends who
// was added and who removed (command 12) and closes on result code 0.
class IssueProjectUserWidget : public QDialog, public MoxHandler
{
    Q_OBJECT
public:
    static constexpr int UserPageCheckMode = 1;

    IssueProjectUserWidget(QWidget* parent, int projectId);
    ~IssueProjectUserWidget() override;

    int projectId() const { return m_projectId; }
    QPushButton* okButton() const { return m_okButton; }
    QWidget* pickerPlace() const { return m_pickerPlace; }
    // Null until the members have arrived.
    QSharedPointer<CheckIdLists> checks() const { return m_checks; }
    bool isWaiting() const;

public slots:
    void request();

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    void stopObserving();
    void takeResultCode(int code);
    void endWait();

    int m_projectId;
    QWidget* m_pickerPlace = nullptr;
    QPushButton* m_okButton = nullptr;
    QSharedPointer<CheckIdLists> m_checks;
    MoxModelPtr m_rxBuf;
    bool m_observing = false;
    ReplyWaiter* m_waiter;
};

#endif // ISSUEPROJECTUSERWIDGET_H
