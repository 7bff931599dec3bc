#ifndef STANDINDICTIONARYDEVICES_H
#define STANDINDICTIONARYDEVICES_H

#include "StandinDevice.h"

#include "StandinIssueDevices.h"
#include "StandinSchema.h"

#include <QHash>

#include <QByteArray>
#include <QStringList>

#include <functional>
#include <optional>

class GroupTableRow;
class StandinData;
class StandinRemoval;
class StandinServer;

// The group of the user logged in on the connection; null when nobody is.
const GroupTableRow* standinSessionGroup(StandinServer* server, const StandinData& data,
                                         const StandinConnection* connection);

// An editable dictionary: command 1 adds a row (the server gives the id),
// 3 changes one, 5 deletes one by its int32 id. Each is answered with the
// next command (2, 4, 6) and an int32 result code; after a change the row is
// put into or removed from the replicated table, which pushes it to the
// subscribed clients.
//
// Result codes:
//   0  done
//   3  refused: the session user's group lacks the right, or the row is one
//      the system keeps (an id below the first changeable one), or a row to
//      remove that other rows still name as their entry
//      (StandinRemoval::inUse)
//   5  invalid: a body that is not exactly one row (or one id), an unknown
//      id, a required text left blank, a reference to a row that does not
//      exist (StandinReferences)
class StandinDictionaryDevice : public StandinDevice
{
public:
    enum ResultCode : qint32 { Done = 0, Refused = 3, Invalid = 5 };

    struct Rules
    {
        QByteArray table;
        // The right is granted by any of these bits of masks 0 and 2.
        quint64 generalBits = 0;
        quint64 trmBits = 0;
        // New rows get ids above every existing one, and at least this.
        int firstNewId = 1;
        // Rows with smaller ids are neither changed nor deleted.
        int firstChangeableId = 1;
        // Text fields that must hold more than blanks.
        QStringList requiredTexts{QStringLiteral("name")};
        // What else a row must satisfy (rows without a name): Done or a code.
        std::function<qint32(const StandinSchema::Table&, const StandinSchema::Values&)> check;
        // A row's change may change which terminals users reach (the rights
        // of a group, the bindings of a branch): the sessions are told.
        bool shapesReach = false;
    };

    // What the device does instead of its work, for tests.
    struct Script
    {
        enum Kind {
            Normal,
            Silent,     // reads and answers nothing
            FixedCode,  // answers every request with code, changes nothing
            ShortBody   // answers with two bytes instead of a result code
        };
        Kind kind = Normal;
        qint32 code = 0;
        // The answer leaves this many ms after the request.
        int delayMs = 0;
    };

    StandinDictionaryDevice(CommMsgHeader::DevId devId, StandinData* data, const Rules& rules);

    void handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body) override;

    void setScript(const Script& script) { m_script = script; }
    const Rules& rules() const { return m_rules; }

protected:
    bool mayChange(StandinConnection* connection) const;
    StandinData* data() const { return m_data; }

private:
    qint32 add(StandinConnection* connection, MoxIStream& body);
    qint32 change(StandinConnection* connection, MoxIStream& body);
    // A removal done is left in removal, to be finished after the reply.
    qint32 remove(StandinConnection* connection, MoxIStream& body, std::optional<StandinRemoval>& removal);
    const StandinSchema::Table* schema() const;
    bool readRow(MoxIStream& body, StandinSchema::Values* row) const;
    qint32 checkFields(const StandinSchema::Values& row) const;
    qint32 putRow(const StandinSchema::Values& row);
    void reply(StandinConnection* connection, CommMsgHeader::MsgId msgId, const QByteArray& body);

    StandinData* m_data;
    Rules m_rules;
    Script m_script;
};

// Device 17 besides its rows: the terminals a term covers. 7 (int32 term
// id) is answered by 8: int32 0, the term id, then the id of every terminal
// whose term it is that the user reaches. 9 (term id, removed ids then 0, added ids then 0)
// rebinds them, the removed to no term, tells every logged-in connection
// as a terminal edit does (7/11), and is answered by 10 with a code: 3 for
// a user without cfgEdit or trmEdit, 5 for an unknown term, a terminal that
// is unknown or of another organisation, or a body that is not exactly the
// lists. Scripts per request command stand in for the answers.
class StandinLiabilityDevice : public StandinDictionaryDevice
{
public:
    enum Command : CommMsgHeader::MsgId { ReqTrms = 7, ReqSetTrms = 9 };

    StandinLiabilityDevice(StandinData* data, const Rules& rules);

    void handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body) override;

    void setTrmsScript(CommMsgHeader::MsgId request, const StandinReplyScript& script)
    {
        m_trmsScripts.insert(request, script);
    }
    void clearTrmsScripts() { m_trmsScripts.clear(); }

private:
    void sendTrms(StandinConnection* connection, MoxIStream& body);
    qint32 setTrms(StandinConnection* connection, MoxIStream& body);
    void answer(StandinConnection* connection, CommMsgHeader::MsgId request, QByteArray body);

    QHash<CommMsgHeader::MsgId, StandinReplyScript> m_trmsScripts;
};

// Registers the city (24), job title (13), group (12), contract (15),
// service-level term (17) and terminal event (18) devices.
void registerStandinDictionaryDevices(StandinServer* server);

#endif // STANDINDICTIONARYDEVICES_H
