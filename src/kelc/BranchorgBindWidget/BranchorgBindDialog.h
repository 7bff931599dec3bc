#ifndef BRANCHORGBINDDIALOG_H
#define BRANCHORGBINDDIALOG_H

#include "BranchorgTable.h"
#include "CheckIdLists.h"
#include "CommMsg.h"
#include "MoxModel.h"

#include <QDialog>
#include <QPointer>

class ListLoad;
class QPushButton;
class RxCommMsg;
class TipLabel;

// What the terminal and user dialogs of a branch share: they ask the server
// which ids are bound to the branch, tick them in the embedded list, and
// "&ОК" sends only what was ticked and unticked since, on device 10.
//
// The bound ids are read from the receive buffer for as long as the dialog
// observes it: from construction until a wait ends. Only a reply with code
// 0, for this branch and with whole ids is taken, and only the first one,
// so a late answer never undoes the user's ticks. They are a list like any
// other: until they arrive the list says "Загрузка ...", a question
// not answered in time is asked again (ListLoad), then the list says
// "Не отвечает", or "Ошибка %1" for a refusal; the dialog asks once per
// opening, and opened again it asks anew. While a change is awaited
// the whole dialog is disabled; a refusal ("Ошибка %1") or no answer within
// the connection's time-out ("Error code: 2") enables it again with the
// ticks kept, and it reads nothing more until "&ОК" sends again.
class BranchorgBindDialog : public QDialog, public MoxHandler
{
    Q_OBJECT

public:
    ~BranchorgBindDialog() override;

    const BranchorgTableRow& branch() const { return m_branch; }
    QWidget* listPlace() const { return m_listPlace; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* closeButton() const { return m_closeButton; }
    bool isWaiting() const { return m_timerId != 0; }
    bool isReading() const { return m_reading; }
    bool hasMembers() const { return m_haveMembers; }
    // The load of the bound ids.
    ListLoad* membersLoad() const { return m_membersLoad; }
    // What the list says of that load; empty once loaded.
    QString loadTipText() const;

    // Forgets the bound ids taken and the change awaited and asks for the
    // ids again, as a dialog opened anew does, without building its list
    // again: nothing ticked until they come.
    void askAnew();

public slots:
    // "&ОК".
    void request();
    void stopWaiting();

protected:
    // The commands of one kind of member: ask (7/11), its answer (8/12),
    // change (9/13) and its answer (10/14).
    struct Commands
    {
        CommMsgHeader::MsgId listReply;
        CommMsgHeader::MsgId changeReply;
    };

    // The card's geometry, then the one stored under the object name. The
    // deriving dialog builds its list into listPlace() and then calls
    // askMembers() with the list's view.
    BranchorgBindDialog(QWidget* parent, const QString& objectName, const BranchorgTableRow& branch,
                        const Commands& commands);

    // Starts reading the answer and asks for the bound ids. The load is
    // said over the list's view (in its viewport, clear of its scroll
    // bars), else over the list's place; the first call places it.
    void askMembers(QWidget* listView = nullptr);

    virtual bool sendListRequest(int branchId) = 0;
    virtual bool sendChanges(int branchId, const CheckIdLists& lists) = 0;
    // The list's check state: filled from the bound ids, read when sending.
    virtual void applyCheckLists(const CheckIdLists& lists) = 0;
    virtual CheckIdLists checkLists() const = 0;

    void changeModelEvent(MoxChangeModelEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void readReply(RxCommMsg& msg);
    void startReading();
    void stopReading();

    BranchorgTableRow m_branch;
    Commands m_commands;
    int m_timerId = 0;
    bool m_reading = false;
    bool m_haveMembers = false;
    MoxModelPtr m_rxBuf;
    QWidget* m_listPlace = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    ListLoad* m_membersLoad;
    QPointer<TipLabel> m_loadTip;
    bool m_loadSaid = false;
};

#endif // BRANCHORGBINDDIALOG_H
