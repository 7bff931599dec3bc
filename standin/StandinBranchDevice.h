#ifndef STANDINBRANCHDEVICE_H
#define STANDINBRANCHDEVICE_H

#include "StandinDictionaryDevices.h"
#include "StandinIssueDevices.h"

#include <QHash>
#include <QVector>

class StandinServer;

// Device 10: the branches of the organisations as a dictionary (1, 3, 5:
// cfgEdit or trmEdit, a name and an existing organisation), and the
// terminals and users bound to each branch:
//   7 / 11   int32 branch id → 8 / 12: code, branch id, the bound ids to the end
//            (of the terminals, those the user reaches)
//   9 / 13   branch id, removed ids, 0, added ids to the end → 10 / 14: code
// At the first question each organisation's terminals and users are spread
// over its branches. Any terminal and any person may be bound to any branch;
// system accounts (ids below 10) never are. Codes: 0 done, 3 refused (no
// cfgEdit or trmEdit), 5 invalid (unknown branch or id, a torn body).
class StandinBranchDevice : public StandinDictionaryDevice
{
public:
    static constexpr CommMsgHeader::DevId Device = 10;

    // What replies 8 and 12 do besides the request's script.
    struct ListScript
    {
        // Name this branch in the reply instead of the asked one (0: the asked one).
        qint32 branchId = 0;
        // Bytes of 0 appended after the ids.
        int strayBytes = 0;
    };

    explicit StandinBranchDevice(StandinData* data);

    void handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body) override;

    // Scripts of 7, 9, 11 and 13 by request command: a fixed code (for 7
    // and 11 an error instead of the ids), silence, a cut or late reply.
    void setBindingScript(CommMsgHeader::MsgId request, const StandinReplyScript& script)
    {
        m_scripts.insert(request, script);
    }
    void setListScript(const ListScript& script) { m_listScript = script; }
    void clearBindingScripts()
    {
        m_scripts.clear();
        m_listScript = ListScript();
    }

    QVector<int> terminalsOf(int branchId);
    QVector<int> usersOf(int branchId);

    // A removed user, terminal or branch leaves the bindings; the demo
    // bindings are dealt first, from the data before the removal.
    void forgetUser(int userId);
    void forgetTerminal(int trmId);
    void forgetBranch(int branchId);

    static StandinBranchDevice* of(StandinServer* server);

private:
    using Bindings = QHash<int, QVector<int>>;

    void seed();
    void forgetRemovedBranches();
    bool branchExists(int branchId) const;
    bool hasTerminal(int trmId) const;
    bool isPerson(int userId) const;
    bool mayChangeBindings(const StandinConnection* connection) const;
    void list(StandinConnection* connection, CommMsgHeader::MsgId request, MoxIStream& body, const Bindings& bound);
    void change(StandinConnection* connection, CommMsgHeader::MsgId request, MoxIStream& body, Bindings* bound);
    void replyCode(StandinConnection* connection, CommMsgHeader::MsgId request, qint32 code);
    void reply(StandinConnection* connection, CommMsgHeader::MsgId request, QByteArray body);

    StandinData* m_data;
    bool m_seeded = false;
    Bindings m_terminals;
    Bindings m_users;
    QHash<CommMsgHeader::MsgId, StandinReplyScript> m_scripts;
    ListScript m_listScript;
};

// Registers device 10.
void registerStandinBranchDevice(StandinServer* server);

#endif // STANDINBRANCHDEVICE_H
