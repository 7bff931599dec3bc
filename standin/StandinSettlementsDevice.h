#ifndef STANDINSETTLEMENTSDEVICE_H
#define STANDINSETTLEMENTSDEVICE_H

#include "StandinDevice.h"
#include "StandinIssueDevices.h"

#include <QHash>

class StandinServer;

// Device 34: the settlement lines of the replicated "settlements" table.
// 7 lists the lines the user may see as JSON (8): {"status": 0, "data": [...]} with whole
// numbers for ids and hours, JSON booleans for paidUp and dates as
// "yyyy.MM.dd hh:mm:ss". 3 confirms a payment: only the paidUp flag of the
// line with the row's id is taken, and the table's push tells the clients
// that may know that pay.
// 1 adds a line (the server gives the id) and 5 removes one. Changes are
// for administrators only; each is answered with the next command and an
// int32 code (0 done, 3 refused, 5 invalid: also a new line naming a user
// or request that is not there), which the client does not read. A line
// keeps the user and request it names after they are removed: it is the
// record of a payment.
class StandinSettlementsDevice : public StandinDevice
{
public:
    enum ResultCode : qint32 { Done = 0, Refused = 3, Invalid = 5 };
    static constexpr CommMsgHeader::DevId Device = 34;

    // How the list misreports its lines, for tests of the client's reading.
    struct ListForm
    {
        bool dashedDates = false;     // "yyyy-MM-dd hh:mm:ss"
        bool numericPaidUp = false;   // 0 and 1 instead of false and true
        bool fractionalHours = false; // hours + 0.5
    };

    StandinSettlementsDevice() : StandinDevice(Device) {}

    void handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body) override;

    // Scripts by request command; a list's overridden code is its status.
    void setScript(CommMsgHeader::MsgId request, const StandinReplyScript& script) { m_scripts.insert(request, script); }
    void setListForm(const ListForm& form) { m_form = form; }
    void clearScripts()
    {
        m_scripts.clear();
        m_form = ListForm();
    }

    // The JSON body of the list as it would be sent now to the viewer: the
    // viewer's own lines and those of the users whose rights word on device
    // 8 lets the viewer read them. Without a viewer, every line.
    QByteArray listBody(qint32 status, StandinConnection* viewer = nullptr) const;

private:
    qint32 add(StandinConnection* connection, MoxIStream& body);
    qint32 confirm(StandinConnection* connection, MoxIStream& body);
    qint32 remove(StandinConnection* connection, MoxIStream& body);
    bool isAdministrator(StandinConnection* connection) const;
    void reply(StandinConnection* connection, CommMsgHeader::MsgId request, QByteArray body);

    QHash<CommMsgHeader::MsgId, StandinReplyScript> m_scripts;
    ListForm m_form;
};

StandinSettlementsDevice* standinSettlementsDevice(StandinServer* server);
// Makes the replicated tables that tell of pay differ by session: a
// session's "settlements" holds the lines 7 lists to it, and its "User"
// table the rate per hour of the users whose pay it may know (0 for the
// others).
void registerStandinPayViews(StandinServer* server);

#endif // STANDINSETTLEMENTSDEVICE_H
