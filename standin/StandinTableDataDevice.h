#ifndef STANDINTABLEDATADEVICE_H
#define STANDINTABLEDATADEVICE_H

#include "StandinDevice.h"

#include <QByteArrayList>
#include <QHash>
#include <QVector>

#include <functional>
#include <optional>

class AbstractTable;
class StandinData;

// Device 4: the replicated tables. A client subscribes with a list of table
// names and gets a hash per table; it fetches the tables whose hash differs
// in pages; afterwards every change of a subscribed table is pushed. A
// table may have rows that differ by session (setSessionRows): each
// session then gets the hash, pages and pushes of its own rows, and a push
// only when they changed. A subscription lasts until the connection closes
// or its session ends (endSubscriptions).
class StandinTableDataDevice : public StandinDevice
{
public:
    // The rows of a table one connection may have, in table order, each in
    // the table's binary form.
    using SessionRows = std::function<QByteArrayList(StandinConnection* connection)>;
    // One row of the table (by its index) as the connection has it among
    // its own rows, or nothing when the connection has not got it: what a
    // change of a few rows pushes instead of the connection's whole rows.
    using SessionRow = std::function<std::optional<QByteArray>(StandinConnection* connection, int index)>;

    enum Command : CommMsgHeader::MsgId {
        ReqSubscribe = 1,
        ResChecksums = 2,
        ReqTable = 3,
        PushChanged = 4,
        ReqRows = 5,
        ResRows = 6
    };

    // What a push after a change carries.
    enum class PushMode {
        FromChangedRow, // the changed row and every row after it
        ChangedRowOnly, // just the row (a removal still sends the rest)
        WholeTable
    };

    // Rows a page may carry, whatever the client asks for.
    static constexpr int MaxPageRows = 10000;
    // Bytes of a page's record; a page cut there simply carries fewer rows.
    static constexpr int DefaultPageBytes = 4 * 1024 * 1024;

    explicit StandinTableDataDevice(StandinData* data);

    void handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body) override;
    void connectionClosed(StandinConnection* connection) override;

    // Tables a subscription gets the hashes and pushes of although the
    // client does not name them: the terminal event dictionary, which
    // nothing else on the client fills.
    static const QByteArrayList& unsolicitedTables();

    QByteArrayList subscriptions(StandinConnection* connection) const;
    // The connection hears of no table any more, until it subscribes again.
    void endSubscriptions(StandinConnection* connection);

    // The table's rows differ by session from now on. With row, a change
    // of rows each session had and still has pushes those rows alone, at
    // their places among the session's rows; a change of which rows a
    // session has (and any change without row) pushes its rows whole.
    void setSessionRows(const QByteArray& name, const SessionRows& rows, const SessionRow& row = {});
    // The hash of the table as the connection sees it.
    int checksum(StandinConnection* connection, const QByteArray& name) const;

    // Pushes the table to its subscribers after the row at index was put
    // or removed (removedId: the removed row's id); returns the number of
    // clients it went to.
    int tableChanged(const QByteArray& name, int index, bool removed = false, int removedId = 0);
    // Pushes the whole table to its subscribers after many of its rows
    // changed at once; returns the number of clients it went to.
    int tableRewritten(const QByteArray& name);
    // The same after rows at these indexes were put: a table whose rows
    // differ by session is pushed once, any other once per row.
    void rowsChanged(const QByteArray& name, const QVector<int>& indexes);
    // Pushes a session table to those of the connections subscribed to it
    // whose own rows changed since they were last told (their reach or
    // rights changed, not the table); returns how many got it.
    int sessionRowsChanged(const QByteArray& name, const QList<StandinConnection*>& connections);

    void setPushMode(PushMode mode) { m_pushMode = mode; }
    PushMode pushMode() const { return m_pushMode; }
    // For tests: at most this many rows per page (0 makes pages that never
    // advance); a negative value lifts the limit.
    void setPageRowLimit(int rows) { m_pageRowLimit = rows; }
    void setPageByteLimit(int bytes) { m_pageBytes = qMax(64, bytes); }

private:
    void subscribe(StandinConnection* connection, MoxIStream& body);
    void sendRows(StandinConnection* connection, MoxIStream& body);
    void sendTable(StandinConnection* connection, MoxIStream& body);
    // name + list record of rows first .. first + count - 1 (count < 0: to
    // the end), cut at maxBytes; an empty range gives a record of no rows.
    bool sendRecord(StandinConnection* connection, CommMsgHeader::MsgId msgId, const QByteArray& name,
                    AbstractTable* table, int first, int count, int maxBytes);
    // The same from a session's own rows.
    bool sendRecord(StandinConnection* connection, CommMsgHeader::MsgId msgId, const QByteArray& name,
                    const QByteArrayList& rows, int first, int count, int maxBytes);
    // Pushes the session's rows of the table when their hash differs from
    // the one it was last told.
    bool pushSessionRows(StandinConnection* connection, const QByteArray& name, const SessionRows& rows);
    // After the rows at these indexes were put: each that the session had
    // and has goes alone; the whole rows when the session gained or lost
    // one (or was never told its rows). Whether anything went.
    bool pushSessionRowsAt(StandinConnection* connection, const QByteArray& name, const QVector<int>& indexes);
    // What the connection was told of the table's rows: their hash, and
    // for a table with a SessionRow each row's place.
    void noteTold(StandinConnection* connection, const QByteArray& name, const QByteArrayList& rows);
    void log(const QString& text) const;

    StandinData* m_data;
    QHash<StandinConnection*, QByteArrayList> m_subscriptions;
    QHash<QByteArray, SessionRows> m_sessionRows;
    QHash<QByteArray, SessionRow> m_sessionRow;
    // What a connection was last told of a session table: the hash of its
    // rows (NoHash once a row went alone, as the whole is not worked out
    // then) and, where rows go alone, where each id stands and how many
    // rows there are.
    struct Told
    {
        int hash = 0;
        QHash<int, int> placeOfId;
        int rows = 0;
    };
    static constexpr int NoHash = -1;
    const Told* toldOf(StandinConnection* connection, const QByteArray& name) const;
    QHash<StandinConnection*, QHash<QByteArray, Told>> m_told;
    PushMode m_pushMode = PushMode::FromChangedRow;
    int m_pageRowLimit = -1;
    int m_pageBytes = DefaultPageBytes;
    MoxFixedBuf m_tx;
};

#endif // STANDINTABLEDATADEVICE_H
