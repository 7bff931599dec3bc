#ifndef STANDINTRMTABLEDEVICE_H
#define STANDINTRMTABLEDEVICE_H

#include "StandinDevice.h"
#include "StandinReachCache.h"
#include "StandinReferences.h"
#include "StandinSchema.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QVector>

class StandinData;
class StandinServer;
class TrmTableRow;

// Device 7: the terminal table. Serves the whole table in pages of
// TablePageRows on command 7, the filtered JSON list in pages of
// ListPageRows on command 9, stores added, edited and deleted terminals and
// tells the logged-in connections of each change with command 11. Rows are
// read and written through the server's own field lists; each user gets
// the terminals the user reaches (StandinTerminalReach), with the rights
// word that the user's group gives; to anyone else a terminal does not exist.
class StandinTrmTableDevice : public StandinDevice
{
public:
    static constexpr int TablePageRows = 2000;
    static constexpr int ListPageRows = 500;

    enum Result : qint32 {
        Done = 0,
        BadRequest = 1,
        // The terminal, or a row the terminal names (0 names none), is
        // not there.
        NotFound = 2,
        Denied = 3
    };

    // Rights words handed out: full rights for users whose terminal mask has
    // trmEdit (bit 1), read and create for everybody else.
    static constexpr quint64 OwnerPermission = 32;
    static constexpr quint64 ReaderPermission = 10;

    // What tests make the device do instead of the normal answers.
    struct Script
    {
        // Non-zero: commands 1, 3 and 5 change nothing and answer this code.
        qint32 resultCode = 0;
        // Nothing on device 7 is answered.
        bool silent = false;
        // Command 7 is answered by one command 8 without a body.
        bool emptyTable = false;
        // The pages of command 7 go out last first.
        bool pagesReversed = false;
        // "total" of commands 8 and 10 claims this many rows more than exist.
        int totalExcess = 0;
        // Every page of command 7 after the first starts with the last row of
        // the page before it, so one id comes on two pages.
        bool repeatIdAcrossPages = false;
        // Every page of command 9 after the first starts with the last row of
        // the page before it.
        bool repeatIdAcrossListPages = false;
        // Command 10 goes out this many ms after its request.
        int listDelayMs = 0;
        // The pages of command 7 go out this many ms after their request.
        int tableDelayMs = 0;
        // Each page of command 7 after the first goes out this many ms after
        // the one before it, as a long table comes over a slow link.
        int tablePageGapMs = 0;
    };

    explicit StandinTrmTableDevice(StandinData* data);

    void handle(StandinConnection* connection, const CommMsgHeader& header, MoxIStream& body) override;

    Script& script() { return m_script; }
    // Whole tables sent in answer to command 7 so far.
    int tablesSent() const { return m_tablesSent; }
    void setTablePageRows(int rows) { m_tablePageRows = qMax(1, rows); }
    void setListPageRows(int rows) { m_listPageRows = qMax(1, rows); }

    // A terminal added on the server side, as a row of the data file (any
    // key missing takes its default); the server sets the id, the creation
    // time, the owner and the internal number. Returns the new id, 0 on a
    // bad row.
    int addTerminal(const QJsonObject& row, int ownerId, QString* error = nullptr);
    bool removeTerminal(int id);
    // Command 11 to every logged-in connection; returns how many got it.
    int announceChange();
    // Command 11 to the logged-in connections that reach one of the
    // terminals now, and to those given (which reached them before the
    // change); returns how many got it.
    int announceChange(const QList<int>& trmIds, const QSet<StandinConnection*>& before = {});
    // The logged-in connections whose users reach one of the terminals.
    QSet<StandinConnection*> reachersOf(const QList<int>& trmIds) const;

    quint64 permissionOf(int userId) const;

    // Which terminals each user reaches, kept between requests (the list's
    // pages, the whole table, a session's replicated rows).
    StandinReachCache& reachCache() { return m_reach; }

private:
    void sendTable(StandinConnection* connection);
    // The pages from index on, tablePageGapMs apart.
    void sendPagesApart(const QPointer<StandinConnection>& target, const QVector<QByteArray>& pages, int index);
    void sendList(StandinConnection* connection, MoxIStream& body);
    void storeRow(StandinConnection* connection, bool add, MoxIStream& body);
    void deleteRow(StandinConnection* connection, MoxIStream& body);
    void answer(StandinConnection* connection, CommMsgHeader::MsgId msgId, qint32 code);

    // Every terminal row, in table order; false when the table is missing.
    bool readRows(QVector<StandinSchema::Values>* rows) const;
    bool putValues(const StandinSchema::Values& values);
    // The first field of the row that names a row that is not there (an
    // organisation, a term, a city, a model, a project, a user); null when
    // every one is.
    const StandinReferences::Reference* danglingReference(const StandinSchema::Values& values) const;
    bool removeRow(int id);
    // Fills id, cts, owner and intnum of a new row; false when no id is
    // left to give.
    bool completeNewRow(StandinSchema::Values& values, int ownerId) const;
    bool mayEdit(int userId) const;
    // Whether a user may put a terminal in a project: one the projects tree
    // holds, on which the user's committed rights grant create.
    bool mayPutInProject(int userId, int projectId) const;
    int userIdOf(const StandinConnection* connection) const;
    // One row as values, read through the server's field list.
    bool valuesOf(const TrmTableRow& row, StandinSchema::Values* values) const;
    // Adds the names of the page's projects that only the projects tree
    // holds.
    void nameTreeProjects(const QVector<StandinSchema::Values>& page, int projectField,
                          QHash<int, QString>& names) const;
    QJsonObject jsonOf(const StandinSchema::Values& values, quint64 permission,
                       const QHash<int, QString>& projectNames) const;

    StandinData* m_data;
    const StandinSchema::Table* m_schema;
    Script m_script;
    int m_tablePageRows = TablePageRows;
    int m_listPageRows = ListPageRows;
    int m_tablesSent = 0;
    StandinReachCache m_reach;
};

// The rows of a replicated table of the data as values, read through the
// table's field list; false for an unknown table.
bool standinTableValues(const StandinData* data, const QByteArray& name, QVector<StandinSchema::Values>* rows);
// The rows of the table with the ids (of several with one id the last) as
// values by id, the table's other rows left unread: the table is searched
// once for all of them. An id no row has is left out.
QHash<int, StandinSchema::Values> standinRowValues(const StandinData* data, const QByteArray& name,
                                                   const QSet<int>& ids);
// The one row with the id; false when there is none.
bool standinRowValues(const StandinData* data, const QByteArray& name, int id, StandinSchema::Values* row);
// The ids of the rows of the table whose Int32 field names one of values,
// in table order; the rows are read no further than that field.
QList<int> standinRowsNaming(const StandinData* data, const QByteArray& name, const QString& field,
                             const QSet<int>& values);

// The replicated terminal table (device 4's "Trm") of a session holds the
// terminals its user reaches, as 7/8 gives them.
void registerStandinTerminalRows(StandinServer* server);

#endif // STANDINTRMTABLEDEVICE_H
