#ifndef STANDINTASKDEVICE_H
#define STANDINTASKDEVICE_H

#include "StandinDevice.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVector>

#include <optional>

class QTimer;
class StandinData;
class StandinTerminalReach;

// Device 11: the service requests on the demo terminals with their
// histories. Pages are filtered and sorted here, as the real server does.
// A user gets the requests on the terminals the user reaches
// (StandinTerminalReach) and those the user made or executes; every change
// is announced with command 13 to the logged-in clients that see the
// request, before or after it. A request or step naming a terminal, type,
// executor or user to notify that is not there is refused (code 2). Rows
// are written from this file's own field lists.
class StandinTaskDevice : public StandinDevice
{
public:
    struct LogEntry
    {
        int id = 0;
        QDateTime time;
        QDateTime planned;
        quint64 flags = 0;
        int step = 0;
        int authorId = 0;
        QString text;
        QString emailUsers;
        QString smsUsers;
    };

    struct Request
    {
        int id = 0;
        QDateTime lastChange;
        QDateTime registered;
        QDateTime assigned;
        QDateTime completed;
        QDateTime planned;
        int type = 0;
        int state = 0;
        int creatorId = 0;
        int executorId = 0;
        int liabilityId = 0;
        int trmId = 0;
        int projectId = 0;
        int aux = 0;
        QString description;
        QString worksDone;
        QString note;
        QString partsUsed;
        QString auxText1;
        QString auxText2;
        QVector<LogEntry> log;
    };

    // How the next replies misbehave, for tests of the client's handling.
    struct Script
    {
        // Result code of replies 2, 4, 6 and 12 (0: the normal answer);
        // error of page replies 8 and 10 (sent without rows).
        int resultCode = 0;
        int pageError = 0;
        // No reply at all to these commands.
        QList<int> silentCommands;
        // Page replies: cut the body after this many bytes (-1: whole).
        int cutPageAfter = -1;
        // Page replies: the offset told differs from the one asked by this.
        int offsetShift = 0;
        // Page replies: a cookie that is not the request's; a count this
        // much beyond the rows that follow; a total of -1.
        bool foreignCookie = false;
        int extraCount = 0;
        bool unknownTotal = false;
        // Page replies: announce this many values per row (0: the layout's).
        int valuesPerRow = 0;
        // Page replies go out this many ms late (0: at once).
        int pageDelayMs = 0;
        // Replies 2, 4 and 6 carry 3 bytes instead of a result code.
        bool shortCodeReply = false;
        // Before answering a log request, a reply 12 of this other request
        // goes out, as if it were late (0: none).
        int lateLogOf = 0;
    };

    // Simulated activity: at most this many steps and new requests per
    // minute.
    static constexpr int MaxRequestRate = 6000;

    static constexpr int DefaultSeed = 1104;
    static constexpr int DefaultCount = 420;
    // The server's own limit on one page.
    static constexpr int MaxPageRows = 1000;

    explicit StandinTaskDevice(StandinData* data);
    ~StandinTaskDevice() override;

    void handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body) override;

    // Replaces the requests by count seeded ones on the current terminals.
    // The server's data is loaded after the device is built, so the demo
    // requests are made on first use unless a test made its own.
    void generate(int count, quint64 seed);
    void ensureGenerated();
    const QVector<Request>& requests() const { return m_requests; }
    const Request* request(int id) const;
    // A request as a test changes it before the client reads it.
    Request* request(int id) { return const_cast<Request*>(qAsConst(*this).request(id)); }

    Script& script() { return m_script; }

    // The requests on the terminal go; the sessions are told.
    void terminalRemoved(int trmId);
    // A removal's release of the requests' references (StandinReferences):
    // where the field ("projectId", "liabilityId", "creatorId",
    // "executorId") names one of ids it names replacement instead; 0 is
    // none, for a user the system's own account (a request then waits with
    // it). The sessions are told; returns how many requests changed.
    int releaseReferences(const QByteArray& field, const QSet<int>& ids, int replacement);

    // Sends notice 13 to every logged-in connection.
    void pushChanged();
    // Sends notice 13 of a changed request to the logged-in connections that
    // see it, and to those given (which saw it before the change).
    void announce(int requestId, const QSet<StandinConnection*>& before = {});

    // Simulated steps and new requests per minute, each announced with
    // notice 13; 0 stops them.
    void setRequestRate(int perMinute);
    int requestRate() const { return m_requestRate; }
    // One simulated change now: a step on an open request or, now and
    // then, a new request. Public for tests.
    void simulateChange();

    // Whether the user may take the step (a suspension of any type counts
    // as 500) on the request, by the client's workflow rules; for an
    // assignment also whether the executor may receive it.
    bool mayStep(const Request& r, int userId, int step) const;
    // Whether the user may hand a request to the executor: one who receives
    // requests, and the user holds assign (assign-self for himself).
    bool mayReceive(int executorId, int userId) const;
    // Whether the reach's user may read the request (its log on 11/11).
    bool mayRead(int requestId, StandinTerminalReach& reach) const;
    // Whether the user may register a request on the terminal for the
    // executor (0 or the system's own executor: nobody yet).
    bool mayRegister(int trmId, int executorId, int userId) const;

    // Requests the user may see, matching the filter body, in the order of
    // the sort byte (ids of the requests). Public for tests.
    QVector<int> matchingIds(StandinTerminalReach& reach, MoxIStream& filterBody, quint8 sort, quint8 prevSort,
                             bool* ok) const;

private:
    struct Filter;
    struct Terminal
    {
        int orgId = 0;
        int cityId = 0;
        int regionId = 0;
        int trmTypeId = 0;
        int liabilityId = 0;
        int liabilityTypeId = 0;
        QString srnum;
    };

    bool readFilter(MoxIStream& in, Filter* filter) const;
    bool matches(const Request& r, const Filter& f) const;
    bool isVisible(const Request& r, StandinTerminalReach& reach) const;
    // The logged-in connections that see the request.
    QSet<StandinConnection*> watchersOf(const Request& r) const;
    quint64 rightsOf(const Request& r, int userId) const;
    int groupOf(int userId) const;
    // Whether every id of a step's list of users to notify ("id;id;")
    // names a user who is there.
    bool namesUsers(const QString& list) const;
    std::optional<Terminal> terminal(int trmId) const;
    // The ids of the terminals' rows, in id order.
    QVector<int> terminalIds() const;

    void sendPage(StandinConnection* connection, CommMsgHeader::MsgId command, MoxIStream& body);
    void sendLog(StandinConnection* connection, MoxIStream& body);
    void writeLog(MoxOStream& out, const Request& r) const;
    void sendFilterLists(StandinConnection* connection);
    void addRequest(StandinConnection* connection, MoxIStream& body);
    void addStep(StandinConnection* connection, MoxIStream& body, bool assign);
    void answerCode(StandinConnection* connection, CommMsgHeader::MsgId command, int code);
    void applyStep(Request& r, const LogEntry& entry);

    StandinData* m_data;
    QVector<Request> m_requests;
    QHash<int, int> m_indexById;
    int m_nextLogId = 1;
    bool m_generated = false;
    Script m_script;
    int m_requestRate = 0;
    QTimer* m_rateTimer = nullptr;
    quint64 m_simulationStep = 0;
};

#endif // STANDINTASKDEVICE_H
