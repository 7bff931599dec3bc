#ifndef TRMCHECKDIALOG_H
#define TRMCHECKDIALOG_H

#include "CheckIdLists.h"
#include "CommMsg.h"
#include "MoxModel.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>

class ListLoad;
class QPushButton;
class ReplyWaiter;
class RxCommMsg;
class TipLabel;
class TrmTableWidget;

// A dialog that binds terminals to one thing (a user, a service-level
// term): the terminal list in check mode, ticked with the terminals the
// server says are bound, and "&ОК" sends only what was unticked and ticked
// since. While the change is awaited the dialog is disabled; a refusal
// ("Ошибка %1") or no answer in time ("Error code: 2") enables it again with
// the ticks kept. Run modally.
//
// The bound terminals are a ListLoad: until they arrive the list says
// "Загрузка ...", a question not answered in time is asked again, then the
// list says "Не отвечает", or "Ошибка %1" for a refusal. Only the first
// answer ticks: a later one (another window asking for the same thing)
// would wipe what the user has ticked since.
//
// A deriving dialog calls build() (or leaves the dialog empty), sets the
// waiter's rules, and asks with ask().
class TrmCheckDialog : public QDialog, public MoxHandler
{
    Q_OBJECT
public:
    ~TrmCheckDialog() override;

    // Null in a dialog left empty.
    TrmTableWidget* terminalList() const { return m_terminals; }
    QPushButton* okButton() const { return m_okButton; }
    ReplyWaiter* waiter() const { return m_waiter; }
    // Whether the bound terminals have arrived and are ticked.
    bool isLoaded() const { return m_loaded; }
    // The load of the bound terminals; null in a dialog left empty.
    ListLoad* load() const { return m_load; }
    // What the list says of the bound terminals; empty once loaded.
    QString loadTipText() const;

public slots:
    // "&ОК".
    void request();

protected:
    // Where the bound terminals of one kind of thing are asked and changed:
    // the device, the answer to the question and the answer to a change.
    struct Commands
    {
        CommMsgHeader::DevId device;
        CommMsgHeader::MsgId listReply;
        CommMsgHeader::MsgId changeReply;
    };

    // ownerId names the thing the terminals are bound to, as the replies
    // name it.
    TrmCheckDialog(QWidget* parent, int ownerId, const Commands& commands);

    // The list and the buttons, then the geometry stored under the object
    // name; the columns listed are hidden.
    void build(const QString& objectName, const QSize& size, const QList<int>& hiddenColumns);
    // Reads the answers from now and asks for the bound terminals; nothing
    // is ticked anew until they come.
    void ask();
    void stopWaiting();

    // The answer of the list (device and command already checked): calls
    // tick() with the bound terminals, or refused() with a refusal's code.
    virtual void readList(RxCommMsg& msg) = 0;
    virtual bool sendListRequest() = 0;
    virtual bool sendChanges(const CheckIdLists& lists) = 0;
    void tick(const QList<int>& ids);
    // A refusal is the dialog's whose request it answers, by the thing it
    // names or else by order (AwaitedReply). Code 0 is none.
    void refused(qint32 code);

    int ownerId() const { return m_ownerId; }

    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    void takeResultCode(int code);
    void stopListening();

    int m_ownerId;
    Commands m_commands;
    TrmTableWidget* m_terminals = nullptr;
    QPushButton* m_okButton = nullptr;
    ReplyWaiter* m_waiter;
    MoxModelPtr m_rxBuf;
    bool m_listening = false;
    bool m_loaded = false;
    ListLoad* m_load = nullptr;
    QPointer<TipLabel> m_loadTip;
};

#endif // TRMCHECKDIALOG_H
