#ifndef STANDINTRMUSERDEVICE_H
#define STANDINTRMUSERDEVICE_H

#include "StandinDevice.h"
#include "StandinIssueDevices.h"

#include <QHash>
#include <QSet>
#include <QVector>

class StandinData;

// Device 20: the users bound to each terminal, with the event types sent to
// them by SMS and by e-mail. A terminal's first binding is made from its id
// (its bank's specialists and one or two service engineers, of its city when
// it has any), so 20,000 terminals cost no memory until one is changed. The
// bindings are data: that first deal is made from the people and terminals
// as loaded (StandinData::dealtPersons), so they change only by commands 3
// and 7 and by the removal of their terminal or user (forgetTerminal,
// forgetUser), never by a user added, moved or given another group; a
// terminal added later starts with nobody bound.
// Changes (commands 3, 7 and 9) take cfgEdit or trmEdit and are refused with
// code 3 otherwise. A terminal the asking user does not reach is unknown
// to the user (code 2) and left out of the terminals of a user.
class StandinTrmUserDevice : public StandinDevice
{
public:
    enum Code : qint32 { Done = 0, NotFound = 2, Refused = 3, Invalid = 5 };

    struct Binding
    {
        qint32 userId = 0;
        quint64 sms = 0;
        quint64 email = 0;
    };

    explicit StandinTrmUserDevice(StandinData* data);

    void handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body) override;

    // Scripts by request command: a fixed code (reply 6: that error), silence,
    // a reply cut short or late.
    void setScript(CommMsgHeader::MsgId request, const StandinReplyScript& script) { m_scripts.insert(request, script); }
    void clearScripts() { m_scripts.clear(); }

    // The users bound to an existing terminal, in binding order.
    QVector<Binding> bindings(int trmId) const;
    bool hasTerminal(int trmId) const;

    // A removed user's bindings go, those of the first deal included.
    void forgetUser(int userId);
    // A removed terminal's bindings go.
    void forgetTerminal(int trmId);

    static StandinTrmUserDevice* of(StandinServer* server);

private:
    void trmsOfUser(StandinConnection* c, MoxIStream& body);
    void setTrmsOfUser(StandinConnection* c, MoxIStream& body);
    void usersOfTrm(StandinConnection* c, MoxIStream& body);
    void setUsersOfTrm(StandinConnection* c, MoxIStream& body);
    void setSmsRules(StandinConnection* c, MoxIStream& body);

    QVector<Binding> generated(int trmId) const;
    bool mayChange(const StandinConnection* c) const;
    bool isPerson(int userId) const;
    void reply(StandinConnection* c, CommMsgHeader::MsgId request, QByteArray body);
    void replyCode(StandinConnection* c, CommMsgHeader::MsgId request, qint32 code);

    StandinData* m_data;
    // Terminals whose binding has been changed.
    QHash<int, QVector<Binding>> m_changed;
    // Users removed: gone from every first deal too.
    QSet<int> m_removedUsers;
    QHash<CommMsgHeader::MsgId, StandinReplyScript> m_scripts;
};

#endif // STANDINTRMUSERDEVICE_H
