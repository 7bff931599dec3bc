#ifndef TRMUSERWIDGET_H
#define TRMUSERWIDGET_H

#include "CheckIdLists.h"
#include "MoxModel.h"

#include <QDialog>
#include <QSharedPointer>
#include <QTimer>

class QPushButton;
class ReplyWaiter;

// Chooses the users bound to one terminal: the users page as a check picker
// on the users now bound; "&ОК" sends only what changed since the dialog
// opened (device 20 command 7) and closes on result code 0.
//
// Nothing can be confirmed before the bound users have arrived: "&ОК" stays
// disabled, and a failed or missing answer says so, so that the caller never
// reloads as if something had been saved.
class TrmUserWidget : public QDialog, public MoxHandler
{
    Q_OBJECT
public:
    static constexpr int UserPageCheckMode = 1;

    TrmUserWidget(QWidget* parent, int trmId);
    ~TrmUserWidget() override;

    int trmId() const { return m_trmId; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* closeButton() const { return m_closeButton; }
    QWidget* pickerPlace() const { return m_pickerPlace; }
    // Null until the bound users have arrived.
    QSharedPointer<CheckIdLists> checks() const { return m_checks; }
    bool isLoading() const { return m_loadTimer.isActive(); }
    bool isWaiting() const;

public slots:
    void request();

protected:
    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    void takeUsersReply();
    void stopLoading();
    void loadTimedOut();
    void takeResultCode(int code);
    void endWait();

    int m_trmId;
    QWidget* m_pickerPlace = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    QSharedPointer<CheckIdLists> m_checks;
    MoxModelPtr m_rxBuf;
    bool m_observing = false;
    QTimer m_loadTimer;
    ReplyWaiter* m_waiter;
};

#endif // TRMUSERWIDGET_H
