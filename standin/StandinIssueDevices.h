#ifndef STANDINISSUEDEVICES_H
#define STANDINISSUEDEVICES_H

#include "StandinDevice.h"
#include "StandinIssueStore.h"

#include <QByteArray>
#include <QHash>

#include <memory>

class StandinObjectTrees;
class StandinServer;

// How a device answers one command, for tests of the client's failure
// paths. The default answers normally.
struct StandinReplyScript
{
    // Answer with this result code (list replies: this error) and change nothing.
    bool overrideCode = false;
    qint32 code = 0;
    // Answer nothing.
    bool silent = false;
    // Send only the first n bytes of the body; -1 sends it whole.
    int cutAfter = -1;
    // Answer after this many ms.
    int delayMs = 0;
    // List replies: the header block's size (0: the right one), a cookie
    // that is not the request's, an offset moved by this much, a count
    // this much beyond the rows that follow.
    int headerBlockSize = 0;
    bool foreignCookie = false;
    int offsetShift = 0;
    int extraCount = 0;
    // Replies that echo what they answer (a term's terminals): echo another
    // id than the request's.
    bool foreignId = false;
    // Bytes of 0 appended after the body.
    int strayBytes = 0;
};

// Base of the three issue devices: scripted replies and pushes to every
// logged-in connection.
class StandinScriptedDevice : public StandinDevice
{
public:
    StandinScriptedDevice(CommMsgHeader::DevId devId, std::shared_ptr<StandinIssueStore> store);

    // Scripts by request command.
    void setScript(CommMsgHeader::MsgId request, const StandinReplyScript& script);
    void clearScripts() { m_scripts.clear(); }

    // Sends a header-only message of this device to every logged-in
    // connection; the number of connections reached.
    int push(CommMsgHeader::MsgId msgId);

    // Generates the store on first use, from the server's data.
    StandinIssueStore& store();
    std::shared_ptr<StandinIssueStore> sharedStore() const { return m_store; }

protected:
    StandinReplyScript script(CommMsgHeader::MsgId request) const { return m_scripts.value(request); }
    // Sends the reply as the request's script says.
    void reply(StandinConnection* connection, CommMsgHeader::MsgId request, CommMsgHeader::MsgId replyId,
               QByteArray body);
    // Replies with a bare result code.
    void replyCode(StandinConnection* connection, CommMsgHeader::MsgId request, CommMsgHeader::MsgId replyId,
                   qint32 code);
    int userOf(const StandinConnection* connection) const;

    std::shared_ptr<StandinIssueStore> m_store;

private:
    QHash<CommMsgHeader::MsgId, StandinReplyScript> m_scripts;
};

// Device 25: issues.
class StandinIssueDevice : public StandinScriptedDevice
{
public:
    explicit StandinIssueDevice(std::shared_ptr<StandinIssueStore> store);

    void handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body) override;

    // Result codes of refused changes.
    enum Refusal : qint32 { NoRight = 1, NotFound = 2, BadRequest = 3 };
    static QString refusalText(qint32 code);

    // Moves an issue to another project for the user (the projects tree
    // moves its "task" nodes through here): 0 when done, with 25/15
    // pushed, else the refusal.
    qint32 moveToProject(int issueId, int projectId, int userId);

private:
    void add(StandinConnection* c, MoxIStream& body);
    void remove(StandinConnection* c, MoxIStream& body);
    void edit(StandinConnection* c, MoxIStream& body);
    void step(StandinConnection* c, quint8 msgId, MoxIStream& body);
    void list(StandinConnection* c, MoxIStream& body);
    void get(StandinConnection* c, quint8 msgId, MoxIStream& body);
    void filterLists(StandinConnection* c);
    void reorder(StandinConnection* c, MoxIStream& body);
    void deleteComment(StandinConnection* c, MoxIStream& body);
    // The issue a change of the user's is about; code is NotFound when the
    // user cannot see it, NoRight without the needed right, 0 otherwise.
    StandinIssueStore::Issue* issueToChange(int id, int user, quint64 needed, qint32& code);
    // An executor an issue may get: nobody (0) or one of the people.
    bool mayExecute(int executorId) const { return executorId == 0 || m_store->isPerson(executorId); }
    // The title of the project's node in the projects tree; null when the
    // tree has no such project. Issues go to the store's projects and to
    // those made in the tree.
    QString treeProjectTitle(int projectId);
    // The plan shows issues by executor: losing one or changing its
    // executor changes the plan.
    void pushPlanChanged();
};

// Device 26: issue projects and their members. Renaming or deleting a
// project takes the write right on its node of the projects tree.
class StandinIssueProjectDevice : public StandinScriptedDevice
{
public:
    explicit StandinIssueProjectDevice(std::shared_ptr<StandinIssueStore> store);

    void handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body) override;

private:
    void putProject(StandinConnection* c, quint8 msgId, MoxIStream& body);
    void removeProject(StandinConnection* c, MoxIStream& body);
    void addProjectNode(StandinObjectTrees* trees, int id, const QString& name, const QString& description,
                        int ownerId);
    void members(StandinConnection* c, MoxIStream& body);
    void setMembers(StandinConnection* c, MoxIStream& body);
    void projectsOfUser(StandinConnection* c, MoxIStream& body);
};

// Device 33: the executors' plan.
class StandinCalendarDevice : public StandinScriptedDevice
{
public:
    explicit StandinCalendarDevice(std::shared_ptr<StandinIssueStore> store);

    void handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body) override;

private:
    void list(StandinConnection* c, MoxIStream& body);
    void move(StandinConnection* c, MoxIStream& body);
    void setEnd(StandinConnection* c, MoxIStream& body);
    void unschedule(StandinConnection* c, MoxIStream& body);
    // The issue, when it is planned, its plan may change and the user may
    // edit it; null otherwise.
    StandinIssueStore::Issue* editablePlan(const StandinConnection* c, qint32 issueId);
    void planChanged(bool issuesChanged);
};

// Registers devices 25, 26 and 33 over one issue store.
void registerStandinIssueDevices(StandinServer* server);

// The issue store behind the server's device 25, generated on first use;
// null when the device is not registered. Other devices (the object trees)
// read issues through it: issuesOfProject, issue, rightsOf.
StandinIssueStore* standinIssueStore(StandinServer* server);

// Makes the store generate count issues (from seed) at its first use, or
// at once when it was generated already. The demo default is 600.
void setStandinIssueCount(StandinServer* server, int count, quint32 seed = StandinIssueStore::DefaultSeed);

#endif // STANDINISSUEDEVICES_H
