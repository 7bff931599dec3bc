#ifndef CHECKPICKERDIALOG_H
#define CHECKPICKERDIALOG_H

#include "CheckIdLists.h"
#include "CommMsg.h"
#include "MoxModel.h"

#include <QDialog>
#include <QPointer>
#include <QSharedPointer>

#include <functional>
#include <memory>

class ListLoad;
class QPushButton;
class ReplyWaiter;
class TipLabel;

// A dialog that chooses a set of users with the users page as a check
// picker: the page ticks the ids now in the set once they have arrived, and
// "&ОК" sends only what was checked and unchecked since, then waits for the
// result code. Code 0 accepts; another code ("Ошибка %1") or no reply in
// time ("Error code: 2") leaves the dialog open and enabled, to be sent
// again. The deriving dialog asks for the set, picks its answer out of the
// receive buffer and sends the change.
//
// The ids are a list like any other: until they arrive the picker's list,
// built at once but closed to ticks, says "Загрузка ...", a question not answered in time is asked again
// (ListLoad), then the place says "Не отвечает", or the refusal with its
// code. The dialog asks once per opening: opened again, it asks anew.
class CheckPickerDialog : public QDialog, public MoxHandler
{
    Q_OBJECT
public:
    static constexpr int UserPageCheckMode = 1;

    ~CheckPickerDialog() override;

    QPushButton* okButton() const { return m_okButton; }
    QPushButton* closeButton() const { return m_closeButton; }
    QWidget* pickerPlace() const { return m_pickerPlace; }
    // Null until the ids have arrived.
    QSharedPointer<CheckIdLists> checks() const { return m_checks; }
    ReplyWaiter* waiter() const { return m_waiter; }
    bool isWaiting() const;
    // The load of the ids now in the set.
    ListLoad* membersLoad() const { return m_membersLoad; }
    // What the picker's place says of that load; empty once loaded.
    QString loadTipText() const;

public slots:
    // "&ОК".
    void request();

protected:
    // What "&ОК" does before the ids have arrived.
    enum class BeforeLoaded {
        Ignore,  // nothing: there is nothing to confirm yet
        Accept   // accepted, as when nothing changed
    };

    // Card geometry, then the geometry saved under the object name.
    CheckPickerDialog(QWidget* parent, const QString& objectName, BeforeLoaded beforeLoaded);

    // Asks for the ids now in the set and reads the replies; the deriving
    // dialog calls it once it is built.
    void askMembers();
    virtual bool sendMembersRequest() = 0;
    // The server refused the ids with a non-zero code: said when the
    // refusal answers the dialog's own request (ListLoad::takesRefusal(),
    // with the reply kind set on membersLoad()).
    void membersRefused(int error);

    // Watches the receive buffer until stopObserving(); every message goes
    // to takeMessage.
    void observeReplies();
    void stopObserving();
    bool isObserving() const { return m_observing; }
    virtual void takeMessage(RxCommMsg& msg) = 0;

    // The ids now in the set: the checks start from them at once, the
    // picker takes them up from the event loop, and the load ends.
    void showPicker(const QList<int>& ids);
    // Called once the picker is built.
    virtual void pickerShown() {}

    // Sends the change; the sender's result.
    virtual bool sendChanges(const CheckIdLists& checks) = 0;
    // The device and command of the change's reply.
    virtual CommMsgHeader::DevId replyDevice() const = 0;
    virtual CommMsgHeader::MsgId replyCommand() const = 0;

    void changeModelEvent(MoxChangeModelEvent* event) override;

private:
    void takeResultCode(int code);
    void endWait();

    BeforeLoaded m_beforeLoaded;
    QWidget* m_pickerPlace = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    QSharedPointer<CheckIdLists> m_checks;
    // The page's checks, shared with it from its start; the page takes them
    // up again through checksFilled once the ids are in.
    QSharedPointer<CheckIdLists> m_pageChecks;
    std::shared_ptr<std::function<void()>> m_checksFilled = std::make_shared<std::function<void()>>();
    MoxModelPtr m_rxBuf;
    bool m_observing = false;
    ReplyWaiter* m_waiter;
    ListLoad* m_membersLoad;
    QPointer<TipLabel> m_loadTip;
};

#endif // CHECKPICKERDIALOG_H
